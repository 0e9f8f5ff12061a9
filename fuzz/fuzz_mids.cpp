// fuzz_mids.cpp -- any bytes as a MIDI stream image: what the engine's stream check accepts has
// its events in time order inside their buffers, and plays through the sequencer (looped or
// not, into a sink that only counts) without running away. Builds on the sound class helpers,
// the sequencer and the mixer's notice ring.
#include "fuzz/fuzz_quiet.h"
#include "sound/sndutil/midiseq.h"
#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndmixer.h"

#include <stdint.h>
#include <stdlib.h>
#include <vector>

namespace {
class CountingSink : public VyrMidiSink {
public:
    void ShortMessage(uint32_t message) override { m_Messages++; }
    void Reset() override {}
    void Render(int16_t* pStereo, int frames) override
    {
        for (int i = 0; i < 2 * frames; i++)
            pStereo[i] = 0;
    }
    size_t m_Messages = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::vector<uint8_t> image(pData, pData + Size);
    image.push_back(0);
    VyrMidiSequence sequence;
    if (VyrSoundClass::ParseMidiStream(image.data(), uint32_t(Size), sequence) != OK)
        return 0;
    if (sequence.m_BufferEnds.empty() || sequence.m_BufferEnds.back() != sequence.m_Events.size())
        abort();
    for (size_t i = 1; i < sequence.m_Events.size(); i++)
        if (sequence.m_Events[i].m_Tick < sequence.m_Events[i - 1].m_Tick)
            abort();
    for (size_t i = 1; i < sequence.m_BufferEnds.size(); i++)
        if (sequence.m_BufferEnds[i] < sequence.m_BufferEnds[i - 1])
            abort();

    VyrSoundMixer mixer;  // no device: only its notice ring is used
    CountingSink sink;
    VyrMidiSequencer sequencer;
    sequencer.SetSequence(&sequence, Size & 2 ? 44100 : 11025);
    sequencer.SetLooping(int(Size & 1));
    std::vector<int16_t> out(2 * 1024);
    VyrMixerNotice notices[VYR_MIXER_NOTICES];
    for (int i = 0; i < 8 && !sequencer.IsFinished(); i++) {
        sequencer.Render(&sink, out.data(), 1024, &mixer);
        mixer.DrainNotices(notices, VYR_MIXER_NOTICES);
    }
    return 0;
}
