// convert_test.cpp -- the WAV and MIDI file converters behind `vyrasset wave` and `vyrasset
// midi`: every sample format to what the engine plays (its own check accepts the result without
// a word), exact copies where nothing changes, mixing down, resampling that keeps a tone and
// removes what the new rate cannot carry, merged MIDI tracks with tempo changes, and a clear
// error for each kind of damaged file; the tool's exit status for each.
#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndconv.h"
#include "sound/sndutil/sndwrite.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

// Little-endian: the low byte comes first. For example, 0x00001F40 (8000) becomes 40 1F 00 00.
void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutU16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// A WAV file with any format fields; extensible: the layout with the format in its GUID.
std::string WavFile(int tag, int channels, uint32_t rate, int bits, const std::string& data, bool extensible = false,
                    int blockAlign = -1)
{
    // Block alignment defaults to the bytes per frame, for example 2 channels of 24 bits give 6.
    // Tests pass a different value to build a mismatching header.
    if (blockAlign < 0)
        blockAlign = channels * bits / 8;
    std::string fmt;
    // The extensible layout writes 0xFFFE in the tag field and moves the real tag into the
    // subformat further down.
    PutU16(fmt, extensible ? 0xFFFE : uint32_t(tag));
    PutU16(fmt, uint32_t(channels));
    PutU32(fmt, rate);
    PutU32(fmt, rate * uint32_t(blockAlign));
    PutU16(fmt, uint32_t(blockAlign));
    PutU16(fmt, uint32_t(bits));
    if (extensible) {
        // 22 extra bytes: 2 for the valid bits, 4 for the channel mask (written as 0) and 16 for
        // the subformat GUID, whose first two bytes are the tag.
        PutU16(fmt, 22);
        PutU16(fmt, uint32_t(bits));
        PutU32(fmt, 0);
        PutU16(fmt, uint32_t(tag));
        // The fixed 14-byte rest of the subformat GUID that follows the two-byte tag.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string s = "WAVEfmt ";
    PutU32(s, uint32_t(fmt.size()));
    s += fmt + "data";
    PutU32(s, uint32_t(data.size()));
    s += data;
    // RIFF chunks have even length, so an odd data chunk gets a pad byte that its own size does
    // not count.
    if (data.size() & 1)
        s.push_back(0);
    std::string file = "RIFF";
    // The RIFF size covers everything after the size field, starting at "WAVE".
    PutU32(file, uint32_t(s.size()));
    return file + s;
}

// Each value is written as bits/8 little-endian bytes. Negative values come out in two's
// complement, and 8-bit values are given already unsigned, centred on 128.
std::string Pcm(int bits, std::initializer_list<long> values)
{
    std::string s;
    for (long v : values)
        for (int i = 0; i < bits / 8; i++)
            s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
}

// The float or double bytes are taken in the host's byte order, 4 or 8 per value.
std::string Floats(std::initializer_list<double> values, int bits)
{
    std::string s;
    for (double v : values) {
        if (bits == 32) {
            float f = float(v);
            s.append(reinterpret_cast<const char*>(&f), 4);
        } else {
            s.append(reinterpret_cast<const char*>(&v), 8);
        }
    }
    return s;
}

bool Convert(const std::string& file, const VyrWaveConvertOptions& options, std::string& image, std::string& error,
             VyrWaveConvertInfo* pInfo = nullptr)
{
    return VyrConvertWave(reinterpret_cast<const uint8_t*>(file.data()), file.size(), options, image, error, pInfo);
}

// The engine's own view of a converted image; no report allowed.
VyrWaveFormat EngineFormat(const std::string& image)
{
    // The local hook makes any report during GetFormat fail the test, not just a failing result.
    RecordingHook hook;
    VyrWaveFormat f;
    EXPECT_EQ(OK, VyrSoundClass::GetFormat(image.data(), uint32_t(image.size()), f)) << hook.All();
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    return f;
}

// Reads the data as signed 16-bit samples; a final odd byte is ignored.
std::vector<int> Samples16(const VyrWaveFormat& f)
{
    std::vector<int> out;
    for (uint32_t i = 0; i + 1 < f.m_DataLen; i += 2)
        out.push_back(int16_t(VyrReadU16(f.m_pData + i)));
    return out;
}

std::vector<float> Sine(double hz, int rate, int frames, double amplitude = 0.5)
{
    std::vector<float> s(size_t(frames), 0);
    for (int i = 0; i < frames; i++)
        s[size_t(i)] = float(amplitude * sin(2 * 3.14159265358979 * hz * i / rate));
    return s;
}

std::string Pcm16(const std::vector<float>& values)
{
    std::string s;
    for (float v : values) {
        // Scaled by 32767 and rounded, so 0.5 becomes 16384.
        const long x = lround(v * 32767.0);
        s.push_back(char(x & 0xFF));
        s.push_back(char((x >> 8) & 0xFF));
    }
    return s;
}

// Root mean square of the samples between from and to, against a reference (or zero).
double Rms(const std::vector<int>& samples, size_t from, size_t to, const std::vector<float>* pReference = nullptr)
{
    double sum = 0;
    for (size_t i = from; i < to; i++) {
        // The reference is scaled by 32768, so a perfect match to an ideal tone gives an RMS of
        // nearly 0.
        const double ref = pReference ? (*pReference)[i] * 32768.0 : 0;
        sum += (samples[i] - ref) * (samples[i] - ref);
    }
    return sqrt(sum / double(to - from));
}

// --- standard MIDI files ---

std::string Be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Seven bits per byte, most significant group first, with the high bit set on all but the last
// byte. For example, 304 = 2·128 + 48 gives 0x82 0x30.
std::string Vlq(uint32_t v)
{
    std::string s(1, char(v & 0x7F));
    while (v >>= 7)
        s.insert(s.begin(), char(0x80 | (v & 0x7F)));
    return s;
}

std::string Track(const std::string& events)
{
    return "MTrk" + Be32(uint32_t(events.size())) + events;
}

// The header length is always 6. The format's high byte is 0, and the track count and division are
// written big-endian.
std::string MidiFile(int format, int tracks, int division, const std::string& body)
{
    return "MThd" + Be32(6) + std::string{char(0), char(format), char(tracks >> 8), char(tracks), char(division >> 8),
                                          char(division)} +
           body;
}

// A delta of 0 followed by the end-of-track meta event.
const std::string kEnd = std::string("\x00\xFF\x2F\x00", 4);

bool ConvertMidi(const std::string& file, std::string& image, std::string& error, VyrMidiConvertInfo* pInfo = nullptr)
{
    return VyrConvertMidiFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error, pInfo);
}

// Returns the tool's exit status.
int Tool(const std::string& args)
{
    return RunBuildProgram("vyrasset", args);
}
}  // namespace

// Every case encodes the same half and quarter scale. For example, 8-bit 192 is (192 − 128)·256 =
// 16384 and 96 gives −8192, and 24-bit 0x400000 shifted down by 8 is 0x4000. The float 3.0 is
// clipped to 32767.
TEST(VyrConvertWave, EverySampleFormatBecomesWhatTheEnginePlays)
{
    // Full scale halves and quarters in each format; the 16-bit result is the same for all.
    struct Case {
        const char* name;
        std::string file;
        std::vector<int> expected;  // 16-bit samples, interleaved
        int channels;
    } cases[] = {
        {"8-bit mono", WavFile(1, 1, 8000, 8, Pcm(8, {128 + 64, 128 - 32, 0})), {16384, -8192, -32768}, 1},
        {"16-bit stereo", WavFile(1, 2, 8000, 16, Pcm(16, {16384, -8192})), {16384, -8192}, 2},
        {"24-bit mono", WavFile(1, 1, 8000, 24, Pcm(24, {0x400000, -0x200000})), {16384, -8192}, 1},
        {"32-bit mono", WavFile(1, 1, 8000, 32, Pcm(32, {0x40000000, -0x20000000})), {16384, -8192}, 1},
        {"float mono, clipped", WavFile(3, 1, 8000, 32, Floats({0.5, -0.25, 3.0}, 32)), {16384, -8192, 32767}, 1},
        {"double mono", WavFile(3, 1, 8000, 64, Floats({0.5, -0.25}, 64)), {16384, -8192}, 1},
        {"extensible 24-bit stereo", WavFile(1, 2, 8000, 24, Pcm(24, {0x400000, -0x200000}), true), {16384, -8192}, 2},
        {"extensible float, padded", WavFile(3, 1, 8000, 32, Floats({0.5}, 32), true), {16384, 0}, 1},
    };
    for (const Case& c : cases) {
        std::string image, error;
        VyrWaveConvertInfo info;
        ASSERT_TRUE(Convert(c.file, VyrWaveConvertOptions(), image, error, &info)) << c.name << ": " << error;
        const VyrWaveFormat f = EngineFormat(image);
        EXPECT_EQ(16, f.m_BitsPerSample) << c.name;
        EXPECT_EQ(c.channels, f.m_Channels) << c.name;
        EXPECT_EQ(8000, f.m_SamplesPerSec) << c.name;
        EXPECT_EQ(c.expected, Samples16(f)) << c.name;
        // The reported frame count must match the data: bytes divided by 2 per sample per channel.
        EXPECT_EQ(f.m_DataLen / uint32_t(2 * c.channels), info.m_OutFrames) << c.name;
    }
}

TEST(VyrConvertWave, SameFormatIsAnExactCopyAndChannelsMixDown)
{
    std::string image, error;
    // 16-bit stereo and 8-bit mono (an odd number of bytes, so a pad byte) come out unchanged.
    const std::string stereo = Pcm(16, {1, -2, 32767, -32768, 300, 400});
    ASSERT_TRUE(Convert(WavFile(1, 2, 22050, 16, stereo), VyrWaveConvertOptions(), image, error)) << error;
    VyrWaveFormat f = EngineFormat(image);
    EXPECT_EQ(stereo, std::string(reinterpret_cast<const char*>(f.m_pData), f.m_DataLen));
    VyrWaveConvertOptions eight;
    eight.m_Bits = 8;
    // Five bytes is odd, so the file has a pad byte, yet only the five data bytes come out.
    const std::string bytes("\x01\x80\xFF\x7F\x00", 5);
    ASSERT_TRUE(Convert(WavFile(1, 1, 11025, 8, bytes), eight, image, error)) << error;
    f = EngineFormat(image);
    EXPECT_EQ(8, f.m_BitsPerSample);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(f.m_pData), f.m_DataLen));

    // Stereo to mono averages; mono to stereo doubles; three channels: the third into both sides.
    VyrWaveConvertOptions mono, two;
    mono.m_Channels = 1;
    two.m_Channels = 2;
    // The mixdown averages each frame: (1000 + 3000)/2 = 2000 and (−10 − 20)/2 = −15.
    ASSERT_TRUE(Convert(WavFile(1, 2, 8000, 16, Pcm(16, {1000, 3000, -10, -20})), mono, image, error)) << error;
    EXPECT_EQ(std::vector<int>({2000, -15}), Samples16(EngineFormat(image)));
    ASSERT_TRUE(Convert(WavFile(1, 1, 8000, 16, Pcm(16, {1000})), two, image, error)) << error;
    EXPECT_EQ(std::vector<int>({1000, 1000}), Samples16(EngineFormat(image)));
    // With three channels, the third is averaged into each side: (1000 + 5000)/2 = 3000 and (3000
    // + 5000)/2 = 4000.
    ASSERT_TRUE(Convert(WavFile(1, 3, 8000, 16, Pcm(16, {1000, 3000, 5000})), VyrWaveConvertOptions(), image, error));
    EXPECT_EQ(std::vector<int>({3000, 4000}), Samples16(EngineFormat(image)));
}

TEST(VyrConvertWave, ResamplingKeepsAToneAndRemovesWhatTheNewRateCannotCarry)
{
    // 4410 frames is 0.1 s at 44100 Hz.
    const int frames = 4410;
    VyrWaveConvertOptions half;
    half.m_Rate = 22050;
    struct Case {
        double hz;
        int rate;
        const char* name;
    } cases[] = {{1000, 22050, "1 kHz down to 22050 Hz"}, {1000, 48000, "1 kHz up to 48000 Hz"}};
    for (const Case& c : cases) {
        VyrWaveConvertOptions options;
        options.m_Rate = c.rate;
        std::string image, error;
        ASSERT_TRUE(Convert(WavFile(1, 1, 44100, 16, Pcm16(Sine(c.hz, 44100, frames))), options, image, error)) << error;
        const VyrWaveFormat f = EngineFormat(image);
        EXPECT_EQ(c.rate, f.m_SamplesPerSec);
        const std::vector<int> out = Samples16(f);
        // Rounds up: 4410·22050/44100 = 2205 and 4410·48000/44100 = 4800, both exact here.
        const int expectedFrames = int((int64_t(frames) * c.rate + 44099) / 44100);
        ASSERT_EQ(size_t(expectedFrames), out.size()) << c.name;
        // Away from the edges the tone is the ideal one at the new rate, within 1 %.
        const std::vector<float> ideal = Sine(c.hz, c.rate, expectedFrames);
        // rate/100 frames, which is 10 ms, are skipped at each end, where the filter has no full
        // window.
        const size_t edge = size_t(c.rate / 100);
        // The bound is 1 % of the tone's RMS: 0.5·32768/√2 ≈ 11585, so about 116.
        EXPECT_LT(Rms(out, edge, out.size() - edge, &ideal), 0.01 * 0.5 * 32768 / sqrt(2.0)) << c.name;
    }
    // 15 kHz cannot exist at 22050 Hz: it is filtered out, not folded down to 7050 Hz.
    std::string image, error;
    ASSERT_TRUE(Convert(WavFile(1, 1, 44100, 16, Pcm16(Sine(15000, 44100, frames))), half, image, error)) << error;
    const std::vector<int> out = Samples16(EngineFormat(image));
    // The bound is 1 % of the tone's peak, about 164. A folded tone at 7050 Hz would keep nearly
    // the full level.
    EXPECT_LT(Rms(out, 100, out.size() - 100), 0.01 * 0.5 * 32768) << "above the new Nyquist frequency";
}

TEST(VyrConvertWave, DamagedOrUnplayableFilesGiveAReason)
{
    std::string cutData = WavFile(1, 1, 8000, 16, Pcm(16, {1, 2, 3}));
    // The header is 36 bytes and "data" follows it, so byte 40 is the low byte of the data size.
    cutData[40] = char(200);  // the data chunk claims 200 bytes, 6 are there
    std::string image, error;
    VyrWaveConvertInfo info;
    ASSERT_TRUE(Convert(cutData, VyrWaveConvertOptions(), image, error, &info)) << error;
    EXPECT_TRUE(info.m_DataCut);
    // A data size that runs past the file is cut to the bytes present and flagged, not rejected.
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Samples16(EngineFormat(image)));

    std::string dataFirst = "RIFF" + std::string(4, '\0') + "WAVEdata" + std::string("\2\0\0\0xx", 6);
    std::string junkPastEnd = WavFile(1, 1, 8000, 16, Pcm(16, {1}));
    // A LIST chunk claiming 240 bytes is inserted right after "WAVE". The RIFF size is left as it
    // was.
    junkPastEnd.insert(12, std::string("LIST\xF0\0\0\0", 8));
    VyrWaveConvertOptions badRate, badBits;
    badRate.m_Rate = 500;
    badBits.m_Bits = 12;
    struct Case {
        std::string file;
        VyrWaveConvertOptions options;
        const char* reason;
    } cases[] = {
        {"RIFX....WAVE", {}, "not a RIFF WAVE file"},
        {std::string("RIFF\4\0\0\0WAVE", 12), {}, "no 'fmt ' chunk"},
        {dataFirst, {}, "the 'data' chunk comes before the 'fmt ' chunk"},
        {WavFile(1, 1, 8000, 16, "").substr(0, 36), {}, "no 'data' chunk"},
        {junkPastEnd, {}, "chunk 'LIST' runs past the end of the file"},
        {WavFile(2, 1, 8000, 16, "ab"), {}, "format tag 2: only PCM (1) and floating point (3)"},
        {WavFile(1, 1, 8000, 12, "ab", false, 2), {}, "12 bits per sample: PCM of 8, 16, 24 or 32 bits"},
        {WavFile(3, 1, 8000, 16, "ab"), {}, "16 bits per sample: floating point of 32 or 64 bits"},
        {WavFile(1, 9, 8000, 8, "abcdefghi"), {}, "9 channels: 1 to 8 are read"},
        {WavFile(1, 0, 8000, 8, "a", false, 1), {}, "0 channels"},
        {WavFile(1, 1, 0, 8, "a"), {}, "sample rate 0 Hz"},
        {WavFile(1, 2, 8000, 16, "abcdefgh", false, 2), {}, "block alignment 2 does not match"},
        {WavFile(1, 2, 8000, 16, "abc"), {}, "the wave holds no samples"},
        {WavFile(1, 1, 8000, 16, "ab"), badRate, "the output rate lies between 1000 and 192000 Hz"},
        {WavFile(1, 1, 8000, 16, "ab"), badBits, "the output has 8 or 16 bits per sample"},
    };
    for (const Case& c : cases) {
        // Exactly the file's bytes, so that a read past them is caught.
        std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        EXPECT_FALSE(VyrConvertWave(bytes.data(), bytes.size(), c.options, image, error)) << c.reason;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << "got: " << error;
        // A failed conversion leaves no partial image.
        EXPECT_TRUE(image.empty());
    }
}

TEST(VyrConvertMidiFile, TracksAreMergedInTimeOrderWithTheirTempo)
{
    // Track 0: tempo 500000 at 0, 250000 at tick 192. Track 1: program, note on at 0 (running
    // status for the second note), system exclusive and a text event (left out), note off by
    // velocity 0 at 96, ends at tick 400. Track 0 ends at 200.
    const std::string tempoTrack = Track(std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                                         std::string("\x81\x40\xFF\x51\x03\x03\xD0\x90", 8) +
                                         std::string("\x08\xFF\x2F\x00", 4));
    // Ticks: the system exclusive and text events come at 16, the note off at 16 + 80 = 96, and
    // the end at 96 + 304 = 400. In the tempo track, 0x81 0x40 is 192 and the end comes 8 later,
    // at 200.
    const std::string noteTrack = Track(std::string("\x00\xC0\x05" "\x00\x90\x3C\x64" "\x00\x40\x50", 10) +
                                        std::string("\x10\xF0\x03\x7E\x7F\xF7" "\x00\xFF\x01\x02hi", 12) +
                                        std::string("\x50\x90\x3C\x00", 4) + Vlq(304) + std::string("\xFF\x2F\x00", 3));
    // The unknown chunk XTRA between the tracks must be skipped by its length.
    const std::string file = MidiFile(1, 2, 96, tempoTrack + "XTRA" + Be32(2) + "zz" + noteTrack);
    std::string image, error;
    VyrMidiConvertInfo info;
    ASSERT_TRUE(ConvertMidi(file, image, error, &info)) << error;
    EXPECT_EQ(1, info.m_Format);
    EXPECT_EQ(2, info.m_Tracks);
    EXPECT_EQ(400u, info.m_EndTick);
    EXPECT_EQ(6u, info.m_Events);

    RecordingHook hook;
    VyrMidiSequence seq;
    ASSERT_EQ(OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq)) << hook.All();
    EXPECT_EQ(96u, seq.m_TimeFormat);
    EXPECT_EQ(VYR_MIDS_NOSTREAMID, seq.m_Flags);
    struct Expected {
        uint32_t tick;
        uint8_t type;
        uint32_t data;
    } expected[] = {
        {0, VYR_MEVT_TEMPO, 500000},     {0, VYR_MEVT_SHORTMSG, 0x05C0},     {0, VYR_MEVT_SHORTMSG, 0x643C90},
        {0, VYR_MEVT_SHORTMSG, 0x504090}, {96, VYR_MEVT_SHORTMSG, 0x003C90}, {192, VYR_MEVT_TEMPO, 250000},
        {400, VYR_MEVT_NOP, 0},
    };
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), seq.m_Events.size());
    for (size_t i = 0; i < seq.m_Events.size(); i++) {
        EXPECT_EQ(expected[i].tick, seq.m_Events[i].m_Tick) << i;
        EXPECT_EQ(expected[i].type, seq.m_Events[i].m_Type) << i;
        EXPECT_EQ(expected[i].data, seq.m_Events[i].m_Data) << i;
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrConvertMidiFile, FormatZeroSmpteAndTheRiffWrapper)
{
    const std::string smf = MidiFile(0, 1, 0xE728, Track(std::string("\x00\x90\x3C\x64\x30\x80\x3C\x00", 8) + kEnd));
    // The RIFF wrapper holds the standard file in its data chunk, and both forms must convert the
    // same.
    std::string rmid = "RIFF" + std::string(4, '\0') + "RMIDdata";
    PutU32(rmid, uint32_t(smf.size()));
    rmid += smf;
    for (const std::string& file : {smf, rmid}) {
        std::string image, error;
        ASSERT_TRUE(ConvertMidi(file, image, error)) << error;
        VyrMidiSequence seq;
        ASSERT_EQ(OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq));
        EXPECT_EQ(0xE728u, seq.m_TimeFormat);  // 25 frames a second, 40 ticks a frame
        ASSERT_EQ(3u, seq.m_Events.size());
        EXPECT_EQ(48u, seq.m_Events[1].m_Tick);
        EXPECT_EQ(48u, seq.m_Events[2].m_Tick);
    }
    // A long song is cut into several stream buffers that play as one.
    std::string notes;
    // Each note has a delta of 1, so the last note is at tick 1000; the 1001 events are the notes
    // plus the end.
    for (int i = 0; i < 1000; i++)
        notes += std::string("\x01\x90\x3C\x40", 4);
    std::string image, error;
    ASSERT_TRUE(ConvertMidi(MidiFile(0, 1, 96, Track(notes + kEnd)), image, error)) << error;
    VyrMidiSequence seq;
    ASSERT_EQ(OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq));
    EXPECT_LT(1u, seq.m_BufferEnds.size());
    EXPECT_EQ(1001u, seq.m_Events.size());
    EXPECT_EQ(1000u, seq.m_Events.back().m_Tick);
}

TEST(VyrConvertMidiFile, DamagedFilesGiveAReason)
{
    const std::string note = std::string("\x00\x90\x3C\x40", 4);
    std::string longest = note;  // 17 of the longest delta times pass 2^32 ticks
    for (int i = 0; i < 17; i++)
        longest += Vlq(0x0FFFFFFF) + "\x90\x3C\x40";
    struct Case {
        std::string file;
        const char* reason;
    } cases[] = {
        {"MTrk", "not a standard MIDI file"},
        {std::string("RIFF\4\0\0\0WAVE", 12), "a RIFF file, but not a MIDI file"},
        {std::string("RIFF\4\0\0\0RMID", 12), "has no 'data' chunk"},
        {"MThd" + Be32(600) + std::string(6, '\0'), "the 'MThd' header is shorter than 6 bytes or runs past"},
        {MidiFile(2, 1, 96, Track(note + kEnd)), "format 2 (independent sequences) is not converted"},
        {MidiFile(3, 1, 96, Track(note + kEnd)), "unknown MIDI file format 3"},
        {MidiFile(0, 2, 96, Track(note + kEnd) + Track(note + kEnd)), "format 0 with 2 tracks"},
        {MidiFile(1, 0, 96, ""), "format 1 with 0 tracks"},
        {MidiFile(0, 1, 0, Track(note + kEnd)), "time division 0"},
        {MidiFile(0, 1, 0xE100, Track(note + kEnd)), "invalid SMPTE time division 0xE100"},
        {MidiFile(1, 2, 96, Track(note + kEnd)), "the file ends after 1 of 2 tracks"},
        {MidiFile(0, 1, 96, "MTrk" + Be32(100) + note), "chunk 0 runs past the end of the file"},
        {MidiFile(0, 1, 96, Track(std::string("\x00\x3C\x40", 3))), "a data byte without a status byte before it"},
        {MidiFile(0, 1, 96, Track(std::string("\x00\x90\x3C\xC0", 4))), "a data byte above 127"},
        {MidiFile(0, 1, 96, Track(std::string("\x00\x90\x3C", 3))), "a channel message is cut off"},
        {MidiFile(0, 1, 96, Track(note + std::string("\x00\xF8", 2))), "status byte 0xF8 does not belong"},
        {MidiFile(0, 1, 96, Track(std::string("\xFF\xFF\xFF\xFF\x7F", 5) + note)), "a delta time is cut off or longer"},
        {MidiFile(0, 1, 96, Track(note + std::string("\x00\xFF\x01\x10hi", 6))), "a meta event runs past the end"},
        {MidiFile(0, 1, 96, Track(note + std::string("\x00\xF0\x10\x7E", 4))), "a system exclusive message runs past"},
        {MidiFile(0, 1, 96, Track(std::string("\x00\xFF\x51\x02\x01\x02", 6) + note)), "a tempo event that is not"},
        {MidiFile(0, 1, 96, Track(std::string("\x00\xFF\x51\x03\x01\x02\x03", 7) + kEnd)), "holds no channel messages"},
        {MidiFile(0, 1, 96, Track(longest)), "the track is longer than 2^32 ticks"},
    };
    for (const Case& c : cases) {
        // Only the file's bytes, with nothing after them, so any read past the end is outside the
        // buffer.
        std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        std::string image, error;
        EXPECT_FALSE(VyrConvertMidiFile(bytes.data(), bytes.size(), image, error)) << c.reason;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << "wanted: " << c.reason << "\ngot: " << error;
    }
}

TEST(VyrAssetTool, WaveAndMidiCommands)
{
    TempDir dir;
    const std::string wav = dir.Write("in.wav", WavFile(3, 2, 48000, 32, Floats({0.5, -0.5, 0.25, 0}, 32)));
    const std::string mid = dir.Write("in.mid", MidiFile(0, 1, 96, Track(std::string("\x00\x90\x3C\x40", 4) + kEnd)));
    const std::string bad = dir.Write("bad.wav", "RIFF");
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"wave '" + wav + "' '" + dir.File("out.wav") + "' --rate 22050 --bits 8 --channels 1", 0},
        {"midi '" + mid + "' '" + dir.File("out.mids") + "'", 0},
        {"wave '" + bad + "' '" + dir.File("x") + "'", 1},
        {"midi '" + wav + "' '" + dir.File("x") + "'", 1},
        {"wave '" + dir.File("missing.wav") + "' '" + dir.File("x") + "'", 1},
        {"wave '" + wav + "' '" + dir.File("x") + "' --bits 12", 2},
        {"wave '" + wav + "' '" + dir.File("x") + "' --rate 999", 2},
        {"wave '" + wav + "' '" + dir.File("x") + "' --channels 3", 2},
        {"midi '" + mid + "'", 2},
    };
    // Status 0 is success, 1 is a file that cannot be read or converted, and 2 is wrong usage.
    for (const Case& c : cases)
        EXPECT_EQ(c.status, Tool(c.args)) << c.args;
    // No failed run leaves its output file behind.
    EXPECT_FALSE(FileExists(dir.File("x")));

    const std::string wave = ReadFileText(dir.File("out.wav"));
    const VyrWaveFormat f = EngineFormat(wave);
    EXPECT_EQ(8, f.m_BitsPerSample);
    EXPECT_EQ(1, f.m_Channels);
    EXPECT_EQ(22050, f.m_SamplesPerSec);
    const std::string mids = ReadFileText(dir.File("out.mids"));
    VyrMidiSequence seq;
    EXPECT_EQ(OK, VyrSoundClass::ParseMidiStream(mids.data(), uint32_t(mids.size()), seq));
}
