// fuzz_screenshot.cpp -- any bytes as a screenshot (an 8-bit BMP file) for the asset
// converter: what it reads has exactly one palette index per pixel.
// Builds on the asset converter's BMP reader.
#include "fuzz/fuzz_quiet.h"
#include "tools/assetlib/imagefile.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 20)
        return 0;
    VyrBytes file(pData, pData + Size);
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<VyrRgbColor> colors;
    std::string error;
    if (VyrReadBmp8(file, width, height, indices, colors, error)) {
        if (width < 0 || height < 0 || indices.size() != size_t(width) * size_t(height))
            abort();
    }
    return 0;
}
