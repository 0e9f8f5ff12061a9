// win95snd.cpp -- VyrSoundManagerWin95: one wave resource at a time with the priority rule,
// played from a copy of its samples on our mixer.
// Builds on the sound manager base, the sound helpers, the resource manager and the reporting
// macros.
#include "sound/vyrplaysound/win95snd.h"

#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"

#include <new>
#include <string>

VYR_IMPLEMENT_CLASS(VyrSoundManagerWin95, VyrSoundManager, "SoundMan95")

VyrSoundManagerWin95::VyrSoundManagerWin95() : m_pMixer(nullptr), m_pVoice(nullptr)
{
    // The audio thread is the plug-in's own; the engine's objects are called from one thread.
    VYR_ASSERT_MSG(!VyrIsKernelMultiThreaded(), "!VyrKernel::IsMultiThreaded()");
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
}

VyrSoundManagerWin95::~VyrSoundManagerWin95()
{
    VYR_ASSERT_MSG(m_pMixer == 0, "m_pMixer==0");
}

enumOK VyrSoundManagerWin95::Create(VyrSoundManagerCreateStruct* pCreateStruct)
{
    if (VyrSoundManager::Create(pCreateStruct) != OK)
        return NOT_OK;
    m_pMixer = new (std::nothrow) VyrSoundMixer;
    std::string error = "out of memory";
    if (!m_pMixer || m_pMixer->OpenDevice(GetDriverPreferences(), error) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "no sound device available: %s", error.c_str());
        delete m_pMixer;
        m_pMixer = nullptr;
        return NOT_OK;
    }
    return OK;
}

enumOK VyrSoundManagerWin95::Destroy()
{
    if (m_pMixer) {
        m_pMixer->CloseDevice();  // the audio thread has ended: the voice may go
        delete m_pVoice;
        m_pVoice = nullptr;
        delete m_pMixer;
        m_pMixer = nullptr;
    }
    return VyrSoundManager::Destroy();
}

void VyrSoundManagerWin95::StopCurrent()
{
    if (!m_pVoice)
        return;
    m_pMixer->RemoveVoice(m_pVoice);
    delete m_pVoice;
    m_pVoice = nullptr;
}

VyrSoundInfo* VyrSoundManagerWin95::OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan,
                                                int volume, enumVyrSoundFlags flags, unsigned int priority)
{
    if (!IsSoundEnabled())
        return nullptr;
    if (resourceID == 0) {
        if (m_pMixer)
            StopCurrent();
        return nullptr;
    }
    if (!VYR_ASSERT_MSG(pResMan != 0, "Cannot play sound without VyrResourceManager"))
        return nullptr;
    unsigned int size = 0;
    const void* pData = pResMan->GetResourceWithSize(resourceID, VYR_CACHETIME_DEFAULT, size);
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Sound resource $%X (%d) unavailable", resourceID,
                   int(resourceID));
        return nullptr;
    }
    if (!m_pMixer)
        return nullptr;
    // Priority 127 and below never interrupts a sound that plays.
    if (priority <= 127 && IsPlaying())
        return nullptr;
    VyrWaveFormat format;
    if (!VyrSoundClass::IsWave(pData, size) || VyrSoundClass::GetFormat(pData, size, format) != OK)
        return nullptr;
    VyrWaveVoice* pVoice = new (std::nothrow) VyrWaveVoice;
    if (!pVoice || pVoice->SetSamples(format) != OK) {
        delete pVoice;
        return nullptr;
    }
    pVoice->SetFrequency(0, m_pMixer->GetRate());
    pVoice->m_Playing = 1;
    StopCurrent();
    m_pVoice = pVoice;
    m_pMixer->AddVoice(m_pVoice);
    return nullptr;
}
