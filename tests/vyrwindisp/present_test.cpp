// present_test.cpp -- the presenter: whole-factor block copies, the stretch, fills, geometry.
#include "vyrwindisp/dispwin/present.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An 8-bit picture stored bottom-up, pixel (x, y) = 10 * y + x.
struct Picture {
    int sizeX, sizeY;
    std::vector<uint8_t> bytes;
    Picture(int x, int y) : sizeX(x), sizeY(y), bytes(size_t(x * y))
    {
        for (int py = 0; py < y; py++)
            for (int px = 0; px < x; px++)
                bytes[size_t((y - 1 - py) * x + px)] = uint8_t(10 * py + px);
    }
    VyrPresentSource Source() const
    {
        return VyrPresentSource{bytes.data() + size_t((sizeY - 1) * sizeX), -ptrdiff_t(sizeX), sizeX, sizeY};
    }
};

struct Surface {
    int sizeX, sizeY;
    std::vector<uint32_t> pixels;
    Surface(int x, int y) : sizeX(x), sizeY(y), pixels(size_t(x * y), 0xDEADu) {}
    VyrPresentTarget Target() { return VyrPresentTarget{reinterpret_cast<uint8_t*>(pixels.data()), sizeX * 4, sizeX, sizeY}; }
    uint32_t At(int x, int y) const { return pixels[size_t(y * sizeX + x)]; }
};

// Colour of pixel value v: 0x100 + v, so an unmapped write shows.
struct Colors {
    uint32_t table[256];
    Colors()
    {
        for (int i = 0; i < 256; i++)
            table[i] = 0x100u + uint32_t(i);
    }
};

}  // namespace

TEST(Present, GeometryWindowedAndFullscreen)
{
    struct Case {
        int lx, ly, tx, ty, scale;
        VyrPresentGeometry expected;
    } cases[] = {
        {640, 480, 1280, 960, 2, {2, 0, 0}},      // windowed: the configured scale at the corner
        {640, 480, 1920, 1080, 0, {2, 320, 60}},  // fullscreen: largest whole factor, centred
        {640, 480, 1024, 768, 0, {1, 192, 144}},
        {800, 600, 640, 480, 0, {1, -80, -60}},   // larger than the screen: factor 1, centred
    };
    for (const Case& c : cases) {
        VyrPresentGeometry g = VyrFitGeometry(c.lx, c.ly, c.tx, c.ty, c.scale);
        EXPECT_EQ(c.expected.m_Scale, g.m_Scale) << c.tx << "x" << c.ty;
        EXPECT_EQ(c.expected.m_OffsetX, g.m_OffsetX) << c.tx << "x" << c.ty;
        EXPECT_EQ(c.expected.m_OffsetY, g.m_OffsetY) << c.tx << "x" << c.ty;
    }
    int lx, ly;
    VyrWindowToLogical(VyrPresentGeometry{3, 10, 20}, 9, 22, lx, ly);
    EXPECT_EQ(-1, lx);  // left of the picture is outside, not column 0
    EXPECT_EQ(0, ly);
    VyrWindowToLogical(VyrPresentGeometry{3, 10, 20}, 15, 28, lx, ly);
    EXPECT_EQ(1, lx);
    EXPECT_EQ(2, ly);
}

// Every target pixel either shows the source pixel whose k x k block covers it, or is untouched.
TEST(Present, BlockCopyMatchesThePixelRuleAtEveryScaleAndClip)
{
    Picture picture(8, 5);
    Colors colors;
    struct Case {
        int x1, y1, x2, y2, originX, originY, k;
    } cases[] = {
        {0, 0, 7, 4, 0, 0, 1},     // whole picture
        {1, 1, 3, 2, 2, 1, 1},     // a rectangle at an offset
        {0, 0, 7, 4, 3, 2, 2},     // scale 2, clipped right and bottom
        {2, 1, 6, 4, -5, -4, 3},   // scale 3, clipped left and top in mid-block
        {-4, -4, 20, 20, 0, 0, 1}, // a rectangle past the source is clipped to it
        {5, 3, 4, 3, 0, 0, 1},     // empty
    };
    for (const Case& c : cases) {
        Surface surface(19, 11);
        VyrPresentRect r = VyrPresentCopy(picture.Source(), c.x1, c.y1, c.x2, c.y2, surface.Target(), c.originX,
                                          c.originY, c.k, colors.table);
        int written = 0;
        for (int ty = 0; ty < surface.sizeY; ty++)
            for (int tx = 0; tx < surface.sizeX; tx++) {
                int dx = tx - c.originX, dy = ty - c.originY;
                int sx = dx >= 0 ? dx / c.k : -1, sy = dy >= 0 ? dy / c.k : -1;
                bool inside = sx >= std::max(c.x1, 0) && sx <= std::min(c.x2, 7) && sy >= std::max(c.y1, 0) &&
                              sy <= std::min(c.y2, 4);
                uint32_t expected = inside ? 0x100u + uint32_t(10 * sy + sx) : 0xDEADu;
                ASSERT_EQ(expected, surface.At(tx, ty)) << "case k=" << c.k << " origin " << c.originX << ","
                                                        << c.originY << " at " << tx << "," << ty;
                if (inside) {
                    written++;
                    EXPECT_TRUE(tx >= r.x && tx < r.x + r.w && ty >= r.y && ty < r.y + r.h);
                }
            }
        EXPECT_EQ(written, r.w * r.h) << "k=" << c.k;
    }
}

TEST(Present, StretchSamplesNearestAndClipsToTheTarget)
{
    Picture picture(4, 2);
    Colors colors;
    Surface surface(7, 3);
    // 4x2 onto 8x4 at (-1, 0): every pixel a 2x2 block, the first column and the last row cut.
    VyrPresentRect r = VyrPresentStretch(picture.Source(), surface.Target(), -1, 0, 8, 4, colors.table);
    EXPECT_EQ(0, r.x);
    EXPECT_EQ(7, r.w);
    EXPECT_EQ(3, r.h);
    EXPECT_EQ(0x100u + 0, surface.At(0, 0));   // target column -1 + 1 = stretched column 1 -> source 0
    EXPECT_EQ(0x100u + 1, surface.At(1, 0));
    EXPECT_EQ(0x100u + 3, surface.At(6, 0));
    EXPECT_EQ(0x100u + 13, surface.At(6, 2));  // row 2 -> source row 1
    EXPECT_EQ(0, VyrPresentStretch(picture.Source(), surface.Target(), 0, 0, 0, 4, colors.table).w);
}

TEST(Present, FillIsClipped)
{
    Surface surface(5, 4);
    VyrPresentRect r = VyrPresentFill(surface.Target(), 3, -2, 10, 3, 7u);
    EXPECT_EQ(3, r.x);
    EXPECT_EQ(0, r.y);
    EXPECT_EQ(2, r.w);
    EXPECT_EQ(1, r.h);
    EXPECT_EQ(7u, surface.At(4, 0));
    EXPECT_EQ(0xDEADu, surface.At(2, 0));
    EXPECT_EQ(0xDEADu, surface.At(4, 1));
}
