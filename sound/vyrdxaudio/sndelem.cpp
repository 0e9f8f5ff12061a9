// sndelem.cpp -- the sound elements: static waves as mixer voices, MIDI streams as our
// sequencer over the manager's FluidSynth, and the FluidSynth holder. Every change to what the
// audio thread reads happens under the mixer's lock.
// Builds on the sound helpers, FluidSynth, the resource manager and the reporting macros.
#include "sound/vyrdxaudio/sndelem.h"

#include "sound/vyrdxaudio/dxsound.h"
#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"

#include <fluidsynth.h>

#include <new>
#include <stdlib.h>
#include <string.h>

// --- VyrFluidSynth -----------------------------------------------------------------------------

// FluidSynth's own messages stay off the standard streams; the elements report what matters.
static void QuietFluidLog(int level, const char* message, void* data) {}

VyrFluidSynth::VyrFluidSynth() : m_pSettings(nullptr), m_pSynth(nullptr) {}

// The synthesizer is deleted before the settings it was made from. Either pointer may still be
// null after a Create that failed part way.
VyrFluidSynth::~VyrFluidSynth()
{
    if (m_pSynth)
        delete_fluid_synth(m_pSynth);
    if (m_pSettings)
        delete_fluid_settings(m_pSettings);
}

// Silences FluidSynth's logging, resolves the SoundFont path, makes settings at the given rate
// with reverb and chorus off, then makes the synthesizer and loads the font. On any failure it
// returns NOT_OK with a reason and keeps whatever was already made; the destructor frees those
// objects.
enumOK VyrFluidSynth::Create(const char* pSoundFont, int sampleRate, std::string& reason)
{
    // Every level from FLUID_PANIC up to, but not including, LAST_LOG_LEVEL is routed to the
    // silent handler.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; level++)
        fluid_set_log_function(level, &QuietFluidLog, nullptr);
    char path[1024];
    // A null name, an empty name and a name the platform cannot resolve into the 1024-byte buffer
    // all give the same "file not found" reason.
    if (!pSoundFont || !*pSoundFont || !VyrPlatformResolveFileName(pSoundFont, path, int(sizeof(path)))) {
        reason = "file not found";
        return NOT_OK;
    }
    m_pSettings = new_fluid_settings();
    if (!m_pSettings) {
        reason = "no memory for the synthesizer settings";
        return NOT_OK;
    }
    fluid_settings_setnum(m_pSettings, "synth.sample-rate", double(sampleRate));
    fluid_settings_setint(m_pSettings, "synth.threadsafe-api", 0);  // the mixer's lock guards it
    fluid_settings_setint(m_pSettings, "synth.reverb.active", 0);
    fluid_settings_setint(m_pSettings, "synth.chorus.active", 0);
    m_pSynth = new_fluid_synth(m_pSettings);
    if (!m_pSynth) {
        reason = "the synthesizer cannot be made";
        return NOT_OK;
    }
    // The 1 asks FluidSynth to reset the channel presets, so the channels take programs from the
    // newly loaded font.
    if (fluid_synth_sfload(m_pSynth, path, 1) == FLUID_FAILED) {
        reason = "not a SoundFont";
        return NOT_OK;
    }
    return OK;
}

// The message is packed low byte first: status, then the first data byte, then the second, each
// data byte cut to 7 bits. Example: 0x00403C90 gives status 0x90 on channel 0, key 60, velocity
// 64, which is a note-on.
void VyrFluidSynth::ShortMessage(uint32_t message)
{
    const int status = int(message & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = int((message >> 8) & 0x7F);
    const int data2 = int((message >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_pSynth, channel, data1);
        break;
    case 0x90:
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
        if (data2)
            fluid_synth_noteon(m_pSynth, channel, data1, data2);
        else
            fluid_synth_noteoff(m_pSynth, channel, data1);
        break;
    case 0xA0:
        fluid_synth_key_pressure(m_pSynth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(m_pSynth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(m_pSynth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(m_pSynth, channel, data1);
        break;
    case 0xE0:
        // The bend value is 14 bits: data1 holds the low 7 bits and data2 the high 7. Example:
        // data1 0 and data2 0x40 give 8192, the centre.
        fluid_synth_pitch_bend(m_pSynth, channel, data1 | (data2 << 7));
        break;
    default:
        break;  // system messages are not part of a stream buffer's short events
    }
}

// Channel -1 means all channels. Every sound is cut at once, then controllers and programs are
// reset. The MIDI element's Stop and Close call this while holding the mixer's lock.
void VyrFluidSynth::Reset()
{
    fluid_synth_all_sounds_off(m_pSynth, -1);
    fluid_synth_system_reset(m_pSynth);
}

// Renders at most one mixer chunk per pass, because m_Float holds only 2 * VYR_MIXER_CHUNK floats.
// Left samples go to even slots and right samples to odd slots, through offsets 0 and 1 with a
// stride of 2.
void VyrFluidSynth::Render(int16_t* pStereo, int frames)
{
    // Float output converted here: no dither, so silence stays exactly 0.
    while (frames > 0) {
        const int n = frames < VYR_MIXER_CHUNK ? frames : VYR_MIXER_CHUNK;
        fluid_synth_write_float(m_pSynth, n, m_Float, 0, 2, m_Float, 1, 2);
        for (int i = 0; i < 2 * n; i++) {
            const float v = m_Float[i] * 32767.0f;
            // Clamped, then truncated toward zero. Example: 1.0 gives 32767; -1.2 gives -39320.4,
            // which clamps to -32768.
            pStereo[i] = int16_t(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : int(v));
        }
        pStereo += 2 * n;
        frames -= n;
    }
}

// --- SoundElement ------------------------------------------------------------------------------

SoundElement::SoundElement() : m_SoundID(0), m_NominalVolume(0), m_Volume(0), m_Pan(0) {}

SoundElement::~SoundElement() {}

// The base only stores the pan. The static wave overrides this to pass the value on to its voice.
enumOK SoundElement::SetPan(int pan)
{
    m_Pan = pan;
    return OK;
}

enumOK SoundElement::SetVolume(int volume)
{
    m_Volume = volume;
    return OK;
}

// The base cannot change frequency. The MIDI element keeps this answer, so the call always fails
// for it.
enumOK SoundElement::SetFrequency(int frequency)
{
    return NOT_OK;
}

// A null resource manager and a missing resource both give null and the same warning. The size is
// reset to 0 first, so the caller sees 0 on failure.
const void* SoundElement::GetSoundResource(VyrResourceManager* pResMan, unsigned int resourceID, unsigned int& size)
{
    size = 0;
    const void* pData = pResMan ? pResMan->GetResourceWithSize(resourceID, VYR_CACHETIME_DEFAULT, size) : nullptr;
    if (!pData)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "unable to load sound resource %d", int(resourceID));
    return pData;
}

// A null path fails the assertion and returns null without a file warning.
uint8_t* SoundElement::ReadSoundFile(const char* pPath, uint32_t& size)
{
    size = 0;
    if (!VYR_ASSERT_MSG(pPath != 0, "sFileName != 0"))
        return nullptr;
    enumVyrSoundFileError error = VYR_SNDFILE_OK;
    uint8_t* pImage = VyrSoundClass::ReadFile(pPath, size, error);
    if (!pImage)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioOpen() failed for \"%s\": %s", pPath,
                   VyrSoundClass::GetFileErrorName(error));
    return pImage;
}

SoundElementWave::SoundElementWave() : m_Channels(0), m_SamplesPerSec(0), m_BitsPerSample(0) {}

// --- SoundElementWaveStatic --------------------------------------------------------------------

SoundElementWaveStatic::SoundElementWaveStatic(VyrSoundMixer* pMixer)
    : m_pMixer(pMixer), m_pVoice(nullptr), m_ImageLen(0), m_DataLen(0), m_Looping(0)
{
    // Only an assertion, so a null mixer still constructs. Create then refuses to make a voice.
    VYR_ASSERT_MSG(pMixer != 0, "pDS != 0");
}

// Closing takes the voice out of the mixer before it is deleted with the element.
SoundElementWaveStatic::~SoundElementWaveStatic()
{
    Close();
}

enumOK SoundElementWaveStatic::LoadFromResource(VyrResourceManager* pResMan, unsigned int resourceID,
                                                enumVyrSoundFlags flags)
{
    unsigned int size = 0;
    const void* pData = GetSoundResource(pResMan, resourceID, size);
    if (!pData)
        return NOT_OK;
    VyrWaveFormat format;
    if (!CheckImage(pData, size, format)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "sound resource %d has invalid format", int(resourceID));
        return NOT_OK;
    }
    return Build(format, resourceID, flags);
}

// The file block is freed whether or not Build succeeds.
enumOK SoundElementWaveStatic::LoadFromFile(const char* pPath, unsigned int ID, enumVyrSoundFlags flags)
{
    uint32_t size = 0;
    uint8_t* pImage = ReadSoundFile(pPath, size);
    if (!pImage)
        return NOT_OK;
    VyrWaveFormat format;
    enumOK result = NOT_OK;
    if (CheckImage(pImage, size, format))
        result = Build(format, ID, flags);
    else
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wave file \"%s\" has invalid format (%s)", pPath,
                   VyrSoundClass::GetFileErrorName(VYR_SNDFILE_BADFORMAT));
    free(pImage);
    return result;
}

// A null block or a zero size fails without a report, and an owned block is freed on failure as
// well.
enumOK SoundElementWaveStatic::LoadFromMemory(void* pData, unsigned int size, int takeOwnership, enumVyrSoundFlags flags)
{
    VyrWaveFormat format;
    const enumOK result = pData && size && CheckImage(pData, size, format) ? Build(format, 0, flags) : NOT_OK;
    // The samples are copied, so an owned block is given back at once.
    if (takeOwnership && pData)
        free(pData);
    return result;
}

// Requires the wave signature, a parsed format, a data pointer, a nonzero image length, and a data
// length strictly below the image length.
bool SoundElementWaveStatic::CheckImage(const void* pImage, uint32_t imageLen, VyrWaveFormat& format)
{
    return VyrSoundClass::IsWave(pImage, imageLen) && VyrSoundClass::GetFormat(pImage, imageLen, format) == OK &&
           format.m_pData && format.m_ImageLen > 0 && format.m_DataLen < format.m_ImageLen;
}

// Takes the format into the fields, takes looping from VYR_SOUNDFLAG_LOOP, then makes the voice.
enumOK SoundElementWaveStatic::Build(const VyrWaveFormat& format, unsigned int ID, enumVyrSoundFlags flags)
{
    m_SoundID = ID;
    m_ImageLen = format.m_ImageLen;
    m_DataLen = format.m_DataLen;
    m_Channels = format.m_Channels;
    m_SamplesPerSec = format.m_SamplesPerSec;
    m_BitsPerSample = format.m_BitsPerSample;
    m_Looping = (flags & VYR_SOUNDFLAG_LOOP) ? 1 : 0;
    return Create(format);
}

// Any earlier voice is closed first, so loading again replaces it. The new voice gets the samples,
// its native rate converted for the mixer rate, and the element's current volume and pan. A volume
// or pan set before loading is applied here.
enumOK SoundElementWaveStatic::Create(const VyrWaveFormat& format)
{
    VYR_TRACE(0, "calling Create()\n");
    if (!VYR_ASSERT_MSG(m_pMixer != 0, "No DirectSound object"))
        return NOT_OK;
    Close();
    VyrWaveVoice* pVoice = new (std::nothrow) VyrWaveVoice;
    // A failed allocation and a failed SetSamples are both reported as out of memory.
    if (!pVoice || pVoice->SetSamples(format) != OK) {
        delete pVoice;
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "IDirectSound::CreateSoundBuffer() failed: %s",
                   "DSERR_OUTOFMEMORY");
        return NOT_OK;
    }
    pVoice->SetFrequency(0, m_pMixer->GetRate());
    pVoice->SetVolumePan(m_Volume, m_Pan);
    m_pVoice = pVoice;
    m_pMixer->AddVoice(m_pVoice);  // silent until Play
    return OK;
}

// The voice is removed from the mixer before it is deleted, so the audio thread stops reading it
// first. Closing a second time does nothing.
void SoundElementWaveStatic::Close()
{
    if (!m_pVoice)
        return;
    m_pMixer->RemoveVoice(m_pVoice);
    delete m_pVoice;
    m_pVoice = nullptr;
}

// Returns 1 when there is no voice. Otherwise it rewinds and re-applies the loop flag under the
// lock, so a replay starts from the beginning.
int SoundElementWaveStatic::Play()
{
    if (!m_pVoice)
        return 1;
    m_pMixer->Lock();
    m_pVoice->Rewind();
    m_pVoice->SetLooping(m_Looping);
    m_pVoice->m_Playing = 1;
    m_pMixer->Unlock();
    return 0;
}

int SoundElementWaveStatic::IsPlaying()
{
    return m_pVoice ? m_pVoice->IsPlaying() : 0;
}

// Only clears the playing flag. The voice stays in the mixer, so Play can start it again.
enumOK SoundElementWaveStatic::Stop()
{
    if (!m_pVoice)
        return NOT_OK;
    m_pVoice->m_Playing = 0;
    return OK;
}

enumOK SoundElementWaveStatic::SetPan(int pan)
{
    m_Pan = pan;
    ApplyVolumePan();
    return OK;
}

// The value is kept even before there is a voice; Create applies it later.
enumOK SoundElementWaveStatic::SetVolume(int volume)
{
    m_Volume = volume;
    ApplyVolumePan();
    return OK;
}

void SoundElementWaveStatic::ApplyVolumePan()
{
    if (!m_pVoice)
        return;
    m_pMixer->Lock();
    m_pVoice->SetVolumePan(m_Volume, m_Pan);
    m_pMixer->Unlock();
}

// Example: 50 fails, 0 goes back to the native rate, and 22050 is accepted.
enumOK SoundElementWaveStatic::SetFrequency(int frequency)
{
    // 0 plays the wave at its own rate; otherwise the range a sound buffer takes.
    if (!m_pVoice || frequency < 0 || (frequency > 0 && frequency < 100) || frequency > 200000)
        return NOT_OK;
    m_pMixer->Lock();
    m_pVoice->SetFrequency(frequency, m_pMixer->GetRate());
    m_pMixer->Unlock();
    return OK;
}

int SoundElementWaveStatic::GetFrequency()
{
    if (!m_pVoice)
        return 0;
    // A frequency of 0 means the native rate, so the wave's own sample rate is reported instead.
    return m_pVoice->GetFrequency() ? m_pVoice->GetFrequency() : m_pVoice->GetSampleRate();
}

// --- the MIDI voice and element ----------------------------------------------------------------

VyrMidiVoice::VyrMidiVoice() : m_pSink(nullptr), m_Gain(65536)
{
    memset(m_Scratch, 0, sizeof(m_Scratch));
}

// A missing synthesizer, or a request larger than the scratch buffer, stops the voice instead of
// rendering. Otherwise the rendered frames are scaled by the 16.16 gain and added to the
// accumulator. Example: a sample of 1000 at a gain of 32768 adds 500.
void VyrMidiVoice::Mix(int32_t* pAccum, int frames, VyrSoundMixer* pMixer)
{
    if (!m_pSink || frames > VYR_MIXER_CHUNK) {
        m_Playing.store(0);
        return;
    }
    m_Sequencer.Render(m_pSink, m_Scratch, frames, pMixer);
    const int64_t gain = m_Gain;
    for (int i = 0; i < 2 * frames; i++)
        pAccum[i] += int32_t((m_Scratch[i] * gain) >> 16);
    // The voice stops itself once the sequencer reports it has finished.
    if (m_Sequencer.IsFinished())
        m_Playing.store(0);
}

SoundElementMidi::SoundElementMidi(VyrSoundManagerDirectX* pManager) : m_pManager(pManager), m_Open(0), m_Looping(0) {}

// Closing gives the synthesizer back, so another MIDI element can take it.
SoundElementMidi::~SoundElementMidi()
{
    Close();
}

enumOK SoundElementMidi::LoadFromResource(VyrResourceManager* pResMan, unsigned int resourceID, enumVyrSoundFlags flags)
{
    unsigned int size = 0;
    const void* pData = GetSoundResource(pResMan, resourceID, size);
    return pData ? LoadImage(pData, size, resourceID, flags) : NOT_OK;
}

enumOK SoundElementMidi::LoadFromFile(const char* pPath, unsigned int ID, enumVyrSoundFlags flags)
{
    uint32_t size = 0;
    uint8_t* pImage = ReadSoundFile(pPath, size);
    if (!pImage)
        return NOT_OK;
    const enumOK result = LoadImage(pImage, size, ID, flags);
    free(pImage);
    return result;
}

enumOK SoundElementMidi::LoadFromMemory(void* pData, unsigned int size, int takeOwnership, enumVyrSoundFlags flags)
{
    // A null block or a zero size fails, and an owned block is freed either way.
    const enumOK result = pData && size ? LoadImage(pData, size, 0, flags) : NOT_OK;
    if (takeOwnership && pData)
        free(pData);
    return result;
}

// The synthesizer is taken first. If the image does not parse, Close gives it back at once.
enumOK SoundElementMidi::LoadImage(const void* pImage, uint32_t imageLen, unsigned int ID, enumVyrSoundFlags flags)
{
    m_SoundID = ID;
    m_Looping = (flags & VYR_SOUNDFLAG_LOOP) ? 1 : 0;
    if (Open() != OK)
        return NOT_OK;
    if (InitBuffers(pImage, imageLen) != OK) {
        Close();
        return NOT_OK;
    }
    return OK;
}

// Opening again closes first, which releases the synthesizer. AcquireSynth returns null while
// another element holds it, so only one MIDI element is open at a time. The default error text is
// reported when the manager leaves none, or when there is no manager.
enumOK SoundElementMidi::Open()
{
    if (m_Open)
        Close();
    const char* pError = "MMSYSERR_ERROR";
    VyrFluidSynth* pSynth = m_pManager ? m_pManager->AcquireSynth(&pError) : nullptr;
    if (!pSynth) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "::midiStreamOpen() failed with error \"%s\"", pError);
        return NOT_OK;
    }
    m_Voice.m_pSink = pSynth;
    m_Open = 1;
    return OK;
}

enumOK SoundElementMidi::InitBuffers(const void* pImage, uint32_t imageLen)
{
    // The sequence is read whole and checked before anything plays; the time division goes
    // to the sequencer with it.
    if (VyrSoundClass::ParseMidiStream(pImage, imageLen, m_Sequence) != OK)
        return NOT_OK;
    // The sequence and the gain are read by the audio thread, so they change only under the lock.
    // The gain comes from the volume stored so far.
    VyrSoundMixer* pMixer = m_pManager->GetMixer();
    pMixer->Lock();
    m_Voice.m_Sequencer.SetSequence(&m_Sequence, pMixer->GetRate());
    m_Voice.m_Gain = VyrSoundClass::VolumeToGain(m_Volume);
    pMixer->Unlock();
    return OK;
}

// Returns 1 when not open. Otherwise the voice is added to the mixer, then rewound with the loop
// flag under the lock.
int SoundElementMidi::Play()
{
    if (!m_Open)
        return 1;
    VyrSoundMixer* pMixer = m_pManager->GetMixer();
    pMixer->AddVoice(&m_Voice);
    pMixer->Lock();
    m_Voice.m_Sequencer.Rewind();
    m_Voice.m_Sequencer.SetLooping(m_Looping);
    m_Voice.m_Playing = 1;
    pMixer->Unlock();
    return 0;
}

int SoundElementMidi::IsPlaying()
{
    return m_Voice.IsPlaying();
}

enumOK SoundElementMidi::Stop()
{
    if (!m_Open)
        return NOT_OK;
    VyrSoundMixer* pMixer = m_pManager->GetMixer();
    pMixer->Lock();
    m_Voice.m_Playing = 0;
    // Resetting the synthesizer silences notes the stopped sequence left sounding. The voice stays
    // in the mixer.
    m_Voice.m_pSink->Reset();
    pMixer->Unlock();
    return OK;
}

// The voice leaves the mixer first. Then, under the lock, the sequence and synthesizer are
// detached. The synthesizer is released only after the voice no longer points at it.
void SoundElementMidi::Close()
{
    if (!m_Open)
        return;
    VyrSoundMixer* pMixer = m_pManager->GetMixer();
    pMixer->RemoveVoice(&m_Voice);
    pMixer->Lock();
    m_Voice.m_Playing = 0;
    m_Voice.m_pSink->Reset();
    m_Voice.m_Sequencer.SetSequence(nullptr, pMixer->GetRate());
    m_Voice.m_pSink = nullptr;
    pMixer->Unlock();
    m_pManager->ReleaseSynth();
    m_Open = 0;
}

// When not open, only the stored volume changes; InitBuffers turns it into a gain later.
enumOK SoundElementMidi::SetVolume(int volume)
{
    m_Volume = volume;
    if (m_Open) {
        VyrSoundMixer* pMixer = m_pManager->GetMixer();
        pMixer->Lock();
        m_Voice.m_Gain = VyrSoundClass::VolumeToGain(volume);
        pMixer->Unlock();
    }
    return OK;
}
