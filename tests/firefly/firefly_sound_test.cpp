// firefly_sound_test.cpp -- Firefly Night heard through SDL's disk audio driver, which writes
// what the device plays to a file. The game runs here with its real archive, window display
// (dummy video driver) and mixing sound manager; the file offset at the moment an input event
// asks the game for a sound splits the file into what came before and after. The title screen
// is silent but for the tick of the pointer entering PLAY, a click on PLAY starts the night and
// its music, which plays without a pause, ESCAPE stops the music for the goodbye notes, and
// after them the device is silent until the game ends itself.
//
// The audio thread writes at the pace of real time, so this test runs the play loop on the
// real clock and waits for the device to mix. A silent voice in the manager's mixer counts the
// frames mixed (the file's size lags behind them by what its stream buffers); after the
// shutdown the file's length less the count gives the file position where counting began.
#include "tests/dxaudio/diskdevice.h"
#include "tests/support/kernelgame.h"
#include "tests/support/support.h"
#include "vyrcore/display/display.h"
#include "vyrcore/display/event.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/startup/startup.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/vyrobj/vyrobj.h"
#include "sound/vyrdxaudio/dxsound.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const long kRate = 22050;         // the mixing manager's device: 16-bit stereo at 22050 Hz
const long kFrameBytes = 4;
const long kBuffer = 1024;        // frames in one device buffer
const long kWindow = kRate / 20;  // the sound is judged in windows of 50 ms

// The loudest sample of every 50 ms window of the device file.
std::vector<int> WindowPeaks(const std::string& path)
{
    const std::vector<std::pair<int, int>> frames = ReadDeviceFrames(path);
    std::vector<int> peaks((frames.size() + kWindow - 1) / kWindow, 0);
    for (size_t i = 0; i < frames.size(); i++) {
        int& peak = peaks[i / size_t(kWindow)];
        peak = std::max(peak, std::max(abs(frames[i].first), abs(frames[i].second)));
    }
    return peaks;
}

// "#" for a window with sound, "." for a silent one: the failure messages show the timeline.
std::string Timeline(const std::vector<int>& peaks, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to && i < peaks.size(); i++)
        s += peaks[i] > 0 ? '#' : '.';
    return s;
}

class FireflyRun {
public:
    explicit FireflyRun(const FrameCounter& counter) : m_Counter(counter) {}
    // Plays cycles on the real clock until the device has mixed `frames` frames since counting
    // began; false after 20 s.
    bool RunUntil(long frames, VyrKernel* pKernel)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_Counter.Frames() < frames) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (pKernel && pKernel->GetExitFlag() == 0)
                pKernel->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Input as the window gives it: a key pressed and let go, the mouse moved, a click.
    static void Key(int code)
    {
        Event(VYR_EVENT_KEYDOWN, code, 0, 0);
        Event(VYR_EVENT_KEYUP, code, 0, 0);
    }
    static void Click(int x, int y)
    {
        Event(VYR_EVENT_BUTTONDOWN, x, y, 0);
        Event(VYR_EVENT_BUTTONUP, x, y, 0);
    }
    static void Event(int type, int a, int b, int c)
    {
        VyrDisplay* pDisplay = VyrGetOutputHandler()->GetDefaultDisplay();
        ASSERT_NE(nullptr, pDisplay);
        VyrInteractionEvent event = {type, a, b, c};
        pDisplay->ProcessInteractionEvent(&event);
    }

private:
    const FrameCounter& m_Counter;
};

}  // namespace

TEST(FireflySound, HeardWhereTheGameAsksForSoundAndSilentElsewhere)
{
    FrameCounter counter;  // outlives the manager's mixer
    TempWorkDir dir;
    RecordingHook hook;
    const std::string device = dir.File("device.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    const std::string ini = dir.Write("firefly.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    KernelGameScope game;
    VyrKernel* pKernel = game.Start(nullptr, {dir.File("firefly"), ini, VYR_FIREFLY_WAD});
    ASSERT_NE(nullptr, pKernel) << hook.All();
    VyrSoundManager* pSound = VyrGetOutputHandler()->GetSoundManager();
    ASSERT_NE(nullptr, pSound) << hook.All();
    ASSERT_STREQ("VyrSoundManagerDirectX", pSound->GetVyrObjectType()->GetTypeName());
    static_cast<VyrSoundManagerDirectX*>(pSound)->GetMixer()->AddVoice(&counter);
    FireflyRun run(counter);

    // The title screen: the firefly drifts, nothing is asked to sound ...
    ASSERT_TRUE(run.RunUntil(10 * kBuffer, pKernel));
    // ... until the pointer enters PLAY, which ticks once (30 ms).
    const long hoverAt = counter.Frames();
    FireflyRun::Event(VYR_EVENT_MOUSEMOVE, 160, 161, 0);
    ASSERT_TRUE(run.RunUntil(hoverAt + kRate, pKernel));
    // A click on PLAY starts the night and its music.
    const long musicAt = counter.Frames();
    FireflyRun::Click(160, 161);
    ASSERT_TRUE(run.RunUntil(musicAt + 2 * kRate, pKernel));
    // ESCAPE: the music stops, the goodbye notes sound (just under a second). The game would
    // end 0.9 s later; the play loop waits here until the device has played well past the notes.
    const long byeAt = counter.Frames();
    FireflyRun::Key(VYR_KEYCODE_ESCAPE);
    ASSERT_TRUE(run.RunUntil(byeAt + 3 * kRate, nullptr));
    // Then the game ends by itself.
    for (int i = 0; i < 2000 && pKernel->GetExitFlag() == 0; i++) {
        pKernel->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(0, pKernel->GetExitFlag()) << "the game did not end after ESCAPE";
    VyrShutdown();

    const std::vector<int> peaks = WindowPeaks(device);
    // The file position where counting began: the file's frames less those counted.
    const long origin = long(ReadFileText(device).size()) / kFrameBytes - counter.Frames();
    ASSERT_GE(origin, 0);
    const size_t hover = size_t((origin + hoverAt) / kWindow), music = size_t((origin + musicAt) / kWindow),
                 bye = size_t((origin + byeAt) / kWindow);
    const std::string timeline = "\n  title " + Timeline(peaks, 0, hover) + "\n  PLAY  " + Timeline(peaks, hover, music) +
                                 "\n  night " + Timeline(peaks, music, bye) + "\n  bye   " + Timeline(peaks, bye, peaks.size());
    ASSERT_GE(peaks.size(), bye + 60) << timeline;
    // Silent before the pointer reaches PLAY; its tick within two buffers; silent again from
    // 0.2 s after it until the click (whose window may already hold the click).
    for (size_t i = 0; i < hover; i++)
        EXPECT_EQ(0, peaks[i]) << "sound on the title screen at " << i * 50 << " ms" << timeline;
    int tick = 0;
    for (size_t i = hover; i < hover + 4; i++)
        tick = std::max(tick, peaks[i]);
    EXPECT_GT(tick, 200) << "no tick when the pointer entered PLAY" << timeline;
    for (size_t i = hover + 4; i < music; i++)
        EXPECT_EQ(0, peaks[i]) << "sound " << (i - hover) * 50 << " ms after the pointer entered PLAY" << timeline;
    // The music starts within a second of the click (the device's buffers, the synthesiser
    // loading its SoundFont for the first tune) and plays until ESCAPE without a quiet window.
    size_t start = bye;
    while (start > music && peaks[start - 1] > 200)
        start--;
    EXPECT_LE(start, music + 20) << "no music from " << (start - music) * 50 << " ms after the click until ESCAPE"
                                 << timeline;
    // The goodbye notes right after ESCAPE ...
    for (size_t i = bye + 3; i < bye + 18; i++)
        EXPECT_GT(peaks[i], 200) << "no goodbye at " << (i - bye) * 50 << " ms after ESCAPE" << timeline;
    // ... and nothing at all once they and the music's last echoes have died away.
    for (size_t i = bye + 40; i < peaks.size(); i++)
        EXPECT_EQ(0, peaks[i]) << "sound at " << (i - bye) * 50 << " ms after ESCAPE" << timeline;
    EXPECT_TRUE(hook.Has("good night, fireflies caught")) << hook.All();
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
}
