// diskaudio_test.cpp -- end to end: a game from an archive whose world script plays a wave
// and then MIDI music, heard through the mixing manager on SDL's disk audio driver, which
// writes what the device plays to a file. The file is read back here: silent before the
// sound, the wave's samples exactly for its length, silent after it, then music. A second
// game opens a real window (the window display on SDL's dummy video driver) and plays its
// wave through the engine's own output handler, which picks both classes by name.
//
// The audio thread plays at the pace of real time; these are the tests that wait for it. A
// silent voice in the manager's mixer counts the frames the device has mixed: the tests wait
// on that count (never on the file, which the driver writes through a buffer of its own) and
// place each script's sound between the counts read before and after the cycle that started
// it. Every mixed frame reaches the file, so once the device is closed the file's frame count
// less the counted frames is where the counting began.
#include "sound/sndutil/sndwrite.h"
#include "sound/vyrdxaudio/dxsound.h"
#include "tests/dxaudio/diskdevice.h"
#include "tests/dxaudio/soundhandler.h"
#include "tests/support/archbuild.h"
#include "tests/support/kernelgame.h"
#include "tests/support/support.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {
// The game's window does not exist in this run; the sound device is the disk file.
class DiskAudioManager : public VyrSoundManagerDirectX {
protected:
    enumOK CheckDisplay(VyrDisplay*) override { return OK; }
};

const int kBufferFrames = 1024;  // one device buffer

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* pName, const std::string& value) : m_Name(pName)
    {
        const char* pOld = getenv(pName);
        m_bHad = pOld != nullptr;
        if (pOld)
            m_Old = pOld;
        setenv(pName, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_bHad = false;
};
// A wave image of `frames` mono 16-bit samples of the constant 8000 at 22050 Hz.
std::string ConstantWave(int frames)
{
    std::string samples;
    for (int i = 0; i < frames; i++)
        samples += std::string("\x40\x1F", 2);
    return VyrWriteWaveImage(1, 22050, 16, samples);
}

// The first frame at or after `from` that differs from `value`.
size_t Skip(const std::vector<std::pair<int, int>>& frames, size_t from, std::pair<int, int> value)
{
    while (from < frames.size() && frames[from] == value)
        from++;
    return from;
}

// A game from an archive (script 100) run by the kernel on the disk audio driver, its cycles
// 20 ms of the manual clock apart.
class DiskAudio : public ::testing::Test {
protected:
    VyrKernel* Start(const ArchiveContent& content, VyrStartupInfo startup)
    {
        const std::string wad = m_Dir.Write("game.wad", BuildArchiveImage(content, 100));
        const std::string ini = m_Dir.Write("game.ini", "LOGGINGPATH=" + m_Dir.Path() + "\nGamePath=" + m_Dir.Path() + "\n");
        return m_Game.Start(&startup, {m_Dir.File("prog"), ini, wad});
    }
    void Cycle()
    {
        m_Clock.Advance(20);
        global_pKernel->Update();
    }
    // From now on the manager's mixer counts what the device mixes.
    void Listen()
    {
        auto* pManager = static_cast<VyrSoundManagerDirectX*>(VyrGetOutputHandler()->GetSoundManager());
        m_pMixer = pManager->GetMixer();
        m_pMixer->AddVoice(&m_Counter);
    }
    // Waits (at most 20 s) until the device has mixed `frames` frames since Listen.
    bool WaitForFrames(long frames)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_Counter.Frames() < frames) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // One cycle; a sound it starts begins between the counts before and after it. Then the
    // device's next `frames` frames (false when they never come).
    bool CycleAndListen(long frames, long& before, long& after)
    {
        before = m_Counter.Frames();
        Cycle();
        after = m_Counter.Frames();
        return WaitForFrames(after + frames);
    }
    // After the shutdown: the file's frames, and the file position of count 0.
    std::vector<std::pair<int, int>> Output(long& origin)
    {
        std::vector<std::pair<int, int>> frames = ReadDeviceFrames(m_Output);
        origin = long(frames.size()) - m_Counter.Frames();
        return frames;
    }

    FrameCounter m_Counter;  // outlives the manager's mixer
    VyrSoundMixer* m_pMixer = nullptr;
    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    const std::string m_Output = m_Dir.File("device.raw");
    ScopedVariable m_Driver{"SDL_AUDIODRIVER", "disk"};
    ScopedVariable m_File{"SDL_DISKAUDIOFILE", m_Output};
    KernelGameScope m_Game;  // the first to end: the game shuts down before everything above
};
}  // namespace

TEST_F(DiskAudio, AGamesSoundAndMusicAreInTheDevicesOutput)
{
    const int waveFrames = 2205;  // 0.1 s of a constant 8000
    // Middle C on the piano for half a beat.
    const std::string music = VyrWriteMidsImage(96, {{0, 0x00000C0u}, {0, 0x00643C90u}, {48, 0x00003C80u}, {48, 0x02000000u}},
                                                1024, VYR_MIDS_NOSTREAMID);
    const char* script = R"(BEGIN Game;
ONSTARTUP:
    turns = 0;
    RETURN;
ONPLAYLOOPTURN:
    turns += 1;
    IF turns == 2 THEN
        PLAYSOUND 200;
    IFEND
    IF turns == 4 THEN
        PLAYSOUND 201;
    IFEND
    RETURN 1;
END;
)";
    TestSoundHandler::m_pfnMakeManager = []() -> VyrSoundManager* { return new DiskAudioManager; };
    ASSERT_NE(nullptr, Start({{100, script}, {200, ConstantWave(waveFrames)}, {201, music}},
                             VyrStartupInfo{"TestSoundHandler", nullptr, nullptr}))
        << m_Hook.All();
    ASSERT_NE(nullptr, VyrGetOutputHandler()->GetSoundManager()) << m_Hook.All();

    Listen();

    // A few buffers of silence, the wave, silence again, then the music.
    ASSERT_TRUE(WaitForFrames(3 * kBufferFrames));
    long waveFrom, waveTo, musicFrom, musicTo;
    Cycle();
    ASSERT_TRUE(CycleAndListen(waveFrames + 2 * kBufferFrames, waveFrom, waveTo));
    Cycle();
    ASSERT_TRUE(CycleAndListen(22050, musicFrom, musicTo));
    VyrShutdown();

    long origin = 0;
    const std::vector<std::pair<int, int>> frames = Output(origin);
    const size_t first = Skip(frames, 0, {0, 0});
    ASSERT_LT(first, frames.size()) << "nothing was heard";
    EXPECT_GE(long(first), origin + waveFrom) << "sound before PLAYSOUND";
    EXPECT_LE(long(first), origin + waveTo);
    const size_t end = Skip(frames, first, {8000, 8000});
    EXPECT_EQ(size_t(waveFrames), end - first) << "the wave, sample for sample, on both sides";
    const size_t next = Skip(frames, end, {0, 0});
    EXPECT_GE(long(next), origin + musicFrom) << "silence from the end of the wave to the music";
    EXPECT_GE(next - end, size_t(kBufferFrames));
    int peak = 0;
    for (size_t i = next; i < frames.size(); i++)
        peak = std::max(peak, std::max(abs(frames[i].first), abs(frames[i].second)));
    EXPECT_GT(peak, 500) << "the music is heard";
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

// The engine's own output handler: the view opened by OPENVIEW gets the first display class of
// the fallback list (the window display, loaded from its plug-in), and the first view brings
// the mixing manager, which needs an open window. The game's PLAYSOUND is heard exactly where
// it plays; before and after it the device plays silence.
TEST_F(DiskAudio, AGameWithAWindowIsHeardThroughTheEnginesOwnOutputHandler)
{
    ScopedVariable video("SDL_VIDEODRIVER", "dummy");
    const int waveFrames = 2205;
    const char* script = R"(BEGIN Game;
ONSTARTUP:
    OPENVIEW 64 48;
    RETURN;
ONPLAYLOOPTURN:
    turns += 1;
    IF turns == 3 THEN
        PLAYSOUND 200;
    IFEND
    RETURN 1;
END;
)";
    ASSERT_NE(nullptr, Start({{100, script}, {200, ConstantWave(waveFrames)}}, VyrStartupInfo{nullptr, nullptr, nullptr}))
        << m_Hook.All();
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    ASSERT_STREQ("VyrOutputHandler", pHandler->GetTypeName());
    ASSERT_NE(nullptr, pHandler->GetDefaultDisplay()) << m_Hook.All();
    EXPECT_STREQ("VyrDisplayWinDIB256", pHandler->GetDefaultDisplay()->GetTypeName());
    ASSERT_NE(nullptr, pHandler->GetSoundManager()) << m_Hook.All();
    EXPECT_STREQ("VyrSoundManagerDirectX", pHandler->GetSoundManager()->GetTypeName());

    Listen();

    ASSERT_TRUE(WaitForFrames(3 * kBufferFrames));
    Cycle();
    Cycle();
    long waveFrom, waveTo;
    ASSERT_TRUE(CycleAndListen(waveFrames + 2 * kBufferFrames, waveFrom, waveTo));
    Cycle();
    VyrShutdown();

    long origin = 0;
    const std::vector<std::pair<int, int>> frames = Output(origin);
    const size_t first = Skip(frames, 0, {0, 0});
    ASSERT_LT(first, frames.size()) << "nothing was heard\n" << m_Hook.All();
    EXPECT_GE(long(first), origin + waveFrom) << "sound before PLAYSOUND";
    EXPECT_LE(long(first), origin + waveTo);
    const size_t end = Skip(frames, first, {8000, 8000});
    EXPECT_EQ(size_t(waveFrames), end - first) << "the wave, sample for sample, on both sides";
    EXPECT_EQ(frames.size(), Skip(frames, end, {0, 0})) << "silence after the wave";
    EXPECT_GE(frames.size() - end, size_t(kBufferFrames));
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}
