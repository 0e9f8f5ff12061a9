// fuzz_wave.cpp -- any bytes as a wave image: what the engine's wave check accepts lies inside
// the image in whole frames and is mixed by a wave voice (looped or not, at another frequency);
// any bytes as a WAV file for the asset converter, whose result the engine's check must accept
// without a word. Builds on the sound class helpers, the mixer and the converter.
#include "fuzz/fuzz_quiet.h"
#include "sound/sndutil/sndclass.h"
#include "sound/sndutil/sndconv.h"
#include "sound/sndutil/sndmixer.h"

#include <stdint.h>
#include <stdlib.h>
#include <vector>

namespace {
int static_Reports = 0;
enumVyrDialogChoice CountReport(enumVyrDialogKind, const char*, void*)
{
    static_Reports++;
    return VYR_DIALOG_CONTINUE;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    // The image is copied into memory of exactly its length, so any read past it is caught.
    std::vector<uint8_t> image(pData, pData + Size);
    image.push_back(0);
    const uint8_t* p = image.data();
    VyrWaveFormat format;
    if (VyrSoundClass::GetFormat(p, uint32_t(Size), format) == OK) {
        const uint32_t frameBytes = uint32_t(format.m_Channels * format.m_BitsPerSample / 8);
        if (format.m_pData < p || format.m_pData + format.m_DataLen > p + Size || format.m_DataLen == 0 ||
            format.m_DataLen % frameBytes != 0 || (format.m_Channels != 1 && format.m_Channels != 2))
            abort();
        VyrWaveVoice voice;
        if (voice.SetSamples(format) != OK)
            abort();
        voice.SetFrequency(Size & 2 ? 0 : int(100 + Size * 37 % 200000), 22050);
        voice.SetVolumePan(-int(Size % 10001), int(Size % 20001) - 10000);
        voice.SetLooping(int(Size & 1));
        voice.m_Playing = 1;
        std::vector<int32_t> accum(2 * 512);
        for (int i = 0; i < 4 && voice.IsPlaying(); i++)
            voice.Mix(accum.data(), 512, nullptr);
    }

    VyrWaveConvertOptions options;
    options.m_Bits = Size & 1 ? 8 : 16;
    options.m_Channels = int(Size % 3);
    options.m_Rate = Size & 4 ? 22050 : 0;
    std::string out, error;
    VyrWaveConvertInfo info;
    // Resampling from very low rates would only make the run slow; the check below is the point.
    if (Size >= 28 && VyrReadU32(p + 24) < 4000)
        options.m_Rate = 0;
    if (VyrConvertWave(p, Size, options, out, error, &info)) {
        static const VyrDialogHook counting = {CountReport, VyrFuzzQuietBox, nullptr};
        VyrPlatformSetDialogHook(&counting);
        static_Reports = 0;
        if (VyrSoundClass::GetFormat(out.data(), uint32_t(out.size()), format) != OK || static_Reports != 0)
            abort();
    }
    return 0;
}
