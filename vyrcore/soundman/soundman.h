// soundman.h -- VyrSoundManager: the interface through which the engine plays sounds. The
// kernel library holds only this base, which behaves as a silent sound manager; real output
// comes from plug-in libraries that derive from it and that the output handler creates by
// class name. The base keeps the enabled flag, the list of preferred output formats and a ring
// of the intervals between its per-cycle callbacks (to spot a starved or over-eager mixer).
// Builds on the engine objects, the data ring, the physical timer and the resource manager
// (only held by pointer here).
#ifndef VYR_SOUNDMAN_H
#define VYR_SOUNDMAN_H

#include "vyrcore/display/event.h"
#include "vyrcore/enginobj/enginobj.h"

#include <stdint.h>

class VyrView;
class VyrDisplay;
class VyrResourceManager;
class VyrDataRing;

// One output format: sample rate (Hz), bits per sample, channels. A preference list is an
// array of these ended by an all-zero entry.
struct VyrSoundDriverInfo {
    int32_t m_SampleRate;
    int32_t m_BitsPerSample;
    int32_t m_Channels;
};

// The handle of one playing sound. Callers keep the pointer and pass it back; they never look
// through it. The mixing manager issues handle numbers 1, 2, 3 ... (never reused in a run) and
// carries the number in the pointer; these two helpers convert.
struct VyrSoundInfo;
inline VyrSoundInfo* VyrSoundHandleFromNumber(uint32_t number)
{
    return reinterpret_cast<VyrSoundInfo*>(uintptr_t(number));
}
inline uint32_t VyrSoundHandleNumber(const VyrSoundInfo* pHandle)
{
    return uint32_t(reinterpret_cast<uintptr_t>(pHandle));
}

// Creation parameters handed from the output handler to the manager's Create, valid for that
// call only. The output handler always passes one of its own: the preferences of the game's
// record (CreateSoundManager) and its display 0. Create(null) is a record of nulls.
struct VyrSoundManagerCreateStruct {
    int32_t m_Size;  // size of the record as the caller built it
    VyrSoundDriverInfo* m_pPreferences;  // null: the class-wide default list
    VyrDisplay* m_pDisplay = nullptr;  // display 0, whose window a device may need; null: none open
};

// What a sound resource holds, as recognised from its first bytes.
enum enumVyrSoundType {
    VYR_SOUNDTYPE_NONE = 0,         // not playable
    VYR_SOUNDTYPE_MIDISTREAM = 1,   // "RIFF" ... "MIDS"
    VYR_SOUNDTYPE_STATICWAVE = 3,   // "RIFF" ... "WAVE", or a "SMAN" "STATIC" file reference
    VYR_SOUNDTYPE_STREAMEDWAVE = 4  // a "SMAN" "STREAM" file reference
};

// Playing options.
enum enumVyrSoundFlags {
    VYR_SOUNDFLAG_NONE = 0,
    VYR_SOUNDFLAG_LOOP = 1,  // play looped
    VYR_SOUNDFLAG_STREAM = 2  // a request from the world's PLAYSOUNDFILE (played like any file)
};

// A sound reference resource: a wave file named by a resource instead of held in it.
//   "SMAN" "STREAM" name       the name follows the keyword directly (a streamed wave)
//   "SMAN" "STATIC" c name     one separator character c, then the name (a static wave)
// The name ends at the first NUL, CR or LF or at the end of the resource, and holds at most
// VYR_SOUNDREF_NAMEMAX characters. Only the first five letters of "STREAM" are compared.
#define VYR_SOUNDREF_MAGIC "SMAN"
#define VYR_SOUNDREF_STREAM "STREA"
#define VYR_SOUNDREF_STATIC "STATIC"
#define VYR_SOUNDREF_STREAM_NAMEOFFSET 10
#define VYR_SOUNDREF_STATIC_NAMEOFFSET 11
#define VYR_SOUNDREF_NAMEMAX 255

// Callback intervals outside these bounds are noted in the error log.
#define VYR_SOUND_STARVED_MS 200
#define VYR_SOUND_EXCESSIVE_MS 15
#define VYR_SOUND_CALLBACK_SAMPLES 200

class VYR_EXPORT VyrSoundManager : public VyrEngineObject {
    VYR_DECLARE_CLASS(VyrSoundManager)
public:
    VyrSoundManager();
    ~VyrSoundManager() override;
    VyrSoundManager(const VyrSoundManager&) = delete;
    VyrSoundManager& operator=(const VyrSoundManager&) = delete;

    // The preference list every new manager starts with.
    static VyrSoundDriverInfo* m_pDefaultPreferences;

    // Keep-alive service of the kernel, once per cycle; concrete managers call the base first.
    // Base: records the interval since the last call; notes "starved for %d ms" above 200 ms
    // and "excessive update: after %d ms" below 15 ms.
    void VyrCallback(void* pParam) override;
    // Output handler, before delete; also after a failed Create, and safe twice: frees the
    // callback ring. Base: OK. Pair: Create.
    enumOK Destroy() override;
    // Object ID 8.
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_SOUNDMANAGER; }
    // Anyone: the engine-object check, then 1.
    int IsValid() override;

    // Output handler, once after construction: opens the device. Base: makes the callback
    // ring, OK. Pair: Destroy.
    using VyrEngineObject::Create;
    virtual enumOK Create(VyrSoundManagerCreateStruct* pCreateStruct);
    // Output handler's InputFilter, last of its stages. Base: NOT_OK (never consumes).
    using VyrEngineObject::InputFilter;
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView);
    // World scripts and the game: all sound on or off. Base: stores / answers the flag.
    virtual void SetSoundEnabled(int flag);
    virtual int IsSoundEnabled();
    // The preferred output formats (not copied).
    virtual VyrSoundDriverInfo* GetDriverPreferences();
    virtual void SetDriverPreferences(VyrSoundDriverInfo* pPreferences);
    // Output handler's PlayVideo, around the video: gives the device up and takes it back.
    // Base: NOT_OK. Pair: each other.
    virtual enumOK DeviceRelease();
    virtual enumOK DeviceReacquire();
    // Plays a sound image from memory; takeOwnership: the manager frees pData (also on every
    // failure). Base: frees an owned block, null.
    virtual VyrSoundInfo* OutputSound(void* pData, unsigned int size, int takeOwnership, int pan, int volume,
                                      enumVyrSoundFlags flags, unsigned int soundID);
    // Plays a sound file. Base: null.
    virtual VyrSoundInfo* OutputSound(const char* pFilename, int pan, int volume, enumVyrSoundFlags flags,
                                      unsigned int soundID);
    // Plays a sound resource. Base: null.
    virtual VyrSoundInfo* OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan, int volume,
                                      enumVyrSoundFlags flags, unsigned int soundID);
    // The handle and sound-ID operations. Base: NOT_OK, 0 or null.
    virtual enumOK StopSound(VyrSoundInfo* pSound);
    virtual enumOK StopSound(unsigned int soundID);
    virtual enumOK StopAllSounds();
    virtual enumOK StopAllStaticSounds();
    virtual int IsSoundPlaying(VyrSoundInfo* pSound);
    virtual int IsSoundPlaying(unsigned int soundID);
    virtual int GetSoundsPlaying();
    virtual int GetSoundsMax();
    virtual int GetSoundsMaxDigital();
    virtual int GetSoundsMaxMidi();
    virtual enumVyrSoundType GetSoundType(VyrSoundInfo* pSound);
    virtual enumVyrSoundType GetSoundType(unsigned int soundID);
    virtual unsigned int GetSoundID(VyrSoundInfo* pSound);
    virtual VyrSoundInfo* GetSoundHandle(unsigned int soundID);
    // Volumes in hundredths of a decibel (0 full, -10000 silent).
    virtual int GetSoundVolume(VyrSoundInfo* pSound);
    virtual int GetSoundVolume(unsigned int soundID);
    virtual enumOK SetSoundVolume(VyrSoundInfo* pSound, int volume);
    virtual enumOK SetSoundVolume(unsigned int soundID, int volume);
    // Global volume as a percentage 0 ... 100.
    virtual enumOK SetSoundVolumeGlobal(int percentage);
    virtual int GetSoundVolumeGlobal();
    virtual enumOK SetSoundVolumeStatic(int volume);
    virtual enumOK SetSoundVolumeMidi(int volume);
    // Pan in hundredths of a decibel (-10000 left only, 0 centre, 10000 right only).
    virtual int GetSoundPan(VyrSoundInfo* pSound);
    virtual int GetSoundPan(unsigned int soundID);
    virtual enumOK SetSoundPan(VyrSoundInfo* pSound, int pan);
    virtual enumOK SetSoundPan(unsigned int soundID, int pan);
    // Playback frequency in Hz.
    virtual int GetSoundFrequency(VyrSoundInfo* pSound);
    virtual int GetSoundFrequency(unsigned int soundID);
    virtual enumOK SetSoundFrequency(VyrSoundInfo* pSound, int frequency);
    virtual enumOK SetSoundFrequency(unsigned int soundID, int frequency);
    // Sound memory from the engine heap; size 0 and a null pointer are assertion failures.
    virtual void* MemoryAlloc(unsigned int size);
    virtual void MemoryFree(void* p);
    // Whether a pointer is a live sound handle of this manager. Base: 0.
    virtual int IsValidSound(void* p);

    VyrDataRing* GetDataRing() const { return m_pDataRing; }
    unsigned int GetLastCallbackTime() const { return m_LastCallbackTime; }

protected:
    int m_SoundEnabled;
    int m_SecondFlag;
    unsigned int m_LastCallbackTime;
    VyrSoundDriverInfo* m_pPreferences;
    VyrDataRing* m_pDataRing;
};

#endif
