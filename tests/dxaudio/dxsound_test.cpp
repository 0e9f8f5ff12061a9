// dxsound_test.cpp -- the mixing manager on SDL's dummy audio device, paused so that the test
// drives the mixer itself: the display rule, the buffer maximum and handles, the global volume,
// references and the streamed-sound switch, stopping, memory sounds, MIDI through FluidSynth
// (sound after a note-on, silence after the notes are off, the loop), a missing SoundFont, and
// SDL audio stopped again after two managers.
#include "sound/sndutil/sndwrite.h"
#include "sound/vyrdxaudio/dxsound.h"
#include "tests/support/archbuild.h"
#include "tests/support/support.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/resmanag/resmanag.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

namespace {
// The display rule needs the output handler's views; these tests look at everything behind it.
class WindowedManager : public VyrSoundManagerDirectX {
protected:
    enumOK CheckDisplay(VyrDisplay*) override { return OK; }
};

std::string Wave(int frames, int value = 8000)
{
    std::string samples;
    for (int i = 0; i < frames; i++) {
        samples.push_back(char(value & 0xFF));
        samples.push_back(char((value >> 8) & 0xFF));
    }
    return VyrWriteWaveImage(1, 22050, 16, samples);
}

// One beat of middle C on the piano at 96 ticks a beat, then three beats of rest (a NOP ends
// the sequence): 44100 frames a pass.
std::string OneNote()
{
    return VyrWriteMidsImage(96, {{0, 0x000000C0u}, {0, 0x00643C90u}, {96, 0x00003C80u}, {288, 0x02000000u}}, 1024, 1);
}

class MixingManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SoundDir = m_Dir.Path() + "/snd";
        ASSERT_EQ(0, system(("mkdir -p " + m_SoundDir).c_str()));
        FILE* f = fopen((m_SoundDir + "/boom.wav").c_str(), "wb");
        const std::string boom = Wave(100);
        fwrite(boom.data(), 1, boom.size(), f);
        fclose(f);
    }
    void TearDown() override
    {
        if (m_pManager) {
            m_pManager->Destroy();
            delete m_pManager;
        }
        if (m_bArchive) {
            m_ResMan.Destroy();
            m_Archive.Destroy();
        }
        EXPECT_EQ(0u, SDL_WasInit(0)) << "SDL audio still started";
    }
    // The archive of sound resources and the manager, its device paused.
    void Start(const ArchiveContent& content, const std::vector<std::string>& keys = {})
    {
        const std::string path = m_Dir.File("sound.wad");
        const std::string image = BuildArchiveImage(content);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(image.data(), 1, image.size(), f);
        fclose(f);
        m_Archive.Create();
        ASSERT_EQ(1, m_Archive.Open(path.c_str(), DISKARCHIVE_FLAG_READ));
        ASSERT_EQ(OK, m_ResMan.Create());
        ASSERT_EQ(OK, m_ResMan.SetDiskArchive(&m_Archive));
        m_bArchive = true;
        std::vector<std::string> lines = keys;
        lines.push_back("SoundPath=" + m_SoundDir);
        m_pEnv.reset(new ScopedEnvironment(lines));
        m_pManager = new WindowedManager;
        ASSERT_EQ(OK, m_pManager->Create(nullptr)) << m_Hook.All();
        ASSERT_EQ(OK, m_pManager->DeviceRelease());
    }
    // Mixes `frames` frames through the manager's mixer; the peak of the left channel.
    int Mix(int frames)
    {
        std::vector<int16_t> out(2 * size_t(frames));
        m_pManager->GetMixer()->MixStereo16(out.data(), frames);
        int peak = 0;
        for (int i = 0; i < frames; i++)
            peak = std::max(peak, abs(int(out[2 * size_t(i)])));
        return peak;
    }
    VyrSoundInfo* Play(unsigned id, int volume = 0, enumVyrSoundFlags flags = VYR_SOUNDFLAG_NONE)
    {
        return m_pManager->OutputSound(&m_ResMan, id, 0, volume, flags, 128);
    }

    RecordingHook m_Hook;
    TempDir m_Dir;
    std::string m_SoundDir;
    VyrDiskArchive m_Archive;
    VyrResourceManager m_ResMan;
    bool m_bArchive = false;
    std::unique_ptr<ScopedEnvironment> m_pEnv;
    WindowedManager* m_pManager = nullptr;
};
}  // namespace

TEST(VyrSoundManagerDirectX, NeedsAnOpenDisplay)
{
    RecordingHook hook;
    for (int i = 0; i < 2; i++) {
        VyrSoundManagerDirectX manager;
        EXPECT_EQ(NOT_OK, manager.Create(nullptr));
        EXPECT_EQ(OK, manager.Destroy());
    }
    EXPECT_EQ(2, hook.Count("No open monitor -> no sound available")) << hook.All();
    EXPECT_EQ(2, hook.Count("failed to create DirectSound object")) << hook.All();
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
    // The class comes from the library table's row, already registered here.
    VyrObjectType* pType = VyrObjectType::GetType("VyrSoundManagerDirectX", 1);
    ASSERT_NE(nullptr, pType);
    EXPECT_TRUE(pType->IsKindOf("VyrSoundManager"));
    EXPECT_EQ(0u, SDL_WasInit(0));
}

TEST_F(MixingManager, BufferMaximumAndHandlesThatAreNeverReused)
{
    Start({{1, Wave(100)}, {2, Wave(100000)}, {3, Wave(100000)}}, {"DirectSoundBuffers=2"});
    EXPECT_EQ(2, m_pManager->GetSoundsMaxDigital());
    EXPECT_EQ(1, m_pManager->GetSoundsMaxMidi());
    VyrSoundInfo* a = Play(1);
    VyrSoundInfo* b = Play(2);
    EXPECT_EQ(1u, VyrSoundHandleNumber(a));
    EXPECT_EQ(2u, VyrSoundHandleNumber(b));
    EXPECT_EQ(nullptr, Play(3)) << "a third sound is dropped";
    EXPECT_EQ(2, m_pManager->GetSoundsPlaying());
    EXPECT_GT(Mix(200), 7000);  // sound 1 ends within these frames
    EXPECT_EQ(0, m_pManager->IsSoundPlaying(a));
    EXPECT_EQ(2, m_pManager->GetSoundsPlaying()) << "finished sounds count until the next cleanup";
    VyrSoundInfo* c = Play(3);
    EXPECT_EQ(3u, VyrSoundHandleNumber(c));
    EXPECT_EQ(1, m_pManager->IsSoundPlaying(c));
    EXPECT_EQ(0, m_pManager->IsSoundPlaying(a)) << "handle 1 is gone and not given out again";
    EXPECT_EQ(c, m_pManager->GetSoundHandle(3));
    EXPECT_EQ(nullptr, m_pManager->GetSoundHandle(1));
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(MixingManager, GlobalVolumeScalesResourceSoundsNotFileSounds)
{
    Start({{1, Wave(100000)}});
    ASSERT_EQ(OK, m_pManager->SetSoundVolumeGlobal(50));
    VyrSoundInfo* res = Play(1, -2000);
    ASSERT_NE(nullptr, res);
    EXPECT_EQ(-6000, m_pManager->GetSoundVolume(res));
    VyrSoundInfo* file = m_pManager->OutputSound((m_SoundDir + "/boom.wav").c_str(), 0, -2000, VYR_SOUNDFLAG_NONE, 0);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(-2000, m_pManager->GetSoundVolume(file));
    // A new percentage rescales what plays from its nominal volume.
    ASSERT_EQ(OK, m_pManager->SetSoundVolumeGlobal(100));
    EXPECT_EQ(-2000, m_pManager->GetSoundVolume(res));
    EXPECT_EQ(100, m_pManager->GetSoundVolumeGlobal());
    // Heard: 8000 at -20 dB is 800.
    EXPECT_NEAR(800 * 2, Mix(16), 4);  // both sounds at -2000
    EXPECT_EQ(OK, m_pManager->SetSoundPan(res, 10000));
    EXPECT_EQ(10000, m_pManager->GetSoundPan(res));
    EXPECT_NEAR(800, Mix(16), 4) << "panned right: only the file sound is left on the left side";
    EXPECT_EQ(OK, m_pManager->SetSoundFrequency(res, 11025));
    EXPECT_EQ(NOT_OK, m_pManager->SetSoundFrequency(res, 50));
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(MixingManager, ReferencesAndTheStreamedSoundSwitch)
{
    Start({{1, "SMANSTATIC boom"}, {2, "SMANSTREAMtheme"}, {3, "SMANSTATIC gone"}, {4, "RIFF\x04\0\0\0AVI "}},
          {"NoStreamedSound=On"});
    VyrSoundInfo* boom = Play(1);
    ASSERT_NE(nullptr, boom) << m_Hook.All();
    EXPECT_GT(Mix(16), 7000);
    EXPECT_EQ(nullptr, Play(2));
    EXPECT_EQ(1, m_Hook.Count("streamed sound \"theme\" not played, since disabled in config file")) << m_Hook.All();
    EXPECT_EQ(nullptr, Play(3));
    EXPECT_EQ(1, m_Hook.Count("MMIOERR_PATHNOTFOUND")) << m_Hook.All();
    EXPECT_EQ(nullptr, Play(4));
    EXPECT_EQ(nullptr, Play(99));
    EXPECT_EQ(1, m_Hook.Count("sound resource 99 ($63) cannot be found")) << m_Hook.All();
    // The file form obeys the switch too.
    EXPECT_EQ(nullptr, m_pManager->OutputSound("boom.wav", 0, 0, VYR_SOUNDFLAG_STREAM, 0));
    EXPECT_EQ(1, m_Hook.Count("streamed sound 'boom.wav' not played, since disabled in config file"));
}

TEST_F(MixingManager, FileRequestsFollowTheSameRulesAsTheOthers)
{
    Start({{1, Wave(100000)}}, {"DirectSoundBuffers=1"});
    const std::string boom = m_SoundDir + "/boom.wav";
    // The world's PLAYSOUNDFILE asks with flag 2: it plays.
    VyrSoundInfo* a = m_pManager->OutputSound(boom.c_str(), 0, 0, VYR_SOUNDFLAG_STREAM, 0);
    ASSERT_NE(nullptr, a) << m_Hook.All();
    EXPECT_EQ(nullptr, m_pManager->OutputSound(boom.c_str(), 0, 0, VYR_SOUNDFLAG_NONE, 0)) << "the maximum is 1";
    m_pManager->StopAllSounds();
    m_pManager->SetSoundEnabled(0);
    EXPECT_EQ(nullptr, m_pManager->OutputSound(boom.c_str(), 0, 0, VYR_SOUNDFLAG_NONE, 0)) << "sound is off";
    EXPECT_EQ(nullptr, Play(1));
    // A memory block the manager owns is freed on every refusal (the sanitizers see a leak).
    const std::string wave = Wave(10);
    void* pBlock = m_pManager->MemoryAlloc(unsigned(wave.size()));
    memcpy(pBlock, wave.data(), wave.size());
    EXPECT_EQ(nullptr, m_pManager->OutputSound(pBlock, unsigned(wave.size()), 1, 0, 0, VYR_SOUNDFLAG_NONE, 0));
    m_pManager->SetSoundEnabled(1);
    pBlock = m_pManager->MemoryAlloc(unsigned(wave.size()));
    memcpy(pBlock, wave.data(), wave.size());
    VyrSoundInfo* mem = m_pManager->OutputSound(pBlock, unsigned(wave.size()), 1, 0, -600, VYR_SOUNDFLAG_NONE, 0);
    ASSERT_NE(nullptr, mem) << m_Hook.All();
    EXPECT_NEAR(4009, Mix(4), 3);
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(MixingManager, StoppingSounds)
{
    Start({{1, Wave(100000)}, {2, Wave(100000)}});
    VyrSoundInfo* a = Play(1, 0, VYR_SOUNDFLAG_LOOP);
    VyrSoundInfo* b = Play(2);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(NOT_OK, m_pManager->StopSound(7u)) << "a sound ID is not a handle";
    EXPECT_EQ(1, m_pManager->IsSoundPlaying(a));
    EXPECT_EQ(OK, m_pManager->StopSound(a));
    EXPECT_EQ(0, m_pManager->IsSoundPlaying(a));
    EXPECT_EQ(OK, m_pManager->StopAllStaticSounds());
    EXPECT_EQ(1, m_pManager->GetSoundsPlaying()) << "the stopped one stays until the next cleanup";
    Play(1);
    EXPECT_EQ(OK, m_pManager->StopAllSounds());
    EXPECT_EQ(0, m_pManager->GetSoundsPlaying());
    EXPECT_EQ(0, Mix(64));
    EXPECT_EQ(OK, m_pManager->DeviceReacquire());
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(MixingManager, MidiIsHeardThenSilentAndLoops)
{
    Start({{1, OneNote()}, {2, Wave(100000)}});
    VyrSoundInfo* music = Play(1, 0, VYR_SOUNDFLAG_LOOP);
    ASSERT_NE(nullptr, music) << m_Hook.All();
    EXPECT_GT(Mix(4410), 500) << "the note sounds";
    Mix(11025 - 4410);  // the note-off at one beat
    Mix(22050);         // its release
    EXPECT_EQ(0, Mix(4410)) << "silent after the note is off";
    EXPECT_EQ(1, m_pManager->IsSoundPlaying(music));
    Mix(8000);  // past four beats: the sequence starts again
    m_pManager->VyrCallback(nullptr);
    EXPECT_EQ(1, m_Hook.Count("  -> looping Midi sequence")) << m_Hook.All();
    EXPECT_GT(Mix(4410), 500) << "the note sounds again";
    EXPECT_EQ(1, m_pManager->IsSoundPlaying(music));

    // A second MIDI sound cannot take the synthesizer while the first holds it.
    EXPECT_EQ(nullptr, Play(1));
    EXPECT_EQ(1, m_Hook.Count("::midiStreamOpen() failed with error \"MMSYSERR_ALLOCATED\"")) << m_Hook.All();
    EXPECT_EQ(OK, m_pManager->StopSound(music));
    EXPECT_EQ(0, m_pManager->IsSoundPlaying(music));
    // Without the loop the sequence ends once.
    VyrSoundInfo* once = Play(1);
    ASSERT_NE(nullptr, once) << m_Hook.All();
    Mix(44100 + 10);
    EXPECT_EQ(0, m_pManager->IsSoundPlaying(once));
    m_pManager->VyrCallback(nullptr);
    EXPECT_EQ(1, m_Hook.Count("  -> NOT looping Midi sequence")) << m_Hook.All();
}

TEST_F(MixingManager, MissingSoundFontFailsMidiOnlyWithAWarning)
{
    Start({{1, OneNote()}, {2, Wave(100000)}}, {"SoundFont=/nonexistent/none.sf2"});
    EXPECT_EQ(nullptr, Play(1));
    EXPECT_EQ(1, m_Hook.Count("SoundFont \"/nonexistent/none.sf2\" cannot be used (file not found)")) << m_Hook.All();
    EXPECT_EQ(nullptr, Play(1));
    EXPECT_EQ(1, m_Hook.Count("SoundFont \"/nonexistent/none.sf2\"")) << "warned once";
    EXPECT_NE(nullptr, Play(2)) << "waves still play";
    EXPECT_GT(Mix(16), 7000);
}
