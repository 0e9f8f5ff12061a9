// fuzz_midifile.cpp -- any bytes as a standard MIDI file for the asset converter: whatever it
// accepts becomes a MIDI stream image that the engine's own check accepts, with every event
// written and the end marker last. Builds on the converter and the sound class helpers.
#include "fuzz/fuzz_quiet.h"
#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndconv.h"

#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::vector<uint8_t> file(pData, pData + Size);
    std::string image, error;
    VyrMidiConvertInfo info;
    if (!VyrConvertMidiFile(file.data(), file.size(), image, error, &info)) {
        if (error.empty())
            abort();
        return 0;
    }
    VyrMidiSequence sequence;
    if (VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), sequence) != OK ||
        sequence.m_Events.size() != size_t(info.m_Events) + 1 || sequence.m_Events.back().m_Type != VYR_MEVT_NOP ||
        sequence.m_Events.back().m_Tick != info.m_EndTick)
        abort();
    return 0;
}
