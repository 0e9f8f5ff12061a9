// vyrasset_test.cpp -- PNG -> record -> pixels round trips for every encoding and the private
// palette, palettes from pictures and lists, fonts from DejaVu Sans, screenshots back to PNG, and
// the tool's exit status on bad input.
#include "tools/assetlib/convert.h"
#include "vyrraster/rendrbuf/rendrbuf.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// Path of the system DejaVu Sans font; the font test skips when it is not readable, and the render
// test leaves out its text part.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int Tool(const std::string& args)
{
    // The result is compared with the tool's exit status: 0 on success, 1 for bad input files and
    // 2 for bad command lines, as the case tables below expect.
    return RunBuildProgram("vyrasset", args);
}

// Six colours shared by every test. Index 0 (black) is the key colour in most tests, and index 5
// colours the long run in TestPicture; the fourth byte of each entry stays zero.
const std::vector<VyrRgbColor> kColors = {
    {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}, {200, 100, 50, 0}};

// An RGBA picture in palette colours: stripes, a long run, a transparent corner and border.
VyrImage TestPicture(int width = 150, int height = 9)
{
    VyrImage image;
    image.Width = width;
    image.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stripes cycle through indexes 1..5 and never reach 0, so no opaque pixel ever needs
            // the black key. For example, x=0,y=0 gives (0+0)%5=0, so kColors[1]; x=3,y=0 gives
            // kColors[2]; every x from 71 to 139 takes kColors[5].
            const VyrRgbColor& c = x > 70 && x < 140 ? kColors[5] : kColors[size_t(1 + (x / 3 + y) % 5)];
            // Clear pixels are the 4x3 top-left corner, the last column, and row 4 right of x=100.
            // In a 37x5 picture that last part finds no columns.
            bool clear = (x < 4 && y < 3) || x == width - 1 || (y == 4 && x > 100);
            // Alpha is only 0 or 255, so the 128 threshold used when checking cannot misjudge a
            // pixel; clear pixels still carry a colour in their RGB bytes.
            image.Rgba.insert(image.Rgba.end(), {c.m_Red, c.m_Green, c.m_Blue, uint8_t(clear ? 0 : 255)});
        }
    return image;
}

bool WritePng(const std::string& path, const VyrImage& image)
{
    png_image png;
    // The libpng simplified API needs the struct zeroed apart from version before a write.
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.Width);
    png.height = png_uint_32(image.Height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means the rows are packed Width*4 bytes apart. No colour map is passed,
    // and libpng returns nonzero on success.
    return png_image_write_to_file(&png, path.c_str(), 0, image.Rgba.data(), 0, 0) != 0;
}

// Every opaque pixel shows its picture colour through `colors`, every transparent one is clear.
void ExpectSamePicture(const VyrImage& image, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& clear,
                       const VyrRgbColor* colors, int colorCount, const std::string& what)
{
    // One index per pixel; `clear` is read at the same positions, nonzero where the decoder left
    // the pixel transparent.
    ASSERT_EQ(pixels.size(), size_t(image.Width) * size_t(image.Height)) << what;
    for (size_t i = 0; i < pixels.size(); ++i) {
        bool transparent = image.Rgba[4 * i + 3] < 128;
        ASSERT_EQ(clear[i] != 0, transparent) << what << " pixel " << i;
        if (transparent)
            continue;
        // The index is bounds-checked before it is used to look up `colors`.
        ASSERT_LT(pixels[i], colorCount) << what << " pixel " << i;
        const VyrRgbColor& c = colors[pixels[i]];
        ASSERT_EQ(c.m_Red, image.Rgba[4 * i]) << what << " pixel " << i;
        ASSERT_EQ(c.m_Green, image.Rgba[4 * i + 1]) << what << " pixel " << i;
        ASSERT_EQ(c.m_Blue, image.Rgba[4 * i + 2]) << what << " pixel " << i;
    }
}

TEST(Vyrasset, PngToBitmapDrawsBackTheSamePixels)
{
    TempDir dir;
    VyrImage picture = TestPicture();
    ASSERT_TRUE(WritePng(dir.File("pic.png"), picture));
    VyrImage read;
    std::string error;
    ASSERT_TRUE(VyrReadPng(dir.File("pic.png"), read, error)) << error;
    VyrBytes palette = VyrWritePalette(kColors);
    // The palette record is raw bytes that are read in place as a VyrRgbPalette.
    const VyrRgbPalette* pPalette = reinterpret_cast<const VyrRgbPalette*>(palette.data());

    // Each of the three encodings is run with both the screen palette and a palette stored in the
    // record.
    for (enumVyrBitmapEncoding e : {VYR_ENCODING_NONE, VYR_ENCODING_RLE_KEY, VYR_ENCODING_RLE_TRANSPARENT})
        for (bool privatePalette : {false, true}) {
            const std::string what = "encoding " + std::to_string(e) + (privatePalette ? " private" : "");
            VyrBitmapOptions options;
            options.Encoding = e;
            // Key 0 is black, which no opaque pixel of TestPicture uses, so transparency alone
            // decides which pixels take the key.
            options.KeyColor = 0;
            options.PrivatePalette = privatePalette;
            VyrBytes record;
            // The hook collects reports made during this pass; only the adjusted case checks that
            // it stayed empty.
            RecordingHook hook;
            ASSERT_TRUE(VyrBitmapFromImage(read, pPalette, options, record, error)) << what << ": " << error;
            VyrBitmap* pBitmap = reinterpret_cast<VyrBitmap*>(record.data());
            ASSERT_EQ(VyrBitmap::IsValid(pBitmap, int(record.size())), 1) << what;
            std::vector<uint8_t> pixels, clear;
            ASSERT_TRUE(VyrDecodeBitmap(pBitmap, unsigned(record.size()), pixels, clear)) << what;
            // With the shared palette, indexes point into kColors. With a private palette, they
            // point into the colours the record carries (GetColors/GetColorCount).
            if (!privatePalette) {
                ExpectSamePicture(picture, pixels, clear, kColors.data(), int(kColors.size()), what);
                continue;
            }
            ExpectSamePicture(picture, pixels, clear, pBitmap->GetColors(), pBitmap->GetColorCount(), what);
            // Translation onto the screen palette is only checked for unencoded pixels.
            if (e != VYR_ENCODING_NONE)
                continue;
            // Translated onto the screen palette, the picture is the same, the key still clear.
            ASSERT_EQ(pBitmap->AdjustFromXlatTable(), OK) << what;
            EXPECT_EQ(pBitmap->GetKeyColor(), 0);
            ASSERT_TRUE(VyrDecodeBitmap(pBitmap, unsigned(record.size()), pixels, clear)) << what;
            ExpectSamePicture(picture, pixels, clear, kColors.data(), int(kColors.size()), what + " adjusted");
            EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
        }
}

TEST(Vyrasset, OpaquePixelsNeverTakeTheKeyColour)
{
    // Black is the key: black pixels go to the next closest colour, not to transparency.
    VyrImage image;
    image.Width = 2;
    image.Height = 1;
    image.Rgba = {0, 0, 0, 255, 250, 250, 250, 255};
    VyrBytes palette = VyrWritePalette(kColors);
    VyrBitmapOptions options;
    VyrBytes record;
    std::string error;
    // Starting at -1 shows that the call wrote the count of pixels moved off the key.
    int moved = -1;
    ASSERT_TRUE(
        VyrBitmapFromImage(image, reinterpret_cast<VyrRgbPalette*>(palette.data()), options, record, error, &moved));
    const VyrBitmap* pBitmap = reinterpret_cast<const VyrBitmap*>(record.data());
    EXPECT_TRUE(pBitmap->IsOpaque());
    // Black is the key and this pixel is opaque, so it must take some other index; only 0 is ruled
    // out.
    EXPECT_NE(pBitmap->GetPixelRow(0)[0], 0);
    // 250,250,250 is closest to white, index 4.
    EXPECT_EQ(pBitmap->GetPixelRow(0)[1], 4);
    EXPECT_EQ(moved, 1);  // the black pixel, told to the user

    // A key past the palette's colours is never drawn: black keeps its colour, nothing moves,
    // and a transparent pixel takes the key, also with a private palette.
    image.Rgba.insert(image.Rgba.end(), {9, 9, 9, 0});
    image.Width = 3;
    // Only six colours exist, so index 200 matches no real colour and black no longer has to move.
    options.KeyColor = 200;
    for (bool bPrivate : {false, true}) {
        options.PrivatePalette = bPrivate;
        ASSERT_TRUE(VyrBitmapFromImage(image, reinterpret_cast<VyrRgbPalette*>(palette.data()), options, record, error,
                                       &moved))
            << error;
        pBitmap = reinterpret_cast<const VyrBitmap*>(record.data());
        EXPECT_EQ(moved, 0);
        // Indexes are only checked against the shared palette; with a private palette only the
        // moved count is checked.
        if (!bPrivate) {
            EXPECT_EQ(pBitmap->GetPixelRow(0)[0], 0);
            EXPECT_EQ(pBitmap->GetPixelRow(0)[2], 200);
        }
    }
}

TEST(Vyrasset, PalettesFromPicturesAndLists)
{
    TempDir dir;
    std::string error;
    std::vector<VyrRgbColor> colors;
    // An RGB picture of 4096 colours is cut down to 256 that stay near every pixel.
    VyrImage many;
    many.Width = 64;
    many.Height = 64;
    for (int i = 0; i < 4096; ++i)
        many.Rgba.insert(many.Rgba.end(), {uint8_t((i & 15) * 17), uint8_t(((i >> 4) & 15) * 17), uint8_t((i >> 8) * 17), 255});
    ASSERT_TRUE(VyrPaletteFromImage(many, 256, colors, error)) << error;
    ASSERT_EQ(colors.size(), 256u);
    VyrBytes record = VyrWritePalette(colors);
    const VyrRgbPalette* p = reinterpret_cast<const VyrRgbPalette*>(record.data());
    EXPECT_EQ(VyrRgbPalette::IsValid(p, unsigned(record.size())), 1);
    for (size_t i = 0; i < many.Rgba.size(); i += 4) {
        // The closest index is looked up in the written record, so the check goes through the same
        // record an engine would read.
        const VyrRgbColor& c = colors[p->GetClosestColorIndex(many.Rgba[i], many.Rgba[i + 1], many.Rgba[i + 2], 0, 255)];
        int d = abs(c.m_Red - many.Rgba[i]) + abs(c.m_Green - many.Rgba[i + 1]) + abs(c.m_Blue - many.Rgba[i + 2]);
        // The summed channel distance may be at most 120, which is 40 per channel on average.
        ASSERT_LE(d, 3 * 40) << "pixel " << i / 4;
    }

    // An indexed file keeps its own colours in its own order (written here by the tool's PNG writer).
    std::vector<VyrRgbColor> order = {kColors[4], kColors[2], kColors[5]};
    // A 3x1 indexed PNG with pixel indexes 2,0,1 and no clear mask. The colours read back must
    // keep the table's order, not the order of first use.
    ASSERT_TRUE(VyrWritePngIndexed(dir.File("ix.png"), 3, 1, {2, 0, 1}, order, nullptr, error)) << error;
    VyrImage indexed;
    ASSERT_TRUE(VyrReadPng(dir.File("ix.png"), indexed, error)) << error;
    ASSERT_TRUE(VyrPaletteFromImage(indexed, 256, colors, error)) << error;
    ASSERT_EQ(colors.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(memcmp(&colors[i], &order[i], 3), 0) << i;

    // Accepted forms are "#rrggbb", bare hex, and decimal "r,g,b". A "#" after whitespace starts a
    // comment, and line breaks and indentation are allowed.
    ASSERT_TRUE(VyrPaletteFromText("#000000 ff8000 # orange\n  1,2,3\n", colors, error)) << error;
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[1].m_Green, 0x80);
    EXPECT_EQ(colors[2].m_Blue, 3);
    // 300 does not fit a byte, so the whole text is refused and the message names the line.
    EXPECT_FALSE(VyrPaletteFromText("#000000 1,2,300", colors, error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST(Vyrasset, FontFromDejaVuSans)
{
    if (access(kDejaVu, R_OK) != 0)
        GTEST_SKIP() << kDejaVu << " is not installed";
    VyrFontOptions options;
    options.PixelSize = 16;
    VyrBytes record;
    std::string error;
    ASSERT_TRUE(VyrFontFromFile(kDejaVu, options, record, error)) << error;
    const VyrBitmapFont* f = reinterpret_cast<const VyrBitmapFont*>(record.data());
    ASSERT_EQ(VyrBitmapFont::IsValid(f, unsigned(record.size())), 1);
    // First and last character are left at their defaults, which give printable ASCII 32..126.
    EXPECT_EQ(f->GetFirstChar(), 32);
    EXPECT_EQ(f->GetLastChar(), 126);
    EXPECT_GE(f->GetHeight(), 16);
    EXPECT_LE(f->GetHeight(), 22);
    EXPECT_GT(f->GetGlyphWidth('W'), f->GetGlyphWidth('i'));
    // A mask byte of 0 marks ink, so this counts the inked pixels of one glyph.
    auto ink = [f](int ch) {
        int n = 0;
        for (int i = 0; i < f->GetGlyphWidth(ch) * f->GetHeight(); ++i)
            n += f->GetGlyphMask(ch)[i] == 0;
        return n;
    };
    EXPECT_EQ(ink(' '), 0);
    EXPECT_GT(ink('A'), 20);
    EXPECT_GT(ink('M'), ink('.'));
    // An underscore sits low, an apostrophe high.
    auto firstInkRow = [f](int ch) {
        for (int y = 0; y < f->GetHeight(); ++y)
            for (int x = 0; x < f->GetGlyphWidth(ch); ++x)
                if (f->GetGlyphMask(ch)[y * f->GetGlyphWidth(ch) + x] == 0)
                    return y;
        return -1;
    };
    EXPECT_GT(firstInkRow('_'), f->GetHeight() / 2);
    EXPECT_LT(firstInkRow('\''), f->GetHeight() / 2);

    // A last character above 127 is refused, and the message names the allowed range.
    options.Last = 200;
    EXPECT_FALSE(VyrFontFromFile(kDejaVu, options, record, error));
    EXPECT_NE(error.find("0..127"), std::string::npos) << error;

    // Damaged fonts are refused with a message, never turned into a glyph box of negative
    // height or gigabytes of masks: the ascender below the descender ("hhea"), and 16 units to
    // the em ("head") so that every glyph comes out 128 times too big.
    VyrBytes original;
    ASSERT_TRUE(VyrReadFile(kDejaVu, original, error)) << error;
    TempDir dir;
    struct {
        const char* table;
        size_t at;
        std::vector<uint8_t> bytes;
        int size;
        const char* message;
    } damages[] = {
        {"hhea", 4, {0xF8, 0x30, 0x07, 0xD0}, 16, "unusable metrics"},  // ascender -2000, descender +2000
        {"head", 18, {0x00, 0x10}, 100, "glyphs too large"},
    };
    for (auto& damage : damages) {
        VyrBytes ttf = original;
        // Reads a big-endian 16-bit value at a byte offset into the copy.
        auto be16 = [&ttf](size_t at) { return unsigned(ttf[at] << 8 | ttf[at + 1]); };
        bool patched = false;
        // be16(4) is the table count of the font header. The table directory starts at byte 12
        // with 16-byte entries: tag, checksum, offset, length.
        for (unsigned i = 0; i < be16(4) && !patched; ++i) {
            const size_t entry = 12 + 16 * size_t(i);
            if (memcmp(&ttf[entry], damage.table, 4) != 0)
                continue;
            // The table's 32-bit offset is read as two big-endian halves from bytes 8..11 of its
            // entry.
            const size_t table = size_t(be16(entry + 8)) << 16 | be16(entry + 10);
            memcpy(&ttf[table + damage.at], damage.bytes.data(), damage.bytes.size());
            patched = true;
        }
        ASSERT_TRUE(patched) << damage.table;
        ASSERT_TRUE(VyrWriteFile(dir.File("damaged.ttf"), ttf, error)) << error;
        // Last was left at 200 by the refusal check above, so it is reset for the damaged fonts.
        options.Last = 126;
        options.PixelSize = damage.size;
        EXPECT_FALSE(VyrFontFromFile(dir.File("damaged.ttf"), options, record, error)) << damage.table;
        EXPECT_NE(error.find(damage.message), std::string::npos) << error;
    }
}

// A screenshot-style BMP file image: 8 bits, colour table, rows bottom-up (or top-down).
VyrBytes Bmp(int width, int height, const std::vector<uint8_t>& topFirst, bool topDown)
{
    // BMP rows are padded to a multiple of 4 bytes. For example, width 6 gives a stride of 8, and
    // the pixels start at 14+40+24=78.
    const int stride = (width + 3) & ~3;
    const uint32_t offset = 14 + 40 + 4 * uint32_t(kColors.size());
    VyrBytes b(offset + size_t(stride) * size_t(height), 0);
    // BMP header fields are little-endian 32-bit values, written through VyrLE32.
    auto put32 = [&b](size_t at, uint32_t v) { reinterpret_cast<VyrLE32*>(&b[at])->Set(v); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A negative height marks top-down rows; the cast keeps its two's-complement bits.
    put32(22, uint32_t(topDown ? -height : height));
    b[26] = 1;
    // Byte 26 is the plane count (1) and byte 28 the bits per pixel (8); field 46 holds the number
    // of colour table entries.
    b[28] = 8;
    put32(46, uint32_t(kColors.size()));
    for (size_t i = 0; i < kColors.size(); ++i) {
        // Colour table entries are stored blue, green, red, then a reserved zero byte.
        b[54 + 4 * i] = kColors[i].m_Blue;
        b[54 + 4 * i + 1] = kColors[i].m_Green;
        b[54 + 4 * i + 2] = kColors[i].m_Red;
    }
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the last picture row first, so picture row y lands at file row
        // height-1-y.
        int row = topDown ? y : height - 1 - y;
        memcpy(&b[offset + size_t(row) * size_t(stride)], &topFirst[size_t(y) * size_t(width)], size_t(width));
    }
    return b;
}

TEST(Vyrasset, CommandLineRoundTripAndErrors)
{
    TempDir dir;
    std::string error;
    VyrImage picture = TestPicture(37, 5);
    ASSERT_TRUE(WritePng(dir.File("pic.png"), picture));
    dir.Write("pal.txt", "#000000 #ff0000 #00ff00 #0000ff #ffffff 200,100,50\n");
    // Each path is wrapped in single quotes: d opens the quote and the file name closes it.
    const std::string d = "'" + dir.Path() + "/";
    ASSERT_EQ(Tool("palette " + d + "pal.txt' " + d + "pal.cmap'"), 0);
    for (const char* e : {"none", "key", "alpha"}) {
        ASSERT_EQ(Tool("bitmap " + d + "pic.png' " + d + "pic.bmap' --palette " + d + "pal.cmap' --encoding " + e), 0) << e;
        ASSERT_EQ(Tool("png " + d + "pic.bmap' " + d + "back.png' --palette " + d + "pal.cmap'"), 0) << e;
        VyrImage back;
        ASSERT_TRUE(VyrReadPng(dir.File("back.png"), back, error)) << error;
        ASSERT_EQ(back.Width, picture.Width);
        ASSERT_EQ(back.Height, picture.Height);
        for (size_t i = 0; i < back.Rgba.size(); i += 4) {
            // For transparent pixels only alpha 0 must come back; their colour bytes are not
            // compared.
            if (picture.Rgba[i + 3] == 0) {
                ASSERT_EQ(back.Rgba[i + 3], 0) << e << " pixel " << i / 4;
                continue;
            }
            // Opaque pixels must come back byte for byte, alpha 255 included.
            ASSERT_EQ(memcmp(&back.Rgba[i], &picture.Rgba[i], 4), 0) << e << " pixel " << i / 4;
        }
    }

    // Screenshots, in both row orders, back to PNG.
    std::vector<uint8_t> shot = {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 1, 1, 1, 2, 2, 2};
    for (bool topDown : {false, true}) {
        VyrBytes bmp = Bmp(6, 3, shot, topDown);
        ASSERT_TRUE(VyrWriteFile(dir.File("shot.bmp"), bmp, error));
        ASSERT_EQ(Tool("png " + d + "shot.bmp' " + d + "shot.png'"), 0);
        VyrImage back;
        ASSERT_TRUE(VyrReadPng(dir.File("shot.png"), back, error)) << error;
        ASSERT_EQ(back.Width, 6);
        for (size_t i = 0; i < shot.size(); ++i)
            ASSERT_EQ(memcmp(&back.Rgba[4 * i], &kColors[shot[i]], 3), 0) << "pixel " << i;
    }

    // Bad input: exit status 1; bad command lines: 2. Nothing crashes.
    VyrBytes bmp = Bmp(6, 3, shot, false);
    // Cutting 5 bytes leaves the last pixel rows short of what the header promises; the bitmap
    // record below is cut in half.
    bmp.resize(bmp.size() - 5);
    VyrWriteFile(dir.File("cut.bmp"), bmp, error);
    VyrBytes bitmap;
    VyrReadFile(dir.File("pic.bmap"), bitmap, error);
    bitmap.resize(bitmap.size() / 2);
    VyrWriteFile(dir.File("cut.bmap"), bitmap, error);
    dir.Write("junk.png", "not a picture");
    struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate a b", 2},
        {"bitmap " + d + "pic.png' " + d + "x'", 2},  // no palette
        {"bitmap " + d + "pic.png' " + d + "x' --palette " + d + "pal.cmap' --encoding zip", 2},
        {"font a", 2},
        {"font " + d + "pal.txt' " + d + "x' --first 200", 2},
        {"bitmap " + d + "missing.png' " + d + "x' --palette " + d + "pal.cmap'", 1},
        {"bitmap " + d + "junk.png' " + d + "x' --palette " + d + "pal.cmap'", 1},
        {"bitmap " + d + "pic.png' " + d + "x' --palette " + d + "pal.txt'", 1},
        {"bitmap " + d + "pic.png' " + d + "x' --palette " + d + "pal.cmap' --key 255", 0},
        {"bitmap " + d + "pic.png' " + d + "x' --palette " + d + "pal.cmap' --key 256", 2},
        {"palette " + d + "junk.png' " + d + "x'", 1},
        {"font " + d + "pal.txt' " + d + "x'", 1},
        {"png " + d + "cut.bmp' " + d + "x.png'", 1},
        {"png " + d + "cut.bmap' " + d + "x.png' --palette " + d + "pal.cmap'", 1},
        {"png " + d + "pal.txt' " + d + "x.png'", 1},
        {"--help", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tool(c.args), c.status) << c.args;
}

// Checks files from another PNG writer: a 12x6 blue canvas with a red rectangle, a white point and
// a transparent top-left pixel, forced to a palette PNG by PNG8.
TEST(Vyrasset, IndependentPictureFromImageMagick)
{
    // A palette PNG with transparency written by another program converts and reads back.
    if (access("/usr/bin/convert", X_OK) != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    std::string cmd = "/usr/bin/convert -size 12x6 xc:'#0000ff' -fill '#ff0000' -draw 'rectangle 2,1 8,4' "
                      "-fill '#ffffff' -draw 'point 11,5' -alpha set -fill none -draw 'color 0,0 point' "
                      "PNG8:'" + dir.File("im.png") + "' 2>/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    VyrImage image;
    std::string error;
    ASSERT_TRUE(VyrReadPng(dir.File("im.png"), image, error)) << error;
    ASSERT_EQ(image.Width, 12);
    // Byte 3 is the alpha of pixel (0,0).
    EXPECT_EQ(image.Rgba[3], 0);  // the transparent corner
    VyrBytes palette = VyrWritePalette(kColors);
    VyrBitmapOptions options;
    options.Encoding = VYR_ENCODING_RLE_KEY;
    VyrBytes record;
    ASSERT_TRUE(VyrBitmapFromImage(image, reinterpret_cast<VyrRgbPalette*>(palette.data()), options, record, error))
        << error;
    std::vector<uint8_t> pixels, clear;
    ASSERT_TRUE(VyrDecodeBitmap(reinterpret_cast<VyrBitmap*>(record.data()), unsigned(record.size()), pixels, clear));
    ExpectSamePicture(image, pixels, clear, kColors.data(), int(kColors.size()), "ImageMagick picture");
    // Pixels are indexed y*12+x, so (2,1) inside the rectangle must be red, index 1, and (11,5)
    // white, index 4.
    EXPECT_EQ(pixels[1 * 12 + 2], 1);   // red rectangle
    EXPECT_EQ(pixels[5 * 12 + 11], 4);  // white point

    // And the PNG written back reads the same in ImageMagick, transparent corner included.
    ASSERT_TRUE(VyrWritePngIndexed(dir.File("back.png"), 12, 6, pixels, kColors, &clear, error)) << error;
    std::string read = "/usr/bin/convert '" + dir.File("back.png") + "' -depth 8 rgba:- 2>/dev/null";
    FILE* f = popen(read.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // One byte more than expected is read, so extra output from convert would show up as a count
    // above 288.
    std::vector<uint8_t> rgba(12 * 6 * 4 + 1);
    size_t n = fread(rgba.data(), 1, rgba.size(), f);
    pclose(f);
    ASSERT_EQ(n, 12u * 6 * 4);
    rgba.resize(n);
    // ImageMagick's RGBA output must equal byte for byte what VyrReadPng read from ImageMagick's
    // own file.
    EXPECT_EQ(rgba, image.Rgba);
}

TEST(Vyrasset, RenderBufferDrawsConvertedPicturesAndText)
{
    // What the converter makes, the engine draws: bitmaps of every encoding land as the picture
    // (transparent pixels keep the background), a DejaVu font draws its glyph masks, and the
    // screenshot converts back to the same pixels.
    TempDir dir;
    VyrImage picture = TestPicture(150, 9);
    VyrBytes palette = VyrWritePalette(kColors);
    // Background 250 is outside kColors, so any pixel a bitmap drew over by mistake shows up.
    const int W = 200, H = 40, background = 250;
    // One byte per pixel, 200x40.
    std::vector<unsigned char> memory(size_t(W) * H);
    VyrRenderBuffer buffer;
    ASSERT_EQ(buffer.Create(memory.data(), W, H, int(memory.size()), 0, 0), OK);
    for (enumVyrBitmapEncoding e : {VYR_ENCODING_NONE, VYR_ENCODING_RLE_KEY, VYR_ENCODING_RLE_TRANSPARENT}) {
        VyrBitmapOptions options;
        options.Encoding = e;
        VyrBytes record;
        std::string error;
        ASSERT_TRUE(VyrBitmapFromImage(picture, reinterpret_cast<VyrRgbPalette*>(palette.data()), options, record,
                                       error));
        RecordingHook hook;
        buffer.ClearBuffer(background);
        buffer.DrawBitmap(reinterpret_cast<VyrBitmap*>(record.data()), 100, 20, 1);
        EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
        // The drawing point is the bitmap's centre. For the 150x9 picture, left is 100-75=25 and
        // top is 20-4=16.
        const int left = 100 - picture.Width / 2, top = 20 - picture.Height / 2;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const uint8_t* rgba = &picture.Rgba[4 * (size_t(y) * size_t(picture.Width) + size_t(x))];
                const unsigned char v = *buffer.GetPixelAddress(left + x, top + y);
                if (rgba[3] == 0) {
                    // A transparent pixel must leave the background as it was, in every encoding.
                    ASSERT_EQ(v, background) << "encoding " << e << " at " << x << "," << y;
                    continue;
                }
                ASSERT_LT(v, kColors.size()) << "encoding " << e << " at " << x << "," << y;
                ASSERT_EQ(memcmp(&kColors[v], rgba, 3), 0) << "encoding " << e << " at " << x << "," << y;
            }
    }

    if (access(kDejaVu, R_OK) == 0) {
        VyrFontOptions options;
        VyrBytes font;
        std::string error;
        ASSERT_TRUE(VyrFontFromFile(kDejaVu, options, font, error)) << error;
        const VyrBitmapFont* f = reinterpret_cast<const VyrBitmapFont*>(font.data());
        buffer.ClearBuffer(0);
        // After ClearBuffer(0), ink is expected to hold 4 and every other pixel to keep 0.
        ASSERT_EQ(buffer.RenderText(f, 3, 2, "Hg", 4, 0), OK);
        const int hw = f->GetGlyphWidth('H');
        for (int y = 0; y < f->GetHeight(); ++y)
            for (int x = 0; x < hw + f->GetGlyphWidth('g'); ++x) {
                // The glyphs stand side by side with no gap: columns below the width of 'H' belong
                // to 'H', the rest to 'g' shifted left by that width.
                const int ch = x < hw ? 'H' : 'g', gx = x < hw ? x : x - hw;
                const bool ink = f->GetGlyphMask(ch)[y * f->GetGlyphWidth(ch) + gx] == 0;
                ASSERT_EQ(*buffer.GetPixelAddress(3 + x, 2 + y), ink ? 4 : 0) << x << "," << y;
            }
    }

    // The screenshot's colour table comes from the palette set here, so PNG colours can be checked
    // against kColors.
    buffer.SetPalette(reinterpret_cast<VyrRgbPalette*>(palette.data()), 0);
    int size = 0;
    void* pShot = buffer.ScreenShot(size, 1);
    ASSERT_NE(pShot, nullptr);
    std::string error;
    VyrBytes bmp(static_cast<uint8_t*>(pShot), static_cast<uint8_t*>(pShot) + size);
    // The screenshot buffer is released with free after its bytes are copied.
    free(pShot);
    ASSERT_TRUE(VyrWriteFile(dir.File("shot.bmp"), bmp, error));
    ASSERT_EQ(Tool("png '" + dir.File("shot.bmp") + "' '" + dir.File("shot.png") + "'"), 0);
    VyrImage back;
    ASSERT_TRUE(VyrReadPng(dir.File("shot.png"), back, error)) << error;
    ASSERT_EQ(back.Width, W);
    ASSERT_EQ(back.Height, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(memcmp(&back.Rgba[4 * (size_t(y) * W + size_t(x))], &kColors[*buffer.GetPixelAddress(x, y)], 3), 0)
                << x << "," << y;
}

// compare: a screenshot and its PNG are the same picture; one changed pixel is found, named and
// drawn red in the difference picture; other sizes and unreadable files are differences too.
TEST(Vyrasset, ComparePicturesAndDrawTheDifference)
{
    TempDir dir;
    std::string error;
    std::vector<uint8_t> shot = {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 1, 1, 1, 2, 2, 2};
    ASSERT_TRUE(VyrWriteFile(dir.File("shot.bmp"), Bmp(6, 3, shot, false), error));
    const std::string d = "'" + dir.Path() + "/";
    ASSERT_EQ(Tool("png " + d + "shot.bmp' " + d + "shot.png'"), 0);
    EXPECT_EQ(Tool("compare " + d + "shot.png' " + d + "shot.bmp' --diff " + d + "same.png'"), 0);
    EXPECT_FALSE(FileExists(dir.File("same.png")));

    // Index 10 is row 1, column 4 (6*1+4); its value changes from 1 to 3. The other file is also
    // written top-down, so only the pixels are compared, not the row order.
    shot[6 + 4] = 3;  // row 1, column 4
    ASSERT_TRUE(VyrWriteFile(dir.File("other.bmp"), Bmp(6, 3, shot, true), error));
    EXPECT_EQ(Tool("compare " + d + "shot.png' " + d + "other.bmp' --diff " + d + "diff.png'"), 1);
    VyrImage diff;
    ASSERT_TRUE(VyrReadPng(dir.File("diff.png"), diff, error)) << error;
    ASSERT_EQ(diff.Width, 6);
    ASSERT_EQ(diff.Height, 3);
    for (size_t i = 0; i < 18; ++i) {
        const uint8_t* p = &diff.Rgba[4 * i];
        // The difference picture marks the one changed pixel pure red and shows every other pixel
        // in grey.
        bool red = p[0] == 255 && p[1] == 0 && p[2] == 0;
        EXPECT_EQ(red, i == 10) << "pixel " << i;
        EXPECT_TRUE(red || (p[0] == p[1] && p[1] == p[2])) << "pixel " << i << " is not grey";
    }

    // Same width but one row fewer, so the size alone makes the pictures differ.
    ASSERT_TRUE(VyrWriteFile(dir.File("small.bmp"), Bmp(6, 2, std::vector<uint8_t>(12, 1), false), error));
    struct {
        std::string args;
        int status;
    } cases[] = {
        {"compare " + d + "shot.png' " + d + "small.bmp'", 1},
        {"compare " + d + "shot.png' " + d + "missing.png'", 1},
        {"compare " + d + "shot.png'", 2},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tool(c.args), c.status) << c.args;
}

}  // namespace
