// sndwrite.h -- writers of the sound images the engine plays: a RIFF WAVE image from PCM
// samples, and a MIDI stream ("MIDS") image from timed events, cut into stream buffers. Used
// by the asset tool and by the tests. Builds on the sound class helpers (layouts, constants).
#ifndef VYR_SNDWRITE_H
#define VYR_SNDWRITE_H

#include "sound/sndutil/sndclass.h"

#include <stdint.h>
#include <string>
#include <vector>

// A plain PCM wave: "RIFF" "WAVE", a 16-byte "fmt " chunk and the "data" chunk.
std::string VyrWriteWaveImage(int channels, int samplesPerSec, int bitsPerSample, const std::string& samples);

// One event to write: ticks since the previous event, and the event word (type << 24 | data).
struct VyrMidsEvent {
    uint32_t m_Delta;
    uint32_t m_Word;
};

// A "MIDS" image: the "fmt " chunk (time format, maximum buffer size, flags) and the "data"
// chunk with the events cut into buffers of at most maxBuffer bytes each. flags 1: no stream
// IDs in the events; otherwise a zero stream ID goes before each event word.
std::string VyrWriteMidsImage(uint32_t timeFormat, const std::vector<VyrMidsEvent>& events, uint32_t maxBuffer,
                              uint32_t flags);

#endif
