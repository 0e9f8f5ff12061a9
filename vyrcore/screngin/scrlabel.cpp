// scrlabel.cpp -- the sorted label index of a script, grown in steps of 32 entries.
// Builds on: scrlabel.h, report.h.
#include "vyrcore/screngin/scrlabel.h"

#include "vyrcore/error/report.h"

#include <stdlib.h>
#include <string.h>

static const unsigned int VYR_LABELLIST_GROWTH = 32;
// Longest label name quoted in a message; longer ones are cut.
static const unsigned int VYR_LABEL_MESSAGE_LEN = 200;

VyrScriptLabelList::VyrScriptLabelList() : m_pEntries(nullptr), m_EntryCount(0), m_SlotCount(0) {}

VyrScriptLabelList::~VyrScriptLabelList() { free(m_pEntries); }

int VyrScriptLabelList::Compare(const char* pA, unsigned int LenA, const char* pB, unsigned int LenB)
{
    int r = strncmp(pA, pB, LenA < LenB ? LenA : LenB);
    if (r != 0)
        return r;
    if (LenA == LenB)
        return 0;
    return LenA < LenB ? -1 : 1;
}

int VyrScriptLabelList::Search(const char* pName, unsigned int NameLen, unsigned int& Index) const
{
    int Low = 0;
    int High = int(m_EntryCount) - 1;
    while (Low <= High) {
        int Current = (Low + High) >> 1;
        int r = Compare(pName, NameLen, m_pEntries[Current].m_pName, m_pEntries[Current].m_NameLen);
        if (r == 0) {
            Index = unsigned(Current);
            return 1;
        }
        if (r > 0)
            Low = Current + 1;
        else
            High = Current - 1;
    }
    Index = unsigned(Low);
    return 0;
}

VyrScriptLabel* VyrScriptLabelList::InsertItem(const char* pName, unsigned int NameLen)
{
    if (!VYR_ASSERT(pName != nullptr))
        return nullptr;
    unsigned int Index = 0;
    if (Search(pName, NameLen, Index)) {
        char Name[VYR_LABEL_MESSAGE_LEN + 1];
        unsigned int n = NameLen < VYR_LABEL_MESSAGE_LEN ? NameLen : VYR_LABEL_MESSAGE_LEN;
        memcpy(Name, pName, n);
        Name[n] = 0;
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Script contains label '%s' twice", Name);
        return nullptr;
    }
    if (m_EntryCount >= m_SlotCount) {
        // A new zeroed array, both halves copied around the gap.
        unsigned int NewSlots = m_SlotCount + VYR_LABELLIST_GROWTH;
        VyrScriptLabel* pNew = static_cast<VyrScriptLabel*>(calloc(NewSlots, sizeof(VyrScriptLabel)));
        if (!pNew)
            return nullptr;
        if (m_pEntries) {
            memcpy(pNew, m_pEntries, Index * sizeof(VyrScriptLabel));
            memcpy(pNew + Index + 1, m_pEntries + Index, (m_EntryCount - Index) * sizeof(VyrScriptLabel));
            free(m_pEntries);
        }
        m_pEntries = pNew;
        m_SlotCount = NewSlots;
    } else {
        memmove(m_pEntries + Index + 1, m_pEntries + Index, (m_EntryCount - Index) * sizeof(VyrScriptLabel));
    }
    m_pEntries[Index].m_pName = pName;
    m_pEntries[Index].m_NameLen = NameLen;
    m_EntryCount++;
    return &m_pEntries[Index];
}

const char* VyrScriptLabelList::Find(const char* pName) const
{
    if (!pName)
        return nullptr;
    unsigned int Index = 0;
    if (!Search(pName, unsigned(strlen(pName)), Index))
        return nullptr;
    return m_pEntries[Index].m_pName + m_pEntries[Index].m_NameLen + 1;
}
