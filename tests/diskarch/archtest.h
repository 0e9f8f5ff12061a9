// archtest.h -- small helpers for the archive tests: archives built by the writer, raw header
// patching, and a clock that moves on by a fixed step at every reading.
#ifndef VYR_TESTS_ARCHTEST_H
#define VYR_TESTS_ARCHTEST_H

#include "tests/support/support.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/diskarch/archfmt.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<uint32_t, std::string>> ArchEntries;

inline std::vector<unsigned char> BuildImage(const ArchEntries& entries, bool compress = false, uint32_t startup = 0)
{
    VyrWadWriter w;
    std::string error;
    for (const auto& e : entries)
        EXPECT_TRUE(w.Add(e.first, e.second, compress, error)) << error;
    w.SetStartupID(startup);
    std::vector<unsigned char> image;
    EXPECT_TRUE(w.Build(image, error)) << error;
    return image;
}

inline std::string WriteImage(const TempDir& dir, const std::string& name, const std::vector<unsigned char>& image)
{
    return dir.Write(name, std::string(image.begin(), image.end()));
}

inline std::string WriteArchive(const TempDir& dir, const std::string& name, const ArchEntries& entries,
                                bool compress = false, uint32_t startup = 0)
{
    return WriteImage(dir, name, BuildImage(entries, compress, startup));
}

inline void PatchLE32(std::vector<unsigned char>& image, size_t offset, uint32_t value)
{
    VyrPutLE32(image.data() + offset, value);
}

// Every reading returns the time and then moves it on by Step ms.
class StepClock : public VyrPlatformClock {
public:
    explicit StepClock(uint32_t step) : m_Ms(1000), m_Step(step) { m_pPrevious = VyrPlatformSetClock(this); }
    ~StepClock() override { VyrPlatformSetClock(m_pPrevious); }
    uint32_t GetMilliseconds() override
    {
        uint32_t t = m_Ms;
        m_Ms += m_Step;
        return t;
    }
    uint64_t GetMicroseconds() override { return uint64_t(m_Ms) * 1000u; }
    void SetStep(uint32_t step) { m_Step = step; }

private:
    uint32_t m_Ms;
    uint32_t m_Step;
    VyrPlatformClock* m_pPrevious;
};

#endif
