// scrlabel.h -- the label index of a script: every "name:" of the text, sorted by name.
// Builds on: vyrdefs.h. The entries point into the script text; the index lives only as long
// as that text.
#ifndef VYR_SCRLABEL_H
#define VYR_SCRLABEL_H

#include "vyrcore/vyrobj/vyrdefs.h"

// One label: its first character inside the script text and its length; the character at
// m_pName[m_NameLen] is always ':'.
struct VyrScriptLabel {
    const char* m_pName;
    unsigned int m_NameLen;
};

class VYR_EXPORT VyrScriptLabelList {
public:
    VyrScriptLabelList();
    ~VyrScriptLabelList();
    VyrScriptLabelList(const VyrScriptLabelList&) = delete;
    VyrScriptLabelList& operator=(const VyrScriptLabelList&) = delete;

    // Inserts a label at its sorted place. A label that is already present is reported as a
    // warning, keeps its first definition and gives null.
    VyrScriptLabel* InsertItem(const char* pName, unsigned int NameLen);
    // Replaces the index by the labels given in text order, in O(n log n): the first definition
    // of a name is kept. Each later definition is handed to pfnDuplicate (in text order) before
    // it is reported as InsertItem reports it. Returns the number of labels kept.
    unsigned int Build(const VyrScriptLabel* pLabels, unsigned int Count,
                       void (*pfnDuplicate)(const VyrScriptLabel& Label, void* pContext), void* pContext);
    // Text position just behind the label's colon, or null when there is no such label.
    const char* Find(const char* pName) const;

    unsigned int GetEntryCount() const { return m_EntryCount; }
    unsigned int GetSlotCount() const { return m_SlotCount; }
    const VyrScriptLabel* GetEntry(unsigned int i) const { return i < m_EntryCount ? &m_pEntries[i] : nullptr; }

    // Order of labels: strncmp over the shorter length; on a tie the shorter label first.
    static int Compare(const char* pA, unsigned int LenA, const char* pB, unsigned int LenB);

private:
    static void ReportDuplicate(const char* pName, unsigned int NameLen);
    // Makes room for Slots entries (grows geometrically); 0 when memory runs out.
    int Reserve(unsigned int Slots);
    // Binary search; returns 1 and the index when found, else 0 and the insertion point.
    int Search(const char* pName, unsigned int NameLen, unsigned int& Index) const;

    VyrScriptLabel* m_pEntries;
    unsigned int m_EntryCount;
    unsigned int m_SlotCount;
};

#endif
