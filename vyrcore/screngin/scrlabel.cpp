// scrlabel.cpp -- the sorted label index of a script: built once from all labels of a text
// (sorted in one pass), or grown one label at a time (geometrically, from 32 entries).
// Builds on: scrlabel.h, report.h.
#include "vyrcore/screngin/scrlabel.h"

#include "vyrcore/error/report.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

static const unsigned int VYR_LABELLIST_GROWTH = 32;
// Longest label name quoted in a message; longer ones are cut.
static const unsigned int VYR_LABEL_MESSAGE_LEN = 200;

VyrScriptLabelList::VyrScriptLabelList() : m_pEntries(nullptr), m_EntryCount(0), m_SlotCount(0) {}

VyrScriptLabelList::~VyrScriptLabelList() { free(m_pEntries); }

int VyrScriptLabelList::Compare(const char* pA, unsigned int LenA, const char* pB, unsigned int LenB)
{
    // Labels that start at the same character (a line of many colons) share their text: only
    // the lengths differ, and comparing the text would cost its length every time.
    int r = pA == pB ? 0 : strncmp(pA, pB, LenA < LenB ? LenA : LenB);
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

void VyrScriptLabelList::ReportDuplicate(const char* pName, unsigned int NameLen)
{
    char Name[VYR_LABEL_MESSAGE_LEN + 1];
    unsigned int n = NameLen < VYR_LABEL_MESSAGE_LEN ? NameLen : VYR_LABEL_MESSAGE_LEN;
    memcpy(Name, pName, n);
    Name[n] = 0;
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Script contains label '%s' twice", Name);
}

int VyrScriptLabelList::Reserve(unsigned int Slots)
{
    if (Slots <= m_SlotCount)
        return 1;
    unsigned int NewSlots = m_SlotCount < VYR_LABELLIST_GROWTH ? VYR_LABELLIST_GROWTH : m_SlotCount;
    while (NewSlots < Slots)
        NewSlots = NewSlots > 0x7FFFFFFFu ? Slots : NewSlots * 2;
    VyrScriptLabel* pNew = static_cast<VyrScriptLabel*>(realloc(m_pEntries, NewSlots * sizeof(VyrScriptLabel)));
    if (!pNew)
        return 0;
    memset(pNew + m_SlotCount, 0, (NewSlots - m_SlotCount) * sizeof(VyrScriptLabel));
    m_pEntries = pNew;
    m_SlotCount = NewSlots;
    return 1;
}

VyrScriptLabel* VyrScriptLabelList::InsertItem(const char* pName, unsigned int NameLen)
{
    if (!VYR_ASSERT(pName != nullptr))
        return nullptr;
    unsigned int Index = 0;
    if (Search(pName, NameLen, Index)) {
        ReportDuplicate(pName, NameLen);
        return nullptr;
    }
    if (!Reserve(m_EntryCount + 1))
        return nullptr;
    memmove(m_pEntries + Index + 1, m_pEntries + Index, (m_EntryCount - Index) * sizeof(VyrScriptLabel));
    m_pEntries[Index].m_pName = pName;
    m_pEntries[Index].m_NameLen = NameLen;
    m_EntryCount++;
    return &m_pEntries[Index];
}

unsigned int VyrScriptLabelList::Build(const VyrScriptLabel* pLabels, unsigned int Count,
                                       void (*pfnDuplicate)(const VyrScriptLabel& Label, void* pContext),
                                       void* pContext)
{
    m_EntryCount = 0;
    if (!pLabels || Count == 0 || !Reserve(Count))
        return 0;
    // Sorted by name, and by place in the text among equal names: the first of each run of equal
    // names is the first definition.
    std::vector<unsigned int> Order(Count);
    for (unsigned int i = 0; i < Count; i++)
        Order[i] = i;
    std::stable_sort(Order.begin(), Order.end(), [pLabels](unsigned int a, unsigned int b) {
        return Compare(pLabels[a].m_pName, pLabels[a].m_NameLen, pLabels[b].m_pName, pLabels[b].m_NameLen) < 0;
    });
    std::vector<unsigned int> Duplicates;
    for (unsigned int k = 0; k < Count; k++) {
        const VyrScriptLabel& Label = pLabels[Order[k]];
        if (m_EntryCount > 0) {
            const VyrScriptLabel& Last = m_pEntries[m_EntryCount - 1];
            if (Compare(Label.m_pName, Label.m_NameLen, Last.m_pName, Last.m_NameLen) == 0) {
                Duplicates.push_back(Order[k]);
                continue;
            }
        }
        m_pEntries[m_EntryCount++] = Label;
    }
    std::sort(Duplicates.begin(), Duplicates.end());
    for (unsigned int i : Duplicates) {
        if (pfnDuplicate)
            pfnDuplicate(pLabels[i], pContext);
        ReportDuplicate(pLabels[i].m_pName, pLabels[i].m_NameLen);
    }
    return m_EntryCount;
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
