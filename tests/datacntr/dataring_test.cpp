// dataring_test.cpp -- the data ring: order of samples before and after it fills, statistics,
// Clear, and the lifecycle checks.
#include "tests/support/support.h"
#include "vyrcore/datacntr/datacntr.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <vector>

namespace {
struct RingCase {
    int capacity;
    std::vector<int> samples;
    std::vector<int> items;  // oldest first
    int minimum, maximum, sum, average;
};
}  // namespace

TEST(VyrDataRing, HoldsTheNewestSamplesOldestFirst)
{
    RecordingHook hook;
    const RingCase cases[] = {
        {3, {1, 2, 3, 4}, {2, 3, 4}, 2, 4, 9, 3},
        {3, {5, 7}, {5, 7}, 5, 7, 12, 6},                         // not yet full
        {3, {9, 8, 7, 6, 5, 4, 3}, {5, 4, 3}, 3, 5, 12, 4},       // wrapped twice, falling values
        {4, {-1, -2}, {-1, -2}, -2, -1, -3, -1},                  // average truncates towards zero
        {1, {4, 6}, {6}, 6, 6, 6, 6},
        {2, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, INT_MAX, INT_MAX, -2, INT_MAX},  // no overflow in the average
    };
    for (const RingCase& c : cases) {
        VyrDataRing ring;
        ASSERT_EQ(OK, ring.Create(c.capacity));
        for (int v : c.samples)
            ring.Insert(v);
        ASSERT_EQ(int(c.items.size()), ring.GetItemCount());
        for (int i = 0; i < ring.GetItemCount(); i++)
            EXPECT_EQ(c.items[size_t(i)], ring.GetItem(i)) << "capacity " << c.capacity << " item " << i;
        ring.Process();
        EXPECT_EQ(c.minimum, ring.GetMinimum()) << "capacity " << c.capacity;
        EXPECT_EQ(c.maximum, ring.GetMaximum()) << "capacity " << c.capacity;
        EXPECT_EQ(c.sum, ring.GetSum()) << "capacity " << c.capacity;
        EXPECT_EQ(c.average, ring.GetAverage()) << "capacity " << c.capacity;
        ring.Destroy();
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrDataRing, ClearKeepsTheResultsUntilTheNextProcess)
{
    VyrDataRing ring;
    ASSERT_EQ(OK, ring.Create(3));
    ring.Insert(10);
    ring.Insert(20);
    ring.Process();
    ring.Clear();
    EXPECT_EQ(0, ring.GetItemCount());
    EXPECT_EQ(15, ring.GetAverage());
    ring.Insert(7);
    EXPECT_EQ(1, ring.GetItemCount());
    EXPECT_EQ(7, ring.GetItem(0));
    ring.Clear();
    ring.Process();  // empty: all zero
    EXPECT_EQ(0, ring.GetMinimum());
    EXPECT_EQ(0, ring.GetMaximum());
    EXPECT_EQ(0, ring.GetSum());
    EXPECT_EQ(0, ring.GetAverage());
    ring.Destroy();
}

TEST(VyrDataRing, MisuseIsAssertedAndHarmless)
{
    RecordingHook hook;
    VyrDataRing ring;
    // Without slots nothing is stored, and an empty ring has no item to give.
    ring.Insert(3);
    EXPECT_EQ(0, ring.GetItemCount());
    EXPECT_EQ(0, ring.GetItem(0));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "Index>=0 && Index<m_ItemCount")) << hook.All();

    hook.Clear();
    EXPECT_EQ(NOT_OK, ring.Create(0));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "ItemCount>0")) << hook.All();

    hook.Clear();
    ASSERT_EQ(OK, ring.Create(2));
    ring.Insert(1);
    EXPECT_EQ(NOT_OK, ring.Create(4));  // created once: the slots and sample stay
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pData==0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_ItemCount==0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_CurrentItem==0")) << hook.All();
    EXPECT_EQ(2, ring.GetCapacity());
    EXPECT_EQ(1, ring.GetItem(0));

    hook.Clear();
    EXPECT_EQ(1, ring.GetItem(5));
    EXPECT_EQ(1, ring.GetItem(INT_MAX));  // no overflow past the slot position
    EXPECT_EQ(2, hook.Count(VYR_DIALOG_ASSERTION, "Index>=0 && Index<m_ItemCount")) << hook.All();

    // Destroy, then a new Create is fine.
    hook.Clear();
    ring.Destroy();
    EXPECT_EQ(0, ring.GetItemCount());
    EXPECT_EQ(OK, ring.Create(4));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    ring.Destroy();
}

TEST(VyrDataRing, DeletingWithSlotsIsReported)
{
    RecordingHook hook;
    {
        VyrDataRing ring;
        ring.Create(8);
    }
    EXPECT_EQ(1, hook.Count("you must call VyrDataRing::Destroy()before deleting it")) << hook.All();
}
