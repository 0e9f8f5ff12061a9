// ptrarray.cpp -- growable pointer and string arrays of the script engine.
// Builds on: ptrarray.h, the C heap.
#include "vyrcore/screngin/ptrarray/ptrarray.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Slot count of the first allocation, so the capacity grows 0, 8, 16, 32 and so on.
static const int VYR_PTRARRAY_GROWTH = 8;

VyrPtrArray::VyrPtrArray() : m_ppData(nullptr), m_Count(0), m_SlotCount(0) {}

VyrPtrArray::~VyrPtrArray() { free(m_ppData); }

enumOK VyrPtrArray::Add(void* p)
{
    if (m_Count >= m_SlotCount) {
        // Doubling keeps a command of millions of tokens linear in its length.
        if (m_SlotCount > INT_MAX / 2)
            return NOT_OK;
        // Stops at the INT_MAX / 2 check above, so the doubling never overflows int. Example: 8
        // full slots become 16.
        int NewSlots = m_SlotCount < VYR_PTRARRAY_GROWTH ? VYR_PTRARRAY_GROWTH : m_SlotCount * 2;
        // A null m_ppData makes realloc allocate fresh. On failure the old block, count and slot
        // count are kept.
        void** ppNew = static_cast<void**>(realloc(m_ppData, sizeof(void*) * size_t(NewSlots)));
        if (!ppNew)
            return NOT_OK;
        m_ppData = ppNew;
        m_SlotCount = NewSlots;
    }
    m_ppData[m_Count++] = p;
    return OK;
}

enumOK VyrPtrArray::SetAt(int i, void* p)
{
    if (i < 0 || i >= m_Count)
        return NOT_OK;
    m_ppData[i] = p;
    return OK;
}

void* VyrPtrArray::RemoveLast()
{
    if (m_Count <= 0)
        return nullptr;
    // The slot is not cleared, and its memory stays allocated for the next Add.
    return m_ppData[--m_Count];
}

static char* CopyText(const char* pText, int Len)
{
    if (!pText)
        pText = "";
    // A negative Len copies the whole text. A null pText becomes an empty string.
    size_t n = Len < 0 ? strlen(pText) : size_t(Len);
    char* p = static_cast<char*>(malloc(n + 1));
    if (!p)
        return nullptr;
    memcpy(p, pText, n);
    p[n] = 0;
    return p;
}

enumOK VyrStringArray::Add(const char* pText, int Len)
{
    char* p = CopyText(pText, Len);
    if (!p)
        return NOT_OK;
    // The copy is freed here because the array did not take it, so a failed append leaks nothing.
    if (m_Strings.Add(p) != OK) {
        free(p);
        return NOT_OK;
    }
    return OK;
}

enumOK VyrStringArray::SetAt(int i, const char* pText)
{
    if (i < 0 || i >= m_Strings.GetCount())
        return NOT_OK;
    // The copy is made before the old string is freed, so a failed allocation leaves string i
    // unchanged.
    char* p = CopyText(pText, -1);
    if (!p)
        return NOT_OK;
    free(m_Strings.GetAt(i));
    m_Strings.SetAt(i, p);
    return OK;
}

void VyrStringArray::RemoveLast() { free(m_Strings.RemoveLast()); }

void VyrStringArray::RemoveAll()
{
    // Each string is freed from the newest down. The pointer slots stay allocated.
    while (m_Strings.GetCount() > 0)
        free(m_Strings.RemoveLast());
}
