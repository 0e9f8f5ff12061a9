// sortlist_test.cpp -- the sorted list: key order, insertion order among equal keys, growth.
#include "tests/support/support.h"
#include "vyrcore/renderer/sortlist.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
// Entry puts the list's entry header first, so a pointer from InsertItem or operator[] can be cast
// to Entry. Each list is built with sizeof(Entry) so every slot also holds m_Order.
struct Entry {
    VyrSortedListEntry m_Base;
    int m_Order;  // the insertion number
};

// Reads the entries in index order as (key, insertion number) pairs, so a whole list can be
// checked against an expected vector with one EXPECT_EQ.
std::vector<std::pair<int, int>> Contents(const VyrSortedList& list)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < list.GetEntryCount(); i++) {
        const Entry* p = reinterpret_cast<const Entry*>(list[i]);
        out.push_back({p->m_Base.m_Key, p->m_Order});
    }
    return out;
}
}  // namespace

TEST(SortedList, KeepsKeyOrderAndInsertionOrderAmongEqualKeys)
{
    VyrSortedList list(sizeof(Entry));
    int order = 0;
    // Keys 5, 3, 5, 1 get insertion numbers 0 to 3; ordered by key with ties in arrival order,
    // that is (1,3), (3,1), (5,0), (5,2).
    for (int key : {5, 3, 5, 1})
        reinterpret_cast<Entry*>(list.InsertItem(key))->m_Order = order++;
    std::vector<std::pair<int, int>> expected = {{1, 3}, {3, 1}, {5, 0}, {5, 2}};
    EXPECT_EQ(Contents(list), expected);

    // Many equal and mixed keys, through the growth of the block: as a stable sort.
    VyrSortedList big(sizeof(Entry));
    std::vector<std::pair<int, int>> inserted;
    // A fixed seed makes the run repeatable; rand() % 9 - 4 gives keys -4 to 4, so 500 inserts
    // make many ties.
    srand(7);
    for (int i = 0; i < 500; i++) {
        int key = rand() % 9 - 4;
        reinterpret_cast<Entry*>(big.InsertItem(key))->m_Order = i;
        inserted.push_back({key, i});
    }
    // Sorting on the key alone with std::stable_sort keeps arrival order among equal keys, which
    // is the order the list must show.
    std::stable_sort(inserted.begin(), inserted.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    EXPECT_EQ(Contents(big), inserted);
}

TEST(SortedList, GrowsBy32AfterTheFirst64AndClears)
{
    VyrSortedList list(sizeof(Entry));
    EXPECT_EQ(list.GetSlotCount(), 0);
    // Keys 100 down to 37 arrive in falling order, so each one is inserted in front of all earlier
    // ones.
    for (int i = 0; i < 64; i++)
        list.InsertItem(100 - i);
    EXPECT_EQ(list.GetSlotCount(), 64);
    list.InsertItem(0);
    // The 65th entry grows the slots from 64 to 96, a step of 32.
    EXPECT_EQ(list.GetSlotCount(), 96);
    EXPECT_EQ(list.GetEntryCount(), 65);
    // Key 0 is the smallest, so it sits at index 0; key 100 came first and is the largest, so it
    // sits last at index 64.
    EXPECT_EQ(list[0]->m_Key, 0);
    EXPECT_EQ(list[64]->m_Key, 100);
    // Clear drops the entries and the slots; the insert after it shows the list is still usable.
    list.Clear();
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetSlotCount(), 0);
    list.InsertItem(4);
    EXPECT_EQ(list.GetEntryCount(), 1);
}

TEST(SortedList, DumpReportsUsage)
{
    TempDir dir;
    std::string path = dir.File("dump.txt");
    VyrSortedList list(sizeof(Entry));
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    list.Dump(f);
    for (int i = 0; i < 16; i++)
        list.InsertItem(i);
    list.Dump(f);
    list.Dump(nullptr);
    fclose(f);
    std::string text = ReadFileText(path);
    // Sixteen entries in the 64 slots of the first block give 16 / 64 = 25.0%; find searches the
    // whole file, so the order of the reports does not matter.
    EXPECT_NE(text.find("Slots=0, Entries=0 (-> usage 0.0%)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Slots=64, Entries=16 (-> usage 25.0%)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("End of Dump of VyrSortedList -------------------------\n"), std::string::npos);
}
