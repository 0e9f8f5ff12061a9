// bitmap_test.cpp -- palettes (validity, closest colour), bitmaps (validity of damaged records,
// translation, pixel operations, the three encodings) and bitmap fonts.
#include "vyrraster/bitmap/bitmap.h"
#include "tools/assetlib/records.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>

namespace {

// These helpers view a written record's buffer in place, so damage done through them changes the
// very bytes the validators read. The vector must outlive the pointer.
VyrRgbPalette* AsPalette(VyrBytes& b) { return reinterpret_cast<VyrRgbPalette*>(b.data()); }
VyrBitmap* AsBitmap(VyrBytes& b) { return reinterpret_cast<VyrBitmap*>(b.data()); }
VyrBitmapFont* AsFont(VyrBytes& b) { return reinterpret_cast<VyrBitmapFont*>(b.data()); }

VyrBytes Palette(std::vector<VyrRgbColor> colors) { return VyrWritePalette(colors); }

// A bitmap of the given rows (top first), one char per pixel: '0'..'9' and 'a'..'z' as values.
VyrBitmapSource Source(std::vector<std::string> rows, int key = 0)
{
    VyrBitmapSource s;
    s.Height = int(rows.size());
    // The width is taken from the first row only, so every row must be as long as the first.
    s.Width = rows.empty() ? 0 : int(rows[0].size());
    for (const std::string& r : rows)
        for (char c : r)
            s.Pixels.push_back(uint8_t(c <= '9' ? c - '0' : c - 'a' + 10));
    s.KeyColor = key;
    return s;
}

// ---------------------------------------------------------------------------------------------

TEST(Palette, CreateCopyAndColors)
{
    VyrRgbPalette* p = VyrRgbPalette::Create(16);
    ASSERT_NE(p, nullptr);
    // The required size is the 12-byte header plus 4 bytes per colour: 16 * 4 = 64, for 76 in all.
    EXPECT_EQ(p->GetRequiredSize(), 12u + 64u);
    EXPECT_TRUE(VyrRgbPalette::IsValid(p, p->GetRequiredSize()));
    p->SetColor(15, 1, 2, 3);
    // The copy must match the original byte for byte over the required size, which the memcmp
    // checks.
    VyrRgbPalette* q = p->Copy();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(memcmp(p, q, p->GetRequiredSize()), 0);
    EXPECT_EQ(q->GetRgbColor(15)->m_Blue, 3);

    // The hook records reports raised while it lives. The three out-of-range calls below must give
    // three distinct reports, each counted once.
    RecordingHook hook;
    EXPECT_EQ(p->GetRgbColor(-1), nullptr);
    EXPECT_EQ(p->GetRgbColor(16), nullptr);
    p->SetColor(16, 9, 9, 9);  // refused: would write past the record (ASan watches)
    EXPECT_EQ(hook.Count("Negative color index"), 1);
    EXPECT_EQ(hook.Count("Color index out of range"), 1);
    EXPECT_EQ(hook.Count("(int)Index<m_ColorCount"), 1);
    // 257 is one above the largest count accepted, so Create gives null instead of a palette.
    EXPECT_EQ(VyrRgbPalette::Create(257), nullptr);
    VyrRgbPalette::Free(p);
    VyrRgbPalette::Free(q);
}

TEST(Palette, DamagedRecordsAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        std::function<void(VyrBytes&)> damage;
        unsigned size;  // 0: unknown, else bytes given (~0u: the record's real length)
        const char* message;
    } cases[] = {
        {"8 bytes", [](VyrBytes&) {}, 8, "Palette is too small"},
        {"257 colours", [](VyrBytes& b) { AsPalette(b)->m_ColorCount.Set(257); }, 0,
         "Palette has invalid number of colors"},
        {"negative count", [](VyrBytes& b) { AsPalette(b)->m_ColorCount.Set(0xFFFFFFFF); }, 0,
         "Palette has invalid number of colors"},
        {"shorter than its colours", [](VyrBytes&) {}, 12 + 4 * 4 - 1, "Palette is too small"},
        {"version 2", [](VyrBytes& b) { AsPalette(b)->m_Version.Set(2); }, ~0u, "Palette has invalid version"},
        {"flags", [](VyrBytes& b) { AsPalette(b)->m_PaletteFlags.Set(1); }, ~0u,
         "Palette has invalid flags field"},
        {"marker", [](VyrBytes& b) { b[0] = 'X'; }, ~0u, "Palette has invalid file type marker"},
    };
    for (const Case& c : cases) {
        VyrBytes b = Palette(std::vector<VyrRgbColor>(4, VyrRgbColor{1, 2, 3, 0}));
        c.damage(b);
        RecordingHook hook;
        // ~0u passes the buffer's real length; any other value is passed as given. For example
        // "shorter than its colours" passes 12 + 16 - 1 = 27, one byte less than the 28 that 4
        // colours need.
        EXPECT_EQ(VyrRgbPalette::IsValid(AsPalette(b), c.size == ~0u ? unsigned(b.size()) : c.size), 0) << c.name;
        EXPECT_EQ(hook.Count(c.message), 1) << c.name << "\n" << hook.All();
        // Each refusal must count as exactly one assertion, so no damage may trip a second check.
        EXPECT_EQ(hook.Assertions(), 1) << c.name << "\n" << hook.All();
    }
    RecordingHook hook;
    // Called with the pointer alone; a null palette is refused with its own message.
    EXPECT_EQ(VyrRgbPalette::IsValid(nullptr), 0);
    EXPECT_TRUE(hook.Has("NULL palette"));
}

TEST(Palette, ClosestColorTiesAndExactMatch)
{
    std::vector<VyrRgbColor> c(8, VyrRgbColor{200, 200, 200, 0});
    c[3] = c[7] = VyrRgbColor{0, 0, 0, 0};
    c[1] = VyrRgbColor{10, 0, 0, 0};  // equally far from (5,0,0) as c[3]
    c[5] = VyrRgbColor{90, 90, 90, 0};
    c[6] = VyrRgbColor{100, 100, 100, 0};
    VyrBytes b = Palette(c);
    const VyrRgbPalette* p = AsPalette(b);
    RecordingHook hook;
    // The distance is the sum of squared channel differences. From (96,96,96), entry 6 is 3 * 16 =
    // 48 away and entry 5 is 3 * 36 = 108 away. From (94,94,94) the order flips, giving 48 for
    // entry 5.
    struct { int r, g, b; unsigned expected; } cases[] = {
        {0, 0, 0, 3},        // two exact blacks: the first
        {5, 0, 0, 1},        // tie at distance 25 between 1 and 3: the lower index
        {100, 100, 100, 6},  // exact match after a nearer-than-others entry
        {96, 96, 96, 6},
        {94, 94, 94, 5},
        {255, 255, 255, 0},  // first of the greys
    };
    // The search covers indices 0 to 7 inclusive, and an equal distance never displaces an earlier
    // best. That is why ties land on the lower index.
    for (auto& t : cases)
        EXPECT_EQ(p->GetClosestColorIndex(t.r, t.g, t.b, 0, 7), t.expected) << t.r << "," << t.g << "," << t.b;
    EXPECT_EQ(hook.Assertions(), 0) << hook.All();

    // The three-argument form searches 0..255: on a small palette the end is fixed up.
    EXPECT_EQ(p->GetClosestColorIndex(100, 100, 100), 6u);
    // The out-of-range end is reported once, and the search still returns the exact match 6.
    EXPECT_EQ(hook.Count("Invalid end value"), 1);
    EXPECT_EQ(p->GetClosestColorIndex(0, 0, 0, -4, 7), 3u);
    // A negative start is reported, yet black at index 3 is still found.
    EXPECT_EQ(hook.Count("Invalid start value"), 1);
    EXPECT_EQ(p->GetClosestColorIndex(0, 0, 0, 4, 2), 0u);  // empty range

    // p reads the same buffer, so the next lookup sees the changed version.
    AsPalette(b)->m_Version.Set(0);
    EXPECT_EQ(p->GetClosestColorIndex(200, 200, 200, 0, 7), 1u);  // not a version-1 palette
}

// ---------------------------------------------------------------------------------------------

TEST(Bitmap, SizeRuleOfAnUncompressedBitmap)
{
    // The 36-byte header is followed by two rows of three pixels, each padded to 4 bytes: 2 * 4 =
    // 8, for 44 in all.
    VyrBytes b = VyrWriteBitmap(Source({"123", "456"}), VYR_ENCODING_NONE);
    ASSERT_EQ(b.size(), 36u + 8u);
    RecordingHook hook;
    EXPECT_EQ(VyrBitmap::IsValid(AsBitmap(b), 44), 1);
    // A size of 0 skips the length comparison. 43 is one byte short and is reported with both
    // numbers.
    EXPECT_EQ(VyrBitmap::IsValid(AsBitmap(b), 0), 1);
    EXPECT_EQ(VyrBitmap::IsValid(AsBitmap(b), 43), 0);
    EXPECT_EQ(hook.Count("size=43 bytes but must be 44 bytes"), 1) << hook.All();
}

// Each case writes the 4x2 source in one encoding, damages it and validates it. valid is the
// expected result: 1 for damage that is only warned about, 0 for damage that is refused.
TEST(Bitmap, DamagedRecordsAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        enumVyrBitmapEncoding encoding;
        std::function<void(VyrBytes&)> damage;
        int size;  // -1: the record's real length
        int valid;
        const char* message;
    } cases[] = {
        {"marker", VYR_ENCODING_NONE, [](VyrBytes& b) { b[3] = 'X'; }, -1, 0, "invalid file type marker"},
        {"xlat without colours", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_XlatTableOffset.Set(36); },
         -1, 0, "no colors but XlatTableOffset!=0"},
        {"key beyond colours", VYR_ENCODING_NONE,
         [](VyrBytes& b) {
             AsBitmap(b)->m_ColorCount.Set(1);  // pixel data still follows the header
             AsBitmap(b)->m_KeyColor.Set(1);
         },
         -1, 0, "invalid key color"},
        {"opaque and transparency RLE", VYR_ENCODING_RLE_TRANSPARENT,
         [](VyrBytes& b) { AsBitmap(b)->m_Flags |= VYR_BITMAP_FLAG_OPAQUE; }, -1, 1,
         "OPAQUE and yet transparency RLE encoded!"},
        {"zero height", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_Height.Set(0); }, -1, 1,
         "zero width or height"},
        {"header cut", VYR_ENCODING_NONE, [](VyrBytes&) {}, 20, 0, "size=20 bytes but must be 36 bytes"},
        {"huge width", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_Width.Set(0x80000000u); }, 0, 0,
         "invalid width or height"},
        {"300 colours", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_ColorCount.Set(300); }, 0, 0,
         "invalid number of colors"},
        {"pixel offset past the end", VYR_ENCODING_RLE_KEY,
         [](VyrBytes& b) { AsBitmap(b)->m_PixelOffset.Set(0x7FFFFF00u); }, -1, 0, "bytes but must be"},
        {"pixel offset into the header", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_PixelOffset.Set(4); },
         -1, 0, "invalid section offset"},
        {"row table past the end", VYR_ENCODING_RLE_KEY,
         [](VyrBytes& b) { AsBitmap(b)->m_RowTableOffset.Set(uint32_t(b.size() - 2)); }, -1, 0, "bytes but must be"},
        {"row end beyond the pixel data", VYR_ENCODING_RLE_KEY,
         [](VyrBytes& b) { AsBitmap(b)->GetRowTable()[1].Set(1000); }, -1, 0, "invalid row table"},
        {"rows out of order", VYR_ENCODING_RLE_KEY,
         [](VyrBytes& b) {
             // Row 0's table entry is set to one past row 1's, so the table no longer ascends.
             AsBitmap(b)->GetRowTable()[0].Set(AsBitmap(b)->GetRowTable()[1].Get() + 1);
         },
         -1, 0, "invalid row table"},
        {"RLE flag without row table", VYR_ENCODING_NONE,
         [](VyrBytes& b) { AsBitmap(b)->m_Flags |= VYR_BITMAP_FLAG_RLE_KEY; }, -1, 0,
         "compression flags do not match the row table"},
        {"too few pixels", VYR_ENCODING_NONE, [](VyrBytes& b) { AsBitmap(b)->m_PixelDataSize.Set(5); }, 0, 0,
         "pixel data too small for width and height"},
        {"truncated encoded data", VYR_ENCODING_RLE_TRANSPARENT, [](VyrBytes& b) { b.pop_back(); }, -1, 0,
         "bytes but must be"},
    };
    for (const Case& c : cases) {
        VyrBitmapSource s = Source({"1122", "0334"});
        VyrBytes b = VyrWriteBitmap(s, c.encoding);
        ASSERT_FALSE(b.empty());
        c.damage(b);
        RecordingHook hook;
        // Bitmap validation takes its size as an int, where the palette version takes an unsigned.
        EXPECT_EQ(VyrBitmap::IsValid(AsBitmap(b), c.size < 0 ? int(b.size()) : c.size), c.valid) << c.name;
        EXPECT_EQ(hook.Count(c.message), 1) << c.name << "\n" << hook.All();
        // Exactly one report in total means each damage trips only the check it targets.
        EXPECT_EQ(int(hook.Entries.size()), 1) << c.name << "\n" << hook.All();
    }
    RecordingHook hook;
    // A null bitmap is refused with its own message.
    EXPECT_EQ(VyrBitmap::IsValid(nullptr, 0), 0);
    EXPECT_TRUE(hook.Has("Attempt to use NULL VyrBitmap pointer"));
}

TEST(Bitmap, EncodingsDecodeToTheSamePixels)
{
    // Long runs (beyond 63 and 127), values that look like run markers, transparent stretches
    // at both ends and in the middle.
    VyrBitmapSource s;
    s.Width = 300;
    s.Height = 3;
    s.KeyColor = 7;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            // 140 copies of 0xC5 give runs beyond 127; x itself fills 140 to 199; 0xFF fills the
            // rest.
            uint8_t v = x < 140 ? 0xC5 : x < 200 ? uint8_t(x) : 0xFF;
            bool clear = (y == 1 && x < 130) || (x >= 250 && x < 260) || (y == 2 && x >= 280);
            // Clear pixels hold the key 7, and a visible value of 7 becomes 8, so no visible pixel
            // carries the key value.
            s.Pixels.push_back(clear ? 7 : v == 7 ? 8 : v);
            s.Transparent.push_back(clear);
        }
    // Every encoding must decode to the same visibility map, and to the same values where a pixel
    // is visible. Values under transparent pixels are not compared.
    for (enumVyrBitmapEncoding e : {VYR_ENCODING_NONE, VYR_ENCODING_RLE_KEY, VYR_ENCODING_RLE_TRANSPARENT}) {
        std::string error;
        VyrBytes b = VyrWriteBitmap(s, e, &error);
        ASSERT_FALSE(b.empty()) << error;
        RecordingHook hook;
        std::vector<uint8_t> pixels, clear;
        // The decoded vectors come back top row first, since they are compared index by index with
        // the source.
        ASSERT_TRUE(VyrDecodeBitmap(AsBitmap(b), unsigned(b.size()), pixels, clear)) << hook.All();
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(clear[i] != 0, s.Transparent[i] != 0) << "encoding " << e << " pixel " << i;
            if (!clear[i]) {
                ASSERT_EQ(pixels[i], s.Pixels[i]) << "encoding " << e << " pixel " << i;
            }
        }
        EXPECT_EQ(AsBitmap(b)->IsCompressed(), e != VYR_ENCODING_NONE);
        // Transparent pixels make the bitmap non-opaque in every encoding, and decoding must raise
        // no report at all.
        EXPECT_FALSE(AsBitmap(b)->IsOpaque());
        EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
    }
    // Stored rows are bottom-up.
    VyrBytes b = VyrWriteBitmap(Source({"12", "34"}), VYR_ENCODING_NONE);
    // Stored row 0 is the source's bottom row "34", so its pixel 0 is 3. Row 1 is "12", whose
    // pixel 1 is 2. Row 2 is past the height, so it is null.
    EXPECT_EQ(AsBitmap(b)->GetPixelRow(0)[0], 3);
    EXPECT_EQ(AsBitmap(b)->GetPixelRow(1)[1], 2);
    EXPECT_EQ(AsBitmap(b)->GetPixelRow(2), nullptr);
    // No pixel equals the default key 0, and this bitmap reports itself opaque.
    EXPECT_TRUE(AsBitmap(b)->IsOpaque());

    // An empty picture (zero wide or zero high) writes and decodes in every encoding; the
    // validity test only warns about it.
    for (enumVyrBitmapEncoding e : {VYR_ENCODING_NONE, VYR_ENCODING_RLE_KEY, VYR_ENCODING_RLE_TRANSPARENT})
        for (int wide : {0, 1}) {
            VyrBitmapSource empty;
            // One loop pass makes a 3x0 picture, the other a 0x3 one.
            empty.Width = wide ? 3 : 0;
            empty.Height = wide ? 0 : 3;
            VyrBytes r = VyrWriteBitmap(empty, e);
            ASSERT_FALSE(r.empty()) << "encoding " << e;
            RecordingHook hook;
            std::vector<uint8_t> pixels, clear;
            EXPECT_TRUE(VyrDecodeBitmap(AsBitmap(r), unsigned(r.size()), pixels, clear)) << hook.All();
            // Decoding succeeds with nothing to decode, yet the zero-size warning is still raised.
            EXPECT_TRUE(pixels.empty() && clear.empty());
            EXPECT_TRUE(hook.Has("zero width or height")) << hook.All();
        }
}

TEST(Bitmap, TranslationTableMapsThePrivatePalette)
{
    // The target palette is black, then red, green and blue at 250. The private colours are
    // near-black, pure blue and mostly green.
    VyrBytes target = Palette({{0, 0, 0, 0}, {250, 0, 0, 0}, {0, 250, 0, 0}, {0, 0, 250, 0}});
    VyrBitmapSource s = Source({"012", "210"}, 0);
    s.Colors = {{1, 1, 1, 0}, {0, 0, 255, 0}, {0, 240, 10, 0}};
    VyrBytes b = VyrWriteBitmap(s, VYR_ENCODING_NONE);
    VyrBitmap* p = AsBitmap(b);
    ASSERT_EQ(VyrBitmap::IsValid(p, int(b.size())), 1);
    // The size is the 36-byte header, 5 bytes for each of the 3 private colours, and 2 rows padded
    // to 4: 36 + 15 + 8 = 59.
    EXPECT_EQ(b.size(), 36u + 5 * 3 + 4 * 2);

    RecordingHook hook;
    ASSERT_EQ(p->CreateXlatTable(AsPalette(target)), OK);
    // Each private colour maps to its nearest target entry: near-black to 0, blue to 3, green to
    // 2.
    EXPECT_EQ(std::vector<uint8_t>(p->GetXlatTable(), p->GetXlatTable() + 3), (std::vector<uint8_t>{0, 3, 2}));
    p->GetXlatTable()[0] = 1;  // so that the key colour visibly moves too
    // The pixels are remapped through the table, the private palette and its table are dropped,
    // and key 0 becomes 1.
    ASSERT_EQ(p->AdjustFromXlatTable(), OK);
    EXPECT_EQ(p->GetColorCount(), 0);
    EXPECT_EQ(p->GetXlatTable(), nullptr);
    EXPECT_EQ(p->GetKeyColor(), 1);
    // Stored row 0 is the source's bottom row "210". 2 maps to 2, 1 to 3 and 0 to the changed
    // entry 1, giving {2,3,1}.
    EXPECT_EQ(std::vector<uint8_t>(p->GetPixelRow(0), p->GetPixelRow(0) + 3), (std::vector<uint8_t>{2, 3, 1}));
    // With no table left, the second call changes no pixel and still reports success.
    EXPECT_EQ(p->AdjustFromXlatTable(), OK);  // nothing left to adjust
    EXPECT_EQ(p->GetPixelRow(0)[0], 2);
    EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();

    // Errors: no target palette, no table, compressed, a pixel beyond the private colours.
    EXPECT_EQ(p->CreateXlatTable(nullptr), NOT_OK);
    EXPECT_TRUE(hook.Has("VyrBitmap::CreateXlatTable() called with NULL VyrRgbPalette"));
    VyrBytes noTable = VyrWriteBitmap(s, VYR_ENCODING_NONE);
    // Clearing the offset keeps the private colours but removes their table, so both Create and
    // Adjust refuse.
    AsBitmap(noTable)->m_XlatTableOffset.Set(0);
    EXPECT_EQ(AsBitmap(noTable)->CreateXlatTable(AsPalette(target)), NOT_OK);
    EXPECT_TRUE(hook.Has("VyrBitmap::CreateXlatTable() called for bitmap with palette but no XlatTable"));
    EXPECT_EQ(AsBitmap(noTable)->AdjustFromXlatTable(), NOT_OK);
    EXPECT_TRUE(hook.Has("VyrBitmap::AdjustFromXlatTable() called for bitmap with palette but no XlatTable"));
    // The same source written with key RLE is compressed, so Adjust refuses it.
    VyrBytes packed = VyrWriteBitmap(s, VYR_ENCODING_RLE_KEY);
    EXPECT_EQ(AsBitmap(packed)->AdjustFromXlatTable(), NOT_OK);
    EXPECT_TRUE(hook.Has("Cannot AdjustFromXlatTable() for compressed bitmaps"));
    VyrBytes bad = VyrWriteBitmap(s, VYR_ENCODING_NONE);
    // Values 9 and 200 exceed the 3 private colours.
    AsBitmap(bad)->GetPixelData()[0] = 9;
    AsBitmap(bad)->GetPixelData()[1] = 200;
    hook.Clear();
    EXPECT_EQ(AsBitmap(bad)->AdjustFromXlatTable(), OK);
    // Adjust still reports success, and the two bad pixels give a single report.
    EXPECT_EQ(hook.Count("VyrBitmap contains invalid pixel value"), 1) << hook.All();
    EXPECT_EQ(AsBitmap(bad)->GetPixelData()[0], 9);  // left alone: the table has no entry for it
}

TEST(Bitmap, FillPixelsAndCopy)
{
    VyrBytes b = VyrWriteBitmap(Source({"123", "456"}), VYR_ENCODING_NONE);
    AsBitmap(b)->FillPixels(9);
    // FillPixels must set every byte of the pixel data, row padding included.
    for (unsigned i = 0; i < AsBitmap(b)->GetPixelDataSize(); ++i)
        EXPECT_EQ(AsBitmap(b)->GetPixelData()[i], 9);
    // Copy duplicates exactly the given number of bytes, which the memcmp compares against the
    // original.
    VyrBitmap* pCopy = AsBitmap(b)->Copy(int(b.size()));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(memcmp(pCopy, b.data(), b.size()), 0);
    VyrBitmap::Free(pCopy);

    RecordingHook hook;
    VyrBytes packed = VyrWriteBitmap(Source({"1123"}), VYR_ENCODING_RLE_KEY);
    VyrBytes before = packed;
    // A compressed bitmap is refused, and its bytes must stay untouched.
    AsBitmap(packed)->FillPixels(0);
    EXPECT_EQ(hook.Count("Cannot clear compressed bitmaps!"), 1);
    EXPECT_EQ(packed, before);
    AsBitmap(packed)->m_PixelDataSize.Set(0x10000000);  // claims more than it holds
    // The pixel size now claims more than the record's length, so Copy gives null instead of
    // reading past the end.
    EXPECT_EQ(AsBitmap(packed)->Copy(int(packed.size())), nullptr);
}

// ---------------------------------------------------------------------------------------------

TEST(BitmapFont, HeaderRulesAndGlyphs)
{
    // Glyph i has width i + 1 and a mask of two bytes per unit of width, all equal to i.
    std::vector<VyrGlyphSource> glyphs(3);
    for (int i = 0; i < 3; ++i) {
        glyphs[size_t(i)].Width = i + 1;
        glyphs[size_t(i)].Mask.assign(size_t(i + 1) * 2, uint8_t(i));
    }
    VyrBytes good = VyrWriteFont('A', 'C', 2, glyphs);
    // The size is a 24-byte header, then 3 glyph entries of 8 bytes, then the masks of 2, 4 and 6
    // bytes: 24 + 24 + 12 = 60.
    ASSERT_EQ(good.size(), 24u + 3 * 8 + 2 + 4 + 6);
    const VyrBitmapFont* f = AsFont(good);
    EXPECT_EQ(VyrBitmapFont::IsValid(f, unsigned(good.size())), 1);
    EXPECT_EQ(f->GetGlyphWidth('C'), 3);
    // 'C' is glyph 2, whose 6-byte mask is all 2s, so [5] is its last byte.
    EXPECT_EQ(f->GetGlyphMask('C')[5], 2);
    EXPECT_EQ(f->GetGlyphMask('D'), nullptr);
    // 'D' and '@' fall outside 'A' to 'C', so they get a null mask and width 0.
    EXPECT_EQ(f->GetGlyphWidth('@'), 0);

    struct Case {
        const char* name;
        std::function<void(VyrBytes&)> damage;
        unsigned size;
    } cases[] = {
        {"first above last", [](VyrBytes& b) { AsFont(b)->m_FirstChar.Set('D'); }, 0},
        {"table offset", [](VyrBytes& b) { AsFont(b)->m_TableOffset.Set(28); }, 0},
        {"mask offset", [](VyrBytes& b) { AsFont(b)->m_MaskOffset.Set(24 + 8 * 2); }, 0},
        {"last moved without its table", [](VyrBytes& b) { AsFont(b)->m_LastChar.Set('Z'); }, 0},
        {"mask beyond the record", [](VyrBytes&) {}, 24 + 3 * 8 + 11},
        {"glyph offset beyond the record",
         [](VyrBytes& b) { reinterpret_cast<VyrGlyphEntry*>(&b[24])->m_MaskOffset.Set(0xFFFFFFF0u); }, 1},
        {"header cut", [](VyrBytes&) {}, 20},
    };
    for (const Case& c : cases) {
        VyrBytes b = good;
        c.damage(b);
        // A size of 1 stands for the buffer's length. 0 and every other value are passed as given,
        // so "mask beyond the record" passes 59, one byte short of 60.
        unsigned size = c.size == 1 ? unsigned(b.size()) : c.size;
        EXPECT_EQ(VyrBitmapFont::IsValid(AsFont(b), size), 0) << c.name;
    }
    // A null font is refused as well.
    EXPECT_EQ(VyrBitmapFont::IsValid(nullptr, 0), 0);
}

}  // namespace
