// text_shot_test.cpp -- bitmap-font text on the render buffer (clipping on every edge, glyph
// ranges, refused fonts and strings) and the BMP screenshot, checked field by field and
// cross-checked with an independent reader (ImageMagick) when it is installed.
#include "tests/rendrbuf/canvas.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

// BIG and SMALL put the text origin at the ends of the int range, and BIG - 4 starts the eight
// columns of "ABCA" four columns before INT_MAX. The drawer must clip these cases and return OK
// without reporting anything.
const int BIG = INT_MAX, SMALL = INT_MIN;

// Glyphs 'A' (2 wide), 'B' (3), 'C' (1), three rows high; '#' is ink.
std::vector<uint8_t> TestFont()
{
    // Each string holds one glyph's cells row by row, width times three characters: 'A' is "#." /
    // ".#" / "##" (2 x 3 = 6), 'B' is "###" / "..." / "#.#" (9) and 'C' is "#" / "." / "#" (3).
    return MakeFont('A', 3, {"#..###", "###...#.#", "#.#"}, {2, 3, 1});
}

// The text "ABCA" as ink columns: mask value at (column, row), 0 = ink.
int InkAt(int column, int row)
{
    // These are the glyph rows of A, B, C, A laid side by side, 2 + 3 + 1 + 2 = 8 columns. Row 0,
    // for example, is "#." + "###" + "#" + "#.".
    static const std::string line[3] = {"#.#####.", ".#.....#", "###.####"};
    return line[row][size_t(column)] == '#' ? 0 : 1;
}

TEST(RenderBufferText, GlyphsClipAtEveryEdgeWithAndWithoutBackground)
{
    // The hook collects every report. The loop below passes origins far outside the canvas, and
    // the final check requires that clipping them produced no report at all.
    RecordingHook hook;
    std::vector<uint8_t> font = TestFont();
    std::vector<int> xs, ys;
    // Text eight wide on a 16-wide canvas: -9 puts it wholly off the left edge, -7 ... -1 clip it
    // on the left, 9 ... 15 clip it on the right and 16 or 17 put it wholly off the right edge.
    for (int x = -9; x <= 17; x++)
        xs.push_back(x);
    // Three rows high on 12 rows: -4 and -3 lie wholly above, -2 and -1 are clipped at the top, 10
    // and 11 are clipped at the bottom, 12 and 13 lie wholly below.
    for (int y = -4; y <= 13; y++)
        ys.push_back(y);
    xs.insert(xs.end(), {SMALL, BIG, BIG - 4});
    ys.insert(ys.end(), {SMALL, BIG});
    // Background 0 leaves the non-ink cells of each glyph untouched, so they keep PAPER.
    // Background 5 paints them. The invert pass runs every case again with the canvas rows in the
    // other order.
    for (int background : {0, 5})
        for (int invert = 0; invert <= 1; invert++)
            for (int x : xs)
                for (int y : ys) {
                    Canvas c(16, 12, invert);
                    ASSERT_EQ(c.Buffer.RenderText(AsFont(font), x, y, "ABCA", 1, background), OK);
                    ASSERT_TRUE(c.GuardsIntact());
                    for (int py = 0; py < 12; py++)
                        for (int px = 0; px < 16; px++) {
                            // The subtraction is done in long long because px - x overflows int at
                            // the extreme origins: px = 0 with x = SMALL gives 2147483648.
                            long long col = (long long)px - x, row = (long long)py - y;
                            int expected = Canvas::PAPER;
                            // Worked case: text at (3,2). Pixel (3,2) is column 0, row 0, which is
                            // ink and so colour 1. Pixel (4,2) is column 1, row 0, which is '.'
                            // and so shows the background or PAPER. Pixel (11,2) is column 8, past
                            // the text, and so shows PAPER.
                            if (col >= 0 && col < 8 && row >= 0 && row < 3)
                                expected = InkAt(int(col), int(row)) == 0 ? 1 : (background ? background : int(Canvas::PAPER));
                            ASSERT_EQ(c.At(px, py), expected)
                                << "text at " << x << "," << y << " bg " << background << " invert " << invert
                                << " pixel " << px << "," << py << "\n" << c.Picture();
                        }
                }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(RenderBufferText, CharactersOutsideTheFontAreRefusedBeforeDrawing)
{
    RecordingHook hook;
    std::vector<uint8_t> font = TestFont();
    Canvas c(16, 12, 0);
    // The bad character comes last: nothing of the good ones may be drawn either.
    for (const char* text : {"AB?", "ABD", "\xE9"}) {
        // The background is 5, so even a non-ink cell drawn before the check would show up in the
        // PAPER sweep below.
        EXPECT_EQ(c.Buffer.RenderText(AsFont(font), 2, 2, text, 1, 5), NOT_OK) << text;
        EXPECT_EQ(c.Buffer.GetTextLength(AsFont(font), text), 0u) << text;
    }
    // Three strings, each passed to both RenderText and GetTextLength, produce each of the two
    // messages three times.
    EXPECT_EQ(hook.Count("String contains invalid characters for the given font!"), 3);
    EXPECT_EQ(hook.Count("text string contains invalid characters for the given font!\n"), 3);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(c.At(x, y), Canvas::PAPER);
    // The length is the sum of the glyph widths: 2 + 3 + 1 + 2 = 8.
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(font), "ABCA"), 8u);
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(font), ""), 0u);

    // Characters are signed bytes: a font for the range -23 ... -22 draws "\xE9\xEA".
    std::vector<uint8_t> high = MakeFont(-23, 1, {"##", "#"}, {2, 1});
    // Glyph -23 is "##" (two wide) and glyph -22 is "#" (one wide). Colour 3 therefore covers
    // columns 0 to 2, and column 3 stays PAPER.
    EXPECT_EQ(c.Buffer.RenderText(AsFont(high), 0, 0, "\xE9\xEA", 3, 0), OK);
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(high), "\xE9\xEA"), 3u);
    EXPECT_EQ(c.At(0, 0), 3);
    EXPECT_EQ(c.At(2, 0), 3);
    EXPECT_EQ(c.At(3, 0), Canvas::PAPER);
}

TEST(RenderBufferText, RefusedFontsAndNullArguments)
{
    RecordingHook hook;
    std::vector<uint8_t> font = TestFont();
    Canvas c(16, 12, 0);
    // A null font or a null string makes RenderText fail with its own message. GetTextLength
    // returns 0 for either and uses a single shared message, which is counted twice.
    EXPECT_EQ(c.Buffer.RenderText(nullptr, 0, 0, "A", 1, 0), NOT_OK);
    EXPECT_EQ(hook.Count("NULL font resource was passed!"), 1);
    EXPECT_EQ(c.Buffer.RenderText(AsFont(font), 0, 0, nullptr, 1, 0), NOT_OK);
    EXPECT_EQ(hook.Count("NULL text string was passed!"), 1);
    EXPECT_EQ(c.Buffer.GetTextLength(nullptr, "A"), 0u);
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(font), nullptr), 0u);
    EXPECT_EQ(hook.Count("Font resource or Text points to zero!\n"), 2);

    // Header rules: first above last, table offset not 24, mask offset not where the table ends.
    struct { size_t at; uint32_t value; int bytes; } broken[] = {{4, 'D', 2}, {12, 25, 4}, {16, 40, 4}};
    for (auto& b : broken) {
        std::vector<uint8_t> bad = font;
        PutLE(bad, b.at, b.value, b.bytes);
        EXPECT_EQ(c.Buffer.RenderText(AsFont(bad), 0, 0, "A", 1, 0), NOT_OK);
        EXPECT_EQ(c.Buffer.GetTextLength(AsFont(bad), "A"), 0u);
    }
    // Each broken header produces each of the two messages once, over the two calls.
    EXPECT_EQ(hook.Count("Given font resource is not valid!"), 3);
    EXPECT_EQ(hook.Count("invalid font resource"), 3);

    // With the record's length known, a glyph whose mask runs past the record is refused; the
    // intact record of the same length is drawn.
    unsigned int length = unsigned(font.size());
    // With the record length given, "AB" still measures 2 + 3 = 5.
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(font), "AB", length), 5u);
    std::vector<uint8_t> past = font;
    // The 'B' entry is the second 8-byte entry, at 24 + 8, and its mask offset sits 4 bytes into
    // it. The value 100 points past the end of the record, yet the call draws only "A". The font
    // is refused as a whole, and across the two calls the count rises by one.
    PutLE(past, 24 + 8 + 4, 100, 4);  // 'B' mask offset
    EXPECT_EQ(c.Buffer.RenderText(AsFont(past), 0, 0, "A", 1, 0, length), NOT_OK);
    EXPECT_EQ(c.Buffer.GetTextLength(AsFont(past), "A", length), 0u);
    EXPECT_EQ(hook.Count("Given font resource is not valid!"), 4);
    // Nothing drawn during this test, including the refused draws, may have touched the canvas.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(c.At(x, y), Canvas::PAPER);
}

// --- screenshots -----------------------------------------------------------------------------

uint32_t Le(const unsigned char* p, int bytes)
{
    // Reads a little-endian field by shifting in bytes from the highest one down. For example, the
    // bytes 0x40 0x01 with bytes = 2 give 0x0140 = 320.
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

VyrRgbPalette* TestPalette(int count)
{
    VyrRgbPalette* p = VyrRgbPalette::Create(count);
    for (int i = 0; i < count; i++)
        p->SetColor(unsigned(i), unsigned(40 * i + 10), unsigned(255 - 30 * i), unsigned((i * 97) % 256));
    return p;
}

TEST(RenderBufferScreenShot, RefusesWithoutPaletteOrWithUnusableDivisor)
{
    Canvas c(16, 12, 0);
    int size = 123;
    // Without a palette the shot is refused, and the size out-parameter is set to 0 instead of
    // keeping 123.
    EXPECT_EQ(c.Buffer.ScreenShot(size, 1), nullptr);
    EXPECT_EQ(size, 0);
    c.Buffer.SetPalette(TestPalette(4), 1);
    // 0 and -1 are not positive, and 3, 6 and 100 do not divide the width 16. The accepted
    // divisors later in this file all divide their widths, while the heights 11 and 7 are not
    // multiples of all of them.
    for (int divisor : {0, -1, 3, 6, 100}) {
        EXPECT_EQ(c.Buffer.ScreenShot(size, divisor), nullptr) << divisor;
        EXPECT_EQ(size, 0);
    }
    Canvas empty(16, 12, 0);
    empty.Buffer.SetPalette(TestPalette(0), 1);
    // A palette with no entries is refused as well.
    EXPECT_EQ(empty.Buffer.ScreenShot(size, 1), nullptr);
}

TEST(RenderBufferScreenShot, HeadersPaletteAndSampledPixels)
{
    {
        std::vector<unsigned char> mem(640 * 480, 0);
        VyrRenderBuffer rb;
        ASSERT_EQ(rb.Create(mem.data(), 640, 480, int(mem.size()), 0, 0), OK);
        rb.SetPalette(TestPalette(16), 1);
        int size = 0;
        unsigned char* p = static_cast<unsigned char*>(rb.ScreenShot(size, 2));
        ASSERT_NE(p, nullptr);
        // A 14-byte file header, a 40-byte info header and 16 colours of 4 bytes each give a pixel
        // offset of 118. Rows of 320 bytes are already a multiple of 4, so the pixel data is 320 x
        // 240 bytes.
        int offset = 14 + 40 + 16 * 4;
        EXPECT_EQ(size, offset + 320 * 240);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 2), "BM");
        // Each triple is (offset, width in bytes, expected value). The positive height of 240
        // marks rows as stored bottom-up, 8 bits per pixel with compression 0 means plain indices,
        // 2953 pixels per metre is about 75 dpi on both axes, and the colours used and the
        // important colours are both 16.
        uint32_t expected[][3] = {{2, 4, uint32_t(size)}, {6, 4, 0},  {10, 4, uint32_t(offset)}, {14, 4, 40},
                                  {18, 4, 320},           {22, 4, 240}, {26, 2, 1},  {28, 2, 8},  {30, 4, 0},
                                  {34, 4, 320 * 240},     {38, 4, 2953}, {42, 4, 2953}, {46, 4, 16}, {50, 4, 16}};
        for (auto& e : expected)
            EXPECT_EQ(Le(p + e[0], int(e[1])), e[2]) << "field at " << e[0];
        // Colour table: blue, green, red, 0.
        EXPECT_EQ(p[54 + 4 * 3 + 0], (3 * 97) % 256);
        EXPECT_EQ(p[54 + 4 * 3 + 1], 255 - 90);
        EXPECT_EQ(p[54 + 4 * 3 + 2], 130);
        EXPECT_EQ(p[54 + 4 * 3 + 3], 0);
        // The shot is released with free.
        free(p);
    }
    // Sampling every divisor-th pixel into bottom-up rows padded to 4 bytes, in both row orders.
    for (int invert = 0; invert <= 1; invert++)
        for (int divisor : {1, 2, 4, 5}) {
            Canvas c(20, 11, invert);
            for (int y = 0; y < 11; y++)
                for (int x = 0; x < 20; x++)
                    *c.Buffer.GetPixelAddress(x, y) = (unsigned char)(x + 20 * y);
            c.Buffer.SetPalette(TestPalette(256), 1);
            int size = 0;
            unsigned char* p = static_cast<unsigned char*>(c.Buffer.ScreenShot(size, divisor));
            ASSERT_NE(p, nullptr);
            // Width and height are truncated, and rows are padded up to a multiple of 4. Divisor 4
            // gives w = 5, h = 2 and stride 8. Divisor 5 gives w = 4, h = 2 and stride 4.
            int w = 20 / divisor, h = 11 / divisor, stride = (w + 3) & ~3;
            // The 1024 is the 256-colour table at 4 bytes per entry.
            ASSERT_EQ(size, 14 + 40 + 1024 + stride * h);
            for (int row = 0; row < h; row++)
                for (int col = 0; col < stride; col++) {
                    // File row 0 is the lowest sampled row. With divisor 4, row 0 is picture row
                    // 4, so column 2 must hold 2 x 4 + 80 = 88.
                    int pictureRow = (h - 1 - row) * divisor;
                    // Padding bytes after the w sampled pixels must be zero.
                    int expected = col < w ? (col * divisor + 20 * pictureRow) & 0xFF : 0;
                    ASSERT_EQ(p[14 + 40 + 1024 + row * stride + col], expected)
                        << "divisor " << divisor << " invert " << invert << " row " << row << " col " << col;
                }
            free(p);
        }
}

// --- the same picture through ImageMagick ------------------------------------------------------

bool HaveImageMagick()
{
    // Both tools must name ImageMagick in their version output, and their error output is
    // discarded.
    return system("identify -version 2>/dev/null | grep -q ImageMagick && "
                  "convert -version 2>/dev/null | grep -q ImageMagick") == 0;
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    // When popen fails the result is an empty string, which then fails whichever comparison uses
    // it.
    FILE* f = popen(command.c_str(), "r");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

std::string Hex(const VyrRgbColor& c)
{
    char s[8];
    // Eight bytes hold "#RRGGBB" and its terminator. Upper-case hex matches the spelling the
    // checks below search for.
    snprintf(s, sizeof(s), "#%02X%02X%02X", c.m_Red, c.m_Green, c.m_Blue);
    return s;
}

TEST(RenderBufferScreenShot, OpensInImageMagickWithSizePaletteAndPixels)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";
    TempDir dir;
    for (int invert = 0; invert <= 1; invert++)
        for (int divisor : {1, 2}) {
            Canvas c(12, 7, invert);
            const int colors = 6;
            VyrRgbPalette* pPalette = TestPalette(colors);
            c.Buffer.SetPalette(pPalette, 1);
            c.Buffer.ClearBuffer(0);
            // Clearing to 0 and then drawing in 2, 3 and 5 puts several palette entries into the
            // picture, so a palette that was shifted or reordered would show.
            c.Buffer.FillRect(1, 1, 5, 4, 2);
            c.Buffer.Line(0, 6, 11, 0, 3);
            c.Buffer.FrameRect(6, 2, 10, 5, 5);
            int size = 0;
            void* p = c.Buffer.ScreenShot(size, divisor);
            ASSERT_NE(p, nullptr);
            std::string path = dir.File("shot" + std::to_string(invert) + std::to_string(divisor) + ".bmp");
            {
                std::ofstream out(path, std::ios::binary);
                out.write(static_cast<const char*>(p), size);
            }
            free(p);
            int w = 12 / divisor, h = 7 / divisor;
            // Error output is merged into the captured output, so a failing read shows its message
            // in place of the expected "w h".
            EXPECT_EQ(RunCommand("identify -format '%w %h' '" + path + "' 2>&1"), std::to_string(w) + " " + std::to_string(h));

            // Palette: the reader sees our colours in our order.
            std::string verbose = RunCommand("identify -verbose '" + path + "' 2>&1");
            EXPECT_NE(verbose.find("Colormap entries: " + std::to_string(colors)), std::string::npos) << verbose;
            size_t colormap = verbose.find("Colormap:");
            ASSERT_NE(colormap, std::string::npos) << verbose;
            for (int i = 0; i < colors; i++) {
                // Entries follow "Colormap:" as lines "    i: (...)". Only a 60-character window
                // after each entry is searched for that entry's hex colour.
                size_t at = verbose.find("    " + std::to_string(i) + ": (", colormap);
                ASSERT_NE(at, std::string::npos) << verbose;
                EXPECT_NE(verbose.substr(at, 60).find(Hex(pPalette->GetRgbColors()[i])), std::string::npos)
                    << "colormap entry " << i << ": " << verbose.substr(at, 60);
            }

            // Pixels: "x,y: (r,g,b)  #RRGGBB ..." per pixel, top row first.
            std::istringstream text(RunCommand("convert '" + path + "' txt:- 2>&1"));
            std::string line;
            int seen = 0;
            while (std::getline(text, line)) {
                int x, y;
                // The txt output starts with a header line beginning with '#'. That line, and any
                // line not starting "x,y:", is skipped.
                if (line.empty() || line[0] == '#' || sscanf(line.c_str(), "%d,%d:", &x, &y) != 2)
                    continue;
                size_t hash = line.find('#');
                ASSERT_NE(hash, std::string::npos) << line;
                // Shot pixel (x,y) was sampled from canvas pixel (x * divisor, y * divisor).
                // Listing the top row first matches the canvas's row y.
                int index = c.At(x * divisor, y * divisor);
                EXPECT_EQ(line.substr(hash, 7), Hex(pPalette->GetRgbColors()[index]))
                    << "pixel " << x << "," << y << " divisor " << divisor << " invert " << invert;
                seen++;
            }
            // Every pixel of the w by h shot must have been listed once.
            EXPECT_EQ(seen, w * h);
        }
}

}  // namespace
