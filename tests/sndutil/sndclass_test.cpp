// sndclass_test.cpp -- the sound class checks: wave images (fix-ups, refusals, every cut-off
// image), what a sound resource holds ("SMAN" references bounded by the resource), and MIDI
// stream images (layouts with and without stream IDs, counts and sizes that do not fit).
#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndwrite.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {
// Packs each value as a little-endian 16-bit sample, low byte first. Only the low 16 bits are
// kept, so a negative value comes out in two's complement: -2 gives 0xFE 0xFF.
std::string Samples16(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
    }
    return s;
}

// Overwrites four bytes at `at`, least significant first. Nothing checks the bounds, so `at + 4`
// must not pass the end of the string.
void SetU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Overwrites two bytes at `at`, little-endian. Bits of `v` above 16 are dropped.
void SetU16(std::string& s, size_t at, uint32_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}

// The image length is narrowed to uint32_t before it reaches the class. The result comes back
// through `format`.
enumOK Analyze(const std::string& image, VyrWaveFormat& format)
{
    return VyrSoundClass::GetFormat(image.data(), uint32_t(image.size()), format);
}
}  // namespace

TEST(VyrSoundClass, WaveFormatIsReadWithItsFixUps)
{
    RecordingHook hook;
    VyrWaveFormat f;

    // 16-bit stereo 22050 Hz with a wrong bits-per-sample field: the byte rate decides.
    std::string wave = VyrWriteWaveImage(2, 22050, 16, Samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    // Offset 34 is the bits-per-sample field of the 44-byte canonical header. It is set to 8 here
    // while the byte rate still says 88200.
    SetU16(wave, 34, 8);
    ASSERT_EQ(OK, Analyze(wave, f)) << hook.All();
    // Bits are derived from the byte rate: 88200 / (22050 * 2 channels) = 2 bytes, which is 16
    // bits, whatever field 34 says.
    EXPECT_EQ(16, f.m_BitsPerSample);
    EXPECT_EQ(2, f.m_Channels);
    EXPECT_EQ(22050, f.m_SamplesPerSec);
    // Eight 16-bit samples are 16 bytes. They start right after the 44-byte header.
    EXPECT_EQ(16u, f.m_DataLen);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(wave.data()) + 44, f.m_pData);
    EXPECT_EQ(uint32_t(wave.size()), f.m_ImageLen);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // A data chunk that claims more than the image holds is cut to what is there.
    std::string longData = VyrWriteWaveImage(1, 11025, 16, Samples16({10, 20, 30}));
    // Offset 40 is the data chunk's size. It now claims 1000 bytes where only 6 follow, so the
    // length is cut to 6 with a warning.
    SetU32(longData, 40, 1000);
    ASSERT_EQ(OK, Analyze(longData, f));
    EXPECT_EQ(6u, f.m_DataLen);
    EXPECT_EQ(1, hook.Count("WARNING: invalid data size in wave file, fixing it!")) << hook.All();

    // An odd-sized chunk before the data keeps its pad byte; a trailing chunk shortens the image;
    // samples that end inside a frame are cut to whole frames.
    hook.Clear();
    std::string padded = VyrWriteWaveImage(2, 8000, 16, Samples16({1, 2, 3}));  // 6 bytes: 1.5 frames
    // The 12 inserted bytes are an 8-byte chunk header, 3 bytes of content and one pad byte. The
    // parser must skip 12 bytes, not 11, to find the data chunk.
    padded.insert(36, std::string("LIST\x03\x00\x00\x00" "abc\x00", 12));
    padded += std::string("junk\x02\x00\x00\x00zz", 10);
    ASSERT_EQ(OK, Analyze(padded, f)) << hook.All();
    // Frames are 4 bytes here (2 channels of 16 bits). The 6 data bytes keep one whole frame, so
    // the length is 4.
    EXPECT_EQ(4u, f.m_DataLen);
    // The image grew from 50 to 62 bytes with the inserted chunk, then to 72 with the trailing 10.
    // The analysed image length leaves that trailing chunk out.
    EXPECT_EQ(uint32_t(padded.size() - 10), f.m_ImageLen);
    EXPECT_EQ(1, hook.Count("WARNING: invalid image size (72) in wave file, fixing it! (-> 62 byte)")) << hook.All();
}

TEST(VyrSoundClass, UnplayableWavesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        size_t at;
        int width;  // 2 or 4
        uint32_t value;
        const char* message;
    } cases[] = {
        {"not RIFF", 0, 4, 0x46464952u + 1, "no RIFF file"},
        {"not WAVE", 8, 4, 0x45564157u + 1, "no WAVE file"},
        {"no fmt", 12, 4, 0, "wrong 'fmt ' marker in wave file"},
        {"short fmt", 16, 4, 14, "wrong 'cksizeFormat' in wave file (<16)"},
        {"fmt past end", 16, 4, 5000, "wrong chunk size in wave file"},
        {"three channels", 22, 2, 3, "invalid number of channels in wave file"},
        {"no rate", 24, 4, 0, "invalid samples per second in WAVEFORMAT of wave file"},
        {"no byte rate", 28, 4, 0, "invalid bytes per second in WAVEFORMAT of wave file"},
        {"24-bit", 28, 4, 22050 * 3, "invalid bits per sample in WAVEFORMAT of wave file (24)"},
        {"float", 20, 2, 3, "invalid format tag 3 in WAVEFORMAT of wave file (only PCM is played)"},
        {"empty data chunk", 40, 4, 0, "wrong chunk size in wave file"},
    };
    // Each case patches one field of an untouched valid image. It expects refusal, exactly one
    // matching message and a null data pointer.
    for (const Case& c : cases) {
        RecordingHook hook;
        // The image is rebuilt on every pass, so no patch from an earlier case carries over.
        std::string wave = VyrWriteWaveImage(1, 22050, 8, "abcdefgh");
        if (c.width == 2)
            SetU16(wave, c.at, c.value);
        else
            SetU32(wave, c.at, c.value);
        VyrWaveFormat f;
        EXPECT_EQ(NOT_OK, Analyze(wave, f)) << c.name;
        EXPECT_EQ(1, hook.Count(c.message)) << c.name << ": " << hook.All();
        // A refused image leaves `m_pData` null, so a caller cannot play data from a failed check.
        EXPECT_EQ(nullptr, f.m_pData) << c.name;
    }
}

TEST(VyrSoundClass, EveryCutOffWaveImageIsRefusedOrFixed)
{
    const std::string wave = VyrWriteWaveImage(2, 22050, 16, Samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    // Every prefix shorter than the full image is tried, from zero bytes up to one byte short.
    for (size_t len = 0; len < wave.size(); len++) {
        RecordingHook hook;
        // A copy of exactly len bytes, so a read past it is caught by the sanitizers.
        std::vector<uint8_t> cut(wave.begin(), wave.begin() + long(len));
        cut.push_back(0);
        VyrWaveFormat f;
        // The length passed is `len`, not the vector's size. The parser must judge the image only
        // by the count it is given.
        const enumOK result = VyrSoundClass::GetFormat(cut.data(), uint32_t(len), f);
        if (result == OK) {
            // On success, the data range must end inside the first `len` bytes of the copy.
            EXPECT_LE(uint64_t(f.m_pData - cut.data()) + f.m_DataLen, len) << len;
            // Whatever the cut, the data length stays a multiple of the 4-byte frame.
            EXPECT_EQ(0u, f.m_DataLen % 4) << len;
        }
        // Any truncated image must be reported, whether it is refused or fixed up.
        EXPECT_FALSE(hook.Entries.empty()) << "length " << len << " passed without a word";
    }
}

TEST(VyrSoundClass, SoundTypeAndReferenceNames)
{
    struct Case {
        std::string data;
        enumVyrSoundType type;
        const char* name;
        const char* warning;  // null: no report
    } cases[] = {
        {VyrWriteWaveImage(1, 8000, 8, "ab"), VYR_SOUNDTYPE_STATICWAVE, "", nullptr},
        {VyrWriteMidsImage(96, {{0, 0x90}}, 64, 1), VYR_SOUNDTYPE_MIDISTREAM, "", nullptr},
        {std::string("RIFF\4\0\0\0AVI ", 12), VYR_SOUNDTYPE_NONE, "", nullptr},
        {std::string("SMANSTREAMmusic/theme"), VYR_SOUNDTYPE_STREAMEDWAVE, "music/theme", nullptr},
        {std::string("SMANSTREAKx"), VYR_SOUNDTYPE_STREAMEDWAVE, "x", nullptr},  // five letters compared
        {std::string("SMANSTATIC boom.wav\r\nrest"), VYR_SOUNDTYPE_STATICWAVE, "boom.wav", nullptr},
        {std::string("SMANSTATIC", 10), VYR_SOUNDTYPE_STATICWAVE, "", nullptr},
        {std::string("SMANOTHER name"), VYR_SOUNDTYPE_NONE, "", nullptr},
        {std::string("OggS...."), VYR_SOUNDTYPE_NONE, "", "Invalid sound Format (no 'RIFF' or 'SMAN')"},
        {std::string("SM"), VYR_SOUNDTYPE_NONE, "", "Invalid sound Format (no 'RIFF' or 'SMAN')"},
    };
    // Each case checks the detected type, the extracted reference name and whether exactly the
    // expected warning appeared.
    for (const Case& c : cases) {
        RecordingHook hook;
        // Exactly the bytes of the resource: a name with no end must stop at its last byte.
        std::vector<char> bytes(c.data.begin(), c.data.end());
        char name[300];
        // Filling the buffer with 'X' makes a missing terminator show up as a mismatch. An
        // expected empty name therefore proves a terminating zero was written.
        memset(name, 'X', sizeof(name));
        EXPECT_EQ(c.type, VyrSoundClass::CheckSoundType(bytes.data(), uint32_t(bytes.size()), name, int(sizeof(name))))
            << c.data;
        EXPECT_STREQ(c.name, name) << c.data;
        if (c.warning)
            EXPECT_EQ(1, hook.Count(c.warning)) << hook.All();
        else
            EXPECT_TRUE(hook.Entries.empty()) << c.data << ": " << hook.All();
    }
    // A name is held to 255 characters and to the caller's buffer.
    std::string longRef = "SMANSTATIC:" + std::string(400, 'a');
    char name[300];
    VyrSoundClass::CheckSoundType(longRef.data(), uint32_t(longRef.size()), name, int(sizeof(name)));
    // With 300 bytes available, the name stops at VYR_SOUNDREF_NAMEMAX characters.
    EXPECT_EQ(size_t(VYR_SOUNDREF_NAMEMAX), strlen(name));
    char small[8];
    VyrSoundClass::CheckSoundType(longRef.data(), uint32_t(longRef.size()), small, int(sizeof(small)));
    // An 8-byte buffer holds 7 characters plus the terminating zero.
    EXPECT_STREQ("aaaaaaa", small);
}

TEST(VyrSoundClass, MidiStreamIsReadIntoTimedEvents)
{
    RecordingHook hook;
    const std::vector<VyrMidsEvent> events = {
        {0, 0x01000000u | 250000},  // tempo
        {0, 0x00403C90u},           // note on 60
        {96, 0x00003C80u},          // note off after one beat
        {48, 0x02000000u},          // end marker
    };
    for (uint32_t flags : {0u, 1u}) {
        // A 16-byte buffer fits one event without stream IDs (flags 0) or two with them (flags 1).
        // That gives 4 or 2 buffers.
        const std::string image = VyrWriteMidsImage(96, events, 16, flags);  // at most 2 events a buffer
        VyrMidiSequence seq;
        ASSERT_EQ(OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq)) << hook.All();
        EXPECT_EQ(96u, seq.m_TimeFormat);
        EXPECT_EQ(flags, seq.m_Flags);
        ASSERT_EQ(4u, seq.m_Events.size());
        EXPECT_EQ(VYR_MEVT_TEMPO, seq.m_Events[0].m_Type);
        EXPECT_EQ(250000u, seq.m_Events[0].m_Data);
        EXPECT_EQ(0x403C90u, seq.m_Events[1].m_Data);
        EXPECT_EQ(96u, seq.m_Events[2].m_Tick);
        // Ticks accumulate the deltas 0, 0, 96 and 48, so the end marker sits at tick 144.
        EXPECT_EQ(144u, seq.m_Events[3].m_Tick);
        const size_t perBuffer = flags ? 2 : 1;
        EXPECT_EQ(4 / perBuffer, seq.m_BufferEnds.size()) << "flags " << flags;
        // The last buffer end equals the total event count.
        EXPECT_EQ(4u, seq.m_BufferEnds.back());
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrSoundClass, MidiStreamCountsAndSizesMustFitTheirChunk)
{
    // A valid two-event image with stream IDs. Each case below overwrites one 32-bit field of a
    // fresh copy.
    const std::string good = VyrWriteMidsImage(96, {{0, 0x00403C90u}, {10, 0x00003C80u}}, 64, 1);
    // Offsets in the written image: fmt data at 20, data chunk size at 36, count at 40,
    // first buffer's byte count at 48, events from 52.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"huge buffer count", 40, 0x40000000u, "mmioRead() read only"},
        {"no buffers", 40, 0, "mmioRead() read only"},
        {"buffer past its chunk", 48, 0xFFFFFFF0u, "mmioRead() read only"},
        {"event cut in half", 48, 12, "invalid event in Midi buffer 0"},
        {"long event past its buffer", 56, 0x80000100u, "invalid event in Midi buffer 0"},
        {"no time division", 20, 0, "invalid time format 0 in Midi stream"},
        {"data chunk past the end", 36, 0x7FFFFFFFu, "mmioDescend() failed to find 'data' chunk"},
    };
    for (const Case& c : cases) {
        RecordingHook hook;
        std::string image = good;
        SetU32(image, c.at, c.value);
        VyrMidiSequence seq;
        // Each malformed field must be refused with exactly one report naming what did not fit.
        EXPECT_EQ(NOT_OK, VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), seq)) << c.name;
        EXPECT_EQ(1, hook.Count(c.message)) << c.name << ": " << hook.All();
    }
    // Every cut-off image is refused without reading past its end.
    for (size_t len = 0; len < good.size(); len++) {
        RecordingHook hook;
        std::vector<char> cut(good.begin(), good.begin() + long(len));
        VyrMidiSequence seq;
        EXPECT_EQ(NOT_OK, VyrSoundClass::ParseMidiStream(cut.data(), uint32_t(len), seq)) << len;
    }
}

TEST(VyrSoundClass, FileErrorsHaveTheirNames)
{
    TempDir dir;
    uint32_t size = 0;
    enumVyrSoundFileError error = VYR_SNDFILE_OK;
    // A file that does not exist reports the path-not-found error.
    EXPECT_EQ(nullptr, VyrSoundClass::ReadFile(dir.File("missing.wav").c_str(), size, error));
    EXPECT_STREQ("MMIOERR_PATHNOTFOUND", VyrSoundClass::GetFileErrorName(error));
    // Opening the directory itself, rather than a file in it, reports an invalid file.
    EXPECT_EQ(nullptr, VyrSoundClass::ReadFile(dir.Path().c_str(), size, error));
    EXPECT_STREQ("MMIOERR_INVALIDFILE", VyrSoundClass::GetFileErrorName(error));
    const std::string path = dir.Write("Boom.WAV", "RIFF1234");
    // The file was written as "Boom.WAV" and is opened as "boom.wav". ReadFile must still find it
    // and return its 8 bytes.
    uint8_t* p = VyrSoundClass::ReadFile(dir.File("boom.wav").c_str(), size, error);  // another letter case
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(8u, size);
    EXPECT_EQ(0, memcmp(p, "RIFF1234", 8));
    // The buffer from ReadFile belongs to the caller and is released with free.
    free(p);
    // An error code with no name of its own maps to "unknown".
    EXPECT_STREQ("unknown", VyrSoundClass::GetFileErrorName(VYR_SNDFILE_UNKNOWN));
}
