// soundman.cpp -- the silent sound manager base: the enabled flag, the preferred output formats,
// the ring of callback intervals with its two notices, the base answer of every operation, the
// sound memory helpers, and the library rows of the four sound manager classes.
// Builds on the engine objects, the data ring, the physical timer and the reporting macros.
#include "vyrcore/soundman/soundman.h"

#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/error/report.h"
#include "vyrcore/timer/timer.h"

#include <new>
#include <stdlib.h>

VYR_IMPLEMENT_CLASS(VyrSoundManager, VyrEngineObject, "SoundMan")

// The concrete managers live in plug-ins, loaded the first time their class is asked for.
static VyrObjectLib static_SoundManagerMilesLib("VyrSoundManagerMiles", "vyrmiles.dll", "mss32.dll");
// Each row gives a class name, its plug-in library, and a second library name or nullptr.
static VyrObjectLib static_SoundManagerDirectXLib("VyrSoundManagerDirectX", "vyrdxaudio.dll", "dsound.dll");
static VyrObjectLib static_SoundManagerWin95Lib("VyrSoundManagerWin95", "vyrplaysound.dll", nullptr);
static VyrObjectLib static_SoundManagerWin31Lib("VyrSoundManagerWin31", "vyrwin31snd.dll", nullptr);

// Output formats in order of preference; the all-zero row ends the list.
static VyrSoundDriverInfo static_DefaultPreferences[] = {
    {22050, 16, 2}, {22050, 16, 1}, {44100, 16, 2}, {44100, 16, 1}, {22050, 8, 2}, {44100, 8, 2}, {22050, 8, 1},
    {44100, 8, 1},  {11025, 16, 2}, {11025, 8, 2},  {11025, 16, 1}, {11025, 8, 1}, {0, 0, 0},
};
// Each constructor copies this pointer, so the table is shared, not copied. Pointing it at another
// list before a manager is built changes that manager's starting list.
VyrSoundDriverInfo* VyrSoundManager::m_pDefaultPreferences = static_DefaultPreferences;

// m_LastCallbackTime starts at construction, so the first callback measures its interval from the
// moment the manager was built.
VyrSoundManager::VyrSoundManager()
    : m_SoundEnabled(1),
      m_SecondFlag(1),
      m_LastCallbackTime(VyrPhysicalTimer::GetTime()),
      m_pPreferences(m_pDefaultPreferences),
      m_pDataRing(nullptr)
{
    VYR_ASSERT_MSG(m_pDefaultPreferences != 0, "m_pDefaultPreferences!=0");
}

VyrSoundManager::~VyrSoundManager()
{
    // The ring must already have been freed by Destroy; the destructor only checks this and frees
    // nothing.
    VYR_ASSERT_MSG(m_pDataRing == 0, "m_pDataRing==0");
}

// A non-null preference list in the record replaces the current one, even when the ring already
// exists. A second Create finds the ring and returns OK without making another. On failure the
// ring is dropped and NOT_OK returned; VyrCallback then records nothing but still reports.
enumOK VyrSoundManager::Create(VyrSoundManagerCreateStruct* pCreateStruct)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (pCreateStruct && pCreateStruct->m_pPreferences)
        m_pPreferences = pCreateStruct->m_pPreferences;
    if (m_pDataRing)
        return OK;
    // The nothrow form turns an allocation failure into null, which takes the NOT_OK path instead
    // of throwing.
    m_pDataRing = new (std::nothrow) VyrDataRing;
    if (!m_pDataRing || m_pDataRing->Create(VYR_SOUND_CALLBACK_SAMPLES) != OK) {
        delete m_pDataRing;
        m_pDataRing = nullptr;
        return NOT_OK;
    }
    return OK;
}

enumOK VyrSoundManager::Destroy()
{
    // Destroy is idempotent: the ring pointer is cleared, so a second call finds nothing to free
    // and the destructor's check passes.
    if (m_pDataRing) {
        m_pDataRing->Destroy();
        delete m_pDataRing;
        m_pDataRing = nullptr;
    }
    return OK;
}

int VyrSoundManager::IsValid()
{
    VYR_ASSERT_MSG(VyrEngineObject::IsValid(), "VyrBaseClass::IsValid()");
    return 1;
}

// The interval is taken in unsigned arithmetic before the conversion to int, so it stays right
// across a clock wrap: last 4294967290 and now 10 give 16. A stored time of 0 gives 0. Then 16
// raises no notice, 250 is "starved", and 10, or that 0, is "excessive".
void VyrSoundManager::VyrCallback(void* pParam)
{
    unsigned now = VyrPhysicalTimer::GetTime();
    int dt = m_LastCallbackTime ? int(now - m_LastCallbackTime) : 0;
    m_LastCallbackTime = now;
    if (m_pDataRing)
        m_pDataRing->Insert(dt);
    if (dt > VYR_SOUND_STARVED_MS)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "starved for %d ms", dt);
    else if (dt < VYR_SOUND_EXCESSIVE_MS)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "excessive update: after %d ms", dt);
}

enumOK VyrSoundManager::InputFilter(VyrInteractionEvent* pEvent, VyrView* pView)
{
    return NOT_OK;
}

void VyrSoundManager::SetSoundEnabled(int flag)
{
    m_SoundEnabled = flag;
}

int VyrSoundManager::IsSoundEnabled()
{
    return m_SoundEnabled;
}

VyrSoundDriverInfo* VyrSoundManager::GetDriverPreferences()
{
    return m_pPreferences;
}

void VyrSoundManager::SetDriverPreferences(VyrSoundDriverInfo* pPreferences)
{
    m_pPreferences = pPreferences;
}

enumOK VyrSoundManager::DeviceRelease()
{
    return NOT_OK;
}

enumOK VyrSoundManager::DeviceReacquire()
{
    return NOT_OK;
}

// An owned block is freed even though nothing plays, so a caller that hands over ownership never
// keeps the block. MemoryFree is virtual, so a derived manager's own freeing applies.
VyrSoundInfo* VyrSoundManager::OutputSound(void* pData, unsigned int size, int takeOwnership, int pan, int volume,
                                           enumVyrSoundFlags flags, unsigned int soundID)
{
    if (takeOwnership && pData)
        MemoryFree(pData);
    return nullptr;
}

VyrSoundInfo* VyrSoundManager::OutputSound(const char* pFilename, int pan, int volume, enumVyrSoundFlags flags,
                                           unsigned int soundID)
{
    return nullptr;
}

VyrSoundInfo* VyrSoundManager::OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan,
                                           int volume, enumVyrSoundFlags flags, unsigned int soundID)
{
    return nullptr;
}

// The stop, query and set operations of the base check the object and answer "nothing".
enumOK VyrSoundManager::StopSound(VyrSoundInfo* pSound)
{
    // The result of IsValid is ignored; the call is made only for its assertion.
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::StopSound(unsigned int soundID)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::StopAllSounds()
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::StopAllStaticSounds()
{
    IsValid();
    return NOT_OK;
}

int VyrSoundManager::IsSoundPlaying(VyrSoundInfo* pSound)
{
    IsValid();
    return 0;
}

int VyrSoundManager::IsSoundPlaying(unsigned int soundID)
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundsPlaying()
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundsMax()
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundsMaxDigital()
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundsMaxMidi()
{
    IsValid();
    return 0;
}

enumVyrSoundType VyrSoundManager::GetSoundType(VyrSoundInfo* pSound)
{
    IsValid();
    return VYR_SOUNDTYPE_NONE;
}

enumVyrSoundType VyrSoundManager::GetSoundType(unsigned int soundID)
{
    IsValid();
    return VYR_SOUNDTYPE_NONE;
}

unsigned int VyrSoundManager::GetSoundID(VyrSoundInfo* pSound)
{
    IsValid();
    return 0;
}

VyrSoundInfo* VyrSoundManager::GetSoundHandle(unsigned int soundID)
{
    IsValid();
    return nullptr;
}

int VyrSoundManager::GetSoundVolume(VyrSoundInfo* pSound)
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundVolume(unsigned int soundID)
{
    IsValid();
    return 0;
}

enumOK VyrSoundManager::SetSoundVolume(VyrSoundInfo* pSound, int volume)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::SetSoundVolume(unsigned int soundID, int volume)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::SetSoundVolumeGlobal(int percentage)
{
    IsValid();
    return NOT_OK;
}

int VyrSoundManager::GetSoundVolumeGlobal()
{
    IsValid();
    return 0;
}

enumOK VyrSoundManager::SetSoundVolumeStatic(int volume)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::SetSoundVolumeMidi(int volume)
{
    IsValid();
    return NOT_OK;
}

int VyrSoundManager::GetSoundPan(VyrSoundInfo* pSound)
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundPan(unsigned int soundID)
{
    IsValid();
    return 0;
}

enumOK VyrSoundManager::SetSoundPan(VyrSoundInfo* pSound, int pan)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::SetSoundPan(unsigned int soundID, int pan)
{
    IsValid();
    return NOT_OK;
}

int VyrSoundManager::GetSoundFrequency(VyrSoundInfo* pSound)
{
    IsValid();
    return 0;
}

int VyrSoundManager::GetSoundFrequency(unsigned int soundID)
{
    IsValid();
    return 0;
}

enumOK VyrSoundManager::SetSoundFrequency(VyrSoundInfo* pSound, int frequency)
{
    IsValid();
    return NOT_OK;
}

enumOK VyrSoundManager::SetSoundFrequency(unsigned int soundID, int frequency)
{
    IsValid();
    return NOT_OK;
}

// Size 0 is reported and answered with null rather than passed to malloc.
void* VyrSoundManager::MemoryAlloc(unsigned int size)
{
    if (!VYR_ASSERT_MSG(size != 0, "Size!=0"))
        return nullptr;
    return malloc(size);
}

// A null pointer is reported and ignored, so free never sees it.
void VyrSoundManager::MemoryFree(void* p)
{
    if (!VYR_ASSERT_MSG(p != 0, "NULL pointer in MemoryFree()"))
        return;
    free(p);
}

int VyrSoundManager::IsValidSound(void* p)
{
    return 0;
}
