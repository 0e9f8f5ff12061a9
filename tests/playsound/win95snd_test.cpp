// win95snd_test.cpp -- the one-sound manager on SDL's dummy device, paused so the test mixes:
// the priority rule, resource 0 stopping, sound switched off, a missing resource, and the
// sound playing on after the resource cache dropped its image.
#include "sound/sndutil/sndwrite.h"
#include "sound/vyrplaysound/win95snd.h"
#include "tests/support/archbuild.h"
#include "tests/support/support.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/resmanag/resmanag.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

namespace {
// Builds a mono, 16-bit, 22050 Hz wave image whose every sample equals value, stored low byte
// first. With 50000 frames a sound lasts about 2.3 seconds, so it is still playing at each check.
std::string Wave(int frames, int value)
{
    std::string samples;
    for (int i = 0; i < frames; i++) {
        samples.push_back(char(value & 0xFF));
        samples.push_back(char((value >> 8) & 0xFF));
    }
    return VyrWriteWaveImage(1, 22050, 16, samples);
}

class Win95Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sounds 1 and 2 hold the constants 1000 and 2000, so the mixed sample alone shows which
        // one is playing.
        const std::string wad = m_Dir.Write("s.wad", BuildArchiveImage({{1, Wave(50000, 1000)}, {2, Wave(50000, 2000)}}));
        m_Archive.Create();
        ASSERT_EQ(1, m_Archive.Open(wad.c_str(), DISKARCHIVE_FLAG_READ));
        ASSERT_EQ(OK, m_ResMan.Create());
        ASSERT_EQ(OK, m_ResMan.SetDiskArchive(&m_Archive));
        ASSERT_EQ(OK, m_Manager.Create(nullptr)) << m_Hook.All();
        // From here on, Heard is what drives the mixer, one call at a time.
        m_Manager.GetMixer()->Pause(1);
    }
    void TearDown() override
    {
        m_Manager.Destroy();
        m_ResMan.Destroy();
        m_Archive.Destroy();
        // SDL_WasInit(0) returns the mask of subsystems still running, so 0 means the manager's
        // teardown shut down all the SDL it started.
        EXPECT_EQ(0u, SDL_WasInit(0));
    }
    // The value the playing sound gives (0 for silence).
    int Heard()
    {
        // Four stereo frames fill eight interleaved int16 values. out[6] is the left channel of
        // the fourth frame.
        int16_t out[8];
        m_Manager.GetMixer()->MixStereo16(out, 4);
        return out[6];
    }
    // Play varies only the resource id and the priority. The two middle arguments are always 0 and
    // no flags are set.
    void Play(unsigned id, unsigned priority) { m_Manager.OutputSound(&m_ResMan, id, 0, 0, VYR_SOUNDFLAG_NONE, priority); }

    RecordingHook m_Hook;
    TempDir m_Dir;
    VyrDiskArchive m_Archive;
    VyrResourceManager m_ResMan;
    VyrSoundManagerWin95 m_Manager;
};
}  // namespace

TEST_F(Win95Manager, PriorityDecidesWhetherASoundIsInterrupted)
{
    Play(1, 50);
    EXPECT_EQ(1000, Heard());
    Play(2, 50);
    EXPECT_EQ(1000, Heard()) << "127 and below never interrupt";
    Play(2, 200);
    EXPECT_EQ(2000, Heard()) << "above 127 replaces";
    Play(0, 50);
    EXPECT_EQ(0, Heard()) << "resource 0 stops";
    Play(1, 50);
    EXPECT_EQ(1000, Heard()) << "nothing plays: any priority starts";
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
}

TEST_F(Win95Manager, PlaysFromItsOwnCopy)
{
    Play(1, 128);
    m_ResMan.CacheFlush();
    EXPECT_EQ(1000, Heard()) << "the image went with the cache, the sound did not";
}

TEST_F(Win95Manager, SwitchedOffOrMissing)
{
    m_Manager.SetSoundEnabled(0);
    // The cast picks the resource-manager overload, because a bare nullptr would fit the file-name
    // overload too.
    m_Manager.OutputSound(static_cast<VyrResourceManager*>(nullptr), 1, 0, 0, VYR_SOUNDFLAG_NONE, 200);
    EXPECT_EQ(0, m_Hook.Assertions()) << "nothing is loaded: no resource manager is even asked for";
    EXPECT_EQ(0, Heard());
    m_Manager.SetSoundEnabled(1);
    Play(77, 200);
    // The archive holds only 1 and 2, so 77 is missing. The notice gives the id in hex and decimal
    // ($4D is 77).
    EXPECT_EQ(1, m_Hook.Count("Sound resource $4D (77) unavailable")) << m_Hook.All();
    m_Manager.OutputSound(static_cast<VyrResourceManager*>(nullptr), 1, 0, 0, VYR_SOUNDFLAG_NONE, 200);
    EXPECT_EQ(1, m_Hook.Count(VYR_DIALOG_ASSERTION, "Cannot play sound without VyrResourceManager"));
    // Everything else keeps the silent base's answers.
    EXPECT_EQ(nullptr, m_Manager.OutputSound("x.wav", 0, 0, VYR_SOUNDFLAG_NONE, 0));
    EXPECT_EQ(NOT_OK, m_Manager.StopAllSounds());
    EXPECT_TRUE(VyrObjectType::GetType("VyrSoundManagerWin95", 0)->IsKindOf("VyrSoundManager"));
}
