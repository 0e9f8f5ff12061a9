// sndmixer.h -- the software mixer of the sound plug-ins: one SDL audio device per mixer and
// the voices it adds up (static waves with volume, pan, frequency and looping; the MIDI voice
// of the mixing manager). Volumes and pans are in hundredths of a decibel, as the managers
// take them; the sum is clipped, never wrapped.
//
// Threads: the SDL audio callback only calls Mix. The play loop changes voices and their
// settings only between Lock and Unlock (SDL_LockAudioDevice); flags read across threads are
// atomic; facts the audio thread must tell go into a fixed notice ring that the play loop
// drains. Tests and benchmarks call Mix directly on a mixer without a device.
// Builds on SDL2 audio and the sound class helpers.
#ifndef VYR_SNDMIXER_H
#define VYR_SNDMIXER_H

#include "sound/sndutil/sndclass.h"

#include <atomic>
#include <stdint.h>
#include <string>
#include <vector>

class VyrSoundMixer;

// A fact from the audio thread, written out by the play loop.
struct VyrMixerNotice {
    int m_Code;
    int m_A;
    int m_B;
};
#define VYR_MIXER_NOTICES 64

// Frames mixed in one step; Mix splits longer requests.
#define VYR_MIXER_CHUNK 1024

// One sound the mixer plays. Its settings change only under the mixer's lock.
class VyrMixerVoice {
public:
    VyrMixerVoice() : m_Playing(0) {}
    virtual ~VyrMixerVoice() {}
    VyrMixerVoice(const VyrMixerVoice&) = delete;
    VyrMixerVoice& operator=(const VyrMixerVoice&) = delete;
    // Audio thread, while playing: adds `frames` stereo frames (left, right) to pAccum.
    virtual void Mix(int32_t* pAccum, int frames, VyrSoundMixer* pMixer) = 0;
    int IsPlaying() const { return m_Playing.load(); }

    std::atomic<int> m_Playing;
};

// A whole wave in memory (a copy of the samples: the image it came from may go away).
class VyrWaveVoice : public VyrMixerVoice {
public:
    VyrWaveVoice();
    ~VyrWaveVoice() override;
    // Play loop, before the voice is added: copies the samples.
    enumOK SetSamples(const VyrWaveFormat& format);
    // Under the lock: volume and pan in hundredths of a decibel, frequency in Hz (0: the
    // wave's own), position back to the start, looping.
    void SetVolumePan(int volume, int pan);
    void SetFrequency(int frequency, int outputRate);
    void Rewind() { m_Position = 0; }
    void SetLooping(int loop) { m_Loop = loop; }
    int GetFrequency() const { return m_Frequency; }
    int GetSampleRate() const { return m_SampleRate; }
    uint32_t GetFrameCount() const { return m_FrameCount; }

    void Mix(int32_t* pAccum, int frames, VyrSoundMixer* pMixer) override;

private:
    int16_t* m_pSamples;  // 16-bit, interleaved by channel (8-bit waves are widened)
    uint32_t m_FrameCount;
    int m_Channels;
    int m_SampleRate;
    int m_Frequency;
    uint64_t m_Position;  // frames in 32.32 fixed point
    uint64_t m_Step;
    int32_t m_GainL;  // 16.16
    int32_t m_GainR;
    int m_Loop;
};

class VyrSoundMixer {
public:
    VyrSoundMixer();
    ~VyrSoundMixer();
    VyrSoundMixer(const VyrSoundMixer&) = delete;
    VyrSoundMixer& operator=(const VyrSoundMixer&) = delete;

    // The output format, for a mixer without a device (tests, benchmarks).
    void SetFormat(int rate, int channels, int bits);
    // Starts SDL audio and opens the default device with the first usable preference (SDL
    // converts to what the hardware takes). NOT_OK with SDL's error text.
    enumOK OpenDevice(const VyrSoundDriverInfo* pPreferences, std::string& error);
    // Closes the device (the audio thread has ended when this returns) and stops SDL audio.
    void CloseDevice();
    int HasDevice() const { return m_Device != 0; }
    // Play loop: stops or resumes the device (around a video).
    void Pause(int pause);

    void Lock();
    void Unlock();
    // Play loop; each takes the lock itself.
    void AddVoice(VyrMixerVoice* pVoice);
    void RemoveVoice(VyrMixerVoice* pVoice);

    // The audio callback's work: fills `frames` frames of the output format.
    void Mix(void* pOut, int frames);
    // Same, into 16-bit stereo (benchmarks and tests read this form).
    void MixStereo16(int16_t* pOut, int frames);

    // Audio thread: a notice for the play loop; dropped (and counted) when the ring is full.
    void PostNotice(int code, int a, int b);
    // Play loop: takes the waiting notices, oldest first; returns how many.
    int DrainNotices(VyrMixerNotice* pOut, int max);
    int GetDroppedNotices() const { return m_Dropped.load(); }

    int GetRate() const { return m_Rate; }
    int GetChannels() const { return m_Channels; }
    int GetBits() const { return m_Bits; }

private:
    static void AudioCallback(void* pUser, uint8_t* pStream, int len);
    void MixChunk(int frames);

    uint32_t m_Device;
    int m_Rate;
    int m_Channels;
    int m_Bits;
    std::vector<VyrMixerVoice*> m_Voices;
    int32_t m_Accum[2 * VYR_MIXER_CHUNK];
    VyrMixerNotice m_Notices[VYR_MIXER_NOTICES];
    std::atomic<unsigned> m_NoticeHead;  // written by the audio thread
    std::atomic<unsigned> m_NoticeTail;  // written by the play loop
    std::atomic<int> m_Dropped;
};

#endif
