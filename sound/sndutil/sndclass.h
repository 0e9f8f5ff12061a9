// sndclass.h -- VyrSoundClass: the checks shared by the sound plug-ins and tools. It checks and
// analyses RIFF WAVE images, tells what a sound resource holds (wave, MIDI stream, "SMAN"
// reference), validates MIDI stream ("MIDS") images into an event list, and reads sound files
// with the file-error names the managers report. Every reader gets the image with its length.
// Builds on the sound manager header (types, reference layout) and the reporting macros.
#ifndef VYR_SNDCLASS_H
#define VYR_SNDCLASS_H

#include "vyrcore/soundman/soundman.h"

#include <stdint.h>
#include <vector>

// What GetFormat finds in a wave image.
struct VyrWaveFormat {
    const uint8_t* m_pData;  // the first sample
    uint32_t m_DataLen;      // bytes of samples, whole frames only
    int m_Channels;          // 1 or 2
    int m_SamplesPerSec;
    int m_BitsPerSample;  // 8 (unsigned) or 16 (signed)
    uint32_t m_ImageLen;  // the image length implied by the chunks
};

// One event of a MIDI stream, at its absolute tick.
struct VyrMidiEvent {
    uint32_t m_Tick;
    uint8_t m_Type;   // VYR_MEVT_SHORTMSG, VYR_MEVT_TEMPO or VYR_MEVT_NOP
    uint32_t m_Data;  // short message (status | data1 << 8 | data2 << 16) or tempo in us per beat
};

// Event types of the stream events (bits 24-30 of the event word).
#define VYR_MEVT_SHORTMSG 0x00
#define VYR_MEVT_TEMPO 0x01
#define VYR_MEVT_NOP 0x02
#define VYR_MEVT_F_LONG 0x80000000u      // parameter bytes follow the event word
#define VYR_MEVT_F_CALLBACK 0x40000000u  // ignored here
// Flag 1 of the "fmt " chunk: the events carry no stream ID.
#define VYR_MIDS_NOSTREAMID 1u

// A validated MIDI stream image.
struct VyrMidiSequence {
    uint32_t m_TimeFormat;  // ticks per quarter note, or SMPTE frames (bit 15) as in a MIDI file
    uint32_t m_MaxBuffer;
    uint32_t m_Flags;
    std::vector<VyrMidiEvent> m_Events;
    std::vector<uint32_t> m_BufferEnds;  // per buffer: index after its last event
};

// Platform file errors by the names the managers report.
enum enumVyrSoundFileError {
    VYR_SNDFILE_OK = 0,
    VYR_SNDFILE_ACCESSDENIED,
    VYR_SNDFILE_INVALIDFILE,
    VYR_SNDFILE_NETWORKERROR,
    VYR_SNDFILE_PATHNOTFOUND,
    VYR_SNDFILE_SHARINGVIOLATION,
    VYR_SNDFILE_TOOMANYOPENFILES,
    VYR_SNDFILE_BADFORMAT,
    VYR_SNDFILE_UNKNOWN
};

class VyrSoundClass {
public:
    // Whether the image starts as a wave: "RIFF", "WAVE", "fmt " and a format of at least 16
    // bytes. Each failed check is reported and gives 0.
    static int IsWave(const void* pImage, uint32_t imageLen);
    // Walks the chunks to the samples and checks the format: 8- or 16-bit PCM, one or two
    // channels. A data size past the end is cut to what is there ("fixing it"); the samples
    // are cut to whole frames. NOT_OK with a report for anything that cannot be played.
    static enumOK GetFormat(const void* pImage, uint32_t imageLen, VyrWaveFormat& format);

    // What a sound resource holds. For a "SMAN" reference the file name is copied to pName
    // (bounded by the resource and by nameSize, at most VYR_SOUNDREF_NAMEMAX characters).
    // Anything that is neither "RIFF" nor "SMAN" is reported.
    static enumVyrSoundType CheckSoundType(const void* pData, uint32_t size, char* pName, int nameSize);

    // Validates a "MIDS" image into a sequence: every count and size inside its chunk, every
    // event inside its buffer. NOT_OK with a report otherwise.
    static enumOK ParseMidiStream(const void* pImage, uint32_t imageLen, VyrMidiSequence& sequence);

    // Reads a whole file into a new malloc'ed block (a name found in another letter case is
    // accepted). On failure the result is null and error tells why.
    static uint8_t* ReadFile(const char* pFilename, uint32_t& size, enumVyrSoundFileError& error);
    static const char* GetFileErrorName(enumVyrSoundFileError error);

    // Gain of a volume in hundredths of a decibel as a 16.16 factor (0 at -10000 and below).
    static int32_t VolumeToGain(int volume);
};

// Little-endian readers for checked offsets.
inline uint32_t VyrReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t VyrReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

#endif
