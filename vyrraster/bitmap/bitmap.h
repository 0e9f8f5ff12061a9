// bitmap.h -- the raster library's picture records: RGB colours and palettes ("CMAP") with the
// closest-colour search, 8-bit bitmaps ("BMAP", plain or run-length encoded, optional private
// palette and translation table) and bitmap fonts. Builds on the reporting macros of vyrcore.
//
// These classes are records laid over bytes: a palette, bitmap or font loaded from an archive is
// used in place, exactly as it lies in the file. Every field is a fixed-width little-endian
// value stored as bytes (alignment 1), so a record may sit at any address and is read the same on
// every host. A record's length is not part of the record: whoever holds the bytes knows it and
// hands it to IsValid(). Once IsValid(p, length) has accepted a record, every accessor below stays
// inside those `length` bytes. A length of 0 means "trust the record's own header" (records the
// engine built itself with Create()/Copy()); the internal consistency checks still run then.
//
// Blocks made by VyrRgbPalette::Create/Copy and VyrBitmap::Copy come from malloc(); free them with
// Free() (or free()).
#ifndef VYR_BITMAP_H
#define VYR_BITMAP_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

// Little-endian fixed-width fields as bytes.
struct VyrLE16 {
    uint8_t b[2];
    uint16_t Get() const { return uint16_t(b[0] | (b[1] << 8)); }
    void Set(uint16_t v) { b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); }
};
struct VyrLE32 {
    uint8_t b[4];
    uint32_t Get() const {
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    void Set(uint32_t v) {
        b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); b[2] = uint8_t(v >> 16); b[3] = uint8_t(v >> 24);
    }
};

// One palette entry: red, green, blue and a byte written as 0.
struct VYR_EXPORT VyrRgbColor {
    uint8_t m_Red;
    uint8_t m_Green;
    uint8_t m_Blue;
    uint8_t m_Flags;
};
static_assert(sizeof(VyrRgbColor) == 4, "VyrRgbColor is 4 bytes");

// ---------------------------------------------------------------------------------------------
// Palette record: "CMAP", version 1, flags 0, colour count 0..256, then the colours.
class VYR_EXPORT VyrRgbPalette {
public:
    enum { HEADER_SIZE = 12, MAX_COLORS = 256, VERSION = 1 };

    // A zeroed palette of `count` colours (count 0..256), or null (bad count, no memory).
    static VyrRgbPalette* Create(int count);
    // A byte copy of the whole record (GetRequiredSize() bytes), or null.
    VyrRgbPalette* Copy() const;
    static void Free(VyrRgbPalette* pPalette);

    static unsigned int GetRequiredSize(int count) { return unsigned(HEADER_SIZE + 4 * count); }
    unsigned int GetRequiredSize() const { return GetRequiredSize(GetColorCount()); }

    // size 0 = unknown. Raises an assertion naming the first broken rule and answers 0.
    static int IsValid(const VyrRgbPalette* pPalette, unsigned int size = 0);

    int GetVersion() const { return m_Version.Get(); }
    int GetFlags() const { return m_PaletteFlags.Get(); }
    int GetColorCount() const { return int(m_ColorCount.Get()); }
    VyrRgbColor* GetRgbColors() { return reinterpret_cast<VyrRgbColor*>(this + 1); }
    const VyrRgbColor* GetRgbColors() const { return reinterpret_cast<const VyrRgbColor*>(this + 1); }
    // Null (with an assertion) for an index outside 0..count-1.
    VyrRgbColor* GetRgbColor(int index);
    void SetColor(unsigned int index, unsigned int r, unsigned int g, unsigned int b);

    // Index of the nearest colour (squared RGB distance) in start..end; an exact match ends the
    // search, ties keep the lower index.
    unsigned int GetClosestColorIndex(const VyrRgbColor* pColor, int start, int end) const;
    unsigned int GetClosestColorIndex(int r, int g, int b) const;
    unsigned int GetClosestColorIndex(int r, int g, int b, int start, int end) const;

    uint8_t m_Marker[4];     // "CMAP"
    VyrLE16 m_Version;       // 1
    VyrLE16 m_PaletteFlags;  // 0
    VyrLE32 m_ColorCount;    // 0..256 (signed 32-bit in the file)
};
static_assert(sizeof(VyrRgbPalette) == 12, "palette header is 12 bytes");

// ---------------------------------------------------------------------------------------------
// Bitmap record: 36-byte header, then private palette, translation table, row table and pixels.
// Rows are stored bottom-up (stored row 0 is the bottom row). An uncompressed row is `width`
// bytes. A compressed bitmap has a row table: for each stored row the end offset of its encoded
// bytes within the pixel data; a row starts where the previous one ended, the first at 0.
enum {
    VYR_BITMAP_FLAG_RLE_KEY = 0x01,          // key-colour RLE: 0xC0|n = run of n copies of next byte
    VYR_BITMAP_FLAG_RLE_TRANSPARENT = 0x02,  // transparency RLE: 0x80|n = n literals, n = skip n
    VYR_BITMAP_FLAG_OPAQUE = 0x04            // no transparent pixels
};

class VYR_EXPORT VyrBitmap {
public:
    enum { HEADER_SIZE = 36, VERSION = 2, MAX_SIZE = 32767 };

    // size 0 = do not check against a real length (the header's own layout is still checked).
    // Reports every failure (messages "VyrBitmap %p: ...") and answers 0 when unusable.
    static int IsValid(const VyrBitmap* pBitmap, int size = 0);
    // Every test of IsValid but the walk over a compressed bitmap's row table: constant time, for
    // the drawers, which check each row they decode against the pixel data instead. The full
    // test belongs where a bitmap is loaded.
    // pQuiet, when given, receives 1 when the answer is 1 and no warning was reported.
    static int IsValidHeader(const VyrBitmap* pBitmap, int size = 0, int* pQuiet = nullptr);

    // Fills the translation table with the closest target colour of each private colour.
    enumOK CreateXlatTable(const VyrRgbPalette* pTarget);
    // Rewrites every pixel through the translation table, then drops the private palette.
    enumOK AdjustFromXlatTable();
    // Every pixel byte of an uncompressed bitmap becomes `color`.
    void FillPixels(int color);
    // A malloc'd copy of the whole record, or null for an invalid bitmap. `size` as in IsValid.
    VyrBitmap* Copy(int size = 0) const;
    static void Free(VyrBitmap* pBitmap);

    // Header fields.
    int GetVersion() const { return m_Version; }
    int GetFlags() const { return m_Flags; }
    int IsCompressed() const { return m_RowTableOffset.Get() != 0; }
    int IsOpaque() const { return (m_Flags & VYR_BITMAP_FLAG_OPAQUE) != 0; }
    int GetKeyColor() const { return m_KeyColor.Get(); }
    int GetWidth() const { return int(m_Width.Get()); }
    int GetHeight() const { return int(m_Height.Get()); }
    int GetColorCount() const { return int(m_ColorCount.Get()); }
    unsigned int GetPixelDataSize() const { return m_PixelDataSize.Get(); }
    // Bytes the record's sections reach to (its length as the header describes it).
    unsigned int GetRecordSize() const;

    // Sections (null when absent).
    uint8_t* GetPixelData() { return Section(m_PixelOffset.Get()); }
    const uint8_t* GetPixelData() const { return Section(m_PixelOffset.Get()); }
    VyrRgbColor* GetColors() { return GetColorCount() ? reinterpret_cast<VyrRgbColor*>(this + 1) : 0; }
    const VyrRgbColor* GetColors() const {
        return GetColorCount() ? reinterpret_cast<const VyrRgbColor*>(this + 1) : 0;
    }
    uint8_t* GetXlatTable() { return Section(m_XlatTableOffset.Get()); }
    const uint8_t* GetXlatTable() const { return Section(m_XlatTableOffset.Get()); }
    VyrLE32* GetRowTable() { return reinterpret_cast<VyrLE32*>(Section(m_RowTableOffset.Get())); }
    const VyrLE32* GetRowTable() const {
        return reinterpret_cast<const VyrLE32*>(Section(m_RowTableOffset.Get()));
    }

    // Uncompressed: the `width` bytes of stored row `row` (0 = bottom), null when out of range.
    const uint8_t* GetPixelRow(int row) const;
    // Compressed: the encoded bytes of stored row `row` and their count, null when out of range.
    const uint8_t* GetEncodedRow(int row, unsigned int& length) const;

    uint8_t m_Marker[4];        // "BMAP"
    uint8_t m_Version;          // 2
    uint8_t m_Flags;            // VYR_BITMAP_FLAG_...
    VyrLE16 m_KeyColor;         // transparent pixel value
    VyrLE32 m_Width;
    VyrLE32 m_Height;
    VyrLE32 m_PixelOffset;      // from the record start
    VyrLE32 m_XlatTableOffset;  // 0 = none
    VyrLE32 m_RowTableOffset;   // 0 = not compressed
    VyrLE32 m_ColorCount;       // private palette colours, 0 = none
    VyrLE32 m_PixelDataSize;

private:
    uint8_t* Section(uint32_t offset) { return offset ? reinterpret_cast<uint8_t*>(this) + offset : 0; }
    const uint8_t* Section(uint32_t offset) const {
        return offset ? reinterpret_cast<const uint8_t*>(this) + offset : 0;
    }
};
static_assert(sizeof(VyrBitmap) == 36, "bitmap header is 36 bytes");

// ---------------------------------------------------------------------------------------------
// Bitmap font record: 24-byte header, one 8-byte glyph entry per character first..last, then
// the masks (width x height bytes per glyph, rows from the top, 0 = ink). Characters of a text
// are taken as signed bytes.
struct VyrGlyphEntry {
    VyrLE16 m_Code;        // character code (not read by the drawing code)
    VyrLE16 m_Width;       // glyph width in pixels
    VyrLE32 m_MaskOffset;  // within the mask data
};
static_assert(sizeof(VyrGlyphEntry) == 8, "glyph entry is 8 bytes");

class VYR_EXPORT VyrBitmapFont {
public:
    enum { HEADER_SIZE = 24 };

    // Quiet test (callers report in their own words): first <= last, table offset 24, mask offset
    // 24 + 8 * (last - first + 1); with a known size also every glyph mask inside the record.
    static int IsValid(const VyrBitmapFont* pFont, unsigned int size = 0);

    int GetFirstChar() const { return int16_t(m_FirstChar.Get()); }
    int GetLastChar() const { return int16_t(m_LastChar.Get()); }
    int GetHeight() const { return int(m_Height.Get()); }
    int HasChar(int ch) const { return ch >= GetFirstChar() && ch <= GetLastChar(); }
    // Glyph width of character `ch`, 0 when outside the range.
    int GetGlyphWidth(int ch) const;
    // The glyph's mask (width x height bytes), null when outside the range.
    const uint8_t* GetGlyphMask(int ch) const;
    // Bytes the record reaches to as its glyph table describes it.
    unsigned int GetRecordSize() const;

    uint8_t m_Marker[4];    // "FONT" (not read by the drawing code)
    VyrLE16 m_FirstChar;    // signed 16-bit
    VyrLE16 m_LastChar;     // signed 16-bit, not below the first
    VyrLE32 m_Height;       // glyph height in pixels
    VyrLE32 m_TableOffset;  // always 24
    VyrLE32 m_MaskOffset;   // always 24 + 8 * (last - first + 1)
    VyrLE32 m_MaskSize;     // bytes of mask data (not read by the drawing code)

    const VyrGlyphEntry* GetGlyph(int ch) const {
        return HasChar(ch) ? reinterpret_cast<const VyrGlyphEntry*>(this + 1) + (ch - GetFirstChar()) : 0;
    }
};
static_assert(sizeof(VyrBitmapFont) == 24, "font header is 24 bytes");

#endif
