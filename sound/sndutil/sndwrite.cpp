// sndwrite.cpp -- the wave and MIDI stream image writers (little-endian, chunk sizes exact).
// Builds on sndwrite.h.
#include "sound/sndutil/sndwrite.h"

// Little-endian: 0x12345678 is appended as 78 56 34 12.
static void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

static void PutU16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// The RIFF size counts "WAVE" (4), the fmt chunk header and body (8 + 16), the data header (8),
// the samples and a pad byte for an odd length. 100 sample bytes give 136; 101 give 138.
std::string VyrWriteWaveImage(int channels, int samplesPerSec, int bitsPerSample, const std::string& samples)
{
    std::string s = "RIFF";
    PutU32(s, uint32_t(4 + 8 + 16 + 8 + samples.size() + (samples.size() & 1)));
    s += "WAVEfmt ";
    PutU32(s, 16);
    // Format tag 1 (PCM), then the byte rate and the block align, both derived from channels ×
    // bits / 8.
    PutU16(s, 1);
    PutU16(s, uint32_t(channels));
    PutU32(s, uint32_t(samplesPerSec));
    PutU32(s, uint32_t(samplesPerSec * channels * bitsPerSample / 8));
    PutU16(s, uint32_t(channels * bitsPerSample / 8));
    PutU16(s, uint32_t(bitsPerSample));
    s += "data";
    // The data chunk size excludes the pad byte, which is appended only after the samples.
    PutU32(s, uint32_t(samples.size()));
    s += samples;
    if (samples.size() & 1)
        s.push_back(0);
    return s;
}

// Each event is 12 bytes, or 8 when VYR_MIDS_NOSTREAMID drops the zero stream ID. A buffer is
// closed when the next event would exceed maxBuffer: with 12-byte events and maxBuffer 30, buffers
// hold 2 events (24 bytes).
std::string VyrWriteMidsImage(uint32_t timeFormat, const std::vector<VyrMidsEvent>& events, uint32_t maxBuffer,
                              uint32_t flags)
{
    const size_t eventBytes = (flags & VYR_MIDS_NOSTREAMID) ? 8 : 12;
    // Raised to one event so every buffer holds at least one and the loop always makes progress.
    if (maxBuffer < eventBytes)
        maxBuffer = uint32_t(eventBytes);
    std::vector<std::string> buffers;
    std::string current;
    for (const VyrMidsEvent& e : events) {
        if (current.size() + eventBytes > maxBuffer) {
            buffers.push_back(current);
            current.clear();
        }
        PutU32(current, e.m_Delta);
        if (!(flags & VYR_MIDS_NOSTREAMID))
            PutU32(current, 0);
        PutU32(current, e.m_Word);
    }
    // An empty event list still yields one empty buffer, so the data chunk always has a count of
    // at least 1.
    if (!current.empty() || buffers.empty())
        buffers.push_back(current);

    std::string data;
    PutU32(data, uint32_t(buffers.size()));
    // Each buffer header carries the tick of its start, which is the sum of the deltas of all
    // events in earlier buffers. With deltas 10, 20, 5 and 2 events per buffer, the second buffer
    // starts at 30.
    uint32_t startTick = 0;
    size_t index = 0;
    for (const std::string& b : buffers) {
        PutU32(data, startTick);
        PutU32(data, uint32_t(b.size()));
        data += b;
        for (size_t i = 0; i < b.size() / eventBytes; i++)
            startTick += events[index++].m_Delta;
    }
    std::string s = "RIFF";
    // The same sum as in the wave image, with a 12-byte fmt body (time format, maximum buffer,
    // flags).
    PutU32(s, uint32_t(4 + 8 + 12 + 8 + data.size() + (data.size() & 1)));
    s += "MIDSfmt ";
    PutU32(s, 12);
    PutU32(s, timeFormat);
    PutU32(s, maxBuffer);
    PutU32(s, flags);
    s += "data";
    PutU32(s, uint32_t(data.size()));
    s += data;
    if (data.size() & 1)
        s.push_back(0);
    return s;
}
