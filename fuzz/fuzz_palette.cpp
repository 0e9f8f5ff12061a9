// fuzz_palette.cpp -- any bytes as a palette record: a record the check accepts is copied and
// searched for the closest colours over its whole range and parts of it.
// Builds on the raster library's palette.
#include "fuzz/fuzz_quiet.h"
#include "vyrraster/bitmap/bitmap.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16 || Size < VyrRgbPalette::HEADER_SIZE)
        return 0;
    // Memory of exactly the record's length, so any read past it is caught.
    std::vector<unsigned char> record(pData, pData + Size);
    const VyrRgbPalette* p = reinterpret_cast<const VyrRgbPalette*>(record.data());
    if (!VyrRgbPalette::IsValid(p, unsigned(Size)))
        return 0;
    VyrRgbPalette* pCopy = p->Copy();
    const int count = p->GetColorCount();
    if (count > 0) {
        for (int c = 0; c < 4; c++) {
            int r = (c * 97) & 255, g = (c * 53) & 255, b = (c * 201) & 255;
            p->GetClosestColorIndex(r, g, b);
            p->GetClosestColorIndex(r, g, b, count / 2, count - 1);
        }
    }
    VyrRgbPalette::Free(pCopy);
    return 0;
}
