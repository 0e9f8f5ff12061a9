// datacntr.h -- the data ring (a fixed ring of integer samples with minimum, maximum, sum and
// average computed on demand) and the data-source interface through which engine objects
// would publish figures. Builds on the engine objects and the report macros.
#ifndef VYR_DATACNTR_H
#define VYR_DATACNTR_H

#include "vyrcore/enginobj/enginobj.h"

class VYR_EXPORT VyrDataRing {
public:
    VyrDataRing();
    ~VyrDataRing();
    VyrDataRing(const VyrDataRing&) = delete;
    VyrDataRing& operator=(const VyrDataRing&) = delete;

    // Allocates ItemCount slots; a ring is created once, or again after Destroy.
    enumOK Create(int ItemCount);
    enumOK Destroy();
    // Forgets the samples; the slots and the last results stay.
    void Clear();
    // Adds a sample; once the ring is full it replaces the oldest.
    void Insert(int Value);
    // Computes minimum, maximum, sum and average of the samples held.
    void Process();
    // The Index-th sample counted from the oldest (0) to the newest (GetItemCount()-1).
    int GetItem(int Index);

    int GetItemCount() const { return m_ItemCount; }
    int GetCapacity() const { return m_Capacity; }
    int GetMinimum() const { return m_Minimum; }
    int GetMaximum() const { return m_Maximum; }
    int GetSum() const { return m_Sum; }
    int GetAverage() const { return m_Average; }

private:
    int* m_pData;
    int m_Capacity;
    int m_ItemCount;
    int m_CurrentItem;
    int m_Minimum;
    int m_Average;
    int m_Maximum;
    int m_Sum;
};

// An engine object that offers figures to a data center. No data center exists in this engine,
// so nothing calls these yet.
class VYR_EXPORT VyrDataSource : public VyrEngineObject {
public:
    // The value of one of the source's items, and setting it where the item is writeable.
    virtual int GetDataValue(unsigned ItemID) = 0;
    virtual enumOK SetDataValue(unsigned ItemID, int Value) = 0;
    virtual unsigned GetStartupID() { return 0; }
    virtual int IsWriteable() { return 0; }
    virtual int IsAvailable() { return 0; }
    virtual enumOK GetDescription(unsigned ItemID, char* pBuffer, int BufferLen);
};

class VyrDataCenter;

#endif
