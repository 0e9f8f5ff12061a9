// dxsound.cpp -- VyrSoundManagerDirectX: the element array with its handle numbers, the three
// ways to start a sound, the handle operations, the device (our mixer on SDL audio) and the
// synthesizer for MIDI. The manager runs on the play loop only; the audio thread reaches the
// elements' voices through the mixer, under its lock.
// Builds on the sound manager base, the sound elements, the environment, the display base (the
// output handler's display 0 comes in the create record) and the reporting macros.
#include "sound/vyrdxaudio/dxsound.h"

#include "vyrcore/display/display.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"

#include <new>
#include <stdlib.h>
#include <string.h>

// The class is declared under the name "SoundManDX" with VyrSoundManager as its base.
VYR_IMPLEMENT_CLASS(VyrSoundManagerDirectX, VyrSoundManager, "SoundManDX")

// Where the General MIDI SoundFont is looked for when the key "SoundFont" names none.
static const char* const static_DefaultSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    nullptr,
};

// The default number of sounds at once, replaced in Create by the "DirectSoundBuffers" key.
#define VYR_DX_DEFAULT_BUFFERS 9

VyrSoundManagerDirectX::VyrSoundManagerDirectX()
    : m_MaxSounds(VYR_DX_DEFAULT_BUFFERS),
      m_pSMWaveArray(nullptr),
      m_LastHandle(0),
      m_pMixer(nullptr),
      m_GlobalVolume(100),
      m_pSynth(nullptr),
      m_SynthFailed(0),
      m_SynthInUse(0),
      m_DroppedReported(0)
{
    // The audio thread is the plug-in's own; the engine's objects are called from one thread.
    VYR_ASSERT_MSG(!VyrIsKernelMultiThreaded(), "!VyrKernel::IsMultiThreaded()");
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
}

// Both pointers are cleared only by Destroy, so the asserts check that Destroy ran before
// deletion.
VyrSoundManagerDirectX::~VyrSoundManagerDirectX()
{
    VYR_ASSERT_MSG(m_pMixer == 0, "m_pDirectSound==0");
    VYR_ASSERT_MSG(m_pSMWaveArray == 0, "m_pSMWaveArray==0");
}

// Order: base setup, the sound limit, the device, then the element array. If the array cannot be
// made, the device is released again, so failure leaves neither behind.
enumOK VyrSoundManagerDirectX::Create(VyrSoundManagerCreateStruct* pCreateStruct)
{
    if (VyrSoundManager::Create(pCreateStruct) != OK)
        return NOT_OK;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    // Without an environment, the built-in default of 9 is used.
    m_MaxSounds = pEnv ? pEnv->Search("DirectSoundBuffers", VYR_DX_DEFAULT_BUFFERS) : VYR_DX_DEFAULT_BUFFERS;
    // The record's display is the caller's: it is checked here and not kept.
    if (CreateDirectSound(pCreateStruct ? pCreateStruct->m_pDisplay : nullptr) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "failed to create DirectSound object");
        return NOT_OK;
    }
    m_pSMWaveArray = new (std::nothrow) std::vector<Entry>;
    if (!m_pSMWaveArray) {
        DestroyDirectSound();
        return NOT_OK;
    }
    return OK;
}

// After the device is closed, elements are closed and deleted, then the mixer, then the
// synthesizer, and finally the base class.
enumOK VyrSoundManagerDirectX::Destroy()
{
    // The device goes first: once it is closed the audio thread has ended and nothing reads
    // the voices, the sequences or the synthesizer.
    if (m_pMixer)
        m_pMixer->CloseDevice();
    if (m_pSMWaveArray) {
        for (Entry& e : *m_pSMWaveArray) {
            e.m_pElement->Close();
            delete e.m_pElement;
        }
        delete m_pSMWaveArray;
        m_pSMWaveArray = nullptr;
    }
    DestroyDirectSound();
    delete m_pSynth;
    m_pSynth = nullptr;
    return VyrSoundManager::Destroy();
}

// A null display means no output handler, and sound is refused with a warning. Any display of
// another kind passes.
enumOK VyrSoundManagerDirectX::CheckDisplay(VyrDisplay* pDisplay)
{
    if (!pDisplay) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "No open monitor -> no sound available");
        return NOT_OK;
    }
    // Every display of this engine shows a window; the full-screen and foreign display
    // families do not.
    if (pDisplay->IsKindOf("VyrDisplayDirectX") || pDisplay->IsKindOf("VyrDisplayXWindows")) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot create DirectSound on non-Windows platforms");
        return NOT_OK;
    }
    return OK;
}

// Does nothing if a mixer already exists. On any failure the half-made mixer is deleted and
// m_pMixer stays null.
enumOK VyrSoundManagerDirectX::CreateDirectSound(VyrDisplay* pDisplay)
{
    if (m_pMixer)
        return OK;
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "acquiring DirectSound object");
    if (CheckDisplay(pDisplay) != OK)
        return NOT_OK;
    VyrSoundMixer* pMixer = new (std::nothrow) VyrSoundMixer;
    // The text reported when the mixer itself cannot be allocated; OpenDevice overwrites it with
    // SDL's error otherwise.
    std::string error = "DSERR_OUTOFMEMORY";
    if (!pMixer || pMixer->OpenDevice(GetDriverPreferences(), error) != OK) {
        // SDL's error text is searched for "busy" or "in use" to choose the message about another
        // program holding the device.
        if (error.find("busy") != std::string::npos || error.find("in use") != std::string::npos)
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR,
                       "No DirectSound object could be created because the sound device is already being used by "
                       "another program. Please exit other programs that use sound and try again. (Error code was: %s)",
                       error.c_str());
        else
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR,
                       "No DirectSound object could be created. This could result from:\n"
                       "- no sound card installed or no sound driver available,\n"
                       "- the sound card being used by another program,\n"
                       "- a sound driver that does not support this output.\n(Error code was: %s)",
                       error.c_str());
        delete pMixer;
        return NOT_OK;
    }
    m_pMixer = pMixer;
    // What the device offers, for the debug log: a software mixer on one output stream.
    VYR_TRACE(0, "Flags: %d\n", 0x0F5F);
    static const char* const caps[] = {"DSCAPS_CONTINUOUSRATE", "DSCAPS_EMULDRIVER",     "DSCAPS_PRIMARY16BIT",
                                       "DSCAPS_PRIMARY8BIT",    "DSCAPS_PRIMARYMONO",    "DSCAPS_PRIMARYSTEREO",
                                       "DSCAPS_SECONDARY16BIT", "DSCAPS_SECONDARY8BIT",  "DSCAPS_SECONDARYMONO",
                                       "DSCAPS_SECONDARYSTEREO"};
    for (const char* pCap : caps)
        VYR_TRACE(0, "%s\n", pCap);
    VYR_TRACE(0, "MinSecondarySampleRate: %d\n", 100);
    VYR_TRACE(0, "MaxSecondarySampleRate: %d\n", 200000);
    VYR_TRACE(0, "PrimaryBuffers: %d\n", 1);
    VYR_TRACE(0, "output: %d Hz, %d bit, %d channel(s), software mixing\n", m_pMixer->GetRate(), m_pMixer->GetBits(),
              m_pMixer->GetChannels());
    return OK;
}

// A second CloseDevice after Destroy's is a no-op, since the mixer clears its device id.
void VyrSoundManagerDirectX::DestroyDirectSound()
{
    if (!m_pMixer)
        return;
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "releasing DirectSound object");
    m_pMixer->CloseDevice();
    delete m_pMixer;
    m_pMixer = nullptr;
}

// Hands out the single synthesizer to one user at a time. It is created on first use at the
// mixer's output rate, so the mixer must already exist. A failed creation is remembered: later
// calls answer "no driver" without retrying or repeating the warning.
VyrFluidSynth* VyrSoundManagerDirectX::AcquireSynth(const char** ppError)
{
    if (m_SynthInUse) {
        *ppError = "MMSYSERR_ALLOCATED";
        return nullptr;
    }
    if (!m_pSynth && !m_SynthFailed) {
        VyrEnvironment* pEnv = VyrGetEnvironment();
        const char* pFont = pEnv ? pEnv->Search("SoundFont") : nullptr;
        if (!pFont) {
            // If no candidate resolves, the first default path is still tried, so the warning
            // names a concrete file.
            pFont = static_DefaultSoundFonts[0];
            for (int i = 0; static_DefaultSoundFonts[i]; i++) {
                char path[1024];
                if (VyrPlatformResolveFileName(static_DefaultSoundFonts[i], path, int(sizeof(path)))) {
                    pFont = static_DefaultSoundFonts[i];
                    break;
                }
            }
        }
        VyrFluidSynth* pSynth = new (std::nothrow) VyrFluidSynth;
        std::string reason = "no memory";
        if (!pSynth || pSynth->Create(pFont, m_pMixer->GetRate(), reason) != OK) {
            VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_WARNING,
                       "SoundFont \"%s\" cannot be used (%s): MIDI music is not played", pFont, reason.c_str());
            delete pSynth;
            m_SynthFailed = 1;
        } else {
            m_pSynth = pSynth;
        }
    }
    if (!m_pSynth) {
        *ppError = "MMSYSERR_NODRIVER";
        return nullptr;
    }
    m_SynthInUse = 1;
    return m_pSynth;
}

// Only clears the in-use mark; the synthesizer is kept for the next user and deleted in Destroy.
void VyrSoundManagerDirectX::ReleaseSynth()
{
    m_SynthInUse = 0;
}

// Turns the audio thread's MIDI notices into reports on the play loop; unknown codes are skipped.
// The dropped count is cumulative, so only the increase since the last report is logged.
void VyrSoundManagerDirectX::DrainNotices()
{
    if (!m_pMixer)
        return;
    VyrMixerNotice notices[VYR_MIXER_NOTICES];
    const int n = m_pMixer->DrainNotices(notices, VYR_MIXER_NOTICES);
    for (int i = 0; i < n; i++) {
        const VyrMixerNotice& k = notices[i];
        if (k.m_Code == VYR_NOTICE_MIDIBUFFER)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "  -> current Midi buffer: %d (of %d)", k.m_A, k.m_B);
        else if (k.m_Code == VYR_NOTICE_MIDILOOP)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "  -> looping Midi sequence");
        else if (k.m_Code == VYR_NOTICE_MIDIEND)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "  -> NOT looping Midi sequence");
    }
    const int dropped = m_pMixer->GetDroppedNotices();
    if (dropped > m_DroppedReported) {
        VYR_TRACE(0, "%d notices of the audio thread were lost\n", dropped - m_DroppedReported);
        m_DroppedReported = dropped;
    }
}

// The periodic call also drains notices and frees finished elements, via CleanupArray.
void VyrSoundManagerDirectX::VyrCallback(void* pParam)
{
    VyrSoundManager::VyrCallback(pParam);
    CleanupArray();
}

// Takes no input events: always NOT_OK.
enumOK VyrSoundManagerDirectX::InputFilter(VyrInteractionEvent* pEvent, VyrView* pView)
{
    return NOT_OK;
}

enumOK VyrSoundManagerDirectX::DeviceRelease()
{
    if (!m_pMixer)
        return NOT_OK;
    // Pausing the device freezes every voice in place; DeviceReacquire resumes them where they
    // stopped.
    m_pMixer->Pause(1);
    return OK;
}

enumOK VyrSoundManagerDirectX::DeviceReacquire()
{
    if (!m_pMixer)
        return NOT_OK;
    m_pMixer->Pause(0);
    return OK;
}

// Removes every element that no longer plays. The index is advanced only when nothing was erased,
// because erase moves the next element into slot i.
void VyrSoundManagerDirectX::CleanupArray()
{
    DrainNotices();
    if (!m_pSMWaveArray)
        return;
    for (size_t i = 0; i < m_pSMWaveArray->size();) {
        if (!(*m_pSMWaveArray)[i].m_pElement->IsPlaying())
            RemoveElement(i);
        else
            i++;
    }
}

// The entry leaves the array before Close, so no lookup by handle can return an element being torn
// down.
void VyrSoundManagerDirectX::RemoveElement(size_t index)
{
    SoundElement* pElement = (*m_pSMWaveArray)[index].m_pElement;
    m_pSMWaveArray->erase(m_pSMWaveArray->begin() + long(index));
    pElement->Close();
    delete pElement;
}

// Takes ownership of pElement. Handles count up from 1 and are not reused while the counter does
// not wrap. The entry is pushed before Play, so on a non-zero Play result it is the last entry,
// which is removed and deleted again.
VyrSoundInfo* VyrSoundManagerDirectX::StartElement(SoundElement* pElement, int pan, int volume, int effectiveVolume)
{
    Entry e;
    e.m_Handle = ++m_LastHandle;
    e.m_pElement = pElement;
    m_pSMWaveArray->push_back(e);
    pElement->SetNominalVolume(volume);
    pElement->SetPan(pan);
    pElement->SetVolume(effectiveVolume);
    if (pElement->Play() != 0) {
        RemoveElement(m_pSMWaveArray->size() - 1);
        return nullptr;
    }
    return VyrSoundHandleFromNumber(e.m_Handle);
}

SoundElement* VyrSoundManagerDirectX::HandleElement(VyrSoundInfo* pSound)
{
    return VYR_ASSERT_MSG(pSound != 0, "hSound > 0") ? GetElement(pSound) : nullptr;
}

// MIDI and static wave elements that play: what StopAllStaticSounds and SetSoundVolumeStatic act on.
static int IsPlayingStatic(SoundElement* pElement)
{
    const int type = pElement->GetType();
    return (type == SOUNDELEMENT_TYPE_MIDI || type == SOUNDELEMENT_TYPE_STATIC) && pElement->IsPlaying();
}

// A linear search by handle number. A handle whose element was already removed finds nothing and
// yields null.
SoundElement* VyrSoundManagerDirectX::GetElement(VyrSoundInfo* pSound)
{
    if (!m_pSMWaveArray)
        return nullptr;
    const uint32_t handle = VyrSoundHandleNumber(pSound);
    for (Entry& e : *m_pSMWaveArray)
        if (e.m_Handle == handle)
            return e.m_pElement;
    return nullptr;
}

enumVyrSoundType VyrSoundManagerDirectX::CheckSoundType(const void* pData, unsigned int size, char* pName, int nameSize)
{
    return VyrSoundClass::CheckSoundType(pData, size, pName, nameSize);
}

// Scales the attenuation above -10000 by the global percentage. Volume -2000 at 50% gives 8000 ×
// 50 / 100 − 10000 = -6000; at 100% it is unchanged, and at 0% it is always -10000.
int VyrSoundManagerDirectX::EffectiveVolume(int volume) const
{
    return (volume + 10000) * m_GlobalVolume / 100 - 10000;
}

// Common checks of the three OutputSound forms.
#define VYR_CHECK_PAN_VOLUME(pan, volume)                                                                 \
    (VYR_ASSERT_MSG((pan >= -10000) && (pan <= 10000), "(Panning >= -10000) && (Panning <= 10000)") &&   \
     VYR_ASSERT_MSG((volume >= -10000) && (volume <= 0), "(Volume >= -10000) && (Volume <= 0)"))

// Checks run in order: ranges, enabled, resource manager, device, then cleanup before the limit
// check, so finished sounds free their slots. The resource type picks the element: MIDI stream or
// static wave. A streamed wave is never played here; it is only reported when "NoStreamedSound" is
// set.
VyrSoundInfo* VyrSoundManagerDirectX::OutputSound(VyrResourceManager* pResMan, unsigned int resourceID, int pan,
                                                  int volume, enumVyrSoundFlags flags, unsigned int soundID)
{
    if (!VYR_CHECK_PAN_VOLUME(pan, volume))
        return nullptr;
    if (!IsSoundEnabled())
        return nullptr;
    if (!VYR_ASSERT_MSG(pResMan != 0, "No sound without a VyrResourceManager"))
        return nullptr;
    if (!m_pMixer || !m_pSMWaveArray) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Cannot play sound without a DirectSound object");
        return nullptr;
    }
    CleanupArray();
    if (int(m_pSMWaveArray->size()) >= m_MaxSounds)
        return nullptr;
    unsigned int size = 0;
    const void* pData = pResMan->GetResourceWithSize(resourceID, VYR_CACHETIME_DEFAULT, size);
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "sound resource %d ($%X) cannot be found", int(resourceID),
                   resourceID);
        return nullptr;
    }
    char name[VYR_SOUNDREF_NAMEMAX + 1];
    SoundElement* pElement = nullptr;
    switch (CheckSoundType(pData, size, name, int(sizeof(name)))) {
    case VYR_SOUNDTYPE_MIDISTREAM:
        pElement = new (std::nothrow) SoundElementMidi(this);
        break;
    case VYR_SOUNDTYPE_STATICWAVE:
        pElement = new (std::nothrow) SoundElementWaveStatic(m_pMixer);
        break;
    case VYR_SOUNDTYPE_STREAMEDWAVE: {
        VyrEnvironment* pEnv = VyrGetEnvironment();
        if (pEnv && pEnv->SearchSwitch("NoStreamedSound", 0))
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE,
                       "streamed sound \"%s\" not played, since disabled in config file", name);
        return nullptr;
    }
    default:
        return nullptr;
    }
    if (!pElement)
        return nullptr;
    enumOK loaded;
    // An empty name means the resource holds the sound itself; a name makes it a reference to a
    // file.
    if (!name[0]) {
        loaded = pElement->LoadFromResource(pResMan, resourceID, flags);
    } else {
        // A reference: the file in the "SoundPath" folder, ".wav" when the name has no extension.
        VyrEnvironment* pEnv = VyrGetEnvironment();
        const char* pFolder = pEnv ? pEnv->Search("SoundPath") : nullptr;
        std::string path;
        if (pFolder && *pFolder) {
            path = pFolder;
            if (path.back() != '/' && path.back() != '\\')
                path += '/';
        }
        path += name;
        const size_t slash = path.find_last_of("/\\");
        // The extension check looks only past the last slash. "snd" with "boom" becomes
        // "snd/boom.wav", and "a.b/boom" still gets ".wav".
        if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            path += ".wav";
        loaded = pElement->LoadFromFile(path.c_str(), resourceID, flags);
    }
    if (loaded != OK) {
        delete pElement;
        return nullptr;
    }
    return StartElement(pElement, pan, volume, EffectiveVolume(volume));
}

// The "NoStreamedSound" switch is checked before anything else. Only the loop flag reaches the
// element, the resource id is 0, and the element starts at the volume as given, without the global
// percentage.
VyrSoundInfo* VyrSoundManagerDirectX::OutputSound(const char* pFilename, int pan, int volume, enumVyrSoundFlags flags,
                                                  unsigned int soundID)
{
    if (!VYR_CHECK_PAN_VOLUME(pan, volume))
        return nullptr;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    if (pEnv && pEnv->SearchSwitch("NoStreamedSound", 0)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE,
                   "streamed sound '%s' not played, since disabled in config file", pFilename ? pFilename : "");
        return nullptr;
    }
    // File sounds obey "sound disabled" and the maximum like every other sound; the world's
    // PLAYSOUNDFILE asks with flag 2 and is played like any file request.
    if (!IsSoundEnabled() || !pFilename)
        return nullptr;
    if (!m_pMixer || !m_pSMWaveArray) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Cannot play sound without a DirectSound object");
        return nullptr;
    }
    CleanupArray();
    if (int(m_pSMWaveArray->size()) >= m_MaxSounds)
        return nullptr;
    SoundElementWaveStatic* pElement = new (std::nothrow) SoundElementWaveStatic(m_pMixer);
    if (!pElement)
        return nullptr;
    if (pElement->LoadFromFile(pFilename, 0, enumVyrSoundFlags(flags & VYR_SOUNDFLAG_LOOP)) != OK) {
        delete pElement;
        return nullptr;
    }
    return StartElement(pElement, pan, volume, volume);
}

// When takeOwnership is set, every early return before LoadFromMemory frees pData. After that
// call, the data belongs to the element's load, and a failure only deletes the element.
VyrSoundInfo* VyrSoundManagerDirectX::OutputSound(void* pData, unsigned int size, int takeOwnership, int pan, int volume,
                                                  enumVyrSoundFlags flags, unsigned int soundID)
{
    if (!pData || size == 0 || !IsSoundEnabled() ||
        (m_pSMWaveArray && (CleanupArray(), int(m_pSMWaveArray->size()) >= m_MaxSounds))) {
        if (takeOwnership && pData)
            MemoryFree(pData);
        return nullptr;
    }
    if (!m_pMixer || !m_pSMWaveArray) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Cannot play sound without a DirectSound object");
        if (takeOwnership)
            MemoryFree(pData);
        return nullptr;
    }
    if (!VYR_CHECK_PAN_VOLUME(pan, volume)) {
        if (takeOwnership)
            MemoryFree(pData);
        return nullptr;
    }
    SoundElementWaveStatic* pElement = new (std::nothrow) SoundElementWaveStatic(m_pMixer);
    if (!pElement) {
        if (takeOwnership)
            MemoryFree(pData);
        return nullptr;
    }
    if (pElement->LoadFromMemory(pData, size, takeOwnership, flags) != OK) {
        delete pElement;
        return nullptr;
    }
    return StartElement(pElement, pan, volume, EffectiveVolume(volume));
}

// Only stops the element; it stays in the array, and its handle stays valid, until a cleanup finds
// it not playing.
enumOK VyrSoundManagerDirectX::StopSound(VyrSoundInfo* pSound)
{
    if (!VYR_ASSERT_MSG(pSound != 0, "hSound!=0"))
        return NOT_OK;
    SoundElement* pElement = GetElement(pSound);
    return pElement ? pElement->Stop() : NOT_OK;
}

enumOK VyrSoundManagerDirectX::StopAllSounds()
{
    // Each element is stopped, closed and removed once, whatever its playing state says.
    if (!m_pSMWaveArray)
        return NOT_OK;
    while (!m_pSMWaveArray->empty()) {
        m_pSMWaveArray->front().m_pElement->Stop();
        RemoveElement(0);
    }
    DrainNotices();
    return OK;
}

// Playing MIDI and static wave elements are closed and deleted without Stop. Elements that already
// ended stay for the next cleanup.
enumOK VyrSoundManagerDirectX::StopAllStaticSounds()
{
    if (!m_pSMWaveArray)
        return NOT_OK;
    for (size_t i = 0; i < m_pSMWaveArray->size();) {
        if (IsPlayingStatic((*m_pSMWaveArray)[i].m_pElement))
            RemoveElement(i);
        else
            i++;
    }
    return OK;
}

int VyrSoundManagerDirectX::IsSoundPlaying(VyrSoundInfo* pSound)
{
    SoundElement* pElement = HandleElement(pSound);
    return pElement ? pElement->IsPlaying() : 0;
}

// Counts array entries, including ones that have ended but are not yet cleaned up.
int VyrSoundManagerDirectX::GetSoundsPlaying()
{
    return m_pSMWaveArray ? int(m_pSMWaveArray->size()) : 0;
}

int VyrSoundManagerDirectX::GetSoundsMaxDigital()
{
    return m_MaxSounds;
}

int VyrSoundManagerDirectX::GetSoundsMaxMidi()
{
    // One, because AcquireSynth lends the single synthesizer to one user at a time.
    return 1;
}

// Returns the handle of the first element with this sound ID, in array (start) order.
VyrSoundInfo* VyrSoundManagerDirectX::GetSoundHandle(unsigned int soundID)
{
    if (!VYR_ASSERT_MSG(soundID != 0, "SoundID!=0") || !m_pSMWaveArray)
        return nullptr;
    for (Entry& e : *m_pSMWaveArray)
        if (e.m_pElement->GetSoundID() == soundID)
            return VyrSoundHandleFromNumber(e.m_Handle);
    return nullptr;
}

int VyrSoundManagerDirectX::GetSoundVolume(VyrSoundInfo* pSound)
{
    SoundElement* pElement = HandleElement(pSound);
    return pElement ? pElement->GetVolume() : 0;
}

enumOK VyrSoundManagerDirectX::SetSoundVolume(VyrSoundInfo* pSound, int volume)
{
    // The element is looked up first, so a null handle trips the assertion in HandleElement before
    // the range check. The volume goes to the element as given, without the global percentage.
    SoundElement* pElement = HandleElement(pSound);
    if (!pSound || !VYR_ASSERT_MSG((volume >= -10000) && (volume <= 0), "(Volume >= -10000) && (Volume <= 0)"))
        return NOT_OK;
    return pElement ? pElement->SetVolume(volume) : NOT_OK;
}

// Recomputes each playing element's volume from its nominal volume, so repeated changes do not
// compound. Elements that have ended are skipped.
enumOK VyrSoundManagerDirectX::SetSoundVolumeGlobal(int percentage)
{
    if (!VYR_ASSERT_MSG((percentage >= 0) && (percentage <= 100), "(VolumePercentage>=0) && (VolumePercentage <= 100)"))
        return NOT_OK;
    m_GlobalVolume = percentage;
    if (m_pSMWaveArray) {
        for (Entry& e : *m_pSMWaveArray)
            if (e.m_pElement->IsPlaying())
                e.m_pElement->SetVolume(EffectiveVolume(e.m_pElement->GetNominalVolume()));
    }
    return OK;
}

int VyrSoundManagerDirectX::GetSoundVolumeGlobal()
{
    return m_GlobalVolume;
}

// Sets the given volume directly on playing MIDI and static elements; their nominal volumes are
// left as they were.
enumOK VyrSoundManagerDirectX::SetSoundVolumeStatic(int volume)
{
    if (!VYR_ASSERT_MSG((volume >= -10000) && (volume <= 0), "(Volume >= -10000) && (Volume <= 0)"))
        return NOT_OK;
    if (m_pSMWaveArray) {
        for (Entry& e : *m_pSMWaveArray)
            if (IsPlayingStatic(e.m_pElement))
                e.m_pElement->SetVolume(volume);
    }
    return OK;
}

int VyrSoundManagerDirectX::GetSoundPan(VyrSoundInfo* pSound)
{
    SoundElement* pElement = HandleElement(pSound);
    return pElement ? pElement->GetPan() : 0;
}

enumOK VyrSoundManagerDirectX::SetSoundPan(VyrSoundInfo* pSound, int pan)
{
    SoundElement* pElement = HandleElement(pSound);
    if (!pSound || !VYR_ASSERT_MSG((pan >= -10000) && (pan <= 10000), "(Panning >= -10000) && (Panning <= 10000)"))
        return NOT_OK;
    return pElement ? pElement->SetPan(pan) : NOT_OK;
}

// No range check here; the frequency is passed straight to the element.
enumOK VyrSoundManagerDirectX::SetSoundFrequency(VyrSoundInfo* pSound, int frequency)
{
    SoundElement* pElement = HandleElement(pSound);
    return pElement ? pElement->SetFrequency(frequency) : NOT_OK;
}

void* VyrSoundManagerDirectX::MemoryAlloc(unsigned int size)
{
    return VyrSoundManager::MemoryAlloc(size);
}

void VyrSoundManagerDirectX::MemoryFree(void* p)
{
    VyrSoundManager::MemoryFree(p);
}
