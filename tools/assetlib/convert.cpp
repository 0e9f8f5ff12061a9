// convert.cpp -- picture to palette (distinct colours or median cut), picture to bitmap (closest
// colour, key colour kept free for transparency, optional private palette), TrueType to bitmap
// font through FreeType. Builds on convert.h and the raster library's closest-colour search.
#include "tools/assetlib/convert.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <sstream>
#include <string.h>
#include <unordered_map>

// Packs a colour into 24 bits with red highest, so it can serve as a hash key. FromKey unpacks it
// and sets the fourth field to 0.
static uint32_t Key(const VyrRgbColor& c) { return uint32_t(c.m_Red) << 16 | uint32_t(c.m_Green) << 8 | c.m_Blue; }
static VyrRgbColor FromKey(uint32_t k) { return VyrRgbColor{uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k), 0}; }

// ---------------------------------------------------------------------------------------------
// Palettes

namespace {
// One distinct colour, packed as by Key, and the number of pixels that carry it.
struct ColorCount {
    uint32_t Color;
    uint64_t Count;
};
// A group of colours that median cut splits in two.
struct Box {
    std::vector<ColorCount> Colors;
    // Channel 0 reads red (shift 16), 1 reads green (shift 8) and 2 reads blue (shift 0). An empty
    // box would give 255 - 0 reversed, a negative range, but MedianCut never scores boxes with
    // fewer than two colours.
    int Range(int channel) const
    {
        int lo = 255, hi = 0;
        for (const ColorCount& c : Colors) {
            int v = int((c.Color >> (16 - 8 * channel)) & 0xFF);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    }
};
}  // namespace

// Median cut: split the box with the widest, busiest channel at the count-weighted median until there
// are enough boxes; each box gives its weighted average colour.
static std::vector<VyrRgbColor> MedianCut(std::vector<ColorCount> colors, int maxColors)
{
    // Starts with a single box holding every colour. The only caller passes more colours than
    // maxColors, so the box is never empty.
    std::vector<Box> boxes(1);
    boxes[0].Colors = std::move(colors);
    while (int(boxes.size()) < maxColors) {
        // The box to split: widest channel range weighted by how many pixels it holds.
        int best = -1, bestChannel = 0;
        double bestScore = 0;
        // A box with one colour cannot be split, so it is skipped.
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].Colors.size() < 2)
                continue;
            uint64_t pixels = 0;
            for (const ColorCount& c : boxes[i].Colors)
                pixels += c.Count;
            for (int ch = 0; ch < 3; ++ch) {
                int r = boxes[i].Range(ch);
                // Squaring the range favours spread over pixel count. For example, range 100 with
                // 10 pixels scores 100000, while range 20 with 1000 pixels scores 400000, so the
                // busier, narrower box wins.
                double score = double(r) * double(r) * double(pixels);
                // Because the comparison is strict, ties keep the earlier box and the earlier
                // channel (red before green before blue).
                if (r > 0 && score > bestScore) {
                    bestScore = score;
                    best = int(i);
                    bestChannel = ch;
                }
            }
        }
        // Every box is a single colour or has zero range. Splitting stops, and fewer than
        // maxColors colours come out.
        if (best < 0)
            break;
        std::vector<ColorCount>& v = boxes[size_t(best)].Colors;
        const int shift = 16 - 8 * bestChannel;
        // Ties on the chosen channel fall back to the whole packed value, so the same input always
        // sorts, and so splits, the same way.
        std::sort(v.begin(), v.end(), [shift](const ColorCount& a, const ColorCount& b) {
            return ((a.Color >> shift) & 0xFF) < ((b.Color >> shift) & 0xFF) ||
                   (((a.Color >> shift) & 0xFF) == ((b.Color >> shift) & 0xFF) && a.Color < b.Color);
        });
        uint64_t total = 0, half = 0;
        for (const ColorCount& c : v)
            total += c.Count;
        // The cut stays between 1 and size-1, so both halves are non-empty. With counts 5,1,1,1
        // (total 8), i=0 gives half=5, and 10>=8 cuts at 1: one colour goes into one box and three
        // into the other.
        size_t cut = 1;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            half += v[i].Count;
            cut = i + 1;
            if (half * 2 >= total)
                break;
        }
        Box other;
        // The upper part becomes a new box at the end, while the split box keeps the lower part in
        // place.
        other.Colors.assign(v.begin() + long(cut), v.end());
        v.resize(cut);
        boxes.push_back(std::move(other));
    }
    std::vector<VyrRgbColor> out;
    for (const Box& b : boxes) {
        uint64_t n = 0, r = 0, g = 0, bl = 0;
        for (const ColorCount& c : b.Colors) {
            n += c.Count;
            r += ((c.Color >> 16) & 0xFF) * c.Count;
            g += ((c.Color >> 8) & 0xFF) * c.Count;
            bl += (c.Color & 0xFF) * c.Count;
        }
        // Rounded, count-weighted mean. Red 10 with 3 pixels and red 20 with 1 pixel give r=50 and
        // n=4, so (50+2)/4 = 13.
        out.push_back(VyrRgbColor{uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((bl + n / 2) / n), 0});
    }
    return out;
}

// Distinct opaque colours in order of first appearance, reduced when there are too many.
static std::vector<VyrRgbColor> OpaqueColors(const VyrImage& image, int maxColors, int alphaThreshold)
{
    // Maps each packed colour to its slot in `order`. Because the first sighting appends, the list
    // stays in order of first appearance.
    std::unordered_map<uint32_t, size_t> seen;
    std::vector<ColorCount> order;
    // Reads four bytes per pixel. A trailing partial pixel is ignored.
    for (size_t i = 0; i + 3 < image.Rgba.size(); i += 4) {
        // Pixels whose alpha is below the threshold add nothing. With threshold 1, only fully
        // transparent pixels are left out.
        if (image.Rgba[i + 3] < alphaThreshold)
            continue;
        uint32_t k = uint32_t(image.Rgba[i]) << 16 | uint32_t(image.Rgba[i + 1]) << 8 | image.Rgba[i + 2];
        auto it = seen.find(k);
        if (it == seen.end()) {
            seen[k] = order.size();
            order.push_back({k, 1});
        } else {
            order[it->second].Count++;
        }
    }
    // When median cut runs, the output follows box order, not first appearance.
    if (int(order.size()) > maxColors)
        return MedianCut(order, maxColors);
    std::vector<VyrRgbColor> out;
    for (const ColorCount& c : order)
        out.push_back(FromKey(c.Color));
    return out;
}

bool VyrPaletteFromImage(const VyrImage& image, int maxColors, std::vector<VyrRgbColor>& colors, std::string& error)
{
    if (maxColors < 1 || maxColors > 256) {
        error = "a palette holds 1 to 256 colours";
        return false;
    }
    // An indexed picture whose palette already fits is returned whole, including entries no pixel
    // uses, without reading any pixel.
    if (image.Indexed && int(image.Palette.size()) <= maxColors) {
        colors = image.Palette;
        return true;
    }
    colors = OpaqueColors(image, maxColors, 1);
    if (colors.empty()) {
        error = "the picture has no opaque pixels to take colours from";
        return false;
    }
    return true;
}

bool VyrPaletteFromText(const std::string& text, std::vector<VyrRgbColor>& colors, std::string& error)
{
    colors.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        // "# " starts a comment; "#rrggbb" is a colour.
        for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            if (at + 1 >= line.size() || !isxdigit((unsigned char)line[at + 1])) {
                line.resize(at);
                break;
            }
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            unsigned r = 0, g = 0, b = 0;
            char tail = 0;
            // The leading '#' is optional, so "ff8000" is read the same as "#ff8000".
            std::string hex = w[0] == '#' ? w.substr(1) : w;
            bool ok = false;
            if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                unsigned v = unsigned(std::stoul(hex, 0, 16));
                r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
                ok = true;
            } else if (sscanf(w.c_str(), "%u,%u,%u%c", &r, &g, &b, &tail) == 3 && r < 256 && g < 256 && b < 256) {
                ok = true;
            }
            if (!ok) {
                error = "line " + std::to_string(lineNo) + ": '" + w + "' is not a colour (#rrggbb or r,g,b)";
                return false;
            }
            colors.push_back(VyrRgbColor{uint8_t(r), uint8_t(g), uint8_t(b), 0});
        }
    }
    // Blank or comment-only text reaches this point with no colours and is refused here.
    if (colors.empty() || colors.size() > 256) {
        error = "a palette holds 1 to 256 colours, the list has " + std::to_string(colors.size());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

static unsigned Distance(const VyrRgbColor& a, const VyrRgbColor& b)
{
    // Squared RGB distance. At most 3·255² = 195075, it fits easily in unsigned.
    int dr = int(a.m_Red) - b.m_Red, dg = int(a.m_Green) - b.m_Green, db = int(a.m_Blue) - b.m_Blue;
    return unsigned(dr * dr + dg * dg + db * db);
}

// Closest colour of palette entries 0..count-1, leaving out `excluded` (-1: none). Ties keep
// the lower index, as the engine's own search does.
static int Closest(const VyrRgbPalette* p, const VyrRgbColor& c, int excluded)
{
    // A key outside the palette excludes nothing, so the whole range is searched. Otherwise the
    // ranges below and above the key are searched separately and the two winners compared.
    const int count = p->GetColorCount();
    if (excluded < 0 || excluded >= count)
        return int(p->GetClosestColorIndex(&c, 0, count - 1));
    int best = -1;
    if (excluded > 0)
        best = int(p->GetClosestColorIndex(&c, 0, excluded - 1));
    if (excluded + 1 < count) {
        int upper = int(p->GetClosestColorIndex(&c, excluded + 1, count - 1));
        // Because the comparison is strict, a tie keeps the lower-range winner, that is, the lower
        // index. The result is -1 only when the excluded entry is the palette's one colour, which
        // VyrBitmapFromImage refuses beforehand.
        if (best < 0 || Distance(p->GetRgbColors()[upper], c) < Distance(p->GetRgbColors()[best], c))
            best = upper;
    }
    return best;
}

bool VyrBitmapFromImage(const VyrImage& image, const VyrRgbPalette* pPalette, const VyrBitmapOptions& options,
                        VyrBytes& record, std::string& error, int* pMovedOffKey)
{
    if (!pPalette || pPalette->GetColorCount() < 1) {
        error = "the target palette has no colours";
        return false;
    }
    const int count = pPalette->GetColorCount();
    // Any pixel value can be the key; one past the palette's colours is simply never drawn.
    if (options.KeyColor < 0 || options.KeyColor > 255) {
        error = "key colour " + std::to_string(options.KeyColor) + " is not a pixel value (0..255)";
        return false;
    }
    // With VYR_ENCODING_RLE_TRANSPARENT, `excluded` becomes -1. Opaque pixels may then map onto
    // the key index, and no pixel is ever counted as moved.
    const bool keyFree = options.Encoding != VYR_ENCODING_RLE_TRANSPARENT;
    // A one-colour palette whose only colour is the key leaves opaque pixels nothing to map to.
    if (keyFree && count < 2 && options.KeyColor < count) {
        error = "the palette needs a colour besides the key colour";
        return false;
    }
    if (pMovedOffKey)
        *pMovedOffKey = 0;
    const size_t area = size_t(image.Width) * size_t(image.Height);
    // Four bytes per pixel are required. Anything shorter or longer is refused before any pixel is
    // read.
    if (image.Rgba.size() != 4 * area) {
        error = "picture data is incomplete";
        return false;
    }

    VyrBitmapSource src;
    src.Width = image.Width;
    src.Height = image.Height;
    src.Pixels.assign(area, 0);
    src.Transparent.assign(area, 0);
    for (size_t i = 0; i < area; ++i)
        src.Transparent[i] = image.Rgba[4 * i + 3] < options.AlphaThreshold;

    const int excluded = keyFree ? options.KeyColor : -1;
    // An opaque colour whose closest palette colour is the key takes the next closest one, so
    // that keyed drawing keeps it: the caller is told how many pixels that moved.
    auto movedOffKey = [&](const VyrRgbColor& c) {
        // Asks the unrestricted search, always against the target palette, even when a private
        // palette is written.
        return excluded >= 0 && excluded < count && Closest(pPalette, c, -1) == excluded;
    };
    // Transparent pixels take the key; every other colour is looked up once.
    auto mapPixels = [&](auto lookup) {
        // Each entry holds a colour's index and its moved flag. The search runs once per distinct
        // colour, while the moved count still grows once per pixel.
        std::unordered_map<uint32_t, std::pair<uint8_t, bool>> cache;
        for (size_t i = 0; i < area; ++i) {
            if (src.Transparent[i]) {
                // src.KeyColor must already be set when this runs, which is why both branches
                // assign it before calling mapPixels.
                src.Pixels[i] = uint8_t(src.KeyColor);
                continue;
            }
            VyrRgbColor c{image.Rgba[4 * i], image.Rgba[4 * i + 1], image.Rgba[4 * i + 2], 0};
            auto it = cache.find(Key(c));
            if (it == cache.end())
                it = cache.emplace(Key(c), std::make_pair(uint8_t(lookup(c)), movedOffKey(c))).first;
            src.Pixels[i] = it->second.first;
            if (pMovedOffKey && it->second.second)
                ++*pMovedOffKey;
        }
    };
    // Without a private palette, pixel values are target palette indices, with the key left out of
    // the search.
    if (!options.PrivatePalette) {
        src.KeyColor = options.KeyColor;
        mapPixels([&](const VyrRgbColor& c) { return Closest(pPalette, c, excluded); });
    } else {
        // The picture's own colours (at most 255), then one entry for the key.
        std::vector<VyrRgbColor> own = OpaqueColors(image, 255, options.AlphaThreshold);
        // A fully transparent picture still gets a one-entry palette, so the lookup below has a
        // non-empty range.
        VyrBytes ownRecord = VyrWritePalette(own.empty() ? std::vector<VyrRgbColor>{VyrRgbColor{0, 0, 0, 0}} : own);
        // Points into ownRecord, which outlives every use of pOwn below.
        const VyrRgbPalette* pOwn = reinterpret_cast<const VyrRgbPalette*>(ownRecord.data());
        src.Colors = own;
        src.KeyColor = int(own.size());
        // The key entry takes the target palette's key colour, or black when the key lies past the
        // palette's colours.
        src.Colors.push_back(options.KeyColor < count ? pPalette->GetRgbColors()[options.KeyColor]
                                                      : VyrRgbColor{0, 0, 0, 0});
        // Xlat maps each private index to its closest target index with the key left out. The last
        // entry sends the private key to options.KeyColor.
        for (const VyrRgbColor& c : own)
            src.Xlat.push_back(uint8_t(Closest(pPalette, c, excluded)));
        src.Xlat.push_back(uint8_t(options.KeyColor));
        mapPixels([&](VyrRgbColor c) { return pOwn->GetClosestColorIndex(&c, 0, pOwn->GetColorCount() - 1); });
    }
    // An empty record means the writer failed, and its message is already in `error`.
    record = VyrWriteBitmap(src, options.Encoding, &error);
    if (record.empty())
        return false;
    if (!VyrBitmap::IsValid(reinterpret_cast<const VyrBitmap*>(record.data()), int(record.size()))) {
        error = "the bitmap written does not pass the engine's validity test";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fonts

bool VyrFontFromFile(const std::string& path, const VyrFontOptions& options, VyrBytes& record, std::string& error)
{
    // Character codes range only from 0 to 127.
    if (options.First < 0 || options.Last > 127 || options.First > options.Last) {
        error = "character range " + std::to_string(options.First) + ".." + std::to_string(options.Last) +
                " is not within 0..127 (text characters are signed bytes)";
        return false;
    }
    if (options.PixelSize < 4 || options.PixelSize > 512) {
        error = "pixel size must be 4 to 512";
        return false;
    }
    FT_Library library = 0;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType could not start";
        return false;
    }
    FT_Face face = 0;
    // The library is released on this path, since the face-level cleanup below is never reached.
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        error = "'" + path + "' is not a font FreeType can read";
        return false;
    }
    bool ok = true;
    std::vector<VyrGlyphSource> glyphs;
    int ascender = 0, height = 0;
    size_t maskBytes = 0;
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(options.PixelSize))) {
        error = "'" + path + "' cannot be drawn at " + std::to_string(options.PixelSize) + " pixels";
        ok = false;
    } else {
        // Metrics are 26.6 fixed point, so +63 >> 6 rounds up to whole pixels. An ascender of 1000
        // (15.625 px) becomes 16. The descender is negative and is negated first.
        ascender = int((face->size->metrics.ascender + 63) >> 6);
        height = ascender + int((-face->size->metrics.descender + 63) >> 6);
        // A damaged font can claim any metrics: a glyph box must be 1 to 32767 rows high.
        if (height < 1 || height > 32767) {
            error = "'" + path + "' has unusable metrics (ascender to descender " + std::to_string(height) +
                    " pixels)";
            ok = false;
        }
    }
    for (int ch = options.First; ok && ch <= options.Last; ++ch) {
        // A character the font lacks gets index 0, FreeType's missing-glyph shape, instead of an
        // error.
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
            error = "glyph of character " + std::to_string(ch) + " cannot be rendered";
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        VyrGlyphSource g;
        // The advance is rounded to the nearest pixel and becomes the cell width. A negative
        // advance gives a zero-width glyph with an empty mask.
        g.Width = std::max(0, int((slot->advance.x + 32) >> 6));
        if (g.Width > 65535)
            g.Width = 65535;
        // Damaged metrics can ask for gigabytes of masks: a font record stays below 64 MiB.
        maskBytes += size_t(g.Width) * size_t(height);
        // The total counts every glyph so far, so the limit covers the whole font, not one glyph.
        if (maskBytes > (size_t(64) << 20)) {
            error = "'" + path + "': glyphs too large for a bitmap font (over 64 MiB of masks)";
            ok = false;
            break;
        }
        // Background is 0xFF and ink is 0. Every glyph is the same full height, with the baseline
        // at row `ascender`.
        g.Mask.assign(size_t(g.Width) * size_t(height), 0xFF);
        for (unsigned row = 0; row < bm.rows; ++row) {
            // bitmap_top is measured upward from the baseline. With ascender 16 and bitmap_top 12,
            // bitmap row 0 lands on mask row 4.
            const int y = ascender - slot->bitmap_top + int(row);
            if (y < 0 || y >= height)
                continue;
            // Multiplying by a signed pitch also handles bitmaps stored bottom-up.
            const unsigned char* pRow = bm.buffer + long(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = slot->bitmap_left + int(col);
                if (x < 0 || x >= g.Width)
                    continue;
                // In mono mode each byte holds eight pixels, with the leftmost in bit 7. Grey
                // bitmaps count as ink from 128 up.
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (pRow[col >> 3] & (0x80 >> (col & 7))) != 0
                                                                : pRow[col] >= 128;
                if (ink)
                    g.Mask[size_t(y) * size_t(g.Width) + size_t(x)] = 0;
            }
        }
        glyphs.push_back(std::move(g));
    }
    // Face and library are released on every path that opened them, before the result is returned.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return false;
    // The writer leaves the record empty and fills `error` on failure.
    record = VyrWriteFont(options.First, options.Last, height, glyphs, &error);
    return !record.empty();
}
