// sndconv.h -- the sound converters of the asset tool: any PCM or floating-point WAV file to a
// wave image the engine plays (8- or 16-bit PCM, mono or stereo, at a chosen rate), and a
// standard MIDI file (formats 0 and 1) to a MIDI stream ("MIDS") image. Every length read from a
// file is checked before use; what they write passes the engine's own checks (GetFormat,
// ParseMidiStream). Builds on the sound class helpers and the image writers.
#ifndef VYR_SNDCONV_H
#define VYR_SNDCONV_H

#include <stddef.h>
#include <stdint.h>
#include <string>

struct VyrWaveConvertOptions {
    int m_Rate = 0;      // output rate in Hz (1000 ... 192000); 0 keeps the file's own
    int m_Bits = 16;     // 8 (unsigned) or 16 (signed)
    int m_Channels = 0;  // 1 or 2; 0 keeps the file's own, more than two become two
};

// What a wave file held and what was written.
struct VyrWaveConvertInfo {
    int m_InChannels = 0;
    int m_InRate = 0;
    int m_InBits = 0;
    bool m_InFloat = false;
    uint32_t m_InFrames = 0;
    bool m_DataCut = false;  // the data chunk claimed more than the file holds
    int m_OutChannels = 0;
    int m_OutRate = 0;
    int m_OutBits = 0;
    uint32_t m_OutFrames = 0;
};

// Reads a RIFF WAVE file: PCM of 8, 16, 24 or 32 bits or IEEE float of 32 or 64 bits (also in
// the extensible layout), 1 to 8 channels. Channels beyond the first two are mixed into both
// sides; a new rate is made by windowed-sinc resampling. Fewer than four bytes of samples are
// padded with silence (the engine would take them for a damaged size). False with the reason
// in `error`.
bool VyrConvertWave(const uint8_t* pFile, size_t size, const VyrWaveConvertOptions& options, std::string& image,
                    std::string& error, VyrWaveConvertInfo* pInfo = nullptr);

struct VyrMidiConvertInfo {
    int m_Format = 0;
    int m_Tracks = 0;
    uint32_t m_Division = 0;
    uint32_t m_Events = 0;   // events written (channel messages and tempo changes)
    uint32_t m_EndTick = 0;  // the tick of the last end of track
};

// Reads a standard MIDI file of format 0 or 1 (also inside a RIFF "RMID" wrapper) and writes
// its channel messages and tempo changes, merged across tracks in time order, as a MIDS image
// without stream IDs, ended by a no-operation event at the last end-of-track tick. System
// exclusive and the other meta events are left out. False with the reason in `error`.
bool VyrConvertMidiFile(const uint8_t* pFile, size_t size, std::string& image, std::string& error,
                        VyrMidiConvertInfo* pInfo = nullptr);

#endif
