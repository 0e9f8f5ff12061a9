// midiseq.cpp -- the MIDI stream sequencer: tick-to-sample conversion by time division and
// tempo, event dispatch split exactly at event times, buffer-done notices and the loop.
// Builds on the sound class helpers and the mixer's notice ring.
#include "sound/sndutil/midiseq.h"

#include "sound/sndutil/sndmixer.h"

#include <math.h>

#define VYR_MIDI_DEFAULT_TEMPO 500000u

VyrMidiSequencer::VyrMidiSequencer()
    : m_pSequence(nullptr),
      m_OutputRate(22050),
      m_Tempo(VYR_MIDI_DEFAULT_TEMPO),
      m_SamplesPerTick(0),
      m_NextEvent(0),
      m_CurrentBuffer(0),
      m_BaseTick(0),
      m_BaseSample(0),
      m_SamplePos(0),
      m_Loop(0),
      m_Finished(1)
{
}

void VyrMidiSequencer::SetSequence(const VyrMidiSequence* pSequence, int outputRate)
{
    m_pSequence = pSequence;
    m_OutputRate = outputRate > 0 ? outputRate : 22050;
    Rewind();
}

void VyrMidiSequencer::Rewind()
{
    m_Tempo = VYR_MIDI_DEFAULT_TEMPO;
    m_NextEvent = 0;
    m_CurrentBuffer = 0;
    m_BaseTick = 0;
    m_BaseSample = 0;
    m_SamplePos = 0;
    m_Finished = m_pSequence ? 0 : 1;
    ComputeSamplesPerTick();
}

void VyrMidiSequencer::ComputeSamplesPerTick()
{
    const uint32_t division = m_pSequence ? (m_pSequence->m_TimeFormat & 0xFFFF) : 0;
    if (division == 0) {
        m_SamplesPerTick = 0;
    } else if (division & 0x8000) {
        // SMPTE: frames per second (29 means 29.97) times ticks per frame.
        int fps = -int(int8_t(division >> 8));
        const double frameRate = fps == 29 ? 29.97 : double(fps);
        m_SamplesPerTick = double(m_OutputRate) / (frameRate * double(division & 0xFF));
    } else {
        m_SamplesPerTick = double(m_OutputRate) * double(m_Tempo) / (1e6 * double(division));
    }
}

void VyrMidiSequencer::Dispatch(VyrMidiSink* pSink, VyrSoundMixer* pMixer)
{
    const VyrMidiSequence& seq = *m_pSequence;
    const int count = int(seq.m_BufferEnds.size());
    for (;;) {
        // Buffers whose events have all been sent are done.
        while (m_CurrentBuffer < count && m_NextEvent >= seq.m_BufferEnds[size_t(m_CurrentBuffer)]) {
            m_CurrentBuffer++;
            if (m_CurrentBuffer < count - 1 && pMixer)
                pMixer->PostNotice(VYR_NOTICE_MIDIBUFFER, m_CurrentBuffer, count);
        }
        if (m_CurrentBuffer >= count) {
            // A pass shorter than one mixing step has nothing to loop: started again, it would
            // send all its events every few frames and keep the audio thread from its work.
            if (m_Loop && m_SamplePos >= VYR_MIXER_CHUNK) {
                if (pMixer)
                    pMixer->PostNotice(VYR_NOTICE_MIDILOOP, 0, count);
                Rewind();
            } else {
                if (pMixer)
                    pMixer->PostNotice(VYR_NOTICE_MIDIEND, 0, count);
                m_Finished = 1;
            }
            return;  // a restarted sequence plays on from the next frame
        }
        const VyrMidiEvent& e = seq.m_Events[m_NextEvent];
        const double due = m_BaseSample + double(e.m_Tick - m_BaseTick) * m_SamplesPerTick;
        if (due > double(m_SamplePos))
            return;
        if (e.m_Type == VYR_MEVT_TEMPO) {
            m_BaseSample = due;
            m_BaseTick = e.m_Tick;
            m_Tempo = e.m_Data ? e.m_Data : VYR_MIDI_DEFAULT_TEMPO;
            ComputeSamplesPerTick();
        } else if (e.m_Type == VYR_MEVT_SHORTMSG && pSink) {
            pSink->ShortMessage(e.m_Data);
        }
        m_NextEvent++;
    }
}

void VyrMidiSequencer::Render(VyrMidiSink* pSink, int16_t* pStereo, int frames, VyrSoundMixer* pMixer)
{
    while (frames > 0) {
        int n = frames;
        if (!m_Finished && m_pSequence) {
            Dispatch(pSink, pMixer);
            if (!m_Finished && m_NextEvent < m_pSequence->m_Events.size()) {
                const VyrMidiEvent& e = m_pSequence->m_Events[m_NextEvent];
                const double due = m_BaseSample + double(e.m_Tick - m_BaseTick) * m_SamplesPerTick;
                const double until = ceil(due - double(m_SamplePos));
                if (until < 1)
                    n = 1;  // due now (a sequence that just started again): dispatch after one frame
                else if (until < double(n))
                    n = int(until);
            }
        }
        if (pSink)
            pSink->Render(pStereo, n);
        m_SamplePos += uint64_t(n);
        pStereo += 2 * n;
        frames -= n;
    }
}
