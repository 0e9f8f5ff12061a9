// mixer_test.cpp -- the mixer called directly, no device: volume and pan laws on known samples,
// frequency by resampling, looping, clipping without wrap-around, the output formats and the
// notice ring; the sequencer's tick-to-sample timing, tempo changes, buffer notices and loop.
#include "sound/sndutil/midiseq.h"
#include "sound/sndutil/sndmixer.h"
#include "sound/sndutil/sndwrite.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {
// A constant 16-bit wave of `frames` frames.
std::string ConstantWave(int channels, int rate, int value, int frames)
{
    std::string samples;
    for (int i = 0; i < frames * channels; i++) {
        samples.push_back(char(value & 0xFF));
        samples.push_back(char((value >> 8) & 0xFF));
    }
    return VyrWriteWaveImage(channels, rate, 16, samples);
}

struct Voice {
    std::string image;
    VyrWaveVoice voice;
    explicit Voice(const std::string& img, int outRate = 22050) : image(img)
    {
        VyrWaveFormat f;
        EXPECT_EQ(OK, VyrSoundClass::GetFormat(image.data(), uint32_t(image.size()), f));
        EXPECT_EQ(OK, voice.SetSamples(f));
        voice.SetFrequency(0, outRate);
        voice.m_Playing = 1;
    }
};
}  // namespace

TEST(VyrSoundMixer, VolumeAndPanLaws)
{
    RecordingHook hook;
    struct Case {
        int volume, pan;
        int left, right;  // expected output for a constant 10000
    } cases[] = {
        {0, 0, 10000, 10000},
        {-600, 0, 5012, 5012},        // -6 dB is half the amplitude
        {-2000, 0, 1000, 1000},       // -20 dB is a tenth
        {-10000, 0, 0, 0},            // silent
        {0, 10000, 0, 10000},         // right only
        {0, -10000, 10000, 0},        // left only
        {0, 600, 5012, 10000},        // panned right: left attenuated
        {-600, -600, 5012, 2512},     // both together
    };
    for (const Case& c : cases) {
        VyrSoundMixer mixer;
        mixer.SetFormat(22050, 2, 16);
        Voice v(ConstantWave(1, 22050, 10000, 64));
        v.voice.SetVolumePan(c.volume, c.pan);
        mixer.AddVoice(&v.voice);
        int16_t out[2 * 8];
        mixer.MixStereo16(out, 8);
        EXPECT_NEAR(c.left, out[6], 2) << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(c.right, out[7], 2) << "volume " << c.volume << " pan " << c.pan;
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrSoundMixer, FrequencyLoopingAndTheEnd)
{
    // A ramp 0, 100, 200, ... at 11025 Hz played at 22050 Hz gives every step twice, halfway
    // values between, and lasts twice as many frames.
    std::string samples;
    for (int i = 0; i < 8; i++) {
        samples.push_back(char((i * 100) & 0xFF));
        samples.push_back(char(((i * 100) >> 8) & 0xFF));
    }
    Voice slow(VyrWriteWaveImage(1, 11025, 16, samples));
    VyrSoundMixer mixer;
    mixer.SetFormat(22050, 2, 16);
    mixer.AddVoice(&slow.voice);
    int16_t out[2 * 20] = {0};
    mixer.MixStereo16(out, 20);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(50, out[2]);
    EXPECT_EQ(100, out[4]);
    EXPECT_EQ(700, out[2 * 14]);
    EXPECT_EQ(0, out[2 * 16]) << "the wave ended after 16 frames";
    EXPECT_EQ(0, slow.voice.IsPlaying());

    // SetFrequency: the same wave at 22050 Hz takes one output frame per sample; looped it wraps.
    slow.voice.SetFrequency(22050, 22050);
    slow.voice.Rewind();
    slow.voice.SetLooping(1);
    slow.voice.m_Playing = 1;
    mixer.MixStereo16(out, 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ((i % 8) * 100, out[2 * i]) << "frame " << i;
    EXPECT_EQ(1, slow.voice.IsPlaying());
    EXPECT_EQ(22050, slow.voice.GetFrequency());

    // Between full-scale opposite samples, quarter steps land on quarter values (no overflow
    // of the interpolation).
    Voice swing(VyrWriteWaveImage(1, 22050, 16, std::string("\x00\x80\xFF\x7F", 4)), 88200);
    int32_t accum[2 * 4] = {0};
    swing.voice.Mix(accum, 4, nullptr);
    EXPECT_EQ(-32768, accum[0]);
    EXPECT_NEAR(-16384, accum[2], 2);
    EXPECT_NEAR(0, accum[4], 2);
    EXPECT_NEAR(16383, accum[6], 2);
}

TEST(VyrSoundMixer, ClipsInsteadOfWrapping)
{
    VyrSoundMixer mixer;
    Voice a(ConstantWave(2, 22050, 30000, 16)), b(ConstantWave(2, 22050, 30000, 16));
    Voice c(ConstantWave(2, 22050, -30000, 16)), d(ConstantWave(2, 22050, -30000, 16));
    struct Case {
        int rate, channels, bits;
        VyrMixerVoice* first;
        VyrMixerVoice* second;
        std::vector<uint8_t> expected;  // first frame
    } cases[] = {
        {22050, 2, 16, &a.voice, &b.voice, {0xFF, 0x7F, 0xFF, 0x7F}},
        {22050, 2, 16, &c.voice, &d.voice, {0x00, 0x80, 0x00, 0x80}},
        {22050, 1, 16, &a.voice, &b.voice, {0xFF, 0x7F}},
        {22050, 2, 8, &a.voice, &b.voice, {0xFF, 0xFF}},
        {22050, 1, 8, &c.voice, &d.voice, {0x00}},
    };
    for (const Case& k : cases) {
        VyrSoundMixer m;
        m.SetFormat(k.rate, k.channels, k.bits);
        k.first->m_Playing = 1;
        k.second->m_Playing = 1;
        static_cast<VyrWaveVoice*>(k.first)->Rewind();
        static_cast<VyrWaveVoice*>(k.second)->Rewind();
        m.AddVoice(k.first);
        m.AddVoice(k.second);
        uint8_t out[64] = {0};
        m.Mix(out, 4);
        for (size_t i = 0; i < k.expected.size(); i++)
            EXPECT_EQ(k.expected[i], out[i]) << k.channels << " channels, " << k.bits << " bits, byte " << i;
    }
    // An 8-bit wave is widened: 255 is nearly full scale, 128 is silence.
    Voice eight(VyrWriteWaveImage(1, 22050, 8, std::string("\xFF\x80\x00", 3)));
    mixer.AddVoice(&eight.voice);
    int16_t out[6];
    mixer.MixStereo16(out, 3);
    EXPECT_EQ(32512, out[0]);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(-32768, out[4]);
}

TEST(VyrSoundMixer, NoticeRingKeepsOrderAndCountsWhatItDrops)
{
    VyrSoundMixer mixer;
    for (int i = 0; i < VYR_MIXER_NOTICES + 5; i++)
        mixer.PostNotice(1, i, 0);
    EXPECT_EQ(5, mixer.GetDroppedNotices());
    VyrMixerNotice notices[VYR_MIXER_NOTICES + 5];
    ASSERT_EQ(VYR_MIXER_NOTICES, mixer.DrainNotices(notices, VYR_MIXER_NOTICES + 5));
    for (int i = 0; i < VYR_MIXER_NOTICES; i++)
        EXPECT_EQ(i, notices[i].m_A);
    EXPECT_EQ(0, mixer.DrainNotices(notices, 4));
    mixer.PostNotice(2, 7, 8);
    ASSERT_EQ(1, mixer.DrainNotices(notices, 4));
    EXPECT_EQ(2, notices[0].m_Code);
}

namespace {
// Records each message with the output frame at which it arrived.
class RecordingSink : public VyrMidiSink {
public:
    void ShortMessage(uint32_t message) override { m_Messages.push_back({message, m_Frame}); }
    void Reset() override { m_Resets++; }
    void Render(int16_t* pStereo, int frames) override
    {
        for (int i = 0; i < 2 * frames; i++)
            pStereo[i] = 0;
        m_Frame += frames;
    }
    struct Message {
        uint32_t message;
        long frame;
    };
    std::vector<Message> m_Messages;
    long m_Frame = 0;
    int m_Resets = 0;
};

VyrMidiSequence Parse(const std::string& image)
{
    VyrMidiSequence seq;
    EXPECT_EQ(OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq));
    return seq;
}
}  // namespace

TEST(VyrMidiSequencer, TicksBecomeSamplesByDivisionAndTempo)
{
    // 96 ticks per beat at 500000 us per beat: one beat is half a second, 11025 frames.
    // After the tempo doubles (250000 us) a beat is 5512.5 frames.
    const VyrMidiSequence seq = Parse(VyrWriteMidsImage(96,
                                                        {{0, 0x00403C90u},
                                                         {96, 0x00003C80u},
                                                         {0, 0x01000000u | 250000},
                                                         {96, 0x00403E90u},
                                                         {96, 0x00003E80u}},
                                                        256, 1));
    VyrMidiSequencer seqr;
    seqr.SetSequence(&seq, 22050);
    RecordingSink sink;
    std::vector<int16_t> out(2 * 30000);
    seqr.Render(&sink, out.data(), 30000, nullptr);
    ASSERT_EQ(4u, sink.m_Messages.size());
    EXPECT_EQ(0, sink.m_Messages[0].frame);
    EXPECT_EQ(11025, sink.m_Messages[1].frame);
    EXPECT_EQ(11025 + 5513, sink.m_Messages[2].frame);  // at 16537.5, sent before the next whole frame
    EXPECT_EQ(11025 + 11025, sink.m_Messages[3].frame);
    EXPECT_EQ(0x3E80u, sink.m_Messages[3].message);
    EXPECT_EQ(1, seqr.IsFinished());

    // The same in small render calls gives the same frames.
    seqr.Rewind();
    RecordingSink small;
    for (int i = 0; i < 300; i++)
        seqr.Render(&small, out.data(), 100, nullptr);
    ASSERT_EQ(4u, small.m_Messages.size());
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(sink.m_Messages[i].frame, small.m_Messages[i].frame) << i;

    // SMPTE division: 25 frames per second, 40 ticks a frame -> 1000 ticks a second.
    const VyrMidiSequence smpte = Parse(VyrWriteMidsImage(0xE728, {{0, 0x90}, {500, 0x80}}, 256, 1));
    seqr.SetSequence(&smpte, 22050);
    RecordingSink s3;
    seqr.Render(&s3, out.data(), 20000, nullptr);
    ASSERT_EQ(2u, s3.m_Messages.size());
    EXPECT_EQ(11025, s3.m_Messages[1].frame);
}

TEST(VyrMidiSequencer, BufferNoticesAndLoopingRestart)
{
    // Four buffers of one event each (12-byte events, 12-byte buffers).
    const VyrMidiSequence seq =
        Parse(VyrWriteMidsImage(96, {{0, 0x90}, {96, 0x80}, {96, 0x91}, {96, 0x81}}, 12, 0));
    ASSERT_EQ(4u, seq.m_BufferEnds.size());
    VyrSoundMixer mixer;
    VyrMidiSequencer seqr;
    seqr.SetSequence(&seq, 22050);
    seqr.SetLooping(1);
    RecordingSink sink;
    std::vector<int16_t> out(2 * 40000);
    seqr.Render(&sink, out.data(), 40000, &mixer);  // one pass is 3 beats = 33075 frames

    VyrMixerNotice n[16];
    const int count = mixer.DrainNotices(n, 16);
    ASSERT_EQ(4, count);
    EXPECT_EQ(VYR_NOTICE_MIDIBUFFER, n[0].m_Code);
    EXPECT_EQ(1, n[0].m_A);
    EXPECT_EQ(4, n[0].m_B);
    EXPECT_EQ(2, n[1].m_A);
    EXPECT_EQ(VYR_NOTICE_MIDILOOP, n[2].m_Code);
    EXPECT_EQ(VYR_NOTICE_MIDIBUFFER, n[3].m_Code);  // the second pass is under way
    EXPECT_EQ(1, n[3].m_A);
    // The loop starts again right after the last event: its first note sounds again.
    ASSERT_EQ(5u, sink.m_Messages.size());
    EXPECT_EQ(0x90u, sink.m_Messages[4].message);
    EXPECT_EQ(33075 + 1, sink.m_Messages[4].frame);
    EXPECT_EQ(0, seqr.IsFinished());

    // Without the loop the sequence ends and says so once.
    seqr.Rewind();
    seqr.SetLooping(0);
    seqr.Render(&sink, out.data(), 40000, &mixer);
    const int ended = mixer.DrainNotices(n, 16);
    ASSERT_EQ(3, ended);
    EXPECT_EQ(VYR_NOTICE_MIDIEND, n[2].m_Code);
    EXPECT_EQ(1, seqr.IsFinished());
}

TEST(VyrMidiSequencer, ALoopShorterThanOneMixingStepPlaysOnce)
{
    // Passes of no length and of one tick (115 frames): looped, they would send their events
    // again every few frames for as long as they play, and flood the notice ring.
    for (uint32_t length : {0u, 1u}) {
        const VyrMidiSequence seq = Parse(VyrWriteMidsImage(96, {{0, 0x00403C90u}, {length, 0x00003C80u}}, 64, 1));
        VyrSoundMixer mixer;
        VyrMidiSequencer seqr;
        seqr.SetSequence(&seq, 22050);
        seqr.SetLooping(1);
        RecordingSink sink;
        std::vector<int16_t> out(2 * 22050);
        seqr.Render(&sink, out.data(), 22050, &mixer);
        EXPECT_EQ(2u, sink.m_Messages.size()) << "length " << length;
        EXPECT_EQ(1, seqr.IsFinished()) << "length " << length;
        VyrMixerNotice n[VYR_MIXER_NOTICES];
        ASSERT_EQ(1, mixer.DrainNotices(n, VYR_MIXER_NOTICES)) << "length " << length;
        EXPECT_EQ(VYR_NOTICE_MIDIEND, n[0].m_Code);
        EXPECT_EQ(0, mixer.GetDroppedNotices());
    }
}
