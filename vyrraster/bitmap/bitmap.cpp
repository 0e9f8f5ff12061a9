// bitmap.cpp -- palettes with the closest-colour search, bitmap validity and pixel operations,
// bitmap font checks. Builds on bitmap.h and the reporting macros of vyrcore.
//
// Records come from archives and may be damaged: nothing here reads a section before IsValid()
// has checked that it lies inside the record (its real length when known, its own header's
// layout otherwise). Sizes are added up in 64 bits so that huge header values cannot wrap.
#include "vyrraster/bitmap/bitmap.h"

#include "vyrcore/error/report.h"

#include <stdlib.h>
#include <string.h>

// ---------------------------------------------------------------------------------------------
// VyrRgbPalette

VyrRgbPalette* VyrRgbPalette::Create(int count)
{
    if (!VYR_ASSERT_MSG(count >= 0 && count <= MAX_COLORS, "Palette has invalid number of colors"))
        return 0;
    // calloc zeroes the whole record, so a new palette of e.g. 16 colours starts as 16 black
    // entries with flags 0 until SetColor fills them.
    VyrRgbPalette* pPalette = static_cast<VyrRgbPalette*>(calloc(1, GetRequiredSize(count)));
    if (!pPalette)
        return 0;
    memcpy(pPalette->m_Marker, "CMAP", 4);
    pPalette->m_Version.Set(VERSION);
    pPalette->m_PaletteFlags.Set(0);
    pPalette->m_ColorCount.Set(uint32_t(count));
    return pPalette;
}

VyrRgbPalette* VyrRgbPalette::Copy() const
{
    if (!IsValid(this))
        return 0;
    // Sized from this palette's own colour count, which IsValid has just bounded to MAX_COLORS, so
    // the copy never reads beyond the header's declared colours.
    unsigned int size = GetRequiredSize();
    void* pCopy = malloc(size);
    if (!pCopy)
        return 0;
    memcpy(pCopy, this, size);
    return static_cast<VyrRgbPalette*>(pCopy);
}

void VyrRgbPalette::Free(VyrRgbPalette* pPalette)
{
    free(pPalette);
}

int VyrRgbPalette::IsValid(const VyrRgbPalette* pPalette, unsigned int size)
{
    // A size of 0 means the record's length is unknown: only the header's own fields are checked,
    // none against a length.
    if (!VYR_ASSERT_MSG(pPalette != 0, "NULL palette"))
        return 0;
    if (!VYR_ASSERT_MSG(size == 0 || size >= HEADER_SIZE, "Palette is too small"))
        return 0;
    // Read only after the size test above has shown, for a known length, that the header is inside
    // the record.
    int count = int(pPalette->m_ColorCount.Get());
    if (!VYR_ASSERT_MSG(count >= 0 && count <= MAX_COLORS, "Palette has invalid number of colors"))
        return 0;
    // Checked after the count is bounded, so GetRequiredSize never sees a huge count from a
    // damaged header.
    if (!VYR_ASSERT_MSG(size == 0 || size >= GetRequiredSize(count), "Palette is too small"))
        return 0;
    if (!VYR_ASSERT_MSG(pPalette->GetVersion() < 2, "Palette has invalid version"))
        return 0;
    if (!VYR_ASSERT_MSG(pPalette->GetFlags() == 0, "Palette has invalid flags field"))
        return 0;
    if (!VYR_ASSERT_MSG(memcmp(pPalette->m_Marker, "CMAP", 4) == 0,
                        "Palette has invalid file type marker"))
        return 0;
    return 1;
}

VyrRgbColor* VyrRgbPalette::GetRgbColor(int index)
{
    // Returns a pointer into the record itself, or null for a damaged palette or an index outside
    // 0..count-1.
    if (!VYR_ASSERT_MSG(IsValid(this), "IsValid(this)"))
        return 0;
    if (!VYR_ASSERT_MSG(index >= 0, "Negative color index"))
        return 0;
    if (!VYR_ASSERT_MSG(index < GetColorCount(), "Color index out of range"))
        return 0;
    return GetRgbColors() + index;
}

void VyrRgbPalette::SetColor(unsigned int index, unsigned int r, unsigned int g, unsigned int b)
{
    // An index beyond the colours would write past the record: refuse it.
    if (!VYR_ASSERT_MSG((int)index < GetColorCount() && index < unsigned(MAX_COLORS),
                        "(int)Index<m_ColorCount"))
        return;
    // Reached only for an index below both the colour count and MAX_COLORS; the unsigned bound
    // catches e.g. 0xFFFFFFFF, which the int cast turns into -1.
    VyrRgbColor& color = GetRgbColors()[index];
    color.m_Red = uint8_t(r);
    color.m_Green = uint8_t(g);
    color.m_Blue = uint8_t(b);
    color.m_Flags = 0;
}

unsigned int VyrRgbPalette::GetClosestColorIndex(const VyrRgbColor* pColor, int start, int end) const
{
    if (GetVersion() != VERSION)
        return 1;
    if (!VYR_ASSERT_MSG(pColor != 0, "pColor!=0"))
        return 0;
    int count = GetColorCount();
    if (count < 0 || count > MAX_COLORS)  // a damaged record: never search past 256 entries
        count = count < 0 ? 0 : MAX_COLORS;
    // Out-of-range bounds are reported and clamped rather than refused, so the search still runs
    // over the valid part of the range.
    if (start < 0) {
        VYR_ASSERT_MSG(false, "Invalid start value");
        start = 0;
    }
    if (end >= count) {
        VYR_ASSERT_MSG(false, "Invalid end value");
        end = count - 1;
    }
    // With a count of 0, end becomes -1, the loop below does not run and index 0 is returned.
    const VyrRgbColor* pColors = GetRgbColors();
    unsigned int bestIndex = 0;
    unsigned int bestDistance = 0xFFFFFFFFu;
    for (int i = start; i <= end; ++i) {
        int dr = int(pColors[i].m_Red) - int(pColor->m_Red);
        int dg = int(pColors[i].m_Green) - int(pColor->m_Green);
        int db = int(pColors[i].m_Blue) - int(pColor->m_Blue);
        // Squared RGB distance, at most 3*255*255 = 195075, so it fits an int; e.g. target
        // (10,20,30) against entry (12,18,30) gives 4+4+0 = 8.
        unsigned int distance = unsigned(dr * dr + dg * dg + db * db);
        // An exact match cannot be beaten, so the search stops at the first one.
        if (distance == 0)
            return unsigned(i);
        // The strict comparison keeps the lowest index among entries at equal distance.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = unsigned(i);
        }
    }
    return bestIndex;
}

unsigned int VyrRgbPalette::GetClosestColorIndex(int r, int g, int b) const
{
    return GetClosestColorIndex(r, g, b, 0, 255);
}

static uint8_t ClampComponent(int v)
{
    // E.g. -5 becomes 0 and 300 becomes 255, so the byte conversion never wraps.
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

unsigned int VyrRgbPalette::GetClosestColorIndex(int r, int g, int b, int start, int end) const
{
    VyrRgbColor color = {ClampComponent(r), ClampComponent(g), ClampComponent(b), 0};
    return GetClosestColorIndex(&color, start, end);
}

// ---------------------------------------------------------------------------------------------
// VyrBitmap

// End of the furthest section as the header describes it (64 bits: header values may be huge).
static uint64_t BitmapExtent(const VyrBitmap* p)
{
    uint64_t colors = p->m_ColorCount.Get();
    // Each palette colour takes 4 bytes directly behind the header, e.g. 16 colours end at
    // HEADER_SIZE + 64.
    uint64_t extent = VyrBitmap::HEADER_SIZE + 4 * colors;
    // An offset of 0 marks an absent section, which then adds nothing to the extent.
    if (p->m_XlatTableOffset.Get()) {
        uint64_t end = uint64_t(p->m_XlatTableOffset.Get()) + colors;
        if (end > extent)
            extent = end;
    }
    if (p->m_RowTableOffset.Get()) {
        // The row table holds one 4-byte end offset per row.
        uint64_t end = uint64_t(p->m_RowTableOffset.Get()) + 4 * uint64_t(p->m_Height.Get());
        if (end > extent)
            extent = end;
    }
    // The pixel section counts when either its offset or its size is set, so a nonzero size at
    // offset 0 is still measured.
    if (p->m_PixelOffset.Get() || p->m_PixelDataSize.Get()) {
        uint64_t end = uint64_t(p->m_PixelOffset.Get()) + p->m_PixelDataSize.Get();
        if (end > extent)
            extent = end;
    }
    return extent;
}

unsigned int VyrBitmap::GetRecordSize() const
{
    uint64_t extent = BitmapExtent(this);
    // Saturates instead of truncating, so a header describing more than 4 GiB never yields a small
    // size.
    return extent > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(extent);
}

int VyrBitmap::IsValidHeader(const VyrBitmap* pBitmap, int size, int* pQuiet)
{
    // Warnings below clear this without failing; the caller learns through pQuiet whether the
    // header passed without any. Since *pQuiet is set to 0 first, every early return leaves it 0.
    int quiet = 1;
    if (pQuiet)
        *pQuiet = 0;
    if (!pBitmap) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Attempt to use NULL VyrBitmap pointer");
        return 0;
    }
    // With a known length, not even the header may be read before it is known to be there.
    if (size < 0 || (size > 0 && size < HEADER_SIZE)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: size=%d bytes but must be %d bytes",
                   (const void*)pBitmap, size, int(HEADER_SIZE));
        return 0;
    }
    const VyrBitmap* p = pBitmap;
    if (memcmp(p->m_Marker, "BMAP", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid file type marker",
                   (const void*)p);
        return 0;
    }
    uint32_t colors = p->m_ColorCount.Get();
    if (colors > unsigned(VyrRgbPalette::MAX_COLORS)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid number of colors",
                   (const void*)p);
        return 0;
    }
    if (colors == 0 && p->m_XlatTableOffset.Get() != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap %p: no colors but XlatTableOffset!=0", (const void*)p);
        return 0;
    }
    if (colors != 0 && p->m_KeyColor.Get() >= colors) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid key color",
                   (const void*)p);
        return 0;
    }
    if ((p->m_Flags & VYR_BITMAP_FLAG_OPAQUE) && (p->m_Flags & VYR_BITMAP_FLAG_RLE_TRANSPARENT)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "VyrBitmap %p: OPAQUE and yet transparency RLE encoded!", (const void*)p);
        quiet = 0;
    }
    uint32_t width = p->m_Width.Get();
    uint32_t height = p->m_Height.Get();
    if (width == 0 || height == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "VyrBitmap %p: zero width or height",
                   (const void*)p);
        quiet = 0;
    }
    // This bound keeps width+3 and the products below far from overflow.
    if (width > unsigned(MAX_SIZE) || height > unsigned(MAX_SIZE)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid width or height",
                   (const void*)p);
        return 0;
    }
    bool compressed = p->m_RowTableOffset.Get() != 0;
    // The raw-size rule holds for uncompressed bitmaps only: an encoded bitmap is smaller.
    if (size > 0 && !compressed) {
        // Rows are padded to multiples of 4 and each colour needs 4 palette bytes plus 1
        // translation byte; e.g. width 10, height 5, 16 colours gives 12*5 + 80 + HEADER_SIZE.
        uint64_t need = uint64_t((width + 3) & ~3u) * height + 5 * uint64_t(colors) + HEADER_SIZE;
        if (uint64_t(size) < need) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrBitmap %p: size=%d bytes but must be %d bytes", (const void*)p, size,
                       need > 0x7FFFFFFF ? 0x7FFFFFFF : int(need));
            return 0;
        }
    }
    // Every section must start behind the header and end inside the record.
    uint32_t xlat = p->m_XlatTableOffset.Get();
    uint32_t rows = p->m_RowTableOffset.Get();
    uint32_t pixels = p->m_PixelOffset.Get();
    // The pixel offset may be 0 only while the pixel data is empty.
    if ((xlat && xlat < HEADER_SIZE) || (rows && rows < HEADER_SIZE) ||
        (pixels < HEADER_SIZE && p->m_PixelDataSize.Get() != 0)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid section offset",
                   (const void*)p);
        return 0;
    }
    uint64_t extent = BitmapExtent(p);
    if (size > 0 && uint64_t(size) < extent) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap %p: size=%d bytes but must be %d bytes", (const void*)p, size,
                   extent > 0x7FFFFFFF ? 0x7FFFFFFF : int(extent));
        return 0;
    }
    // Rejected even when the length is unknown, so every offset and end later fits an int.
    if (extent > 0x7FFFFFFF) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid section offset",
                   (const void*)p);
        return 0;
    }
    int rle = p->m_Flags & (VYR_BITMAP_FLAG_RLE_KEY | VYR_BITMAP_FLAG_RLE_TRANSPARENT);
    // Exactly one RLE flag must be set when a row table exists and none when it does not; e.g. a
    // row table with both flags set is refused.
    if (compressed != (rle != 0) || rle == (VYR_BITMAP_FLAG_RLE_KEY | VYR_BITMAP_FLAG_RLE_TRANSPARENT)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap %p: compression flags do not match the row table", (const void*)p);
        return 0;
    }
    // Uncompressed pixels are read as width bytes per row, so width*height must fit in the pixel
    // data.
    if (!compressed && uint64_t(width) * height > p->m_PixelDataSize.Get()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap %p: pixel data too small for width and height", (const void*)p);
        return 0;
    }
    if (pQuiet)
        *pQuiet = quiet;
    return 1;
}

int VyrBitmap::IsValid(const VyrBitmap* pBitmap, int size)
{
    if (!IsValidHeader(pBitmap, size))
        return 0;
    const VyrBitmap* p = pBitmap;
    // Row table entries are cumulative end offsets into the pixel data: they must not decrease and
    // must not pass its size; e.g. ends {10, 25, 25} make row 2 empty.
    if (p->IsCompressed()) {
        uint32_t height = p->m_Height.Get();
        const VyrLE32* pRows = p->GetRowTable();
        uint32_t previous = 0;
        for (uint32_t row = 0; row < height; ++row) {
            uint32_t end = pRows[row].Get();
            if (end < previous || end > p->m_PixelDataSize.Get()) {
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrBitmap %p: invalid row table",
                           (const void*)p);
                return 0;
            }
            previous = end;
        }
    }
    return 1;
}

const uint8_t* VyrBitmap::GetPixelRow(int row) const
{
    if (IsCompressed() || row < 0 || row >= GetHeight())
        return 0;
    // Computed in 64 bits and checked against the pixel data size, so a damaged width cannot point
    // past the data.
    uint64_t start = uint64_t(row) * m_Width.Get();
    if (start + m_Width.Get() > GetPixelDataSize())
        return 0;
    return GetPixelData() + start;
}

const uint8_t* VyrBitmap::GetEncodedRow(int row, unsigned int& length) const
{
    length = 0;
    if (!IsCompressed() || row < 0 || row >= GetHeight())
        return 0;
    const VyrLE32* pRows = GetRowTable();
    // Row 0 starts at 0 and every later row at the previous row's end; e.g. ends {10, 25} give row
    // 1 bytes 10..24, length 15.
    uint32_t start = row ? pRows[row - 1].Get() : 0;
    uint32_t end = pRows[row].Get();
    // Repeats IsValid's row checks, so the caller may skip validation and still get null instead
    // of a bad range.
    if (end < start || end > GetPixelDataSize())
        return 0;
    const uint8_t* pPixels = GetPixelData();
    if (!pPixels)
        return 0;
    length = end - start;
    return pPixels + start;
}

enumOK VyrBitmap::CreateXlatTable(const VyrRgbPalette* pTarget)
{
    if (!pTarget) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap::CreateXlatTable() called with NULL VyrRgbPalette");
        return NOT_OK;
    }
    if (!VyrRgbPalette::IsValid(pTarget) || !IsValid(this))
        return NOT_OK;
    int colors = GetColorCount();
    if (colors == 0)
        return OK;  // already in the screen palette's indices
    uint8_t* pTable = GetXlatTable();
    if (!pTable) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap::CreateXlatTable() called for bitmap with palette but no XlatTable");
        return NOT_OK;
    }
    // The whole target palette is searched; its last index bounds the range so that a palette of
    // fewer than 256 colours is not taken for a programming error.
    int last = pTarget->GetColorCount() - 1;
    if (last > 255)
        last = 255;
    const VyrRgbColor* pColors = GetColors();
    for (int i = 0; i < colors; ++i)
        pTable[i] = uint8_t(pTarget->GetClosestColorIndex(&pColors[i], 0, last));
    return OK;
}

enumOK VyrBitmap::AdjustFromXlatTable()
{
    if (!IsValid(this))
        return NOT_OK;
    unsigned int colors = unsigned(GetColorCount());
    // After a first call the count is 0, so a second call returns here and leaves the pixels
    // alone.
    if (colors == 0)
        return OK;
    const uint8_t* pTable = GetXlatTable();
    if (!pTable) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrBitmap::AdjustFromXlatTable() called for bitmap with palette but no XlatTable");
        return NOT_OK;
    }
    // Encoded rows mix counts with pixel values, so a byte-wise rewrite would damage them.
    if (!VYR_ASSERT_MSG(!IsCompressed(), "Cannot AdjustFromXlatTable() for compressed bitmaps"))
        return NOT_OK;
    uint8_t* pPixels = GetPixelData();
    unsigned int count = GetPixelDataSize();
    bool reported = false;
    for (unsigned int i = 0; i < count; ++i) {
        if (pPixels[i] >= colors) {
            // Left as it is: the table has no entry for it. Reported once per bitmap.
            if (!reported)
                VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "VyrBitmap contains invalid pixel value");
            reported = true;
            continue;
        }
        // Pixels are rewritten in place through the table built by CreateXlatTable; the table must
        // exist before this call.
        pPixels[i] = pTable[pPixels[i]];
    }
    // The key colour is a private index too; keep the transparent pixels transparent.
    m_KeyColor.Set(pTable[GetKeyColor()]);
    m_XlatTableOffset.Set(0);
    // With no colours and no table the bitmap now reads as already in the target palette's
    // indices.
    m_ColorCount.Set(0);
    return OK;
}

void VyrBitmap::FillPixels(int color)
{
    if (!IsValid(this))
        return;
    if (!VYR_ASSERT_MSG(!IsCompressed(), "Cannot clear compressed bitmaps!"))
        return;
    // Fills the whole pixel section, row padding included; the bitmap must be uncompressed.
    if (GetPixelDataSize())
        memset(GetPixelData(), uint8_t(color), GetPixelDataSize());
}

VyrBitmap* VyrBitmap::Copy(int size) const
{
    if (!IsValid(this, size))
        return 0;
    // Copies the extent the header describes; when a length was given, IsValid has shown that this
    // extent lies inside it.
    unsigned int bytes = GetRecordSize();
    void* pCopy = malloc(bytes);
    if (!pCopy)
        return 0;
    memcpy(pCopy, this, bytes);
    return static_cast<VyrBitmap*>(pCopy);
}

void VyrBitmap::Free(VyrBitmap* pBitmap)
{
    // Releases records from Create and Copy, which come from calloc and malloc.
    free(pBitmap);
}

// ---------------------------------------------------------------------------------------------
// VyrBitmapFont

static uint64_t FontExtent(const VyrBitmapFont* p)
{
    uint64_t maskStart = p->m_MaskOffset.Get();
    uint64_t extent = maskStart;
    uint64_t height = p->m_Height.Get();
    for (int ch = p->GetFirstChar(); ch <= p->GetLastChar(); ++ch) {
        const VyrGlyphEntry* pGlyph = p->GetGlyph(ch);
        // Each glyph mask is width*height bytes at its own offset from the start of the mask area;
        // e.g. offset 100, width 8, height 12 ends at maskStart+196.
        uint64_t end = maskStart + pGlyph->m_MaskOffset.Get() + uint64_t(pGlyph->m_Width.Get()) * height;
        if (end > extent)
            extent = end;
    }
    return extent;
}

int VyrBitmapFont::IsValid(const VyrBitmapFont* pFont, unsigned int size)
{
    if (!pFont || (size > 0 && size < unsigned(HEADER_SIZE)))
        return 0;
    int first = pFont->GetFirstChar();
    int last = pFont->GetLastChar();
    if (first > last)
        return 0;
    // The glyph table must start directly behind the header.
    if (pFont->m_TableOffset.Get() != unsigned(HEADER_SIZE))
        return 0;
    // The mask area follows the glyph table of 8 bytes per character; e.g. characters 32..126 give
    // 95 entries and 760 bytes.
    if (pFont->m_MaskOffset.Get() != unsigned(HEADER_SIZE + 8 * (last - first + 1)))
        return 0;
    // Glyph sizes are drawn as ints: keep the height in a sane range.
    if (pFont->m_Height.Get() > 32767)
        return 0;
    if (size > 0) {
        // Ensures the glyph table is inside the record before FontExtent reads its entries.
        if (size < pFont->m_MaskOffset.Get())
            return 0;
        // Every glyph's mask must end inside the record; this walk runs only when the length is
        // known.
        if (FontExtent(pFont) > size)
            return 0;
    }
    return 1;
}

int VyrBitmapFont::GetGlyphWidth(int ch) const
{
    const VyrGlyphEntry* pGlyph = GetGlyph(ch);
    // A character for which GetGlyph yields no entry has width 0.
    return pGlyph ? pGlyph->m_Width.Get() : 0;
}

const uint8_t* VyrBitmapFont::GetGlyphMask(int ch) const
{
    const VyrGlyphEntry* pGlyph = GetGlyph(ch);
    if (!pGlyph)
        return 0;
    // The mask address is the record start plus the mask area's offset plus the glyph's own
    // offset, as FontExtent measures it.
    return reinterpret_cast<const uint8_t*>(this) + m_MaskOffset.Get() + pGlyph->m_MaskOffset.Get();
}

unsigned int VyrBitmapFont::GetRecordSize() const
{
    uint64_t extent = FontExtent(this);
    // Saturates at 0xFFFFFFFF, as the bitmap's record size does.
    return extent > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(extent);
}
