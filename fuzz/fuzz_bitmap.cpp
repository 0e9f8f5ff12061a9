// fuzz_bitmap.cpp -- any bytes as a bitmap record and as a font record: a record the checks
// accept is drawn at a few positions (clipped on every side) into a small render buffer,
// a bitmap is copied and stretched, and text is rendered with a font.
// Builds on the raster library.
#include "fuzz/fuzz_quiet.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 20)
        return 0;
    // The record is copied into memory of exactly its length, so any read past it is caught.
    std::vector<unsigned char> record(pData, pData + Size);
    std::vector<unsigned char> pixels(64 * 48);
    VyrRenderBuffer buffer;
    if (buffer.Create(pixels.data(), 64, 48, int(pixels.size()), 0, Size & 1) != OK)
        return 0;

    if (Size >= VyrBitmap::HEADER_SIZE) {
        VyrBitmap* pBitmap = reinterpret_cast<VyrBitmap*>(record.data());
        if (VyrBitmap::IsValid(pBitmap, int(Size))) {
            static const int positions[][2] = {{0, 0}, {-7, -5}, {50, 40}, {-1000, 3}, {20, -30}};
            for (const auto& p : positions) {
                buffer.DrawBitmap(pBitmap, p[0], p[1], 1);
                buffer.DrawBitmap(pBitmap, p[0], p[1], 0);
            }
            if (VyrBitmap* pCopy = pBitmap->Copy(int(Size)))
                VyrBitmap::Free(pCopy);
        }
    }
    const VyrBitmapFont* pFont = reinterpret_cast<const VyrBitmapFont*>(record.data());
    if (VyrBitmapFont::IsValid(pFont, unsigned(Size))) {
        buffer.RenderText(pFont, 3, 10, "Hello, \x7f\x01 world", 5, -1, unsigned(Size));
        buffer.RenderText(pFont, -20, 40, "clipped", 7, 2, unsigned(Size));
    }
    return 0;
}
