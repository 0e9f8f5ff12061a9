// sortlist.h -- VyrSortedList: a small array of fixed-size entries kept in ascending order of
// a signed 32-bit key, used by renderers and overlays to order what they draw. Entries with
// equal keys keep the order in which they were inserted. The list is reused frame after frame
// with Clear. A leaf header: it builds on nothing but the result type.
#ifndef VYR_RENDERER_SORTLIST_H
#define VYR_RENDERER_SORTLIST_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>
#include <stdio.h>

// The first field of every entry; the bytes after it belong to the user.
struct VyrSortedListEntry {
    int32_t m_Key;
};

#define VYR_SORTEDLIST_FIRSTSLOTS 64
#define VYR_SORTEDLIST_SLOTSTEP 32

class VYR_EXPORT VyrSortedList {
public:
    // entrySize: bytes per entry, at least sizeof(VyrSortedListEntry).
    explicit VyrSortedList(unsigned int entrySize);
    ~VyrSortedList();
    VyrSortedList(const VyrSortedList&) = delete;
    VyrSortedList& operator=(const VyrSortedList&) = delete;

    // The new entry, placed after every entry whose key is not above `key`; its key is set,
    // its other bytes are not initialised. Null when no memory could be had.
    VyrSortedListEntry* InsertItem(int key);
    int GetEntryCount() const { return m_EntryCount; }
    int GetSlotCount() const { return m_SlotCount; }
    unsigned int GetEntrySize() const { return m_EntrySize; }
    // The i-th entry, no bounds check.
    VyrSortedListEntry* GetEntry(int i) const {
        return reinterpret_cast<VyrSortedListEntry*>(m_pEntries + size_t(i) * m_EntrySize);
    }
    VyrSortedListEntry* operator[](int i) const { return GetEntry(i); }
    // Frees the block; count and slots become 0.
    void Clear();
    // Writes the list's figures to a non-null stream.
    void Dump(FILE* pFile) const;

private:
    unsigned char* m_pEntries;
    int m_EntryCount;
    int m_SlotCount;
    unsigned int m_EntrySize;
};

#endif
