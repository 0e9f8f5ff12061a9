// convert.h -- the conversions of the asset converter: pictures to palettes and bitmaps, TrueType
// fonts to bitmap fonts, records back to pictures. Builds on records.h and imagefile.h.
#ifndef VYR_ASSET_CONVERT_H
#define VYR_ASSET_CONVERT_H

#include "tools/assetlib/imagefile.h"

#include <string>
#include <vector>

// The colours of a picture: an indexed file's own palette; otherwise its distinct opaque colours,
// reduced by median cut when there are more than maxColors.
bool VyrPaletteFromImage(const VyrImage& image, int maxColors, std::vector<VyrRgbColor>& colors,
                         std::string& error);

// Colours written as text: "#rrggbb", "rrggbb" or "r,g,b" entries, separated by white space or
// new lines; '#' followed by a space starts a comment up to the end of the line.
bool VyrPaletteFromText(const std::string& text, std::vector<VyrRgbColor>& colors, std::string& error);

struct VyrBitmapOptions {
    enumVyrBitmapEncoding Encoding = VYR_ENCODING_NONE;
    int KeyColor = 0;            // the transparent pixel value (an index of the target palette)
    bool PrivatePalette = false; // keep the picture's own colours plus a translation table
    int AlphaThreshold = 128;    // pixels with less alpha are transparent
};

// Maps a picture onto `palette` by closest colour. Opaque pixels never take the key colour
// unless the bitmap is transparency-RLE encoded, so that keyed drawing keeps them; the number
// of opaque pixels whose closest colour was the key goes to *pMovedOffKey. The key may be any
// value 0..255: one past the palette's colours is never drawn. With a private palette the
// pixels index the picture's own colours (one extra entry is the key) and the translation
// table holds the closest palette colour of each.
bool VyrBitmapFromImage(const VyrImage& image, const VyrRgbPalette* pPalette, const VyrBitmapOptions& options,
                        VyrBytes& record, std::string& error, int* pMovedOffKey = nullptr);

struct VyrFontOptions {
    int PixelSize = 16;  // em height in pixels
    int First = 32;
    int Last = 126;      // text characters are signed bytes: at most 127
};

// Renders a TrueType (or any FreeType-readable) font, hinted for one-bit output, into a bitmap
// font record: every glyph is its advance wide and ascender-to-descender high, ink = mask byte 0,
// elsewhere 0xFF. Characters the font lacks get the font's missing-glyph shape.
bool VyrFontFromFile(const std::string& path, const VyrFontOptions& options, VyrBytes& record,
                     std::string& error);

#endif
