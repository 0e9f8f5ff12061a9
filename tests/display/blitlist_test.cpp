// blitlist_test.cpp -- the dirty-rectangle list: merging, contracting to disjoint rectangles
// with the same union, clamping at every edge, and the switch to one full copy.
#include "tests/support/support.h"
#include "vyrcore/display/blitlist.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>

#include <vector>

namespace {

std::vector<VyrRect> Rects(const VyrBlitList& list)
{
    std::vector<VyrRect> out;
    for (VyrBlitRect* p = list.GetHead(); p; p = p->m_pNext)
        out.push_back(p->m_Rect);
    return out;
}

// How often each pixel of a w x h buffer is covered.
std::vector<int> Coverage(const std::vector<VyrRect>& rects, int w, int h)
{
    std::vector<int> grid(size_t(w * h), 0);
    for (const VyrRect& r : rects)
        for (int y = r.y1 < 0 ? 0 : r.y1; y <= r.y2 && y < h; y++)
            for (int x = r.x1 < 0 ? 0 : r.x1; x <= r.x2 && x < w; x++)
                grid[size_t(y * w + x)]++;
    return grid;
}

bool SameUnion(const std::vector<int>& a, const std::vector<int>& b)
{
    for (size_t i = 0; i < a.size(); i++)
        if ((a[i] > 0) != (b[i] > 0))
            return false;
    return true;
}

}  // namespace

TEST(BlitList, ContractKeepsTheUnionAndCutsOverlapsApart)
{
    struct Case {
        const char* pName;
        std::vector<VyrRect> Merged;  // in merge order
        size_t ExpectedCount;
    } const cases[] = {
        {"inside another", {{0, 0, 20, 20}, {5, 5, 10, 10}}, 1},
        {"corner overlap", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 3},
        {"corner overlap, other corner", {{5, 0, 15, 10}, {0, 5, 10, 15}}, 3},
        {"taller one through a wide band", {{0, 8, 20, 12}, {4, 0, 8, 20}}, 3},
        {"side by side, touching", {{0, 0, 9, 9}, {10, 0, 19, 9}}, 2},
        {"same rectangle twice", {{3, 3, 7, 7}, {3, 3, 7, 7}}, 1},
    };
    for (const Case& c : cases) {
        VyrBlitList list;
        for (const VyrRect& r : c.Merged)
            list.Merge(r);
        list.Contract(32, 32);
        ASSERT_FALSE(list.IsFull()) << c.pName;
        std::vector<VyrRect> out = Rects(list);
        EXPECT_EQ(out.size(), c.ExpectedCount) << c.pName;
        std::vector<int> after = Coverage(out, 32, 32);
        EXPECT_TRUE(SameUnion(Coverage(c.Merged, 32, 32), after)) << c.pName;
        for (int n : after)
            ASSERT_LE(n, 1) << c.pName << ": rectangles still overlap";
    }
}

TEST(BlitList, InsideRectangleLeavesOnlyTheLargerOne)
{
    VyrBlitList list;
    list.Merge({0, 0, 20, 20});
    list.Merge({5, 5, 10, 10});
    list.Contract(640, 480);
    std::vector<VyrRect> out = Rects(list);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x1, 0);
    EXPECT_EQ(out[0].x2, 20);
    EXPECT_EQ(out[0].y2, 20);
}

TEST(BlitList, ClampsAllFourEdgesAndDropsWhatIsEmpty)
{
    VyrBlitList list;
    list.Merge({-5, -7, 3, 4});     // near edges
    list.Merge({30, 28, 99, 99});   // far edges
    list.Merge({8, 8, 7, 9});       // x2 < x1
    list.Merge({40, 40, 50, 50});   // wholly outside
    list.Merge({-9, 2, -1, 3});     // wholly left of the buffer
    list.Contract(32, 30);
    std::vector<VyrRect> out = Rects(list);
    ASSERT_EQ(out.size(), 2u);
    // Newest first: the far-edge one, then the near-edge one.
    EXPECT_EQ(out[0].x1, 30);
    EXPECT_EQ(out[0].y1, 28);
    EXPECT_EQ(out[0].x2, 31);
    EXPECT_EQ(out[0].y2, 29);
    EXPECT_EQ(out[1].x1, 0);
    EXPECT_EQ(out[1].y1, 0);
    EXPECT_EQ(out[1].x2, 3);
    EXPECT_EQ(out[1].y2, 4);
    EXPECT_FALSE(list.IsFull());
}

TEST(BlitList, TurnsFullOnlyWhenTheAreasExceedTheBufferCountedIn64Bits)
{
    // One rectangle covering a buffer too big for 32-bit areas is exactly the buffer: not more.
    VyrBlitList whole;
    whole.Merge({0, 0, INT_MAX, INT_MAX});
    whole.Contract(60000, 60000);
    EXPECT_FALSE(whole.IsFull());
    ASSERT_EQ(Rects(whole).size(), 1u);
    EXPECT_EQ(Rects(whole)[0].x2, 59999);

    // A narrow band crossing a wider, shorter one is left overlapping (copied twice); these
    // two add up to more than the buffer.
    VyrBlitList crossing;
    crossing.Merge({1, 0, 8, 9});  // tall
    crossing.Merge({0, 1, 9, 8});  // wide
    crossing.Contract(10, 10);
    EXPECT_TRUE(crossing.IsFull());

    // Inclusive corners: a 10x10 buffer is covered by one 0..9 square without being exceeded.
    VyrBlitList exact;
    exact.Merge({0, 0, 9, 9});
    exact.Contract(10, 10);
    EXPECT_FALSE(exact.IsFull());
}

TEST(BlitList, FillIgnoresMergesUntilClear)
{
    VyrBlitList list;
    list.Merge({1, 1, 2, 2});
    list.Fill();
    list.Merge({3, 3, 4, 4});
    list.Contract(2, 2);  // would otherwise clamp and change the first one
    ASSERT_EQ(Rects(list).size(), 1u);
    EXPECT_EQ(Rects(list)[0].x2, 2);
    EXPECT_TRUE(list.IsFull());
    list.Clear();
    EXPECT_FALSE(list.IsFull());
    EXPECT_EQ(list.GetHead(), nullptr);
    list.Merge({3, 3, 4, 4});
    EXPECT_EQ(Rects(list).size(), 1u);
}

TEST(BlitList, RandomRectanglesKeepTheirUnion)
{
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(range));
    };
    const int w = 24, h = 20;
    for (int round = 0; round < 300; round++) {
        std::vector<VyrRect> merged;
        VyrBlitList list;
        int count = 1 + next(7);
        for (int i = 0; i < count; i++) {
            int x1 = next(w + 8) - 4, y1 = next(h + 8) - 4;
            VyrRect r = {x1, y1, x1 + next(14) - 1, y1 + next(12) - 1};
            merged.push_back(r);
            list.Merge(r);
        }
        list.Contract(w, h);
        if (list.IsFull())
            continue;
        ASSERT_TRUE(SameUnion(Coverage(merged, w, h), Coverage(Rects(list), w, h))) << "round " << round;
        for (const VyrRect& r : Rects(list)) {
            ASSERT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 < w && r.y2 < h) << "round " << round;
            ASSERT_TRUE(r.x1 <= r.x2 && r.y1 <= r.y2) << "round " << round;
        }
    }
}
