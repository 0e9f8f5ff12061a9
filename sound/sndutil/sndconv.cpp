// sndconv.cpp -- the WAV and MIDI file converters of the asset tool. The wave converter decodes
// the samples to floating point, mixes the channels down, resamples with a windowed sinc and
// quantises; the MIDI converter reads the tracks of a standard MIDI file (big-endian, variable
// length numbers, running status) and merges them into one stream. Every offset is checked in
// 64 bits against the bytes present. Builds on the sound class helpers and the image writers.
#include "sound/sndutil/sndconv.h"

#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndwrite.h"

#include <algorithm>
#include <cmath>
#include <stdio.h>
#include <string.h>
#include <vector>

namespace {

// Both arguments arrive as long long, so every conversion in a pattern must be %lld or %llX.
// Arguments the pattern does not use stay 0. snprintf cuts the message to 199 characters.
std::string Format(const char* pFormat, long long a = 0, long long b = 0)
{
    char text[200];
    snprintf(text, sizeof(text), pFormat, a, b);
    return text;
}

// --- wave files ---------------------------------------------------------------------------------

#define VYR_WAVE_FORMAT_PCM 1
#define VYR_WAVE_FORMAT_FLOAT 3
#define VYR_WAVE_FORMAT_EXTENSIBLE 0xFFFE
// Samples the converter keeps in memory at once (floats, after mixing down).
#define VYR_CONVERT_MAX_SAMPLES (256u << 20)
// Half the width of the resampling kernel in zero crossings, and its table steps per crossing.
#define VYR_SINC_HALFWIDTH 16
#define VYR_SINC_STEPS 512
const double kPi = 3.14159265358979323846;

// Holds the fields read from the "fmt " chunk and where the "data" chunk lies. DataLen is 64-bit
// so sums with it cannot wrap. DataCut records that the declared data size was larger than the
// file.
struct WaveSource {
    int Tag = 0;
    int Channels = 0;
    uint32_t Rate = 0;
    int Bits = 0;
    int BlockAlign = 0;
    const uint8_t* pData = nullptr;
    uint64_t DataLen = 0;
    bool DataCut = false;
};

// Walks the RIFF chunks from byte 12 until it reaches the "data" chunk. It fills `w` on the way
// and returns false with a message on the first problem.
bool ReadWaveChunks(const uint8_t* p, uint64_t size, WaveSource& w, std::string& error)
{
    if (size < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (uint64_t pos = 12;;) {
        if (pos + 8 > size) {
            error = haveFormat ? "no 'data' chunk: the file holds no samples" : "no 'fmt ' chunk";
            return false;
        }
        const uint8_t* pChunk = p + pos;
        // The size is widened to 64 bits, so start + chunkSize cannot wrap even for a declared
        // size near 4 GB.
        const uint64_t chunkSize = VyrReadU32(pChunk + 4);
        const uint64_t start = pos + 8;
        if (memcmp(pChunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || start + chunkSize > size) {
                error = "the 'fmt ' chunk is shorter than 16 bytes or runs past the end of the file";
                return false;
            }
            const uint8_t* f = p + start;
            w.Tag = VyrReadU16(f);
            w.Channels = VyrReadU16(f + 2);
            w.Rate = VyrReadU32(f + 4);
            w.BlockAlign = VyrReadU16(f + 12);
            w.Bits = VyrReadU16(f + 14);
            // The extensible layout names the real format in the first two bytes of its GUID.
            if (w.Tag == VYR_WAVE_FORMAT_EXTENSIBLE) {
                if (chunkSize < 40) {
                    error = "the extensible 'fmt ' chunk is shorter than 40 bytes";
                    return false;
                }
                // The sub-format GUID starts at byte 24 of an extensible chunk. Its first two
                // bytes carry the plain tag, so an extensible PCM file ends up with Tag 1 here.
                w.Tag = VyrReadU16(f + 24);
            }
            // A second "fmt " chunk before the data overwrites the first one's fields.
            haveFormat = true;
        } else if (memcmp(pChunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the 'data' chunk comes before the 'fmt ' chunk";
                return false;
            }
            w.pData = p + start;
            w.DataLen = chunkSize;
            if (start + chunkSize > size) {
                w.DataLen = size - start;  // cut to what the file holds
                w.DataCut = true;
            }
            // Reading stops at the first "data" chunk, so chunks after it are never looked at.
            return true;
        } else if (start + chunkSize > size) {
            error = "chunk '" + std::string(reinterpret_cast<const char*>(pChunk), 4) + "' runs past the end of the file";
            return false;
        }
        // Chunks are padded to even length. For example, a 5-byte chunk at 12 is followed by the
        // next chunk at 12 + 8 + 5 + 1 = 26.
        pos = start + chunkSize + (chunkSize & 1);
    }
}

// Checks run in this order: channels, rate, tag, bit depth, then block alignment. The first
// failure gives the message.
bool CheckWaveFormat(const WaveSource& w, std::string& error)
{
    if (w.Channels < 1 || w.Channels > 8) {
        error = Format("%lld channels: 1 to 8 are read", w.Channels);
        return false;
    }
    if (w.Rate < 1 || w.Rate > 1000000) {
        error = Format("sample rate %lld Hz: 1 to 1000000 Hz are read", w.Rate);
        return false;
    }
    const bool pcm = w.Tag == VYR_WAVE_FORMAT_PCM && (w.Bits == 8 || w.Bits == 16 || w.Bits == 24 || w.Bits == 32);
    const bool real = w.Tag == VYR_WAVE_FORMAT_FLOAT && (w.Bits == 32 || w.Bits == 64);
    if (w.Tag != VYR_WAVE_FORMAT_PCM && w.Tag != VYR_WAVE_FORMAT_FLOAT) {
        error = Format("format tag %lld: only PCM (1) and floating point (3) are read, not compressed waves", w.Tag);
        return false;
    }
    if (!pcm && !real) {
        error = Format(w.Tag == VYR_WAVE_FORMAT_PCM ? "%lld bits per sample: PCM of 8, 16, 24 or 32 bits is read"
                                                    : "%lld bits per sample: floating point of 32 or 64 bits is read",
                       w.Bits);
        return false;
    }
    // The frame size must be exactly channels × bytes per sample. For example, 2 channels at 24
    // bits need a block alignment of 6.
    if (w.BlockAlign != w.Channels * w.Bits / 8) {
        error = Format("block alignment %lld does not match the channels and sample size (%lld)", w.BlockAlign,
                       w.Channels * w.Bits / 8);
        return false;
    }
    return true;
}

// One sample as a value in [-1, 1).
double DecodeSample(const uint8_t* s, int bits, bool real)
{
    if (real) {
        if (bits == 32) {
            uint32_t u = VyrReadU32(s);
            float f;
            memcpy(&f, &u, 4);
            // NaN and infinite samples become silence, so they cannot spread through the mixing
            // and resampling sums.
            return std::isfinite(f) ? double(f) : 0.0;
        }
        uint64_t u = uint64_t(VyrReadU32(s)) | uint64_t(VyrReadU32(s + 4)) << 32;
        double d;
        memcpy(&d, &u, 8);
        return std::isfinite(d) ? d : 0.0;
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned with 128 as zero: 0 gives -1.0, 128 gives 0, and 255 gives
        // 0.9921875.
        return (int(s[0]) - 128) / 128.0;
    case 16:
        return int16_t(VyrReadU16(s)) / 32768.0;
    case 24:
        // The three bytes are placed in the top of a 32-bit word so the sample's sign lands in bit
        // 31. For example, 00 00 80 gives 0x80000000, which is -1.0.
        return int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) / 2147483648.0;
    default:
        return int32_t(VyrReadU32(s)) / 2147483648.0;
    }
}

// The frames mixed down to `outChannels`: the first channel left, the second right, every
// further one into both sides, each side scaled by the number of channels it sums.
std::vector<float> DecodeFrames(const WaveSource& w, uint32_t frames, int outChannels)
{
    // The buffer is interleaved with `outChannels` floats per frame. The caller passes 1 or 2
    // here.
    std::vector<float> out(size_t(frames) * size_t(outChannels));
    const int bytes = w.Bits / 8;
    const bool real = w.Tag == VYR_WAVE_FORMAT_FLOAT;
    const int n = w.Channels;
    for (uint32_t i = 0; i < frames; i++) {
        // The frame offset is computed in 64 bits, since frames × BlockAlign can exceed 32 bits.
        const uint8_t* pFrame = w.pData + uint64_t(i) * uint64_t(w.BlockAlign);
        double left = 0, right = 0, shared = 0, all = 0;
        for (int c = 0; c < n; c++) {
            const double v = DecodeSample(pFrame + c * bytes, w.Bits, real);
            all += v;
            if (c == 0)
                left = v;
            else if (c == 1)
                right = v;
            else
                shared += v;
        }
        if (outChannels == 1) {
            out[i] = float(all / n);
        } else if (n == 1) {
            out[2 * size_t(i)] = out[2 * size_t(i) + 1] = float(left);
        } else {
            // Each side sums its own channel plus every channel from the third on, that is n - 1
            // channels. With 6 channels, left = (c0 + c2 + c3 + c4 + c5) / 5.
            out[2 * size_t(i)] = float((left + shared) / (n - 1));
            out[2 * size_t(i) + 1] = float((right + shared) / (n - 1));
        }
    }
    return out;
}

// Blackman-windowed sinc over VYR_SINC_HALFWIDTH zero crossings, tabulated.
const std::vector<float>& SincTable()
{
    // The table is filled on the first call and reused by every later call.
    static std::vector<float> table;
    if (table.empty()) {
        // That is 16 × 512 + 2 = 8194 entries. The extra entries let the interpolation read index
        // + 1 at the very edge of the kernel.
        const int count = VYR_SINC_HALFWIDTH * VYR_SINC_STEPS + 2;
        table.resize(size_t(count));
        for (int i = 0; i < count; i++) {
            const double x = double(i) / VYR_SINC_STEPS;
            // Sample 0 is set to 1 directly, which avoids 0 / 0.
            const double sinc = i == 0 ? 1.0 : sin(kPi * x) / (kPi * x);
            const double t = x / VYR_SINC_HALFWIDTH;  // 0 ... 1 across the half window
            // The weights 0.42 + 0.5 + 0.08 sum to 1 at the centre, and the window is 0 from the
            // edge of the half width on.
            const double window = t >= 1 ? 0 : 0.42 + 0.5 * cos(kPi * t) + 0.08 * cos(2 * kPi * t);
            table[size_t(i)] = float(sinc * window);
        }
    }
    return table;
}

std::vector<float> Resample(const std::vector<float>& in, uint32_t inFrames, int channels, uint32_t inRate,
                            uint32_t outRate, uint32_t outFrames)
{
    std::vector<float> out(size_t(outFrames) * size_t(channels));
    const std::vector<float>& table = SincTable();
    // Downsampling lowers the cut-off to the new Nyquist frequency and widens the kernel.
    const double cutoff = std::min(1.0, double(outRate) / double(inRate));
    // Reach and step are measured in input frames. For 48000 to 22050 Hz, cutoff ≈ 0.459, reach ≈
    // 34.8 frames on each side and step ≈ 2.177.
    const double reach = VYR_SINC_HALFWIDTH / cutoff;
    const double step = double(inRate) / double(outRate);
    for (uint32_t j = 0; j < outFrames; j++) {
        // This is the position of output frame j on the input time axis, so output frame 0 lines
        // up with input frame 0.
        const double t = double(j) * step;
        // Only input frames strictly within `reach` of t contribute. Near the start and end, the
        // range is clamped to the frames that exist.
        const int64_t first = std::max<int64_t>(0, int64_t(floor(t - reach)) + 1);
        const int64_t last = std::min<int64_t>(int64_t(inFrames) - 1, int64_t(floor(t + reach)));
        double sum[2] = {0, 0};
        for (int64_t k = first; k <= last; k++) {
            const double x = fabs(t - double(k)) * cutoff * VYR_SINC_STEPS;
            const size_t index = size_t(x);
            // Distances past the last table entry have zero weight and are skipped.
            if (index + 1 >= table.size())
                continue;
            const double frac = x - double(index);
            // The kernel value at x is linearly interpolated between two neighbouring table steps.
            const double weight = table[index] + (table[index + 1] - table[index]) * frac;
            for (int c = 0; c < channels; c++)
                sum[c] += in[size_t(k) * size_t(channels) + size_t(c)] * weight;
        }
        for (int c = 0; c < channels; c++)
            out[size_t(j) * size_t(channels) + size_t(c)] = float(sum[c] * cutoff);
    }
    return out;
}

// Turns the floats into little-endian sample bytes for 8 or 16 bits. Values outside [-1, 1], such
// as resampling overshoot, are clamped.
std::string Quantise(const std::vector<float>& samples, int bits)
{
    std::string out;
    out.reserve(samples.size() * size_t(bits / 8));
    for (float v : samples) {
        if (bits == 8) {
            // For example, v = -1 gives 0, v = 0.5 gives 192, and v = 1 is clamped to 255.
            out.push_back(char(std::min(255L, std::max(0L, lround(double(v) * 128.0) + 128))));
        } else {
            const long s = std::min(32767L, std::max(-32768L, lround(double(v) * 32768.0)));
            // The low byte is written first, as the wave image expects.
            out.push_back(char(s & 0xFF));
            out.push_back(char((s >> 8) & 0xFF));
        }
    }
    return out;
}

// --- MIDI files ---------------------------------------------------------------------------------

uint32_t ReadU32BE(const uint8_t* p)
{
    // Standard MIDI files are big-endian, unlike the RIFF readers above. For example, 00 00 00 06
    // gives 6.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t ReadU16BE(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// Tick is absolute. Word holds the stream event type in bits 24 and up, with a short message or a
// tempo below it.
struct MergedEvent {
    uint32_t Tick;
    uint32_t Word;
};

// Reads one "MTrk" chunk body from offset 0. It appends that chunk's channel messages and tempo
// events with absolute ticks.
class TrackReader {
public:
    TrackReader(const uint8_t* p, uint64_t length, int track) : m_p(p), m_Length(length), m_Track(track) {}

    // Appends the track's events; the tick of its end to endTick.
    bool Read(std::vector<MergedEvent>& events, uint32_t& endTick, std::string& error)
    {
        // The tick is summed in 64 bits, so a run of large deltas is caught by the 2^32 check
        // instead of wrapping.
        uint64_t tick = 0;
        int running = 0;
        while (m_Pos < m_Length) {
            uint32_t delta = 0;
            if (!ReadNumber(delta))
                return Fail(error, "a delta time is cut off or longer than four bytes");
            tick += delta;
            if (tick > 0xFFFFFFFFu)
                return Fail(error, "the track is longer than 2^32 ticks");
            if (m_Pos >= m_Length)
                return Fail(error, "the track ends after a delta time");
            int status = m_p[m_Pos];
            // A byte with the top bit set is a new status and is consumed. Otherwise the byte is
            // the first data byte of a message that repeats the last channel status.
            if (status & 0x80)
                m_Pos++;
            else if (!running)
                return Fail(error, "a data byte without a status byte before it");
            else
                status = running;
            if (status == 0xFF) {
                if (m_Pos >= m_Length)
                    return Fail(error, "a meta event is cut off");
                const int type = m_p[m_Pos++];
                uint32_t length = 0;
                if (!ReadNumber(length) || m_Pos + length > m_Length)
                    return Fail(error, "a meta event runs past the end of the track");
                const uint8_t* pData = m_p + m_Pos;
                m_Pos += length;
                // End of track returns at once. Any bytes after it in the chunk are ignored.
                if (type == 0x2F) {
                    endTick = std::max(endTick, uint32_t(tick));
                    return true;
                }
                if (type == 0x51) {
                    if (length != 3)
                        return Fail(error, "a tempo event that is not three bytes long");
                    // The tempo is 24-bit big-endian microseconds per quarter note. For example,
                    // 07 A1 20 is 500000, which is 120 beats per minute.
                    const uint32_t tempo = uint32_t(pData[0]) << 16 | uint32_t(pData[1]) << 8 | pData[2];
                    events.push_back({uint32_t(tick), uint32_t(VYR_MEVT_TEMPO) << 24 | tempo});
                }
            } else if (status == 0xF0 || status == 0xF7) {
                uint32_t length = 0;
                if (!ReadNumber(length) || m_Pos + length > m_Length)
                    return Fail(error, "a system exclusive message runs past the end of the track");
                m_Pos += length;
            } else if (status > 0xF0) {
                return Fail(error, Format("status byte 0x%02llX does not belong in a MIDI file", status));
            } else {
                const int kind = status & 0xF0;
                // Program change (C0) and channel pressure (D0) carry one data byte. Every other
                // channel message carries two.
                const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                if (m_Pos + uint64_t(dataBytes) > m_Length)
                    return Fail(error, "a channel message is cut off");
                const int data1 = m_p[m_Pos];
                const int data2 = dataBytes == 2 ? m_p[m_Pos + 1] : 0;
                if ((data1 | data2) & 0x80)
                    return Fail(error, "a channel message with a data byte above 127");
                m_Pos += uint64_t(dataBytes);
                // Only channel messages set the running status. Meta and system exclusive events
                // leave it as it was.
                running = status;
                events.push_back({uint32_t(tick), uint32_t(status | data1 << 8 | data2 << 16)});
            }
        }
        // A track without its end-of-track event ends with its last event.
        endTick = std::max(endTick, uint32_t(tick));
        return true;
    }

private:
    // Reads a variable-length number of up to four bytes, 7 bits each, with the top bit meaning
    // "more follows". For example, 81 00 gives 128, and the largest value is 0x0FFFFFFF.
    bool ReadNumber(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; i++) {
            if (m_Pos >= m_Length)
                return false;
            const uint8_t b = m_p[m_Pos++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Fail(std::string& error, const std::string& what)
    {
        // The byte offset is the reader position at the time of failure, counted from the start of
        // the track body.
        error = Format("track %lld, byte %lld: ", m_Track, (long long)m_Pos) + what;
        return false;
    }

    const uint8_t* m_p;
    uint64_t m_Length;
    int m_Track;
    uint64_t m_Pos = 0;
};

// The standard MIDI file inside a RIFF "RMID" wrapper (its "data" chunk), or the file itself.
bool UnwrapMidiFile(const uint8_t*& p, uint64_t& size, std::string& error)
{
    // Data that is not RIFF is passed on unchanged as a plain MIDI file.
    if (size < 12 || memcmp(p, "RIFF", 4) != 0)
        return true;
    if (memcmp(p + 8, "RMID", 4) != 0) {
        error = "a RIFF file, but not a MIDI file (form 'RMID')";
        return false;
    }
    for (uint64_t pos = 12; pos + 8 <= size;) {
        const uint64_t length = VyrReadU32(p + pos + 4);
        if (memcmp(p + pos, "data", 4) == 0) {
            p += pos + 8;
            // The length is the smaller of the declared size and the bytes left, so a "data" chunk
            // that claims too much is cut.
            size = std::min<uint64_t>(length, size - pos - 8);
            return true;
        }
        pos += 8 + length + (length & 1);
    }
    error = "the RIFF MIDI file has no 'data' chunk";
    return false;
}

}  // namespace

bool VyrConvertWave(const uint8_t* pFile, size_t size, const VyrWaveConvertOptions& options, std::string& image,
                    std::string& error, VyrWaveConvertInfo* pInfo)
{
    // The image is cleared first, so every failure leaves it empty.
    image.clear();
    VyrWaveConvertInfo info;
    if (options.m_Bits != 8 && options.m_Bits != 16) {
        error = "the output has 8 or 16 bits per sample";
        return false;
    }
    if (options.m_Channels < 0 || options.m_Channels > 2) {
        error = "the output has 1 or 2 channels";
        return false;
    }
    if (options.m_Rate != 0 && (options.m_Rate < 1000 || options.m_Rate > 192000)) {
        error = "the output rate lies between 1000 and 192000 Hz";
        return false;
    }
    WaveSource w;
    if (!pFile || !ReadWaveChunks(pFile, size, w, error) || !CheckWaveFormat(w, error))
        return false;
    // A trailing partial frame is dropped. For example, 10 bytes of 16-bit stereo give 2 frames.
    const uint64_t frames = w.DataLen / uint64_t(w.BlockAlign);
    info.m_InChannels = w.Channels;
    info.m_InRate = int(w.Rate);
    info.m_InBits = w.Bits;
    info.m_InFloat = w.Tag == VYR_WAVE_FORMAT_FLOAT;
    info.m_InFrames = uint32_t(frames);
    info.m_DataCut = w.DataCut;
    if (frames == 0) {
        error = "the wave holds no samples";
        return false;
    }
    // When no channel count is given, mono stays mono, and stereo or more becomes stereo.
    info.m_OutChannels = options.m_Channels ? options.m_Channels : std::min(w.Channels, 2);
    info.m_OutRate = options.m_Rate ? options.m_Rate : int(w.Rate);
    info.m_OutBits = options.m_Bits;
    // This is frames × outRate / inRate, rounded up. For example, 3 frames from 44100 to 22050 Hz
    // give (66150 + 44099) / 44100 = 2.
    const uint64_t outFrames = (frames * uint64_t(info.m_OutRate) + w.Rate - 1) / w.Rate;
    const uint64_t outBytes = outFrames * uint64_t(info.m_OutChannels) * uint64_t(options.m_Bits / 8);
    // The input floats, the output floats and the final byte count are each bounded before
    // anything is allocated.
    if (frames * uint64_t(info.m_OutChannels) > VYR_CONVERT_MAX_SAMPLES ||
        outFrames * uint64_t(info.m_OutChannels) > VYR_CONVERT_MAX_SAMPLES || outBytes > 0x7FFF0000u) {
        error = "the sound is too long to convert (more than 256 M samples)";
        return false;
    }
    info.m_OutFrames = uint32_t(outFrames);
    std::vector<float> samples = DecodeFrames(w, uint32_t(frames), info.m_OutChannels);
    // Equal rates skip resampling, so the decoded samples pass through unchanged.
    if (uint32_t(info.m_OutRate) != w.Rate)
        samples = Resample(samples, uint32_t(frames), info.m_OutChannels, w.Rate, uint32_t(info.m_OutRate),
                           uint32_t(outFrames));
    std::string data = Quantise(samples, options.m_Bits);
    // The engine takes fewer than four bytes of samples for a damaged size: pad with silence.
    const size_t frameBytes = size_t(info.m_OutChannels * options.m_Bits / 8);
    // For example, one 8-bit mono frame is 1 byte, so three frames of 0x80 are appended to reach 4
    // bytes and m_OutFrames becomes 4.
    while (data.size() < 4) {
        data.append(frameBytes, options.m_Bits == 8 ? char(0x80) : char(0));
        info.m_OutFrames++;
    }
    image = VyrWriteWaveImage(info.m_OutChannels, info.m_OutRate, options.m_Bits, data);
    if (pInfo)
        *pInfo = info;
    return true;
}

bool VyrConvertMidiFile(const uint8_t* pFile, size_t size, std::string& image, std::string& error,
                        VyrMidiConvertInfo* pInfo)
{
    image.clear();
    VyrMidiConvertInfo info;
    const uint8_t* p = pFile;
    // A null file is treated as zero bytes, which fails the header length check below.
    uint64_t length = p ? size : 0;
    if (!UnwrapMidiFile(p, length, error))
        return false;
    if (length < 14 || memcmp(p, "MThd", 4) != 0) {
        error = "not a standard MIDI file (no 'MThd' header)";
        return false;
    }
    const uint64_t headerLength = ReadU32BE(p + 4);
    // The header may be longer than 6 bytes. The tracks start right after its declared length.
    if (headerLength < 6 || 8 + headerLength > length) {
        error = "the 'MThd' header is shorter than 6 bytes or runs past the end of the file";
        return false;
    }
    info.m_Format = ReadU16BE(p + 8);
    info.m_Tracks = ReadU16BE(p + 10);
    info.m_Division = ReadU16BE(p + 12);
    if (info.m_Format == 2) {
        error = "format 2 (independent sequences) is not converted: formats 0 and 1 are";
        return false;
    }
    if (info.m_Format > 2) {
        error = Format("unknown MIDI file format %lld", info.m_Format);
        return false;
    }
    if (info.m_Tracks == 0 || (info.m_Format == 0 && info.m_Tracks != 1)) {
        error = Format("format %lld with %lld tracks", info.m_Format, info.m_Tracks);
        return false;
    }
    if (info.m_Division & 0x8000) {
        // The high byte is a negative frame rate. For example, 0xE728 gives -25, which is 25
        // frames per second, with 0x28 = 40 ticks per frame.
        const int fps = -int(int8_t(info.m_Division >> 8));
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (info.m_Division & 0xFF) == 0) {
            error = Format("invalid SMPTE time division 0x%04llX", info.m_Division);
            return false;
        }
    } else if (info.m_Division == 0) {
        error = "time division 0";
        return false;
    }

    std::vector<MergedEvent> events;
    uint64_t pos = 8 + headerLength;
    for (int track = 0; track < info.m_Tracks;) {
        if (pos + 8 > length) {
            error = Format("the file ends after %lld of %lld tracks", track, info.m_Tracks);
            return false;
        }
        const uint64_t chunkLength = ReadU32BE(p + pos + 4);
        if (pos + 8 + chunkLength > length) {
            error = Format("chunk %lld runs past the end of the file", track);
            return false;
        }
        if (memcmp(p + pos, "MTrk", 4) == 0) {
            TrackReader reader(p + pos + 8, chunkLength, track);
            if (!reader.Read(events, info.m_EndTick, error))
                return false;
            // Only "MTrk" chunks count toward the declared number of tracks.
            track++;
        }
        pos += 8 + chunkLength;  // chunks of other kinds are skipped
    }
    // Tempo events alone do not count. At least one event of type 0, a channel message, is
    // required.
    if (events.empty() ||
        std::none_of(events.begin(), events.end(), [](const MergedEvent& e) { return (e.Word >> 24) == 0; })) {
        error = "the file holds no channel messages: nothing to play";
        return false;
    }
    if (events.size() > (64u << 20)) {
        error = "the file holds more than 64 M events";
        return false;
    }
    // One stream in time order; events of the same tick keep their track order.
    std::stable_sort(events.begin(), events.end(),
                     [](const MergedEvent& a, const MergedEvent& b) { return a.Tick < b.Tick; });
    std::vector<VyrMidsEvent> stream;
    stream.reserve(events.size() + 1);
    uint32_t tick = 0;
    for (const MergedEvent& e : events) {
        // Absolute ticks become deltas. For example, ticks 0, 96, 96 and 192 give deltas 0, 96, 0
        // and 96.
        stream.push_back({e.Tick - tick, e.Word});
        tick = e.Tick;
    }
    // Taking the maximum keeps the closing delta from going below zero.
    info.m_EndTick = std::max(info.m_EndTick, tick);
    stream.push_back({info.m_EndTick - tick, uint32_t(VYR_MEVT_NOP) << 24});
    // The count excludes the closing no-operation event.
    info.m_Events = uint32_t(events.size());
    image = VyrWriteMidsImage(info.m_Division, stream, 4096, VYR_MIDS_NOSTREAMID);
    if (pInfo)
        *pInfo = info;
    return true;
}
