// sndelem.h -- the sound elements of the mixing manager: one playing sound each. The abstract
// SoundElement with its wave branch SoundElementWave, the static wave (a copy of the samples
// in a mixer voice, with volume, pan, frequency and looping) and the MIDI stream (our sequencer
// driving the manager's FluidSynth, rendered inside the mixer). The FluidSynth holder lives
// here too. Volumes are in hundredths of a decibel (-10000 ... 0), pan -10000 ... 10000.
// Builds on the sound helpers (sndutil), the resource manager and the reporting macros.
#ifndef VYR_SNDELEM_H
#define VYR_SNDELEM_H

#include "sound/sndutil/midiseq.h"
#include "sound/sndutil/sndmixer.h"

#include <string>

class VyrResourceManager;
class VyrSoundManagerDirectX;
struct _fluid_hashtable_t;
struct _fluid_synth_t;

// Element types (as the manager's sound types).
#define SOUNDELEMENT_TYPE_MIDI 1
#define SOUNDELEMENT_TYPE_STATIC 3
#define SOUNDELEMENT_TYPE_STREAMED 4

// The manager's one synthesizer: FluidSynth with the General MIDI SoundFont, rendering at the
// mixer's rate when the MIDI voice asks. Its own logging is kept off the standard streams.
class VyrFluidSynth : public VyrMidiSink {
public:
    VyrFluidSynth();
    ~VyrFluidSynth() override;
    // NOT_OK with the reason when the SoundFont cannot be loaded.
    enumOK Create(const char* pSoundFont, int sampleRate, std::string& reason);
    void ShortMessage(uint32_t message) override;
    void Reset() override;
    void Render(int16_t* pStereo, int frames) override;

private:
    _fluid_hashtable_t* m_pSettings;
    _fluid_synth_t* m_pSynth;
    float m_Float[2 * VYR_MIXER_CHUNK];
};

class SoundElement {
public:
    SoundElement();
    virtual ~SoundElement();
    SoundElement(const SoundElement&) = delete;
    SoundElement& operator=(const SoundElement&) = delete;

    virtual enumOK LoadFromFile(const char* pPath, unsigned int ID, enumVyrSoundFlags flags) = 0;
    virtual enumOK LoadFromResource(VyrResourceManager* pResMan, unsigned int resourceID, enumVyrSoundFlags flags) = 0;
    virtual void Close() = 0;
    // 0 when it started.
    virtual int Play() = 0;
    virtual int IsPlaying() = 0;
    virtual enumOK Stop() = 0;
    virtual enumOK SetPan(int pan);
    virtual int GetPan() { return m_Pan; }
    // The effective volume (what is heard).
    virtual enumOK SetVolume(int volume);
    virtual int GetVolume() { return m_Volume; }
    unsigned int GetSoundID() const { return m_SoundID; }
    // The volume the caller asked for, before the manager's global percentage.
    int GetNominalVolume() const { return m_NominalVolume; }
    void SetNominalVolume(int volume) { m_NominalVolume = volume; }
    virtual int GetType() = 0;
    virtual enumOK LoadFromMemory(void* pData, unsigned int size, int takeOwnership, enumVyrSoundFlags flags) = 0;
    virtual enumOK SetFrequency(int frequency);
    virtual int GetFrequency() { return 0; }

protected:
    // The image of a sound resource (the resource manager's, not kept); null after a warning.
    static const void* GetSoundResource(VyrResourceManager* pResMan, unsigned int resourceID, unsigned int& size);
    // A sound file read whole into a malloc'ed block (the caller frees it); null after a warning
    // that names the file error.
    static uint8_t* ReadSoundFile(const char* pPath, uint32_t& size);

    unsigned int m_SoundID;
    int m_NominalVolume;
    int m_Volume;
    int m_Pan;
};

// The wave branch: what the wave image says.
class SoundElementWave : public SoundElement {
public:
    SoundElementWave();
    int GetChannels() const { return m_Channels; }
    int GetSamplesPerSec() const { return m_SamplesPerSec; }
    int GetBitsPerSample() const { return m_BitsPerSample; }

protected:
    int m_Channels;
    int m_SamplesPerSec;
    int m_BitsPerSample;
};

// A whole wave in one mixer voice (the "static buffer").
class SoundElementWaveStatic : public SoundElementWave {
public:
    // pMixer stands for the output device the element plays on (required).
    explicit SoundElementWaveStatic(VyrSoundMixer* pMixer);
    ~SoundElementWaveStatic() override;

    enumOK LoadFromFile(const char* pPath, unsigned int ID, enumVyrSoundFlags flags) override;
    enumOK LoadFromResource(VyrResourceManager* pResMan, unsigned int resourceID, enumVyrSoundFlags flags) override;
    enumOK LoadFromMemory(void* pData, unsigned int size, int takeOwnership, enumVyrSoundFlags flags) override;
    void Close() override;
    int Play() override;
    int IsPlaying() override;
    enumOK Stop() override;
    enumOK SetPan(int pan) override;
    enumOK SetVolume(int volume) override;
    enumOK SetFrequency(int frequency) override;
    int GetFrequency() override;
    int GetType() override { return SOUNDELEMENT_TYPE_STATIC; }

    uint32_t GetImageLen() const { return m_ImageLen; }
    uint32_t GetDataLen() const { return m_DataLen; }

private:
    // Whether the image is a wave the element plays; its format when it is.
    static bool CheckImage(const void* pImage, uint32_t imageLen, VyrWaveFormat& format);
    // Takes the format and makes the voice.
    enumOK Build(const VyrWaveFormat& format, unsigned int ID, enumVyrSoundFlags flags);
    enumOK Create(const VyrWaveFormat& format);
    // Hands volume and pan to the voice.
    void ApplyVolumePan();

    VyrSoundMixer* m_pMixer;
    VyrWaveVoice* m_pVoice;  // in the mixer from Create to Close
    uint32_t m_ImageLen;
    uint32_t m_DataLen;
    int m_Looping;
};

// The MIDI voice: the sequencer and the synthesizer, mixed with the element's volume.
class VyrMidiVoice : public VyrMixerVoice {
public:
    VyrMidiVoice();
    void Mix(int32_t* pAccum, int frames, VyrSoundMixer* pMixer) override;

    VyrMidiSequencer m_Sequencer;
    VyrMidiSink* m_pSink;
    int32_t m_Gain;  // 16.16
    int16_t m_Scratch[2 * VYR_MIXER_CHUNK];
};

class SoundElementMidi : public SoundElement {
public:
    explicit SoundElementMidi(VyrSoundManagerDirectX* pManager);
    ~SoundElementMidi() override;

    enumOK LoadFromFile(const char* pPath, unsigned int ID, enumVyrSoundFlags flags) override;
    enumOK LoadFromResource(VyrResourceManager* pResMan, unsigned int resourceID, enumVyrSoundFlags flags) override;
    enumOK LoadFromMemory(void* pData, unsigned int size, int takeOwnership, enumVyrSoundFlags flags) override;
    void Close() override;
    int Play() override;
    int IsPlaying() override;
    enumOK Stop() override;
    enumOK SetVolume(int volume) override;
    int GetType() override { return SOUNDELEMENT_TYPE_MIDI; }

private:
    // Takes the manager's synthesizer and sets the time division.
    enumOK Open();
    // Reads the stream buffers of the image.
    enumOK InitBuffers(const void* pImage, uint32_t imageLen);
    enumOK LoadImage(const void* pImage, uint32_t imageLen, unsigned int ID, enumVyrSoundFlags flags);

    VyrSoundManagerDirectX* m_pManager;
    VyrMidiSequence m_Sequence;
    VyrMidiVoice m_Voice;
    int m_Open;
    int m_Looping;
};

#endif
