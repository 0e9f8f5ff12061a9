// dxsound.h -- VyrSoundManagerDirectX: the full sound manager of the plug-in "vyrdxaudio.dll"
// (libvyrdxaudio.so). Each playing sound is a sound element kept with its handle number in an
// array; waves are mixed by our own mixer on one SDL audio device, MIDI streams are played by
// our sequencer through FluidSynth inside that mixer. It needs an open windowed display, as
// the sound device belongs to the game's window.
//
// Does: resource, file and memory sounds; WAVE, MIDS and "SMAN" references; handles (never
// reused); volume, pan and frequency per sound; the global volume percentage; the maximum
// number of sounds ("DirectSoundBuffers"); "NoStreamedSound"; "SoundPath"; "SoundFont";
// pausing the device around a video. Does not: streamed waves (a "SMAN" "STREAM" reference is
// recognised and never played), 3D sound, sound-ID addressing (those forms keep the base's
// answers), hardware buffers (all mixing is in software).
// Builds on the sound manager base, the sound elements, the environment, the display base and
// the reporting macros.
#ifndef VYR_DXSOUND_H
#define VYR_DXSOUND_H

#include "sound/vyrdxaudio/sndelem.h"
#include "vyrcore/soundman/soundman.h"

#include <vector>

class VyrSoundManagerDirectX : public VyrSoundManager {
    VYR_DECLARE_CLASS(VyrSoundManagerDirectX)
public:
    VyrSoundManagerDirectX();
    ~VyrSoundManagerDirectX() override;

    // Output handler, after construction: reads the keys, opens the device (needs an open
    // windowed display), makes the element array. Pair: Destroy.
    enumOK Create(VyrSoundManagerCreateStruct* pCreateStruct) override;
    // Output handler, before delete; safe after a failed Create and twice: stops every sound,
    // closes the device, frees the synthesizer. Pair: Create.
    enumOK Destroy() override;
    // Keep-alive service of the kernel: the base's timing, then the notices of the audio
    // thread are written and finished sounds removed.
    void VyrCallback(void* pParam) override;
    using VyrSoundManager::InputFilter;
    enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView) override;
    // Output handler's PlayVideo: pauses and resumes the device.
    enumOK DeviceRelease() override;
    enumOK DeviceReacquire() override;

    VyrSoundInfo* OutputSound(void* pData, unsigned int size, int takeOwnership, int pan, int volume,
                              enumVyrSoundFlags flags, unsigned int soundID) override;
    VyrSoundInfo* OutputSound(const char* pFilename, int pan, int volume, enumVyrSoundFlags flags,
                              unsigned int soundID) override;
    VyrSoundInfo* OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan, int volume,
                              enumVyrSoundFlags flags, unsigned int soundID) override;
    using VyrSoundManager::StopSound;
    using VyrSoundManager::IsSoundPlaying;
    using VyrSoundManager::GetSoundVolume;
    using VyrSoundManager::SetSoundVolume;
    using VyrSoundManager::GetSoundPan;
    using VyrSoundManager::SetSoundPan;
    using VyrSoundManager::SetSoundFrequency;
    enumOK StopSound(VyrSoundInfo* pSound) override;
    enumOK StopAllSounds() override;
    enumOK StopAllStaticSounds() override;
    int IsSoundPlaying(VyrSoundInfo* pSound) override;
    int GetSoundsPlaying() override;
    int GetSoundsMaxDigital() override;
    int GetSoundsMaxMidi() override;
    VyrSoundInfo* GetSoundHandle(unsigned int soundID) override;
    int GetSoundVolume(VyrSoundInfo* pSound) override;
    enumOK SetSoundVolume(VyrSoundInfo* pSound, int volume) override;
    enumOK SetSoundVolumeGlobal(int percentage) override;
    int GetSoundVolumeGlobal() override;
    enumOK SetSoundVolumeStatic(int volume) override;
    int GetSoundPan(VyrSoundInfo* pSound) override;
    enumOK SetSoundPan(VyrSoundInfo* pSound, int pan) override;
    enumOK SetSoundFrequency(VyrSoundInfo* pSound, int frequency) override;
    void* MemoryAlloc(unsigned int size) override;
    void MemoryFree(void* p) override;

    // The mixer (the output device) and the synthesizer, for the elements.
    VyrSoundMixer* GetMixer() { return m_pMixer; }
    // The one synthesizer for MIDI elements; null (after a warning) without a SoundFont, or
    // while another MIDI element holds it.
    VyrFluidSynth* AcquireSynth(const char** ppError);
    void ReleaseSynth();
    // The element behind a handle, null when unknown.
    SoundElement* GetElement(VyrSoundInfo* pSound);
    // Writes the notices the audio thread left.
    void DrainNotices();

protected:
    // Create, before opening the device, with the create record's m_pDisplay (display 0 of the
    // output handler): it must be an open windowed display. Base: NOT_OK with a report otherwise.
    virtual enumOK CheckDisplay(VyrDisplay* pDisplay);

private:
    // Opens the device once pDisplay passes CheckDisplay.
    enumOK CreateDirectSound(VyrDisplay* pDisplay);
    void DestroyDirectSound();
    void CleanupArray();
    enumVyrSoundType CheckSoundType(const void* pData, unsigned int size, char* pName, int nameSize);
    // Appends a loaded element with a new handle, gives it its volumes and pan and plays it;
    // the handle, or null (the element removed) when it does not start.
    VyrSoundInfo* StartElement(SoundElement* pElement, int pan, int volume, int effectiveVolume);
    // The element of a handle operation: a null handle is an assertion failure ("hSound > 0").
    SoundElement* HandleElement(VyrSoundInfo* pSound);
    void RemoveElement(size_t index);
    int EffectiveVolume(int volume) const;

    struct Entry {
        uint32_t m_Handle;
        SoundElement* m_pElement;
    };
    int m_MaxSounds;
    std::vector<Entry>* m_pSMWaveArray;
    uint32_t m_LastHandle;
    VyrSoundMixer* m_pMixer;  // the output device; null when none
    int m_GlobalVolume;
    VyrFluidSynth* m_pSynth;
    int m_SynthFailed;
    int m_SynthInUse;
    int m_DroppedReported;
};

#endif
