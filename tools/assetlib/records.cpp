// records.cpp -- palette, bitmap and bitmap font record writers, and a checked bitmap decoder.
// Builds on records.h. Layout of a bitmap written here: header, private palette, translation
// table, row table, pixel data; uncompressed pixel data is padded to whole 32-bit rows' worth.
#include "tools/assetlib/records.h"

#include <string.h>

// Error text is optional; a null pError discards the message.
static void Fail(std::string* pError, const std::string& text)
{
    if (pError)
        *pError = text;
}

// Stores v through the VyrLE32 field type at byte offset at; the caller must already have sized
// out to cover those 4 bytes.
static void Put32(VyrBytes& out, size_t at, uint32_t v)
{
    reinterpret_cast<VyrLE32*>(&out[at])->Set(v);
}

// Returns an empty vector when there are too many colours, which callers must treat as failure.
// Otherwise the zeroed buffer gets the CMAP marker, version, count and colours.
VyrBytes VyrWritePalette(const std::vector<VyrRgbColor>& colors)
{
    if (colors.size() > size_t(VyrRgbPalette::MAX_COLORS))
        return VyrBytes();
    VyrBytes out(VyrRgbPalette::GetRequiredSize(int(colors.size())), 0);
    VyrRgbPalette* p = reinterpret_cast<VyrRgbPalette*>(out.data());
    memcpy(p->m_Marker, "CMAP", 4);
    p->m_Version.Set(VyrRgbPalette::VERSION);
    p->m_ColorCount.Set(uint32_t(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        p->SetColor(unsigned(i), colors[i].m_Red, colors[i].m_Green, colors[i].m_Blue);
    return out;
}

// Key-colour RLE of one row: runs of 2..63 equal bytes as 0xC0|n, value; single bytes as
// themselves unless they look like a run marker, then as a run of one.
static void EncodeRowKey(const uint8_t* pRow, int width, VyrBytes& out)
{
    // Counts are capped at 63 because only the low six bits hold them. Example: 5,5,5,0xC1,7
    // encodes as 0xC3 5, 0xC1 0xC1, 7.
    int x = 0;
    while (x < width) {
        int n = 1;
        while (x + n < width && n < 63 && pRow[x + n] == pRow[x])
            ++n;
        if (n == 1 && (pRow[x] & 0xC0) != 0xC0) {
            out.push_back(pRow[x]);
        } else {
            out.push_back(uint8_t(0xC0 | n));
            out.push_back(pRow[x]);
        }
        x += n;
    }
}

// Transparency RLE of one row: 0x80|n followed by n literal pixels, or n alone to skip n
// transparent pixels (n at most 127). Trailing transparent pixels need no bytes.
static void EncodeRowTransparent(const uint8_t* pRow, const uint8_t* pClear, int width, VyrBytes& out)
{
    int x = 0;
    // Trailing clear pixels are trimmed first, so a fully clear row emits no bytes.
    int last = width;
    while (last > 0 && pClear[last - 1])
        --last;
    while (x < last) {
        bool clear = pClear[x] != 0;
        int n = 1;
        // A count fits in seven bits, hence at most 127. Example: clear flags 1,1,0,0,0 over
        // values a..e encode as 0x02, then 0x83 c d e.
        while (x + n < last && n < 127 && (pClear[x + n] != 0) == clear)
            ++n;
        if (clear) {
            out.push_back(uint8_t(n));
        } else {
            out.push_back(uint8_t(0x80 | n));
            out.insert(out.end(), pRow + x, pRow + x + n);
        }
        x += n;
    }
}

// Validates the source, folds transparency into the pixels plus a clear mask, and encodes the rows
// bottom-up. It then lays out header, private palette, translation table, row table and data in
// one zeroed buffer.
VyrBytes VyrWriteBitmap(const VyrBitmapSource& src, enumVyrBitmapEncoding encoding, std::string* pError)
{
    const int w = src.Width, h = src.Height;
    if (w < 0 || h < 0 || w > VyrBitmap::MAX_SIZE || h > VyrBitmap::MAX_SIZE) {
        Fail(pError, "bitmap size out of range (0.." + std::to_string(int(VyrBitmap::MAX_SIZE)) + ")");
        return VyrBytes();
    }
    const size_t area = size_t(w) * size_t(h);
    if (src.Pixels.size() != area || (!src.Transparent.empty() && src.Transparent.size() != area)) {
        Fail(pError, "pixel count does not match width x height");
        return VyrBytes();
    }
    const size_t colors = src.Colors.size();
    if (colors > size_t(VyrRgbPalette::MAX_COLORS)) {
        Fail(pError, "a private palette holds at most 256 colours");
        return VyrBytes();
    }
    // With a private palette the key must be one of its entries; without one, any byte value is
    // accepted.
    if (src.KeyColor < 0 || src.KeyColor > 255 || (colors && size_t(src.KeyColor) >= colors)) {
        Fail(pError, "key colour outside the palette");
        return VyrBytes();
    }
    if (!src.Xlat.empty() && src.Xlat.size() != colors) {
        Fail(pError, "translation table size does not match the private palette");
        return VyrBytes();
    }
    // With no private palette (colors 0), pixel values are left unchecked.
    for (uint8_t p : src.Pixels)
        if (colors && p >= colors) {
            Fail(pError, "pixel value outside the private palette");
            return VyrBytes();
        }

    // Pixels with transparency made explicit: a masked pixel becomes the key colour; without a
    // mask the key colour itself is transparent.
    std::vector<uint8_t> pixels = src.Pixels;
    std::vector<uint8_t> clear(area, 0);
    bool anyClear = false;
    for (size_t i = 0; i < area; ++i) {
        // Example with key 0: without a mask every 0 pixel is clear; with a mask every masked
        // pixel becomes 0 whatever its value.
        bool isClear = src.Transparent.empty() ? pixels[i] == src.KeyColor : src.Transparent[i] != 0;
        if (isClear)
            pixels[i] = uint8_t(src.KeyColor);
        clear[i] = isClear;
        anyClear = anyClear || isClear;
    }
    // Key-drawn encodings recognise clear pixels only by value, so a mask cannot protect an opaque
    // key-coloured pixel.
    if (!src.Transparent.empty() && encoding != VYR_ENCODING_RLE_TRANSPARENT) {
        // Drawn by key: an opaque pixel of the key colour would vanish.
        for (size_t i = 0; i < area; ++i)
            if (!clear[i] && pixels[i] == src.KeyColor) {
                Fail(pError, "an opaque pixel has the key colour " + std::to_string(src.KeyColor) +
                                 "; choose another key colour or transparency RLE");
                return VyrBytes();
            }
    }

    // Pixel data and row table, rows bottom-up.
    VyrBytes data;
    std::vector<uint32_t> rowEnds;
    // Each row table entry is the size of data after that stored row, that is, the row's end
    // offset within the pixel data.
    for (int stored = 0; stored < h; ++stored) {
        const size_t row = size_t(h - 1 - stored) * size_t(w);
        if (encoding == VYR_ENCODING_NONE)
            data.insert(data.end(), pixels.begin() + row, pixels.begin() + row + w);
        else if (encoding == VYR_ENCODING_RLE_KEY)
            EncodeRowKey(pixels.data() + row, w, data);  // data(): a zero-wide picture has no pixels
        else
            EncodeRowTransparent(pixels.data() + row, clear.data() + row, w, data);
        rowEnds.push_back(uint32_t(data.size()));
    }
    // Uncompressed data is zero-extended to h rows of (w+3)&~3 bytes; w 5, h 2 gives 16 bytes.
    if (encoding == VYR_ENCODING_NONE)
        data.resize(size_t((w + 3) & ~3) * size_t(h), 0);

    const bool compressed = encoding != VYR_ENCODING_NONE;
    // Offsets of absent parts stay 0. Example with 16 colours, RLE and h 10: translation table at
    // HEADER_SIZE+64, row table at HEADER_SIZE+80, pixels at HEADER_SIZE+120.
    size_t at = VyrBitmap::HEADER_SIZE + 4 * colors;
    const size_t xlatOffset = colors ? at : 0;
    at += colors;
    const size_t rowOffset = compressed ? at : 0;
    if (compressed)
        at += 4 * size_t(h);
    const size_t pixelOffset = at;
    at += data.size();
    // The raw-size rule of the validity test also holds when the data came out smaller.
    if (!compressed && at < size_t((w + 3) & ~3) * h + 5 * colors + VyrBitmap::HEADER_SIZE)
        at = size_t((w + 3) & ~3) * h + 5 * colors + VyrBitmap::HEADER_SIZE;
    // The size must fit the signed int that VyrBitmap::IsValid receives.
    if (at > 0x7FFFFFFF) {
        Fail(pError, "bitmap record too large");
        return VyrBytes();
    }

    VyrBytes out(at, 0);
    VyrBitmap* b = reinterpret_cast<VyrBitmap*>(out.data());
    memcpy(b->m_Marker, "BMAP", 4);
    b->m_Version = VyrBitmap::VERSION;
    b->m_Flags = uint8_t(encoding == VYR_ENCODING_RLE_KEY ? VYR_BITMAP_FLAG_RLE_KEY
                         : encoding == VYR_ENCODING_RLE_TRANSPARENT ? VYR_BITMAP_FLAG_RLE_TRANSPARENT
                                                                    : 0);
    // The opaque flag is set only when no pixel came out clear, and never for transparency RLE.
    if (!anyClear && encoding != VYR_ENCODING_RLE_TRANSPARENT)
        b->m_Flags |= VYR_BITMAP_FLAG_OPAQUE;
    b->m_KeyColor.Set(uint16_t(src.KeyColor));
    b->m_Width.Set(uint32_t(w));
    b->m_Height.Set(uint32_t(h));
    b->m_PixelOffset.Set(uint32_t(pixelOffset));
    b->m_XlatTableOffset.Set(uint32_t(xlatOffset));
    b->m_RowTableOffset.Set(uint32_t(rowOffset));
    b->m_ColorCount.Set(uint32_t(colors));
    b->m_PixelDataSize.Set(uint32_t(data.size()));
    // Each stored colour gets a zero flags byte; without Xlat the translation table is the
    // identity 0,1,2,...
    for (size_t i = 0; i < colors; ++i) {
        VyrRgbColor c = src.Colors[i];
        c.m_Flags = 0;
        memcpy(&out[VyrBitmap::HEADER_SIZE + 4 * i], &c, 4);
        out[xlatOffset + i] = src.Xlat.empty() ? uint8_t(i) : src.Xlat[i];
    }
    for (int row = 0; row < h && compressed; ++row)
        Put32(out, rowOffset + 4 * size_t(row), rowEnds[size_t(row)]);
    if (!data.empty())
        memcpy(&out[pixelOffset], data.data(), data.size());
    return out;
}

// Rebuilds top-down pixels and a transparency mask. Pixels start as the key colour and the mask
// starts clear; it returns false on an invalid record or a row whose bytes run short.
bool VyrDecodeBitmap(const VyrBitmap* pBitmap, unsigned int size, std::vector<uint8_t>& pixels,
                     std::vector<uint8_t>& transparent)
{
    if (size > 0x7FFFFFFF || !VyrBitmap::IsValid(pBitmap, int(size)))
        return false;
    const int w = pBitmap->GetWidth(), h = pBitmap->GetHeight();
    const int key = pBitmap->GetKeyColor();
    // A non-opaque uncompressed or key-RLE bitmap treats key-valued pixels as transparent.
    const bool keyed = !pBitmap->IsOpaque();
    pixels.assign(size_t(w) * size_t(h), uint8_t(key));
    transparent.assign(size_t(w) * size_t(h), 0);
    if (w == 0 || h == 0)
        return true;  // an empty picture (the validity test only warns about it)
    for (int stored = 0; stored < h; ++stored) {
        uint8_t* pOut = &pixels[size_t(h - 1 - stored) * size_t(w)];
        uint8_t* pClear = &transparent[size_t(h - 1 - stored) * size_t(w)];
        if (!pBitmap->IsCompressed()) {
            const uint8_t* pRow = pBitmap->GetPixelRow(stored);
            if (!pRow)
                return false;
            memcpy(pOut, pRow, size_t(w));
            for (int x = 0; x < w; ++x)
                pClear[x] = keyed && pRow[x] == key;
            continue;
        }
        unsigned int length = 0;
        const uint8_t* p = pBitmap->GetEncodedRow(stored, length);
        // A null row with length 0 is an empty row and is accepted.
        if (!p && length)
            return false;
        unsigned int i = 0;
        int x = 0;
        if (pBitmap->GetFlags() & VYR_BITMAP_FLAG_RLE_KEY) {
            while (i < length && x < w) {
                int n = 1;
                uint8_t v = p[i++];
                // A marker's low six bits give the count, so 0xC0 writes nothing. Runs reaching
                // past the width are clipped by x < w.
                if ((v & 0xC0) == 0xC0) {
                    if (i >= length)
                        return false;
                    n = v & 0x3F;
                    v = p[i++];
                }
                for (; n > 0 && x < w; --n, ++x) {
                    pOut[x] = v;
                    pClear[x] = v == key;
                }
            }
        } else {
            // Transparency rows start fully clear, so skips and any tail with no bytes stay
            // transparent and keep the key value.
            for (int k = 0; k < w; ++k)
                pClear[k] = 1;
            while (i < length && x < w) {
                uint8_t c = p[i++];
                int n = c & 0x7F;
                if (c & 0x80) {
                    // A literal count must not exceed the bytes left in the row.
                    if (length - i < unsigned(n))
                        return false;
                    for (int k = 0; k < n && x < w; ++k, ++x) {
                        pOut[x] = p[i + unsigned(k)];
                        pClear[x] = 0;
                    }
                    i += unsigned(n);
                } else {
                    // A skip may pass the width; the loop then ends.
                    x += n;
                }
            }
        }
    }
    return true;
}

// Lays out a header, one 8-byte entry per character from first to last, then all masks
// concatenated. Each mask is Width x height bytes, and its offset is relative to the mask area.
VyrBytes VyrWriteFont(int first, int last, int height, const std::vector<VyrGlyphSource>& glyphs,
                      std::string* pError)
{
    // Character codes are stored in 16 bits as signed values, hence this range.
    if (first < -32768 || last > 32767 || first > last) {
        Fail(pError, "invalid character range");
        return VyrBytes();
    }
    if (height < 0 || height > 32767) {
        Fail(pError, "invalid glyph height");
        return VyrBytes();
    }
    const size_t count = size_t(last - first + 1);
    if (glyphs.size() != count) {
        Fail(pError, "glyph count does not match the character range");
        return VyrBytes();
    }
    const size_t maskOffset = VyrBitmapFont::HEADER_SIZE + 8 * count;
    size_t maskSize = 0;
    for (const VyrGlyphSource& g : glyphs) {
        if (g.Width < 0 || g.Width > 65535 || g.Mask.size() != size_t(g.Width) * size_t(height)) {
            Fail(pError, "glyph mask does not match its width and the font height");
            return VyrBytes();
        }
        maskSize += g.Mask.size();
    }
    VyrBytes out(maskOffset + maskSize, 0);
    VyrBitmapFont* f = reinterpret_cast<VyrBitmapFont*>(out.data());
    memcpy(f->m_Marker, "FONT", 4);
    // Stored as the 16-bit pattern of an int16, so negative codes survive.
    f->m_FirstChar.Set(uint16_t(int16_t(first)));
    f->m_LastChar.Set(uint16_t(int16_t(last)));
    f->m_Height.Set(uint32_t(height));
    f->m_TableOffset.Set(VyrBitmapFont::HEADER_SIZE);
    f->m_MaskOffset.Set(uint32_t(maskOffset));
    f->m_MaskSize.Set(uint32_t(maskSize));
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        // Example: widths 3 and 5 at height 4 give mask offsets 0 and 12 and a mask size of 32.
        VyrGlyphEntry* e = reinterpret_cast<VyrGlyphEntry*>(&out[VyrBitmapFont::HEADER_SIZE + 8 * i]);
        e->m_Code.Set(uint16_t(int16_t(first + int(i))));
        e->m_Width.Set(uint16_t(glyphs[i].Width));
        e->m_MaskOffset.Set(uint32_t(at));
        if (!glyphs[i].Mask.empty())
            memcpy(&out[maskOffset + at], glyphs[i].Mask.data(), glyphs[i].Mask.size());
        at += glyphs[i].Mask.size();
    }
    return out;
}
