// bitmap_draw_test.cpp -- bitmaps on the render buffer: plain, colour-keyed and both run-length
// encodings swept across every edge (runs entered part-way), damaged run data, the straight
// copy, stretching, both tilings and the perspective floor.
#include "tests/rendrbuf/canvas.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <functional>

namespace {

const int BIG = INT_MAX, SMALL = INT_MIN;
const int KEY = 9;

// 11 x 5 with runs of 3, transparent pairs and values that look like run bytes (0xC3).
Picture TestPicture(bool transparent = true)
{
    Picture p;
    p.W = 11;
    p.H = 5;
    for (int y = 0; y < p.H; y++)
        for (int x = 0; x < p.W; x++) {
            int v = (x / 3 + y) % 2 ? 0xC3 : 1 + y;
            if (transparent && (x + 2 * y) % 7 < 2)
                v = -1;
            p.Pixels.push_back(v);
        }
    return p;
}

// 37 x 4, wider than the 16-byte steps of the keyed copy: opaque stretches of 1 to 35 pixels
// between transparent ones, so literal runs of every copy size meet the edges.
Picture WidePicture()
{
    Picture p;
    p.W = 37;
    p.H = 4;
    static const int stretches[4][3] = {{35, 1, 1}, {17, 3, 16}, {1, 2, 33}, {8, 4, 24}};
    for (int y = 0; y < p.H; y++) {
        int x = 0;
        for (int s = 0; s < 3 && x < p.W; s++) {
            for (int i = 0; i < stretches[y][s] && x < p.W; i++, x++)
                p.Pixels.push_back(s == 1 ? -1 : 10 + (x + y) % 20);
        }
        for (; x < p.W; x++)
            p.Pixels.push_back(-1);
    }
    return p;
}

// Picture with texel (u, v) = v * w + u, v counted from the bottom row.
Picture TexturePicture(int w, int h)
{
    Picture p;
    p.W = w;
    p.H = h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.Pixels.push_back((h - 1 - y) * w + x);
    return p;
}

bool SamePicture(const Canvas& c, const std::function<int(int, int)>& expected, std::string& why)
{
    if (!c.GuardsIntact()) {
        why = "guard bytes overwritten";
        return false;
    }
    for (int y = 0; y < c.H(); y++)
        for (int x = 0; x < c.W(); x++)
            if (c.At(x, y) != expected(x, y)) {
                why = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") expected " +
                      std::to_string(expected(x, y)) + ", got " + std::to_string(c.At(x, y)) + "\n" + c.Picture();
                return false;
            }
    return true;
}

// What a draw centred on (x, y) must leave at buffer pixel (px, py); `transparentAs` is the
// value a transparent pixel leaves (-1: the paper).
int Expected(const Picture& pic, long long x, long long y, int px, int py, int transparentAs)
{
    long long bx = px - (x - pic.W / 2), by = py - (y - pic.H / 2);
    if (bx < 0 || by < 0 || bx >= pic.W || by >= pic.H)
        return Canvas::PAPER;
    int v = pic.At(int(bx), int(by));
    if (v >= 0)
        return v;
    return transparentAs < 0 ? int(Canvas::PAPER) : transparentAs;
}

TEST(RenderBufferBitmap, EveryEncodingClipsAtEveryEdge)
{
    RecordingHook hook;
    struct Mode {
        const char* name;
        BitmapEncoding encoding;
        int flags, useKey, transparentAs;
    } modes[] = {
        {"raw keyed", ENCODE_RAW, 0, 1, -1},
        {"raw unkeyed", ENCODE_RAW, 0, 0, KEY},
        {"raw opaque keyed", ENCODE_RAW, VYR_BITMAP_FLAG_OPAQUE, 1, KEY},
        {"key RLE", ENCODE_KEY_RLE, 0, 0, -1},
        {"transparency RLE", ENCODE_TRANSPARENT_RLE, 0, 1, -1},
    };
    auto sweep = [&](const Picture& pic, int canvasW) {
        std::vector<int> xs, ys;
        for (int x = -pic.W; x <= canvasW + pic.W; x++)
            xs.push_back(x);
        for (int y = -4; y <= 16; y++)
            ys.push_back(y);
        xs.insert(xs.end(), {SMALL, BIG, SMALL + 3, BIG - 3});
        ys.insert(ys.end(), {SMALL, BIG});
        for (const Mode& m : modes) {
            std::vector<uint8_t> record = MakeBitmap(pic, m.encoding, KEY, m.flags);
            for (int invert = 0; invert <= 1; invert++)
                for (int x : xs)
                    for (int y : ys) {
                        Canvas c(canvasW, 12, invert);
                        c.Buffer.DrawBitmap(AsBitmap(record), x, y, m.useKey);
                        std::string why;
                        if (!SamePicture(c, [&](int px, int py) { return Expected(pic, x, y, px, py, m.transparentAs); },
                                         why)) {
                            ADD_FAILURE() << m.name << ", " << pic.W << " wide, at " << x << "," << y << " invert "
                                          << invert << ": " << why;
                            return;
                        }
                    }
        }
    };
    sweep(TestPicture(), 16);
    sweep(WidePicture(), 48);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

// Every draw checks the header, also of a record that passed before and was changed since.
TEST(RenderBufferBitmap, RefusedBitmapsAreReportedAndNotDrawn)
{
    RecordingHook hook;
    std::vector<uint8_t> record = MakeBitmap(TestPicture(), ENCODE_RAW, KEY);
    Canvas c(16, 12, 0);
    Canvas passed(16, 12, 0);
    passed.Buffer.DrawBitmap(AsBitmap(record), 8, 6, 0);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    record[4] = 3;
    passed.Buffer.DrawBitmap(AsBitmap(record), 8, 6, 0);
    EXPECT_EQ(hook.Count("VyrBitmap has invalid file version 3 (not 2)"), 1);
    hook.Clear();
    c.Buffer.DrawBitmap(AsBitmap(record), 8, 6, 0);
    EXPECT_EQ(hook.Count("VyrBitmap has invalid file version 3 (not 2)"), 1);
    record[4] = 2;
    record[0] = 'X';
    c.Buffer.DrawBitmap(AsBitmap(record), 8, 6, 0);
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "VyrBitmap::IsValid(pBitmap)"), 1);
    c.Buffer.DrawBitmap(nullptr, 8, 6, 0);
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "pBitmap!=0"), 1);
    std::string why;
    EXPECT_TRUE(SamePicture(c, [](int, int) { return int(Canvas::PAPER); }, why)) << why;
    // A header that draws with a warning warns at every draw.
    record = MakeBitmap(TestPicture(), ENCODE_TRANSPARENT_RLE, KEY, VYR_BITMAP_FLAG_OPAQUE);
    for (int i = 0; i < 2; i++)
        c.Buffer.DrawBitmap(AsBitmap(record), 8, 6, 1);
    EXPECT_EQ(hook.Count("OPAQUE and yet transparency RLE encoded"), 2) << hook.All();
}

// Damaged run data (runs past the row, a run without its value, literals past the row's bytes)
// stays inside the row's bytes and the buffer. The record lies in a block of its exact size so
// the address sanitizer sees any read past it.
TEST(RenderBufferBitmap, DamagedRunsStayInBounds)
{
    Picture pic;
    pic.W = 6;
    pic.H = 3;
    pic.Pixels.assign(18, 1);
    struct { BitmapEncoding encoding; std::vector<uint8_t> row; } cases[] = {
        {ENCODE_KEY_RLE, {0xFF, 0x05, 0xC1}},      // 63-pixel run, then a run with no value byte
        {ENCODE_KEY_RLE, {0x03, 0xC2}},
        {ENCODE_TRANSPARENT_RLE, {0x85, 0x04}},    // five literals announced, one present
        {ENCODE_TRANSPARENT_RLE, {0x7F, 0x83, 1, 2, 3}},
        {ENCODE_TRANSPARENT_RLE, {0x00, 0x80, 0xFF}},
    };
    for (auto& k : cases) {
        std::vector<uint8_t> record = MakeBitmap(pic, k.encoding, KEY);
        // Replace the pixel data: every stored row is k.row.
        size_t pixels = 36 + 12;
        record.resize(pixels);
        for (int r = 0; r < 3; r++) {
            record.insert(record.end(), k.row.begin(), k.row.end());
            PutLE(record, size_t(36 + 4 * r), uint32_t(k.row.size() * size_t(r + 1)), 4);
        }
        PutLE(record, 32, uint32_t(k.row.size() * 3), 4);
        void* pExact = malloc(record.size());
        memcpy(pExact, record.data(), record.size());
        for (int x : {-4, 0, 3, 13, 17})
            for (int invert = 0; invert <= 1; invert++) {
                Canvas c(16, 12, invert);
                c.Buffer.DrawBitmap(static_cast<VyrBitmap*>(pExact), x, 1, 1);
                EXPECT_TRUE(c.GuardsIntact());
                for (int y = 0; y < 12; y++)
                    for (int px = 0; px < 16; px++)
                        if (c.At(px, y) != Canvas::PAPER) {
                            EXPECT_TRUE(px >= x - 3 && px < x + 3 && y <= 2) << px << "," << y;
                        }
            }
        free(pExact);
    }
    // A row table entry past the pixel data (the drawers check each row instead of the whole
    // table): the rows that depend on it are skipped, the others drawn.
    std::vector<uint8_t> record = MakeBitmap(pic, ENCODE_TRANSPARENT_RLE, KEY);
    PutLE(record, 36 + 4, 1000, 4);
    void* pExact = malloc(record.size());
    memcpy(pExact, record.data(), record.size());
    Canvas c(16, 12, 0);
    c.Buffer.DrawBitmap(static_cast<VyrBitmap*>(pExact), 8, 1, 1);
    free(pExact);
    EXPECT_TRUE(c.GuardsIntact());
    for (int y = 0; y < 3; y++)
        EXPECT_EQ(c.At(5, y), y == 2 ? 1 : int(Canvas::PAPER)) << "row " << y;
}

TEST(RenderBufferBitmap, MemcpyBitmapCopiesRowsOrCentres)
{
    Picture pic = TexturePicture(16, 12);
    std::vector<uint8_t> full = MakeBitmap(pic, ENCODE_RAW, KEY);
    for (int invert = 0; invert <= 1; invert++) {
        Canvas c(16, 12, invert);
        c.Buffer.MemcpyBitmap(AsBitmap(full));
        std::string why;
        EXPECT_TRUE(SamePicture(c, [&](int x, int y) { return pic.At(x, y); }, why)) << why;
    }
    // Narrower than the rows, or compressed: drawn centred instead of smeared over the rows.
    Picture small = TestPicture();
    for (BitmapEncoding e : {ENCODE_RAW, ENCODE_KEY_RLE}) {
        std::vector<uint8_t> record = MakeBitmap(small, e, KEY);
        Canvas c(16, 12, 0);
        c.Buffer.MemcpyBitmap(AsBitmap(record));
        std::string why;
        int transparentAs = e == ENCODE_RAW ? KEY : -1;
        EXPECT_TRUE(SamePicture(c, [&](int x, int y) { return Expected(small, 8, 6, x, y, transparentAs); }, why)) << why;
    }
}

TEST(RenderBufferStretch, DoublesPixelsSkipsKeyAndClips)
{
    RecordingHook hook;
    Picture pic = TestPicture();
    std::vector<uint8_t> record = MakeBitmap(pic, ENCODE_RAW, KEY);
    // Scale 2: every bitmap pixel becomes a 2 x 2 block; the 22 x 10 picture centred on (x, y).
    for (int invert = 0; invert <= 1; invert++)
        for (int x : {-12, -3, 0, 8, 20, 27, SMALL, BIG})
            for (int y : {-6, 0, 6, 11, 16}) {
                Canvas c(16, 12, invert);
                c.Buffer.StretchBitmap(AsBitmap(record), x, y, 2.0);
                std::string why;
                auto expected = [&](int px, int py) {
                    long long tx = px - (x - 11LL), ty = py - (y - 5LL);
                    if (tx < 0 || ty < 0 || tx >= 22 || ty >= 10)
                        return int(Canvas::PAPER);
                    int v = pic.At(int(tx / 2), int(ty / 2));
                    return v < 0 ? int(Canvas::PAPER) : v;
                };
                ASSERT_TRUE(SamePicture(c, expected, why)) << x << "," << y << ": " << why;
            }
    // Other scales: what is visible on a small buffer is the same part of the picture drawn
    // whole on a large one.
    for (double scale : {0.5, 0.37, 1.7, 3.0})
        for (int x : {-9, -1, 5, 14, 22})
            for (int y : {-5, 0, 7, 13}) {
                Canvas small(16, 12, 1), large(100, 100, 1);
                small.Buffer.StretchBitmap(AsBitmap(record), x, y, scale);
                large.Buffer.StretchBitmap(AsBitmap(record), x + 40, y + 40, scale);
                std::string why;
                ASSERT_TRUE(SamePicture(small, [&](int px, int py) { return large.At(px + 40, py + 40); }, why))
                    << "scale " << scale << " at " << x << "," << y << ": " << why;
            }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    // Nonsense scales are refused.
    Canvas c(16, 12, 0);
    for (double scale : {0.0, -2.0, double(NAN), 1e12})
        c.Buffer.StretchBitmap(AsBitmap(record), 8, 6, scale);
    EXPECT_EQ(hook.Count("StretchBitmap() called with invalid scale"), 4);
    std::string why;
    EXPECT_TRUE(SamePicture(c, [](int, int) { return int(Canvas::PAPER); }, why)) << why;
}

TEST(RenderBufferStretch, NearOneAndCompressedDrawUnscaled)
{
    Picture pic = TestPicture();
    for (BitmapEncoding e : {ENCODE_RAW, ENCODE_TRANSPARENT_RLE}) {
        std::vector<uint8_t> record = MakeBitmap(pic, e, KEY);
        double scale = e == ENCODE_RAW ? 1.0005 : 2.5;
        Canvas c(16, 12, 0);
        c.Buffer.StretchBitmap(AsBitmap(record), 3, 10, scale);
        std::string why;
        EXPECT_TRUE(SamePicture(c, [&](int x, int y) { return Expected(pic, 3, 10, x, y, -1); }, why)) << why;
    }
}

TEST(RenderBufferTile, GridCoversBufferAndMatchesPowerOfTwoTiling)
{
    RecordingHook hook;
    // Scale 1 of an opaque bitmap: buffer pixel (px, py) shows bitmap pixel
    // ((px - x + w/2) mod w, (py - y + h/2) mod h).
    Picture pic = TestPicture(false);
    std::vector<uint8_t> record = MakeBitmap(pic, ENCODE_RAW, KEY);
    for (int invert = 0; invert <= 1; invert++)
        for (int x : {0, 3, 11, 100})
            for (int y : {0, 2, 7}) {
                Canvas c(16, 12, invert);
                EXPECT_EQ(c.Buffer.TileBitmap(AsBitmap(record), x, y, 1.0, 0), OK);
                std::string why;
                ASSERT_TRUE(SamePicture(c, [&](int px, int py) {
                    return pic.At(((px - x + 5) % 11 + 11) % 11, ((py - y + 2) % 5 + 5) % 5); }, why))
                    << x << "," << y << ": " << why;
            }
    // Scaled grids leave no gap.
    for (double scale : {0.5, 2.0, 0.25})
        for (int x : {-7, SMALL, BIG}) {
            Canvas c(16, 12, 0);
            EXPECT_EQ(c.Buffer.TileBitmap(AsBitmap(record), x, x, scale, 0), OK);
            std::string why;
            for (int py = 0; py < 12; py++)
                for (int px = 0; px < 16; px++)
                    ASSERT_NE(c.At(px, py), Canvas::PAPER) << "scale " << scale << " at " << px << "," << py;
            EXPECT_TRUE(c.GuardsIntact());
        }
    // Power-of-two bitmaps: TileBitmap2 fills exactly as TileBitmap at scale 1, with and
    // without the key colour, for any offset.
    Picture tex = TexturePicture(8, 4);
    tex.Pixels[3] = -1;
    tex.Pixels[12] = -1;
    std::vector<uint8_t> texture = MakeBitmap(tex, ENCODE_RAW, 99);
    for (int useKey = 0; useKey <= 1; useKey++)
        for (int x : {-7, 0, 5, SMALL, BIG})
            for (int y : {-3, 2, SMALL, BIG}) {
                Canvas a(16, 12, 0), b(16, 12, 1);
                EXPECT_EQ(a.Buffer.TileBitmap(AsBitmap(texture), x, y, 1.0, useKey), OK);
                EXPECT_EQ(b.Buffer.TileBitmap2(AsBitmap(texture), x, y, useKey), OK);
                std::string why;
                ASSERT_TRUE(SamePicture(b, [&](int px, int py) { return a.At(px, py); }, why))
                    << x << "," << y << " key " << useKey << ": " << why;
            }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(RenderBufferTile, RefusesWhatItCannotTile)
{
    RecordingHook hook;
    Canvas c(16, 12, 0);
    std::vector<uint8_t> odd = MakeBitmap(TestPicture(), ENCODE_RAW, KEY);
    EXPECT_EQ(c.Buffer.TileBitmap2(AsBitmap(odd), 0, 0, 0), NOT_OK);
    EXPECT_EQ(hook.Count("VyrRenderBuffer::TileBitmap() called with bitmap whose x-size (11) is not a power of 2"), 1);
    std::vector<uint8_t> tall = MakeBitmap(TexturePicture(8, 6), ENCODE_RAW, KEY);
    EXPECT_EQ(c.Buffer.TileBitmap2(AsBitmap(tall), 0, 0, 0), NOT_OK);
    EXPECT_EQ(hook.Count("VyrRenderBuffer::TileBitmap() called with bitmap whose y-size (6) is not a power of 2"), 1);
    std::vector<uint8_t> packed = MakeBitmap(TexturePicture(8, 4), ENCODE_KEY_RLE, KEY);
    EXPECT_EQ(c.Buffer.TileBitmap2(AsBitmap(packed), 0, 0, 0), NOT_OK);
    for (double scale : {0.0, 0.01, -1.0, double(NAN), 1e12})
        EXPECT_EQ(c.Buffer.TileBitmap(AsBitmap(odd), 0, 0, scale, 0), NOT_OK) << scale;
    EXPECT_EQ(hook.Count("TileBitmap() called with invalid scale"), 5);
    std::string why;
    EXPECT_TRUE(SamePicture(c, [](int, int) { return int(Canvas::PAPER); }, why)) << why;
}

TEST(RenderBufferPerspective, FloorRowsFollowTheProjection)
{
    Picture tex = TexturePicture(8, 8);
    std::vector<uint8_t> record = MakeBitmap(tex, ENCODE_RAW, 255);
    for (int invert = 0; invert <= 1; invert++) {
        Canvas c(16, 12, invert);
        // Eye at texel (0, 0), 4 texels high, looking up the texture; horizon on row 3.
        c.Buffer.TilePerspectiveTexture(AsBitmap(record), 0, 16, 0, 12, 3, 0, 0, 0, 4.0);
        for (int y = 0; y <= 3; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(c.At(x, y), Canvas::PAPER) << "sky pixel " << x << "," << y;
        // Row 11 sees distance 4: v = 4, u = -4 ... +4 over 16 pixels.
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(c.At(i, 11), 4 * 8 + ((-4 + i / 2) & 7)) << "row 11 pixel " << i;
        // Row 7 sees distance 8: v = 8 (wraps to 0), u = -8 ... +8.
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(c.At(i, 7), ((-8 + i) & 7)) << "row 7 pixel " << i;
        // Looking up the texture every floor row keeps one texture row.
        for (int y = 4; y < 12; y++)
            for (int x = 1; x < 16; x++)
                ASSERT_EQ(c.At(x, y) / 8, c.At(0, y) / 8) << x << "," << y;
        EXPECT_TRUE(c.GuardsIntact());
    }
    // Turned by 90 degrees, every floor row keeps one texture column instead.
    Canvas turned(16, 12, 0);
    turned.Buffer.TilePerspectiveTexture(AsBitmap(record), 0, 16, 0, 12, 3, 5, 5, 90, 4.0);
    for (int y = 4; y < 12; y++)
        for (int x = 1; x < 16; x++)
            ASSERT_EQ(turned.At(x, y) % 8, turned.At(0, y) % 8) << x << "," << y;
}

TEST(RenderBufferPerspective, ClipsAndRefuses)
{
    RecordingHook hook;
    std::vector<uint8_t> record = MakeBitmap(TexturePicture(8, 8), ENCODE_RAW, 255);
    struct { int x1, x2, y1, y2, horizon; } rects[] = {
        {SMALL, BIG, SMALL, BIG, SMALL}, {BIG, SMALL, BIG, SMALL, 0}, {-5, 40, -5, 40, -20},
        {10, 30, 8, 30, 2}, {-30, 3, 0, 12, BIG}, {20, 40, 0, 12, 0}};
    for (auto& r : rects) {
        Canvas c(16, 12, 0);
        c.Buffer.TilePerspectiveTexture(AsBitmap(record), r.x1, r.x2, r.y1, r.y2, r.horizon, SMALL, BIG, 33, 1e6);
        EXPECT_TRUE(c.GuardsIntact());
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 16; x++)
                if (c.At(x, y) != Canvas::PAPER) {
                    long long l = std::min(r.x1, r.x2), rt = std::max(r.x1, r.x2);
                    long long t = std::min(r.y1, r.y2), b = std::max(r.y1, r.y2);
                    ASSERT_TRUE(x >= l && x < rt && y >= t && y < b && y > (long long)r.horizon) << x << "," << y;
                }
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    Canvas c(16, 12, 0);
    std::vector<uint8_t> odd = MakeBitmap(TestPicture(), ENCODE_RAW, KEY);
    c.Buffer.TilePerspectiveTexture(AsBitmap(odd), 0, 16, 0, 12, 3, 0, 0, 0, 4.0);
    EXPECT_EQ(hook.Count("not powers of 2"), 1);
    c.Buffer.TilePerspectiveTexture(AsBitmap(record), 0, 16, 0, 12, 3, 0, 0, 0, -1.0);
    EXPECT_EQ(hook.Count("invalid depth"), 1);
    std::vector<uint8_t> packed = MakeBitmap(TexturePicture(8, 8), ENCODE_KEY_RLE, 255);
    c.Buffer.TilePerspectiveTexture(AsBitmap(packed), 0, 16, 0, 12, 3, 0, 0, 0, 4.0);
    std::string why;
    EXPECT_TRUE(SamePicture(c, [](int, int) { return int(Canvas::PAPER); }, why)) << why;
}

}  // namespace
