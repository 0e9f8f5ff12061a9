// diskdevice.h -- for the tests that hear a game through SDL's disk audio driver, which writes
// what the device plays to a file: a silent voice that counts the frames the device mixes, and
// the file read back as stereo frames.
// Builds on the mixer and the test support's file reading.
#ifndef VYR_TESTS_DISKDEVICE_H
#define VYR_TESTS_DISKDEVICE_H

#include "sound/sndutil/sndmixer.h"
#include "tests/support/support.h"

#include <stdint.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// Counts the frames the device's callback mixes and adds nothing to them.
class FrameCounter : public VyrMixerVoice {
public:
    FrameCounter() { m_Playing = 1; }
    void Mix(int32_t*, int frames, VyrSoundMixer*) override { m_Frames.fetch_add(frames); }
    long Frames() const { return m_Frames.load(); }

private:
    std::atomic<long> m_Frames{0};
};

// The disk file as stereo frames of 16-bit samples (left, right).
inline std::vector<std::pair<int, int>> ReadDeviceFrames(const std::string& path)
{
    const std::string bytes = ReadFileText(path);
    auto at = [&](size_t k) { return int(int16_t(uint16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8))); };
    std::vector<std::pair<int, int>> frames;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        frames.push_back({at(i), at(i + 2)});
    return frames;
}

#endif
