// ptrarray.h -- small growable arrays used by the script engine: a pointer array and an array
// of owned, NUL-terminated string copies (the tokens of the command being read).
// Builds on: the C heap only.
#ifndef VYR_PTRARRAY_H
#define VYR_PTRARRAY_H

#include "vyrcore/vyrobj/vyrdefs.h"

// Array of pointers that starts with 8 slots and doubles; it never owns what it points to.
class VYR_EXPORT VyrPtrArray {
public:
    VyrPtrArray();
    ~VyrPtrArray();
    VyrPtrArray(const VyrPtrArray&) = delete;
    VyrPtrArray& operator=(const VyrPtrArray&) = delete;

    // Appends a pointer; NOT_OK only when memory runs out.
    enumOK Add(void* p);
    // Element i, or null when i is out of range.
    void* GetAt(int i) const { return i >= 0 && i < m_Count ? m_ppData[i] : nullptr; }
    // Replaces element i; NOT_OK when i is out of range.
    enumOK SetAt(int i, void* p);
    // Removes the last element and returns it (null when empty).
    void* RemoveLast();
    int GetCount() const { return m_Count; }
    int GetSlotCount() const { return m_SlotCount; }
    // Forgets every element (the slots stay allocated).
    void RemoveAll() { m_Count = 0; }

private:
    void** m_ppData;
    int m_Count;
    int m_SlotCount;
};

// Array of string copies owned by the array (C heap).
class VYR_EXPORT VyrStringArray {
public:
    VyrStringArray() {}
    ~VyrStringArray() { RemoveAll(); }
    VyrStringArray(const VyrStringArray&) = delete;
    VyrStringArray& operator=(const VyrStringArray&) = delete;

    // Appends a copy of the first Len characters of pText (all of it when Len is negative).
    enumOK Add(const char* pText, int Len = -1);
    // Replaces string i by a copy of pText.
    enumOK SetAt(int i, const char* pText);
    const char* GetAt(int i) const { return static_cast<const char*>(m_Strings.GetAt(i)); }
    // The newest string, or null when the array is empty.
    const char* GetLast() const { return GetAt(m_Strings.GetCount() - 1); }
    void RemoveLast();
    int GetCount() const { return m_Strings.GetCount(); }
    void RemoveAll();

private:
    VyrPtrArray m_Strings;
};

#endif
