// sndmixer.cpp -- the software mixer: wave voices (linear interpolation for any playback
// frequency, 16.16 gains from hundredths of a decibel), the sum clipped to the output format,
// the SDL device around it and the notice ring between the audio thread and the play loop.
// Builds on SDL2 audio and the sound class helpers.
#include "sound/sndutil/sndmixer.h"

#include <SDL.h>

#include <algorithm>
#include <new>
#include <stdlib.h>
#include <string.h>

// --- VyrWaveVoice ------------------------------------------------------------------------------

VyrWaveVoice::VyrWaveVoice()
    : m_pSamples(nullptr),
      m_FrameCount(0),
      m_Channels(1),
      m_SampleRate(0),
      m_Frequency(0),
      m_Position(0),
      m_Step(0),
      m_GainL(65536),
      m_GainR(65536),
      m_Loop(0)
{
}

// Frees the widened sample copy. The voice must already be out of the mixer's list, since the
// audio thread reads m_pSamples without checking.
VyrWaveVoice::~VyrWaveVoice()
{
    free(m_pSamples);
}

// Converts the wave to interleaved signed 16-bit frames in a new buffer and swaps it in only on
// success, so a failed call leaves the old samples playing. m_Step is not recomputed here, so
// SetFrequency must follow for a new sample rate to take effect.
enumOK VyrWaveVoice::SetSamples(const VyrWaveFormat& format)
{
    // Bytes per frame, e.g. 2 channels × 16 bits / 8 = 4. A zero result (no channels or under 8
    // bits) is rejected next.
    const uint32_t frameBytes = uint32_t(format.m_Channels * format.m_BitsPerSample / 8);
    if (!format.m_pData || frameBytes == 0 || format.m_DataLen < frameBytes)
        return NOT_OK;
    // Any trailing partial frame is dropped: 4-byte frames from 10 data bytes give 2 frames.
    const uint32_t frames = format.m_DataLen / frameBytes;
    const size_t count = size_t(frames) * size_t(format.m_Channels);
    int16_t* pSamples = static_cast<int16_t*>(malloc(count * sizeof(int16_t)));
    if (!pSamples)
        return NOT_OK;
    if (format.m_BitsPerSample == 8) {
        // 8-bit PCM is unsigned around 128: byte 0 becomes -32768, 128 becomes 0, 255 becomes
        // 32512.
        for (size_t i = 0; i < count; i++)
            pSamples[i] = int16_t((int(format.m_pData[i]) - 128) * 256);
    } else {
        // 16-bit samples are read with VyrReadU16 and reinterpreted as signed by the int16_t cast.
        for (size_t i = 0; i < count; i++)
            pSamples[i] = int16_t(VyrReadU16(format.m_pData + 2 * i));
    }
    free(m_pSamples);
    m_pSamples = pSamples;
    m_FrameCount = frames;
    m_Channels = format.m_Channels;
    m_SampleRate = format.m_SamplesPerSec;
    // A new wave always starts from its first frame.
    m_Position = 0;
    return OK;
}

// Each side's attenuation is volume plus the pan that faces away from it. For volume -1000 and pan
// 500, left gets -1500 and right -1000; for pan -500 it is the other way round.
void VyrWaveVoice::SetVolumePan(int volume, int pan)
{
    // Panning right attenuates the left side and the other way round.
    m_GainL = VyrSoundClass::VolumeToGain(volume - std::max(0, pan));
    m_GainR = VyrSoundClass::VolumeToGain(volume + std::min(0, pan));
}

// m_Step is source frames per output frame in 32.32 fixed point. An 11025 Hz wave on a 22050 Hz
// output gives 0x80000000 (half a frame per output frame). Frequency 0 uses the wave's own rate. A
// zero result (no output rate, or no rate at all) makes Mix stop the voice.
void VyrWaveVoice::SetFrequency(int frequency, int outputRate)
{
    m_Frequency = frequency;
    const int rate = frequency > 0 ? frequency : m_SampleRate;
    m_Step = outputRate > 0 ? (uint64_t(uint32_t(rate)) << 32) / uint32_t(outputRate) : 0;
}

// Walks m_Position through the wave, interpolating linearly between each frame and the next. Each
// channel is added, scaled by its gain, into the shared stereo accumulator. Clearing m_Playing is
// how the voice tells the mixer and the play loop that it ended.
void VyrWaveVoice::Mix(int32_t* pAccum, int frames, VyrSoundMixer* pMixer)
{
    if (!m_pSamples || m_FrameCount == 0 || m_Step == 0) {
        m_Playing.store(0);
        return;
    }
    // The wave's length in the same 32.32 units as m_Position.
    const uint64_t end = uint64_t(m_FrameCount) << 32;
    const int64_t gainL = m_GainL;
    const int64_t gainR = m_GainR;
    for (int i = 0; i < frames; i++) {
        if (m_Position >= end) {
            if (!m_Loop) {
                m_Playing.store(0);
                return;
            }
            // Looping keeps the overshoot past the end. A step of 1.5 frames that lands at end +
            // 0.5 resumes half a frame into the wave.
            m_Position %= end;
        }
        const uint32_t index = uint32_t(m_Position >> 32);
        // 15 bits of fraction: a full-scale step (65535) times it stays inside 32 bits.
        const int32_t frac = int32_t((m_Position >> 17) & 0x7FFF);
        uint32_t next = index + 1;
        // On the last frame, a looping voice interpolates toward frame 0. Otherwise next equals
        // index, so the last sample is held rather than read past the buffer.
        if (next >= m_FrameCount)
            next = m_Loop ? 0 : index;
        int32_t left, right;
        if (m_Channels == 1) {
            const int32_t s0 = m_pSamples[index];
            left = right = s0 + (((m_pSamples[next] - s0) * frac) >> 15);
        } else {
            const int32_t l0 = m_pSamples[2 * index];
            const int32_t r0 = m_pSamples[2 * index + 1];
            left = l0 + (((m_pSamples[2 * next] - l0) * frac) >> 15);
            right = r0 + (((m_pSamples[2 * next + 1] - r0) * frac) >> 15);
        }
        // Gains are 16.16, so 65536 passes the sample unchanged. The product is taken in 64 bits
        // before the shift.
        pAccum[2 * i] += int32_t((left * gainL) >> 16);
        pAccum[2 * i + 1] += int32_t((right * gainR) >> 16);
        // Advanced only after the sample is used, so frame 0 is always heard first after
        // SetSamples or Rewind.
        m_Position += m_Step;
    }
}

// --- VyrSoundMixer -----------------------------------------------------------------------------

VyrSoundMixer::VyrSoundMixer()
    : m_Device(0), m_Rate(22050), m_Channels(2), m_Bits(16), m_NoticeHead(0), m_NoticeTail(0), m_Dropped(0)
{
    // The accumulator is cleared per chunk in MixChunk anyway; this zeroing only leaves a fresh
    // mixer in a defined state.
    memset(m_Accum, 0, sizeof(m_Accum));
    memset(m_Notices, 0, sizeof(m_Notices));
}

VyrSoundMixer::~VyrSoundMixer()
{
    CloseDevice();
}

// Out-of-range values fall back rather than fail: rate ≤ 0 becomes 22050, any channel count but 1
// becomes 2, and any bit depth but 8 becomes 16.
void VyrSoundMixer::SetFormat(int rate, int channels, int bits)
{
    m_Rate = rate > 0 ? rate : 22050;
    m_Channels = channels == 1 ? 1 : 2;
    m_Bits = bits == 8 ? 8 : 16;
}

// Calling it again while a device is open does nothing and returns OK. On failure the audio
// subsystem is shut again, so each successful open is matched by exactly one SDL_QuitSubSystem in
// CloseDevice.
enumOK VyrSoundMixer::OpenDevice(const VyrSoundDriverInfo* pPreferences, std::string& error)
{
    if (m_Device)
        return OK;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return NOT_OK;
    }
    // The first preference the mixer can produce; SDL converts it to what the device takes.
    VyrSoundDriverInfo chosen = {22050, 16, 2};
    // The list ends at a null pointer or an entry with sample rate 0. Entries outside 4000–192000
    // Hz, 8/16 bits or 1/2 channels are skipped, and 22050/16/2 is kept when none qualifies.
    for (const VyrSoundDriverInfo* p = pPreferences; p && p->m_SampleRate; p++) {
        if (p->m_SampleRate >= 4000 && p->m_SampleRate <= 192000 && (p->m_BitsPerSample == 8 || p->m_BitsPerSample == 16) &&
            (p->m_Channels == 1 || p->m_Channels == 2)) {
            chosen = *p;
            break;
        }
    }
    SetFormat(chosen.m_SampleRate, chosen.m_Channels, chosen.m_BitsPerSample);
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = m_Rate;
    want.format = m_Bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = Uint8(m_Channels);
    // Only the device buffer size; Mix splits whatever length the callback is given into
    // VYR_MIXER_CHUNK pieces.
    want.samples = 1024;
    want.callback = &VyrSoundMixer::AudioCallback;
    want.userdata = this;
    // With no allowed changes, SDL converts from the wanted format itself. So the callback always
    // receives m_Rate/m_Channels/m_Bits, and `have` is not consulted.
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m_Device) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return NOT_OK;
    }
    // SDL opens devices paused; audio starts only here.
    SDL_PauseAudioDevice(m_Device, 0);
    return OK;
}

void VyrSoundMixer::CloseDevice()
{
    if (!m_Device)
        return;
    // Closing joins the audio thread, so nothing reads the voices afterwards.
    SDL_CloseAudioDevice(m_Device);
    // Cleared after closing, so Lock/Unlock/Pause become no-ops from here on.
    m_Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Pausing stops the callback, and with it the voices' progress; it does not rewind them.
void VyrSoundMixer::Pause(int pause)
{
    if (m_Device)
        SDL_PauseAudioDevice(m_Device, pause ? 1 : 0);
}

// Without a device there is no audio thread, so tests can call Mix directly with no locking.
void VyrSoundMixer::Lock()
{
    if (m_Device)
        SDL_LockAudioDevice(m_Device);
}

void VyrSoundMixer::Unlock()
{
    if (m_Device)
        SDL_UnlockAudioDevice(m_Device);
}

// A voice already in the list is not added a second time, so it is never mixed twice per chunk.
void VyrSoundMixer::AddVoice(VyrMixerVoice* pVoice)
{
    Lock();
    if (std::find(m_Voices.begin(), m_Voices.end(), pVoice) == m_Voices.end())
        m_Voices.push_back(pVoice);
    Unlock();
}

void VyrSoundMixer::RemoveVoice(VyrMixerVoice* pVoice)
{
    // Once this returns, the audio thread can no longer reach the voice, so the caller may delete
    // it.
    Lock();
    m_Voices.erase(std::remove(m_Voices.begin(), m_Voices.end(), pVoice), m_Voices.end());
    Unlock();
}

void VyrSoundMixer::AudioCallback(void* pUser, uint8_t* pStream, int len)
{
    VyrSoundMixer* pMixer = static_cast<VyrSoundMixer*>(pUser);
    // The callback length is in bytes: 4096 bytes of 16-bit stereo (4 bytes a frame) is 1024
    // frames.
    const int frameBytes = pMixer->m_Channels * pMixer->m_Bits / 8;
    pMixer->Mix(pStream, len / frameBytes);
}

// Precondition: frames ≤ VYR_MIXER_CHUNK, the size of m_Accum. The accumulator is always stereo;
// mono and 8-bit output are produced afterwards from it.
void VyrSoundMixer::MixChunk(int frames)
{
    memset(m_Accum, 0, sizeof(int32_t) * 2 * size_t(frames));
    for (VyrMixerVoice* pVoice : m_Voices) {
        // Voices that have stopped stay in the list but are skipped until the play loop removes
        // them.
        if (pVoice->m_Playing.load())
            pVoice->Mix(m_Accum, frames, this);
    }
}

void VyrSoundMixer::Mix(void* pOut, int frames)
{
    uint8_t* pBytes = static_cast<uint8_t*>(pOut);
    while (frames > 0) {
        const int n = std::min(frames, VYR_MIXER_CHUNK);
        MixChunk(n);
        for (int i = 0; i < n; i++) {
            // Clipping happens once on the sum, so several loud voices saturate instead of
            // wrapping around.
            int32_t l = std::min(32767, std::max(-32768, m_Accum[2 * i]));
            int32_t r = std::min(32767, std::max(-32768, m_Accum[2 * i + 1]));
            if (m_Channels == 1) {
                // Mono is the average of the clipped left and right.
                l = (l + r) / 2;
                if (m_Bits == 8)
                    *pBytes++ = uint8_t((l >> 8) + 128);
                else {
                    int16_t s = int16_t(l);
                    // memcpy because pBytes need not be 2-byte aligned; the native byte order
                    // matches AUDIO_S16SYS.
                    memcpy(pBytes, &s, 2);
                    pBytes += 2;
                }
            } else if (m_Bits == 8) {
                *pBytes++ = uint8_t((l >> 8) + 128);
                *pBytes++ = uint8_t((r >> 8) + 128);
            } else {
                int16_t s[2] = {int16_t(l), int16_t(r)};
                memcpy(pBytes, s, 4);
                pBytes += 4;
            }
        }
        frames -= n;
    }
}

// Ignores m_Channels and m_Bits and always writes clipped interleaved 16-bit stereo, 2 × frames
// values.
void VyrSoundMixer::MixStereo16(int16_t* pOut, int frames)
{
    while (frames > 0) {
        const int n = std::min(frames, VYR_MIXER_CHUNK);
        MixChunk(n);
        for (int i = 0; i < 2 * n; i++)
            pOut[i] = int16_t(std::min(32767, std::max(-32768, m_Accum[i])));
        pOut += 2 * n;
        frames -= n;
    }
}

// Single producer (the audio thread), single consumer (DrainNotices). Head and tail are
// free-running unsigned counters, so head − tail is the number waiting even after they wrap past
// 2^32. Since 64 divides 2^32, the slot index stays continuous across the wrap.
void VyrSoundMixer::PostNotice(int code, int a, int b)
{
    const unsigned head = m_NoticeHead.load(std::memory_order_relaxed);
    // Full at 64 waiting notices, e.g. head 70 and tail 6. The acquire load ensures the reader has
    // finished with the slot about to be reused.
    if (head - m_NoticeTail.load(std::memory_order_acquire) >= VYR_MIXER_NOTICES) {
        m_Dropped.fetch_add(1);
        return;
    }
    VyrMixerNotice& n = m_Notices[head % VYR_MIXER_NOTICES];
    n.m_Code = code;
    n.m_A = a;
    n.m_B = b;
    // The release store publishes the slot's three fields before the reader can see the new head.
    m_NoticeHead.store(head + 1, std::memory_order_release);
}

// Copies up to max notices, then advances the tail once. Notices beyond max stay for the next
// call.
int VyrSoundMixer::DrainNotices(VyrMixerNotice* pOut, int max)
{
    int n = 0;
    unsigned tail = m_NoticeTail.load(std::memory_order_relaxed);
    const unsigned head = m_NoticeHead.load(std::memory_order_acquire);
    while (tail != head && n < max) {
        pOut[n++] = m_Notices[tail % VYR_MIXER_NOTICES];
        tail++;
    }
    // Stored only after the copies, so PostNotice cannot overwrite a slot that is still being
    // read.
    m_NoticeTail.store(tail, std::memory_order_release);
    return n;
}
