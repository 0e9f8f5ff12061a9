// records.h -- writers for the raster library's records (palette, bitmap with its three
// encodings, bitmap font): what the asset converter and the tests build records with.
// Builds on vyrraster/bitmap/bitmap.h; the records they write pass its IsValid tests.
#ifndef VYR_ASSET_RECORDS_H
#define VYR_ASSET_RECORDS_H

#include "vyrraster/bitmap/bitmap.h"

#include <stdint.h>
#include <string>
#include <vector>

typedef std::vector<uint8_t> VyrBytes;

enum enumVyrBitmapEncoding {
    VYR_ENCODING_NONE = 0,         // plain rows; key-colour pixels are transparent when drawn keyed
    VYR_ENCODING_RLE_KEY = 1,      // key-colour RLE
    VYR_ENCODING_RLE_TRANSPARENT = 2  // transparency RLE; transparent pixels from the mask
};

// What a bitmap is made of: indices in its palette, rows from the top.
struct VyrBitmapSource {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;       // Width * Height indices, top row first
    std::vector<uint8_t> Transparent;  // optional, Width * Height: non-zero = transparent
    int KeyColor = 0;                  // the transparent pixel value
    std::vector<VyrRgbColor> Colors;   // optional private palette (written with a translation table)
    std::vector<uint8_t> Xlat;         // its translation table (identity when empty)
};

// A "CMAP" record of the colours (at most 256).
VyrBytes VyrWritePalette(const std::vector<VyrRgbColor>& colors);

// A "BMAP" record. Transparent pixels (mask, or the key colour when there is no mask) are written
// as the key colour, or skipped by transparency RLE. The opaque flag is set when no pixel is
// transparent. Returns an empty vector and sets *pError on bad input.
VyrBytes VyrWriteBitmap(const VyrBitmapSource& source, enumVyrBitmapEncoding encoding,
                        std::string* pError = 0);

// Decodes any valid bitmap record back to indices (top row first) and a transparency mask
// (non-zero = transparent: key-colour pixels of keyed bitmaps, skipped pixels of transparency
// RLE). False for a record that does not decode cleanly.
bool VyrDecodeBitmap(const VyrBitmap* pBitmap, unsigned int size, std::vector<uint8_t>& pixels,
                     std::vector<uint8_t>& transparent);

// One glyph of a font: Width x height mask bytes, rows from the top, 0 = ink.
struct VyrGlyphSource {
    int Width = 0;
    std::vector<uint8_t> Mask;
};

// A bitmap font record of the characters first..last (glyphs.size() == last - first + 1).
VyrBytes VyrWriteFont(int first, int last, int height, const std::vector<VyrGlyphSource>& glyphs,
                      std::string* pError = 0);

#endif
