// midiseq.h -- the MIDI stream sequencer: plays a validated MIDI stream (VyrMidiSequence) into a
// synthesizer at the mixer's sample rate. Ticks become samples by the time division and the
// tempo events; each finished stream buffer and the end of the sequence are told as notices;
// a looping sequence starts again at its end. Runs inside the mixer's audio callback (or is
// called directly by tests with no device at all). Builds on the sound class helpers.
#ifndef VYR_MIDISEQ_H
#define VYR_MIDISEQ_H

#include "sound/sndutil/sndclass.h"

// What the sequencer drives: a synthesizer rendering 16-bit stereo.
class VyrMidiSink {
public:
    virtual ~VyrMidiSink() {}
    virtual void ShortMessage(uint32_t message) = 0;
    // Every note and controller back to rest (the element stops or closes).
    virtual void Reset() = 0;
    virtual void Render(int16_t* pStereo, int frames) = 0;
};

// Notices of the sequencer (codes of VyrSoundMixer::PostNotice).
#define VYR_NOTICE_MIDIBUFFER 1  // a = buffer index now current, b = buffer count
#define VYR_NOTICE_MIDILOOP 2    // the last buffer is done, the sequence starts again
#define VYR_NOTICE_MIDIEND 3     // the last buffer is done, no loop

class VyrSoundMixer;

class VyrMidiSequencer {
public:
    VyrMidiSequencer();
    // Play loop, under the mixer's lock: the sequence (not owned) and the output rate.
    void SetSequence(const VyrMidiSequence* pSequence, int outputRate);
    // Back to the start: first buffer, first event, default tempo.
    void Rewind();
    // A looping sequence starts again at its end; one whose pass lasts less than one mixing
    // step (VYR_MIXER_CHUNK frames) ends instead.
    void SetLooping(int loop) { m_Loop = loop; }
    int IsFinished() const { return m_Finished; }
    int GetCurrentBuffer() const { return m_CurrentBuffer; }

    // Renders `frames` frames: each event is sent before the first frame at or after its time.
    // Notices go to pMixer (may be null). After the end (no loop) the synthesizer still renders,
    // so released notes ring out.
    void Render(VyrMidiSink* pSink, int16_t* pStereo, int frames, VyrSoundMixer* pMixer);

    // Output samples per tick at the current tempo.
    double GetSamplesPerTick() const { return m_SamplesPerTick; }

private:
    void ComputeSamplesPerTick();
    // Sends every event due at the current sample; handles buffer ends and the loop.
    void Dispatch(VyrMidiSink* pSink, VyrSoundMixer* pMixer);

    const VyrMidiSequence* m_pSequence;
    int m_OutputRate;
    uint32_t m_Tempo;  // microseconds per quarter note
    double m_SamplesPerTick;
    size_t m_NextEvent;
    int m_CurrentBuffer;
    uint32_t m_BaseTick;     // tick at m_BaseSample (changes with the tempo)
    double m_BaseSample;     // sample position of m_BaseTick
    uint64_t m_SamplePos;    // samples rendered since the start of the current pass
    int m_Loop;
    int m_Finished;
};

#endif
