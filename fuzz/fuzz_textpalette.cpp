// fuzz_textpalette.cpp -- any text as a palette list of the asset converter ("#rrggbb",
// "rrggbb", "r,g,b", comments): what it accepts becomes a palette record the engine accepts.
// Builds on the asset converter's palette reader and record writer.
#include "fuzz/fuzz_quiet.h"
#include "tools/assetlib/convert.h"
#include "tools/assetlib/records.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::vector<VyrRgbColor> colors;
    std::string error;
    if (VyrPaletteFromText(std::string(reinterpret_cast<const char*>(pData), Size), colors, error) &&
        colors.size() <= 256) {
        VyrBytes record = VyrWritePalette(colors);
        if (!VyrRgbPalette::IsValid(reinterpret_cast<const VyrRgbPalette*>(record.data()), unsigned(record.size())))
            abort();
    }
    return 0;
}
