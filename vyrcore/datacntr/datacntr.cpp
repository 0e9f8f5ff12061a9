// datacntr.cpp -- the data ring of integer samples and the data-source defaults.
// Builds on the report macros.
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/error/report.h"

#include <stdint.h>
#include <stdlib.h>

VyrDataRing::VyrDataRing()
    : m_pData(nullptr), m_Capacity(0), m_ItemCount(0), m_CurrentItem(0), m_Minimum(0), m_Average(0), m_Maximum(0),
      m_Sum(0)
{
}

VyrDataRing::~VyrDataRing()
{
    if (m_pData) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "you must call VyrDataRing::Destroy()before deleting it");
        // Reported, but not leaked.
        Destroy();
    }
}

enumOK VyrDataRing::Create(int ItemCount)
{
    int ok = VYR_ASSERT_MSG(ItemCount > 0, "ItemCount>0");
    ok &= VYR_ASSERT_MSG(m_pData == nullptr, "m_pData==0");
    ok &= VYR_ASSERT_MSG(m_ItemCount == 0, "m_ItemCount==0");
    ok &= VYR_ASSERT_MSG(m_CurrentItem == 0, "m_CurrentItem==0");
    if (!ok)
        return NOT_OK;
    // calloc checks the size product, which a large count could overflow on 32-bit targets.
    m_pData = static_cast<int*>(calloc(size_t(ItemCount), sizeof(int)));
    if (!m_pData)
        return NOT_OK;
    m_Capacity = ItemCount;
    return OK;
}

enumOK VyrDataRing::Destroy()
{
    free(m_pData);
    m_pData = nullptr;
    m_Capacity = 0;
    m_ItemCount = 0;
    m_CurrentItem = 0;
    return OK;
}

void VyrDataRing::Clear()
{
    m_ItemCount = 0;
    m_CurrentItem = 0;
}

void VyrDataRing::Insert(int Value)
{
    if (!m_pData || m_Capacity <= 0)
        return;
    m_pData[m_CurrentItem] = Value;
    if (m_ItemCount < m_Capacity)
        m_ItemCount++;
    if (++m_CurrentItem >= m_Capacity)
        m_CurrentItem = 0;
}

int VyrDataRing::GetItem(int Index)
{
    VYR_ASSERT_MSG(Index >= 0 && Index < m_ItemCount, "Index>=0 && Index<m_ItemCount");
    // An empty ring has no sample to give: 0.
    if (!m_pData || m_ItemCount <= 0)
        return 0;
    // Taken wide: an index out of range must not overflow on its way to the slot.
    int slot = int((int64_t(Index) + m_CurrentItem) % m_ItemCount);
    if (slot < 0)
        slot = 0;
    return m_pData[slot];
}

void VyrDataRing::Process()
{
    m_Minimum = m_Maximum = m_Average = m_Sum = 0;
    if (!m_pData || m_ItemCount <= 0)
        return;
    m_Minimum = m_Maximum = m_pData[0];
    // Summed wide so that many large samples cannot overflow; the average is taken of the
    // true sum, the stored sum keeps the low 32 bits.
    int64_t sum = 0;
    for (int i = 0; i < m_ItemCount; i++) {
        int v = m_pData[i];
        sum += v;
        if (v > m_Maximum)
            m_Maximum = v;
        else if (v < m_Minimum)
            m_Minimum = v;
    }
    m_Sum = int(uint32_t(uint64_t(sum)));
    m_Average = int(sum / m_ItemCount);
}

enumOK VyrDataSource::GetDescription(unsigned, char*, int) { return NOT_OK; }
