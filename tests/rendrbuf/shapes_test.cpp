// shapes_test.cpp -- render buffer set-up, clearing, rectangles and lines: row orders, pitch,
// and clipping at and beyond every edge (huge and negative coordinates) against a reference
// picture, with guard bytes around the buffer.
#include "tests/rendrbuf/canvas.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

#include <algorithm>
#include <functional>

namespace {

// Used as coordinates to test clipping at the int extremes, where differences such as BIG - SMALL
// do not fit in an int.
const int BIG = INT_MAX, SMALL = INT_MIN;

// Compares every pixel with the expectation; both row orders go through this.
void ExpectPicture(const Canvas& c, const std::function<int(int, int)>& expected, const std::string& what)
{
    // Pixels are read through Canvas::At, which maps picture rows to memory by the row order. This
    // lets one expectation serve both inverted and upright buffers. The loop stops at the first
    // mismatch so one failure is reported, and the guards are checked only when all pixels match.
    for (int y = 0; y < c.H(); y++)
        for (int x = 0; x < c.W(); x++)
            if (c.At(x, y) != expected(x, y)) {
                ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") expected " << expected(x, y)
                              << ", got " << c.At(x, y) << "\n" << c.Picture();
                return;
            }
    EXPECT_TRUE(c.GuardsIntact()) << what;
}

TEST(RenderBufferCreate, FixesWidthRefusesShortBuffersAndKeepsOldState)
{
    RecordingHook hook;
    std::vector<unsigned char> mem(644 * 4, 0);
    VyrRenderBuffer rb;
    // Width 641 is rounded up to 644, the next multiple of 4, and the pitch follows it; mem holds
    // 644 x 4 bytes, so the rounded buffer still fits.
    EXPECT_EQ(rb.Create(mem.data(), 641, 4, int(mem.size()), 0, 0), OK);
    EXPECT_EQ(hook.Count("VyrRenderBuffer created with x-size 641 (not 32-bit aligned) - fixed it"), 1);
    EXPECT_EQ(rb.GetSizeX(), 644);
    EXPECT_EQ(rb.GetPitch(), 644);

    // 16 x 8 - 1 = 127 bytes, one byte short of the 128 the buffer needs.
    std::vector<unsigned char> small(16 * 8 - 1, 0);
    EXPECT_EQ(rb.Create(small.data(), 16, 8, int(small.size()), 0, 1), NOT_OK);
    EXPECT_EQ(hook.Count("VyrRenderBuffer created with 127 byte buffer (need 128 byte)"), 1);
    EXPECT_EQ(rb.GetSizeX(), 644);  // the old buffer is still in use
    // Filling 644 x 4 with colour 3 and finding every byte of mem set proves the failed Create
    // left the earlier memory in place.
    rb.FillRect(0, 0, 644, 4, 3);
    EXPECT_EQ(std::count(mem.begin(), mem.end(), 3), 644 * 4);

    // Cases are negative sizes, a pitch of 4 narrower than width 8, a negative buffer size, and
    // INT_MAX sizes whose byte count does not fit in an int.
    struct { int w, h, buf, pitch; } bad[] = {
        {-4, 4, 64, 0}, {4, -4, 64, 0}, {8, 2, 64, 4}, {8, 2, -1, 0}, {BIG, 2, BIG, 0}, {4, BIG, BIG, 0}};
    for (auto& b : bad)
        EXPECT_EQ(rb.Create(mem.data(), b.w, b.h, b.buf, b.pitch, 0), NOT_OK) << b.w << "x" << b.h;
    EXPECT_EQ(rb.GetSizeX(), 644);

    // Laid over new memory (a display that changed size): the owned palette stays usable.
    rb.SetPalette(VyrRgbPalette::Create(2), 1);
    // Uses small again for a 12 x 10 buffer, 120 of its 127 bytes. The ScreenShot afterwards shows
    // the palette set before is still usable; the shot is released with free.
    ASSERT_EQ(rb.Create(small.data(), 12, 10, int(small.size()), 0, 0), OK);
    int size = 0;
    void* pShot = rb.ScreenShot(size, 1);
    EXPECT_NE(pShot, nullptr);
    free(pShot);
}

TEST(RenderBufferCreate, RowsWiderThanThePictureKeepTheirPadding)
{
    for (int invert = 0; invert <= 1; invert++) {
        Canvas c(8, 6, invert, 12);
        // Whole-picture fill, a frame on the picture's outer edge, and a line running past both
        // sides along y 3; the check then finds that padding columns 8 to 11 keep their paper in
        // every row.
        c.Buffer.FillRect(SMALL, SMALL, BIG, BIG, 1);
        c.Buffer.FrameRect(0, 0, 7, 5, 2);
        c.Buffer.Line(-5, 3, 20, 3, 3);
        for (int row = 0; row < 6; row++)
            for (int col = 0; col < 12; col++)
                EXPECT_EQ(c.Data()[row * 12 + col] == Canvas::PAPER, col >= 8) << row << "," << col;
        // (7,3) shows the line drawn last, (7,5) the frame's corner, and (6,4) only the fill.
        EXPECT_EQ(c.At(7, 3), 3);
        EXPECT_EQ(c.At(7, 5), 2);
        EXPECT_EQ(c.At(6, 4), 1);
    }
}

TEST(RenderBufferCreate, UnsetBufferReportsAndDrawsNothing)
{
    RecordingHook hook;
    VyrRenderBuffer rb;
    rb.FillRect(0, 0, 10, 10, 1);
    rb.FrameRect(0, 0, 10, 10, 1);
    rb.Line(0, 0, 10, 10, 1);
    int size = 5;
    EXPECT_EQ(rb.ScreenShot(size, 1), nullptr);
    // Four calls give three null-buffer reports, while FrameRect gives its own not-ready report.
    EXPECT_EQ(hook.Count("VyrRenderBuffer used with null m_pBuffer"), 3);
    EXPECT_EQ(hook.Count("VyrRenderBuffer not ready for FrameRect()"), 1);
    // Laid over no memory it stays unusable; laid over memory it draws.
    unsigned char memory[16 * 4];
    ASSERT_EQ(rb.Create(memory, 16, 4, sizeof(memory), 0, 0), OK);
    // Create over null memory returns OK, yet the buffer stays unusable: the FillRect after it
    // reports once more.
    ASSERT_EQ(rb.Create(nullptr, 16, 4, sizeof(memory), 0, 0), OK);
    hook.Clear();
    rb.FillRect(0, 0, 10, 10, 1);
    EXPECT_EQ(hook.Count("VyrRenderBuffer used with null m_pBuffer"), 1);
    ASSERT_EQ(rb.Create(memory, 16, 4, sizeof(memory), 0, 0), OK);
    rb.FillRect(0, 0, 16, 4, 7);
    EXPECT_EQ(memory[0], 7);
    // After a Create over real memory the count stays at 1, so the draw needed no report.
    EXPECT_EQ(hook.Count("VyrRenderBuffer used with null m_pBuffer"), 1) << hook.All();
}

TEST(RenderBufferClear, WholeBufferAndRowRanges)
{
    for (int invert = 0; invert <= 1; invert++) {
        // Pitch wider than the rows: ClearBuffer fills the padding too.
        Canvas c(8, 6, invert, 12);
        // With pitch 12, ClearBuffer writes all 72 bytes, the padding columns included.
        c.Buffer.ClearBuffer(2);
        for (int i = 0; i < 12 * 6; i++)
            ASSERT_EQ(c.Data()[i], 2);
        EXPECT_TRUE(c.GuardsIntact());

        // ClearArea fills rows y1 + 1 ... y2 after ordering and clamping.
        struct { int y1, y2, first, last; } cases[] = {
            {1, 3, 2, 3}, {3, 1, 2, 3}, {-5, 2, 1, 2}, {4, 99, 5, 5}, {SMALL, BIG, 1, 5},
            {2, 2, 9, -1}, {-9, -1, 9, -1}, {6, 40, 9, -1}};
        for (auto& k : cases) {
            // Each case starts from paper, so it sees only its own ClearArea.
            c.Buffer.ClearBuffer(Canvas::PAPER);
            c.Buffer.ClearArea(k.y1, k.y2, 4);
            ExpectPicture(c, [&](int, int y) { return y >= k.first && y <= k.last ? 4 : int(Canvas::PAPER); },
                          "ClearArea(" + std::to_string(k.y1) + "," + std::to_string(k.y2) + ")");
        }
    }
}

struct Rect {
    int x1, y1, x2, y2;
};
// Rectangles at and beyond each edge of a 16 x 12 buffer.
const Rect kRects[] = {
    {2, 3, 6, 8},     {6, 8, 2, 3},        {10, 10, 10, 20},  {-5, -5, 3, 3},      {12, 9, 16, 12},
    {12, 9, 30, 40},  {-1, 0, 16, 12},     {0, -1, 17, 13},   {15, 11, 16, 12},    {16, 0, 30, 12},
    {-30, 0, -1, 12}, {0, 12, 16, 40},     {0, -20, 16, 0},   {SMALL, SMALL, BIG, BIG},
    {BIG, BIG, SMALL, SMALL}, {SMALL, 4, 5, BIG}, {15, 0, 15, 11}, {0, 11, 15, 11}, {3, 3, 3, 3}};

std::string Name(const char* what, const Rect& r, int invert)
{
    return std::string(what) + "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + "," +
           std::to_string(r.x2) + "," + std::to_string(r.y2) + ") invert " + std::to_string(invert);
}

TEST(RenderBufferRect, FillRectCoversHalfOpenRectangleClipped)
{
    for (int invert = 0; invert <= 1; invert++)
        for (const Rect& r : kRects) {
            Canvas c(16, 12, invert);
            c.Buffer.FillRect(r.x1, r.y1, r.x2, r.y2, 1);
            // The rectangle is half-open: {2, 3, 6, 8} covers x 2 to 5 and y 3 to 7, and {3, 3, 3,
            // 3} covers nothing.
            long long l = std::min(r.x1, r.x2), rt = std::max(r.x1, r.x2);
            long long t = std::min(r.y1, r.y2), b = std::max(r.y1, r.y2);
            ExpectPicture(c, [&](int x, int y) { return x >= l && x < rt && y >= t && y < b ? 1 : int(Canvas::PAPER); },
                          Name("FillRect", r, invert));
        }
}

TEST(RenderBufferRect, FrameRectDrawsOnlyEdgesInsideTheBuffer)
{
    for (int invert = 0; invert <= 1; invert++)
        for (const Rect& r : kRects) {
            Canvas c(16, 12, invert);
            c.Buffer.FrameRect(r.x1, r.y1, r.x2, r.y2, 1);
            // The frame is closed: columns l and rt and rows t and b are drawn where they fall
            // inside the buffer, so {3, 3, 3, 3} is a single pixel and {-1, 0, 16, 12} leaves the
            // whole buffer blank.
            long long l = std::min(r.x1, r.x2), rt = std::max(r.x1, r.x2);
            long long t = std::min(r.y1, r.y2), b = std::max(r.y1, r.y2);
            ExpectPicture(c,
                          [&](int x, int y) {
                              bool inside = x >= l && x <= rt && y >= t && y <= b;
                              bool edge = x == l || x == rt || y == t || y == b;
                              return inside && edge ? 1 : int(Canvas::PAPER);
                          },
                          Name("FrameRect", r, invert));
        }
}

TEST(RenderBufferLine, StraightAndSteppedLines)
{
    struct Case {
        Rect line;
        std::vector<std::pair<int, int>> pixels;
    };
    std::vector<Case> cases = {
        // Bresenham: the far endpoint of a slanted line is not drawn.
        {{0, 0, 5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{5, 2, 0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{2, 6, 0, 1}, {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
        {{-10, -10, 3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        // Straight lines include both endpoints and clip to the buffer.
        {{-10, 5, 700, 5}, {}},
        {{3, -4, 3, 2}, {{3, 0}, {3, 1}, {3, 2}}},
        {{-20, 2, -1, 9}, {}},
        {{16, 0, 16, 11}, {}},
        {{0, 12, 15, 40}, {}},
    };
    // The horizontal line at y 5 runs from -10 to 700, so all 16 columns of row 5 are expected.
    for (int x = 0; x < 16; x++)
        cases[4].pixels.push_back({x, 5});
    for (int invert = 0; invert <= 1; invert++)
        for (const Case& k : cases) {
            Canvas c(16, 12, invert);
            c.Buffer.Line(k.line.x1, k.line.y1, k.line.x2, k.line.y2, 1);
            ExpectPicture(c,
                          [&](int x, int y) {
                              return std::find(k.pixels.begin(), k.pixels.end(), std::make_pair(x, y)) != k.pixels.end()
                                         ? 1 : int(Canvas::PAPER);
                          },
                          Name("Line", k.line, invert));
        }
}

// Lines from far outside: ClipLine lands both endpoints on the buffer and on the line, and the
// drawn pixels follow the line.
TEST(RenderBufferLine, ClippingHugeAndNegativeCoordinates)
{
    const Rect lines[] = {
        {SMALL, SMALL, BIG, BIG}, {BIG, SMALL, SMALL, BIG},  {-100, 6, 100, 5},   {7, -1000000, 8, 1000000},
        {-50, -40, 60, 45},       {SMALL, 0, BIG, 11},       {-3, 30, 30, -3},    {20, -5, -5, 20},
        {SMALL, 5, SMALL, 6},     {BIG, BIG, BIG - 1, BIG},  {-1, -1, 16, -1},    {15, 12, 0, 40}};
    for (int invert = 0; invert <= 1; invert++)
        for (const Rect& l : lines) {
            Canvas c(16, 12, invert);
            int x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
            // ClipLine rewrites its arguments, so it is given copies while Line gets the unclipped
            // coordinates.
            enumOK clipped = c.Buffer.ClipLine(x1, y1, x2, y2);
            c.Buffer.Line(l.x1, l.y1, l.x2, l.y2, 1);
            EXPECT_TRUE(c.GuardsIntact()) << Name("Line", l, invert);
            // Distance of a point from the infinite line, in pixels.
            double dx = double(l.x2) - l.x1, dy = double(l.y2) - l.y1, len = sqrt(dx * dx + dy * dy);
            auto off = [&](double x, double y) { return fabs((x - l.x1) * dy - (y - l.y1) * dx) / len; };
            int drawn = 0;
            for (int y = 0; y < 12; y++)
                for (int x = 0; x < 16; x++)
                    if (c.At(x, y) == 1) {
                        drawn++;
                        EXPECT_LE(off(x, y), 1.5) << Name("Line", l, invert) << " pixel " << x << "," << y;
                    }
            // A rejected line must draw nothing; an accepted one must have both clipped endpoints
            // inside the 16 x 12 buffer and near the line, and draw at least one pixel.
            if (clipped != OK) {
                EXPECT_EQ(drawn, 0) << Name("Line", l, invert);
                continue;
            }
            for (auto p : {std::make_pair(x1, y1), std::make_pair(x2, y2)}) {
                EXPECT_TRUE(p.first >= 0 && p.first < 16 && p.second >= 0 && p.second < 12)
                    << Name("ClipLine", l, invert) << " -> " << p.first << "," << p.second;
                EXPECT_LE(off(p.first, p.second), 1.5) << Name("ClipLine", l, invert);
            }
            EXPECT_GT(drawn, 0) << Name("Line", l, invert);
        }
}

TEST(RenderBufferLine, OutCodes)
{
    Canvas c(16, 12, 0);
    // Codes are bit sums: 1 for y of 12 or more, 2 for y below 0, 4 for x of 16 or more, 8 for x
    // below 0. So (16, 12) gives 4 | 1 = 5, (-1, -1) gives 8 | 2 = 10, and (BIG, SMALL) gives 4 |
    // 2 = 6.
    struct { int x, y, code; } cases[] = {{0, 0, 0},   {15, 11, 0},  {16, 5, 4},   {-1, 5, 8},  {5, 12, 1},
                                           {5, -1, 2}, {16, 12, 5},  {-1, -1, 10}, {BIG, SMALL, 6}};
    for (auto& k : cases)
        EXPECT_EQ(c.Buffer.PointOutCode(k.x, k.y), k.code) << k.x << "," << k.y;
    // Two codes that share a bit reject the line: 8 & 10 = 8, both ends left of the buffer, while
    // 8 & 4 = 0 does not. A line is accepted only when both codes are 0.
    EXPECT_TRUE(c.Buffer.LineTestReject(8, 10));
    EXPECT_FALSE(c.Buffer.LineTestReject(8, 4));
    EXPECT_TRUE(c.Buffer.LineTestAccept(0, 0));
    EXPECT_FALSE(c.Buffer.LineTestAccept(0, 1));
}

}  // namespace
