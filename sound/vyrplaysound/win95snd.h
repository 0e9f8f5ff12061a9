// win95snd.h -- VyrSoundManagerWin95: the simplest sound manager, the plug-in "vyrplaysound.dll"
// (libvyrplaysound.so). It plays one wave resource at a time, like the system's play-sound
// call: a request with priority above 127 interrupts the sound that plays, one with 127 or
// less is dropped while a sound plays, and resource 0 stops it.
//
// Does: wave resources (8- and 16-bit PCM), the priority rule, stopping. Does not: handles,
// volume, pan or frequency, files, memory sounds, MIDI (all keep the base's answers).
// The sound plays from its own copy of the samples, so the resource cache may drop the image.
// Builds on the sound manager base and the mixer of the sound helpers (one SDL audio device).
#ifndef VYR_WIN95SND_H
#define VYR_WIN95SND_H

#include "sound/sndutil/sndmixer.h"
#include "vyrcore/soundman/soundman.h"

class VyrSoundManagerWin95 : public VyrSoundManager {
    VYR_DECLARE_CLASS(VyrSoundManagerWin95)
public:
    VyrSoundManagerWin95();
    ~VyrSoundManagerWin95() override;

    // Output handler, after construction: opens the device. Pair: Destroy.
    enumOK Create(VyrSoundManagerCreateStruct* pCreateStruct) override;
    // Output handler, before delete; safe twice: closes the device, frees the sound.
    enumOK Destroy() override;

    using VyrSoundManager::OutputSound;
    // The last argument is the priority (the world passes 128).
    VyrSoundInfo* OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan, int volume,
                              enumVyrSoundFlags flags, unsigned int priority) override;

    VyrSoundMixer* GetMixer() { return m_pMixer; }
    int IsPlaying() const { return m_pVoice && m_pVoice->IsPlaying(); }

private:
    void StopCurrent();

    VyrSoundMixer* m_pMixer;
    VyrWaveVoice* m_pVoice;  // the one sound, in the mixer while it exists
};

#endif
