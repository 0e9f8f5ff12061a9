// support.h -- shared test support: a dialog hook that records every report, assertion and
// message box, a manual clock, a temporary directory and a debug log.
#ifndef VYR_TESTS_SUPPORT_H
#define VYR_TESTS_SUPPORT_H

#include "vyrcore/debug/debug.h"
#include "vyrcore/platform/platform.h"

#include <stdint.h>
#include <string>
#include <vector>

// While alive, every developer dialog is recorded instead of printed (and never aborts).
class RecordingHook {
public:
    struct Entry {
        enumVyrDialogKind Kind;
        std::string Text;
    };
    RecordingHook();
    ~RecordingHook();
    RecordingHook(const RecordingHook&) = delete;
    RecordingHook& operator=(const RecordingHook&) = delete;

    // Number of recorded reports/assertions whose text contains the fragment.
    int Count(const std::string& fragment) const;
    int Count(enumVyrDialogKind kind, const std::string& fragment) const;
    bool Has(const std::string& fragment) const { return Count(fragment) > 0; }
    int Assertions() const;
    // Every recorded text, one per line, for failure messages.
    std::string All() const;
    void Clear();

    std::vector<Entry> Entries;
    std::vector<std::string> Boxes;  // "title: text"

private:
    VyrDialogHook m_Hook;
    const VyrDialogHook* m_pPrevious;
};

// While alive, the engine's clocks read this manual time.
class ManualClock : public VyrPlatformClock {
public:
    explicit ManualClock(uint32_t startMs = 1000);
    ~ManualClock() override;
    uint32_t GetMilliseconds() override { return uint32_t(m_Us / 1000u); }
    uint64_t GetMicroseconds() override { return m_Us; }
    void Advance(uint32_t ms) { m_Us += uint64_t(ms) * 1000u; }
    // The engine's sleeps pass manual time instead of real time; SleptMs adds them up.
    void Sleep(uint32_t ms) override { Advance(ms); m_SleptMs += ms; }
    uint64_t SleptMs() const { return m_SleptMs; }
    void AdvanceUs(uint64_t us) { m_Us += us; }
    void Set(uint32_t ms) { m_Us = uint64_t(ms) * 1000u; }

private:
    uint64_t m_Us;
    uint64_t m_SleptMs = 0;
    VyrPlatformClock* m_pPrevious;
};

// A fresh directory under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes a file (relative to the directory) and returns its full path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::string m_Path;
};

// A fresh temporary directory that is the current directory while alive (the engine looks for
// its fixed configuration names there).
class TempWorkDir : public TempDir {
public:
    TempWorkDir();
    ~TempWorkDir();

private:
    std::string m_OldCwd;
};

// While alive, the process environment is a store of the given NAME=VALUE lines.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::string>& lines);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
};

// While alive, a debug center at the given level writing into a temporary file is published.
class DebugLog {
public:
    explicit DebugLog(int level);
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;
    // Everything written to the log so far.
    std::string Text();

private:
    VyrDebugCenter m_Debug;
};

std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);
// Runs a program of the build's bin folder (beside the test program) with `args` (a shell
// command-line tail, quoted by the caller), its output discarded; its exit status, or -1.
int RunBuildProgram(const std::string& program, const std::string& args);

#endif
