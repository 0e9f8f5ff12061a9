// sortlist.cpp -- VyrSortedList: one heap block of fixed-size entries in ascending key order.
// A new entry goes after every entry whose key is not above its own, so entries with equal
// keys keep the order of insertion (what a renderer draws later lies on top). The block starts
// with 64 slots and grows by 32. Builds on the reporting macros.
#include "vyrcore/renderer/sortlist.h"
#include "vyrcore/error/report.h"

#include <stdlib.h>
#include <string.h>

VyrSortedList::VyrSortedList(unsigned int entrySize)
    : m_pEntries(nullptr), m_EntryCount(0), m_SlotCount(0), m_EntrySize(entrySize)
{
    if (!VYR_ASSERT_MSG(entrySize >= sizeof(VyrSortedListEntry), "EntrySize>=sizeof(VyrSortedListEntry)"))
        m_EntrySize = sizeof(VyrSortedListEntry);
}

VyrSortedList::~VyrSortedList() { Clear(); }

void VyrSortedList::Clear()
{
    free(m_pEntries);
    m_pEntries = nullptr;
    m_EntryCount = 0;
    m_SlotCount = 0;
}

VyrSortedListEntry* VyrSortedList::InsertItem(int key)
{
    int current = 0;
    if (!m_pEntries) {
        VYR_ASSERT_MSG(m_EntryCount == 0, "m_EntryCount==0");
        m_pEntries = static_cast<unsigned char*>(malloc(size_t(VYR_SORTEDLIST_FIRSTSLOTS) * m_EntrySize));
        if (!m_pEntries)
            return nullptr;
        m_SlotCount = VYR_SORTEDLIST_FIRSTSLOTS;
        m_EntryCount = 0;
    } else {
        // The first index whose key is above the new key (the end when there is none).
        int lo = 0, hi = m_EntryCount - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            if (GetEntry(mid)->m_Key <= key)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        current = lo;
        VYR_TRACE(4, "binary search ends with Current=%d.\n", current);
    }
    if (!VYR_ASSERT_MSG(m_pEntries != nullptr, "m_pEntries!=0") || !VYR_ASSERT_MSG(m_SlotCount > 0, "m_SlotCount>0"))
        return nullptr;

    const size_t size = m_EntrySize;
    if (m_EntryCount == m_SlotCount) {
        VYR_TRACE(4, "=> enlarge array and insert at %d.\n", current);
        int slots = m_SlotCount + VYR_SORTEDLIST_SLOTSTEP;
        unsigned char* pNew = static_cast<unsigned char*>(realloc(m_pEntries, size_t(slots) * size));
        if (!pNew)
            return nullptr;
        m_pEntries = pNew;
        m_SlotCount = slots;
    } else {
        VYR_TRACE(4, "=> Insert entry at %d.\n", current);
    }
    memmove(m_pEntries + size_t(current + 1) * size, m_pEntries + size_t(current) * size,
            size_t(m_EntryCount - current) * size);
    m_EntryCount++;
    VyrSortedListEntry* pEntry = GetEntry(current);
    pEntry->m_Key = key;
    return pEntry;
}

void VyrSortedList::Dump(FILE* pFile) const
{
    if (!pFile)
        return;
    fprintf(pFile, "Dump of VyrSortedList --------------------------------\n");
    fprintf(pFile, "VyrSortedList at $%p, Entries stored at $%p.\n", static_cast<const void*>(this),
            static_cast<const void*>(m_pEntries));
    fprintf(pFile, "Slots=%d, Entries=%d (-> usage %.1lf%%)\n", m_SlotCount, m_EntryCount,
            double(m_EntryCount) * 100.0 / double(m_SlotCount ? m_SlotCount : 1));
    fprintf(pFile, "End of Dump of VyrSortedList -------------------------\n");
}
