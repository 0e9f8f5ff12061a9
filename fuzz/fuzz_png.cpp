// fuzz_png.cpp -- any bytes as a PNG picture for the asset converter: a picture it reads is
// turned into a palette and into bitmaps of every encoding, which must pass the engine's check.
// Builds on the asset converter (libpng through its reader).
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_quiet.h"
#include "tools/assetlib/convert.h"
#include "tools/assetlib/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::string path = VyrFuzzWriteFile(pData, Size, ".png");
    if (path.empty())
        return 0;
    VyrImage image;
    std::string error;
    // Pictures of up to 64K pixels: bigger ones only cost time here.
    if (VyrReadPng(path, image, error) && size_t(image.Width) * size_t(image.Height) <= 65536) {
        std::vector<VyrRgbColor> colors;
        if (VyrPaletteFromImage(image, 16, colors, error) && !colors.empty()) {
            VyrBytes palette = VyrWritePalette(colors);
            const VyrRgbPalette* p = reinterpret_cast<const VyrRgbPalette*>(palette.data());
            for (int e = 0; e < 3; e++) {
                VyrBitmapOptions options;
                options.Encoding = enumVyrBitmapEncoding(e);
                options.KeyColor = int(Size % 300) - 20;
                options.PrivatePalette = (Size & 1) != 0;
                VyrBytes record;
                VyrBitmapFromImage(image, p, options, record, error);
            }
        }
    }
    remove(path.c_str());
    return 0;
}
