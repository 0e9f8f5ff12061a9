// worldsound_test.cpp -- the world's sound commands from an archive reach the output handler's
// sound manager as stated: arguments, flags, the audio and music switches, ID 0, and the
// parameter error that ends the run.
#include "tests/dxaudio/soundhandler.h"
#include "tests/support/archbuild.h"
#include "tests/support/kernelgame.h"
#include "tests/support/support.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/world/world.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {
// Every call the recording manager receives, as text and in the order made; the test compares the
// whole vector, so any extra, missing or reordered call fails it.
std::vector<std::string> g_Calls;

// Formats up to three longs into one entry; arguments the format does not name are ignored, and b
// and c default to 0 for the one-value formats such as "stop %ld".
void Record(const char* pFormat, long a, long b = 0, long c = 0)
{
    char text[160];
    snprintf(text, sizeof(text), pFormat, a, b, c);
    g_Calls.push_back(text);
}

// Writes down every call the world makes; sound 6 is "playing".
class RecordingSoundManager : public VyrSoundManager {
public:
    using VyrSoundManager::OutputSound;
    // Resource form: it returns nullptr because the test checks only the recorded arguments. The
    // third number packs flags, pan and sound ID into one value so one string checks all three.
    VyrSoundInfo* OutputSound(VyrResourceManager* pResMan, unsigned id, int pan, int volume, enumVyrSoundFlags flags,
                              unsigned soundID) override
    {
        Record("res %ld vol %ld flags %ld", long(id), volume, long(flags) * 1000 + long(pan) + long(soundID) - 128);
        return nullptr;
    }
    VyrSoundInfo* OutputSound(const char* pName, int pan, int volume, enumVyrSoundFlags flags, unsigned soundID) override
    {
        // The file form adds two entries, the name and then the numbers, which is why the expected
        // list has "file boom.wav" and "vol -300 flags 2000" as separate items.
        g_Calls.push_back(std::string("file ") + pName);
        Record("vol %ld flags %ld", volume, long(flags) * 1000 + long(pan) + long(soundID) - 128);
        return nullptr;
    }
    using VyrSoundManager::IsSoundPlaying;
    // Only ID 6 reports playing: PLAYSOUND 6 is then not recorded, and ISSOUNDPLAYING stores 1 in
    // "playing" and 0 in "other".
    int IsSoundPlaying(unsigned id) override { return id == 6; }
    using VyrSoundManager::StopSound;
    // The comma operator records first and then yields OK, so each stop and set call is written
    // down and succeeds.
    enumOK StopSound(unsigned id) override { return Record("stop %ld", long(id)), OK; }
    enumOK StopAllSounds() override { return Record("stop all", 0), OK; }
    enumOK StopAllStaticSounds() override { return Record("stop static", 0), OK; }
    using VyrSoundManager::SetSoundVolume;
    enumOK SetSoundVolume(unsigned id, int v) override { return Record("volume %ld %ld", long(id), v), OK; }
    using VyrSoundManager::SetSoundPan;
    enumOK SetSoundPan(unsigned id, int p) override { return Record("pan %ld %ld", long(id), p), OK; }
    using VyrSoundManager::SetSoundFrequency;
    enumOK SetSoundFrequency(unsigned id, int f) override { return Record("frequency %ld %ld", long(id), f), OK; }
};
}  // namespace

TEST(WorldSound, CommandsReachTheSoundManager)
{
    TempWorkDir dir;
    RecordingHook hook;
    ManualClock clock;
    const char* script = R"(BEGIN Game;
ONSTARTUP:
    PLAYSOUND 5;
    PLAYSOUND 0;
    PLAYSOUND 6;
    PLAYSOUND 7 -100;
    LOOPSOUND 8 -200;
    LOOPSOUND 0;
    PLAYSOUNDFILE "boom.wav" -300;
    STOPSOUND;
    STOPSOUND 9;
    STOPSOUND 0;
    STOPSOUNDALL;
    ISSOUNDPLAYING playing 6;
    ISSOUNDPLAYING other 5;
    SETSOUNDVOLUME 5 -400;
    SETSOUNDPANNING 5 500;
    SETSOUNDFREQUENCY 5 11025;
    SETSOUNDVOLUME 0 -1;
    SETMUSICENABLED 0;
    LOOPSOUND 8;
    PLAYSOUNDFILE "x.wav";
    PLAYSOUND 10;
    SETAUDIOENABLED 0;
    PLAYSOUND 11;
    PLAYSOUND 1 2 3;
    PLAYSOUND 12;
    RETURN;
END;
)";
    const std::string image = BuildArchiveImage({{100, script}}, 100);
    const std::string wad = dir.Write("game.wad", image);
    const std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    // Must be set before Start: the handler's constructor calls this pointer to make its manager.
    // A captureless lambda converts to the plain function pointer the field holds.
    TestSoundHandler::m_pfnMakeManager = []() -> VyrSoundManager* { return new RecordingSoundManager; };
    // The handler class is chosen by name, so the kernel builds TestSoundHandler and with it the
    // recording manager.
    VyrStartupInfo startup = {"TestSoundHandler", nullptr, nullptr};
    // Cleared after setup and before the kernel starts, so the vector holds only calls made by the
    // script run.
    g_Calls.clear();
    KernelGameScope game;
    VyrKernel* pKernel = game.Start(&startup, {dir.File("prog"), ini, wad});
    ASSERT_NE(nullptr, pKernel) << hook.All();
    VyrWorld* pWorld = pKernel->GetWorldList();
    ASSERT_NE(nullptr, pWorld);
    // The script's later lines leave no entry: ID 0 requests, LOOPSOUND and PLAYSOUNDFILE after
    // SETMUSICENABLED 0, and every PLAYSOUND after SETAUDIOENABLED 0.
    const std::vector<std::string> expected = {
        "res 5 vol 0 flags 0",          // flags*1000 + pan + (ID - 128): 0 means flags 0, pan 0, ID 128
        "res 7 vol -100 flags 0",       // 6 is playing: not started again
        "res 8 vol -200 flags 1000",    // looped
        "file boom.wav", "vol -300 flags 2000",  // the script's file request
        "stop static", "stop 9", "stop all",
        "volume 5 -400", "pan 5 500", "frequency 5 11025",
        "res 10 vol 0 flags 0",  // music off silences LOOPSOUND and PLAYSOUNDFILE only
    };
    EXPECT_EQ(expected, g_Calls);
    EXPECT_STREQ("1", pWorld->GetVariableList()->GetVariableValue("playing", 0));
    EXPECT_STREQ("0", pWorld->GetVariableList()->GetVariableValue("other", 0));
    // The four-part PLAYSOUND 1 2 3 must raise exactly one parameter error; hook.All() prints
    // every recorded dialog if it does not.
    EXPECT_EQ(1, hook.Count("invalid number of parameters (4 instead of 2)")) << hook.All();
    // Shuts the kernel down inside the test, which then requires the global kernel pointer to be
    // cleared.
    VyrShutdown();
    EXPECT_EQ(nullptr, global_pKernel);
}
