// fuzz_frametable.cpp -- any bytes as a frame table and as an overlay resource: a table the
// load check accepts is dumped, and each of its states is walked the way the motor's queries
// walk it (every track's slices, every aspect and subframe); an overlay the check accepts has
// its object records read. Builds on the frame-table and overlay records of the kernel library.
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/overlay/overlay.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <vector>

// Follows a child the way the atom queries do; returns a checksum so nothing is optimised away.
static uint32_t Walk(const unsigned char* p, unsigned type, int depth)
{
    if (unsigned size = VyrFTblAtomSize(int(type))) {
        uint32_t sum = 0;
        for (unsigned i = 0; i < size; i++)
            sum += p[i];
        return sum;
    }
    if (!VyrFTblIsNodeType(int(type)) || depth > 8)
        return 0;
    const VyrFrameTableNode* pNode = reinterpret_cast<const VyrFrameTableNode*>(p);
    uint32_t sum = pNode->m_ChildCount;
    for (uint32_t i = 0; i < pNode->m_ChildCount; i++)
        sum += Walk(pNode->GetChild(i), pNode->m_ChildType, depth + 1);
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 20)
        return 0;
    // Exactly the record's length, so any read past it is caught.
    std::vector<unsigned char> record(pData, pData + Size);
    volatile uint32_t sink = 0;
    if (VyrFrameTableValidate(record.data(), unsigned(Size))) {
        static FILE* pNull = fopen("/dev/null", "w");
        const VyrFrameTable* pRoot = reinterpret_cast<const VyrFrameTable*>(record.data());
        VyrFrameTableDump(pNull, pRoot);
        for (uint32_t s = 0; s < pRoot->m_StateCount; s++) {
            uint32_t offset = pRoot->GetStateOffsets()[s];
            if (!offset)
                continue;
            const VyrFrameTableState* pState = reinterpret_cast<const VyrFrameTableState*>(record.data() + offset);
            for (int t = 0; t < FTBL_TRACK_MAX; t++)
                if (pState->m_TrackOffset[t])
                    sink = sink + Walk(reinterpret_cast<const unsigned char*>(pState) + pState->m_TrackOffset[t],
                                       FTBL_TYPE_TRACK, 0);
        }
    }
    char why[160];
    if (VyrOverlayValidate(record.data(), Size, 1, why, int(sizeof(why)))) {
        const VyrOverlayFileHeader* pHeader = reinterpret_cast<const VyrOverlayFileHeader*>(record.data());
        const VyrOverlayFileObject* pObjects = reinterpret_cast<const VyrOverlayFileObject*>(pHeader + 1);
        for (uint32_t i = 0; i < pHeader->m_ObjectCount; i++)
            sink = sink + uint32_t(strnlen(pObjects[i].m_Name, VYR_OVERLAY_NAMELEN - 1)) + pObjects[i].m_FrameTableID;
    }
    return 0;
}
