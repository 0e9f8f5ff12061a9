// ftblcheck.cpp -- the names of the frame-table enumerations, the one check every table passes
// before it is read, and the table dump. Builds on frametbl.h.
#include "vyrcore/frametbl/frametbl.h"

#include <stdarg.h>
#include <string.h>

#include <unordered_map>

// Names the frame-table enumerations, checks a table's bytes before anything reads them, and
// writes the dump of a checked table. VyrFrameTableValidate builds a FrameTableChecker, whose Run
// goes through each state's five track slots and hands each track to Child. Child recurses through
// the nodes down to the atoms, bounds-checks every record against the loaded size and memoizes
// each node by offset and type. The first fault ends the walk, and its text goes to the caller's
// buffer. DumpChild follows the same recursion with no checks, so VyrFrameTableDump relies on the
// table having passed the validation first.
static const char* const static_TypeNames[FTBL_TYPE_MAX + 1] = {
    "FTBL_TYPE_UNKNOWN", "FTBL_TYPE_ROOT", "FTBL_TYPE_STATE", "FTBL_TYPE_TRACK",
    "FTBL_TYPE_TRACK_COLLISION_BOX", "FTBL_TYPE_TRACK_COLLISION_SHAPE", "FTBL_TYPE_TRACK_SOUND",
    "FTBL_TYPE_TRACK_2D", "FTBL_TYPE_TRACK_3D", "FTBL_TYPE_MUX", "FTBL_TYPE_MUX_2D_1_ASPECT",
    "FTBL_TYPE_MUX_2D_6_ASPECT", "FTBL_TYPE_MUX_2D_8_ASPECT", "FTBL_TYPE_MUX_2D_10_ASPECT",
    "FTBL_TYPE_MUX_2D_16_ASPECT", "FTBL_TYPE_MUX_2D_26_ASPECT", "FTBL_TYPE_MUX_3D_SINGLERES_MODEL",
    "FTBL_TYPE_MUX_3D_MULTIRES_MODEL", "FTBL_TYPE_MUX_3D_VOXEL", "FTBL_TYPE_FILM", "FTBL_TYPE_FRAME",
    "FTBL_TYPE_SUBFRAME", "FTBL_TYPE_ATOM", "FTBL_TYPE_ATOM_COLLISION_BOX", "FTBL_TYPE_ATOM_MIPMAP",
    "FTBL_TYPE_ATOM_3D_MODEL", "FTBL_TYPE_ATOM_SOUND", "FTBL_TYPE_MAX"};
static const char* const static_SyncNames[FTBL_SYNC_MAX + 1] = {
    "FTBL_SYNC_UNKNOWN", "FTBL_SYNC_TIME", "FTBL_SYNC_POSITION", "FTBL_SYNC_ORIENTATION_X", "FTBL_SYNC_MAX"};
static const char* const static_TrackNames[FTBL_TRACK_MAX + 1] = {
    "FTBL_TRACK_COLLISION_BOX", "FTBL_TRACK_COLLISION_SHAPE", "FTBL_TRACK_SOUND",
    "FTBL_TRACK_2D", "FTBL_TRACK_3D", "FTBL_TRACK_MAX"};

// Each name array has one entry past the last real value, so the MAX value itself gets a name and
// only values outside 0 ... MAX give "?".
const char* VyrFTblTypeName(int Type)
{
    return Type >= 0 && Type <= FTBL_TYPE_MAX ? static_TypeNames[Type] : "?";
}

const char* VyrFTblSyncName(int Sync)
{
    return Sync >= 0 && Sync <= FTBL_SYNC_MAX ? static_SyncNames[Sync] : "?";
}

const char* VyrFTblTrackName(int Track)
{
    return Track >= 0 && Track <= FTBL_TRACK_MAX ? static_TrackNames[Track] : "?";
}

// A zero result tells Child that the type is not an atom it can bounds-check, so it is treated as
// a node or as a record that is never read.
unsigned VyrFTblAtomSize(int Type)
{
    switch (Type) {
    case FTBL_TYPE_ATOM_COLLISION_BOX:
        return sizeof(VyrFrameTableAtomColBox);
    case FTBL_TYPE_ATOM_MIPMAP:
        return sizeof(VyrFrameTableAtomMipmap);
    case FTBL_TYPE_ATOM_SOUND:
        return sizeof(VyrFrameTableAtomSound);
    default:
        return 0;
    }
}

// Types 3 to 18 (tracks and muxes) and 19 to 21 (film, frame, subframe); root, state and every
// atom type are excluded.
int VyrFTblIsNodeType(int Type)
{
    return (Type >= FTBL_TYPE_TRACK && Type <= FTBL_TYPE_MUX_3D_VOXEL) ||
           (Type >= FTBL_TYPE_FILM && Type <= FTBL_TYPE_SUBFRAME);
}

// --- the check ---------------------------------------------------------------------------

namespace {

// Walks every record a table reaches. A node is checked once for each type it is reached as;
// the memo also catches cycles and remembers how deep each node reaches and how many records
// lie below it, so shared subtrees cost one walk and cannot multiply without bound.
class FrameTableChecker {
public:
    // pWhy may be null or WhyLen zero; Fail then only returns 0.
    FrameTableChecker(const void* pData, unsigned Size, char* pWhy, int WhyLen)
        : m_pData(static_cast<const unsigned char*>(pData)), m_Size(Size), m_pWhy(pWhy), m_WhyLen(WhyLen)
    {
    }

    int Run()
    {
        if (!m_pData || m_Size < sizeof(VyrFrameTable))
            return Fail("the table is shorter than its %u-byte root", unsigned(sizeof(VyrFrameTable)));
        const VyrFrameTable* pRoot = reinterpret_cast<const VyrFrameTable*>(m_pData);
        uint64_t count = pRoot->m_StateCount;
        // count is 64-bit, so 4 * count cannot wrap: a StateCount of 0xFFFFFFFF asks for about 17
        // GB and fails instead of passing as a small number.
        if (sizeof(VyrFrameTable) + 4 * count > m_Size)
            return Fail("%u state offsets do not fit in %llu bytes", pRoot->m_StateCount, (unsigned long long)m_Size);
        uint64_t records = 0;
        for (uint32_t s = 0; s < count; s++) {
            uint64_t state = pRoot->GetStateOffsets()[s];
            // A zero offset marks an absent state, which the dump skips too.
            if (state == 0)
                continue;
            // State offsets are relative to the root at offset 0, so they are already absolute.
            if (!Inside(state, sizeof(VyrFrameTableState)))
                return Fail("state %u lies outside the table", s);
            const VyrFrameTableState* pState = reinterpret_cast<const VyrFrameTableState*>(m_pData + state);
            // The motor and the dump always index all five m_TrackOffset slots, so any other slot
            // count is rejected.
            if (pState->m_ChildCount != FTBL_TRACK_MAX)
                return Fail("state %u has %u track slots instead of %d", s, pState->m_ChildCount, FTBL_TRACK_MAX);
            for (int t = 0; t < FTBL_TRACK_MAX; t++) {
                if (pState->m_TrackOffset[t] == 0)
                    continue;
                // m_State only names the state in the fault texts.
                m_State = s;
                Result r;
                // The track is level 0; its children are level 1.
                if (!Child(state + pState->m_TrackOffset[t], FTBL_TYPE_TRACK, 0, r))
                    return 0;
                // The sum runs over every track of every state, so a subtree shared by several
                // tracks counts once for each of them against FTBL_MAX_EXPANDED_RECORDS.
                records += r.Records;
                if (records > FTBL_MAX_EXPANDED_RECORDS)
                    return Fail("the table reaches more than %u records", FTBL_MAX_EXPANDED_RECORDS);
            }
        }
        return 1;
    }

private:
    struct Result {
        int Height;        // levels of nodes from this record down (atoms: 0)
        uint32_t Records;  // records reached from here, this one included
    };
    struct Memo {
        int Done;  // 0 while its children are being checked
        Result R;
    };

    // The offset must be a multiple of 4, and the whole length must end inside the data; both
    // values are 64-bit, so the sum cannot wrap.
    int Inside(uint64_t offset, uint64_t length) const { return offset % 4 == 0 && offset + length <= m_Size; }

    int Fail(const char* pFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_pWhy && m_WhyLen > 0) {
            va_list args;
            va_start(args, pFormat);
            vsnprintf(m_pWhy, size_t(m_WhyLen), pFormat, args);
            va_end(args);
        }
        return 0;
    }

    // Fills r with the height and record count of the record at offset read as type; level is its
    // depth below the track (track = 0). Returns 0, after Fail, at the first fault.
    int Child(uint64_t offset, unsigned type, int level, Result& r)
    {
        r.Height = 0;
        r.Records = 1;
        // Atoms are leaves: height 0, one record.
        if (unsigned atomSize = VyrFTblAtomSize(int(type))) {
            if (!Inside(offset, atomSize))
                return Fail("a %s in state %u lies outside the table", VyrFTblTypeName(int(type)), m_State);
            return 1;
        }
        // Such a record still counts as one record, but its bytes are not checked.
        if (!VyrFTblIsNodeType(int(type)))
            return 1;  // never read: the engine knows neither its size nor its content
        // A node reached at level 5 or deeper fails before any of it is read.
        if (level > FTBL_MAX_NODE_LEVELS)
            return Fail("nodes of state %u nest more than %d levels below their track", m_State, FTBL_MAX_NODE_LEVELS);
        // type is a node type here (below 22), so it fits in the low 8 bits. The same bytes
        // reached under two types get two entries and are checked twice.
        const uint64_t key = (offset << 8) | type;
        auto found = m_Memo.find(key);
        if (found != m_Memo.end()) {
            // An entry that is not Done belongs to a node on the current recursion path, so
            // reaching it again closes a cycle.
            if (!found->second.Done)
                return Fail("the nodes of state %u form a cycle", m_State);
            r = found->second.R;
            // A reused node reaches level + Height - 1 at its deepest. Example: Height 2 reached
            // at level 4 gives 5 > 4 and fails, though it passed where it was first met.
            if (level + r.Height - 1 > FTBL_MAX_NODE_LEVELS)
                return Fail("nodes of state %u nest more than %d levels below their track", m_State,
                            FTBL_MAX_NODE_LEVELS);
            return 1;
        }
        if (!Inside(offset, sizeof(VyrFrameTableNode)))
            return Fail("a %s in state %u lies outside the table", VyrFTblTypeName(int(type)), m_State);
        const VyrFrameTableNode* pNode = reinterpret_cast<const VyrFrameTableNode*>(m_pData + offset);
        const uint64_t n = pNode->m_ChildCount;
        // 4 * n is computed in 64 bits, so a huge child count fails here instead of wrapping.
        if (!Inside(offset, sizeof(VyrFrameTableNode) + 4 * n))
            return Fail("the %llu child offsets of a %s in state %u do not fit in the table", (unsigned long long)n,
                        VyrFTblTypeName(int(type)), m_State);
        // The provisional entry goes in before the recursion, so any path back to this node is
        // seen as a cycle; r still holds {0, 1}.
        m_Memo[key] = Memo{0, r};
        const unsigned atomSize = VyrFTblAtomSize(pNode->m_ChildType);
        // Atoms of a frame or subframe are read as one array starting at the first, so they must
        // lie exactly one atom size apart. Example with mipmaps (20 bytes): offsets 40, 60, 80.
        const int grouped = (type == FTBL_TYPE_FRAME || type == FTBL_TYPE_SUBFRAME) && atomSize;
        const uint32_t* pOffsets = pNode->GetChildOffsets();
        Result total = {0, 1};
        for (uint64_t i = 0; i < n; i++) {
            // The atoms of a frame or subframe are read as one array.
            if (grouped && uint64_t(pOffsets[i]) != uint64_t(pOffsets[0]) + i * atomSize)
                return Fail("the atoms of a %s in state %u are not back to back", VyrFTblTypeName(int(type)), m_State);
            Result c;
            // Child offsets are relative to their node.
            if (!Child(offset + pOffsets[i], pNode->m_ChildType, level + 1, c))
                return 0;
            if (c.Height > total.Height)
                total.Height = c.Height;
            total.Records += c.Records;
            // Checking inside each node stops a huge subtree before its whole total is built.
            if (total.Records > FTBL_MAX_EXPANDED_RECORDS)
                return Fail("the table reaches more than %u records", FTBL_MAX_EXPANDED_RECORDS);
        }
        // The node adds its own level: a node with only atom children has height 1.
        total.Height += 1;
        // Later visits to this node reuse total without walking it again.
        m_Memo[key] = Memo{1, total};
        r = total;
        return 1;
    }

    const unsigned char* m_pData;
    uint64_t m_Size;
    char* m_pWhy;
    int m_WhyLen;
    uint32_t m_State = 0;
    std::unordered_map<uint64_t, Memo> m_Memo;
};

}  // namespace

int VyrFrameTableValidate(const void* pData, unsigned Size, char* pWhy, int WhyLen)
{
    // The buffer is cleared first, so a table that passes leaves empty text.
    if (pWhy && WhyLen > 0)
        pWhy[0] = 0;
    FrameTableChecker checker(pData, Size, pWhy, WhyLen);
    return checker.Run();
}

// --- the dump ----------------------------------------------------------------------------

// A node's lines at `indent`, its child headers two deeper, each child's content four deeper.
static void DumpChild(FILE* pFile, const unsigned char* pChild, unsigned type, int indent)
{
    switch (type) {
    case FTBL_TYPE_ATOM_COLLISION_BOX: {
        const VyrFrameTableAtomColBox* a = reinterpret_cast<const VyrFrameTableAtomColBox*>(pChild);
        fprintf(pFile, "%*sOffsetX1    = %d\n", indent, "", a->OffsetX1);
        fprintf(pFile, "%*sOffsetY1    = %d\n", indent, "", a->OffsetY1);
        fprintf(pFile, "%*sOffsetZ1    = %d\n", indent, "", a->OffsetZ1);
        fprintf(pFile, "%*sOffsetX2    = %d\n", indent, "", a->OffsetX2);
        fprintf(pFile, "%*sOffsetY2    = %d\n", indent, "", a->OffsetY2);
        fprintf(pFile, "%*sOffsetZ2    = %d\n", indent, "", a->OffsetZ2);
        return;
    }
    case FTBL_TYPE_ATOM_SOUND: {
        const VyrFrameTableAtomSound* a = reinterpret_cast<const VyrFrameTableAtomSound*>(pChild);
        fprintf(pFile, "%*sResourceID  = %d\n", indent, "", int(a->ResourceID));
        fprintf(pFile, "%*sPriority    = %d\n", indent, "", int(a->Priority));
        fprintf(pFile, "%*sVolume      = %d\n", indent, "", int(a->Volume));
        return;
    }
    case FTBL_TYPE_ATOM_MIPMAP: {
        const VyrFrameTableAtomMipmap* a = reinterpret_cast<const VyrFrameTableAtomMipmap*>(pChild);
        fprintf(pFile, "%*sOffsetX     = %d\n", indent, "", a->OffsetX);
        fprintf(pFile, "%*sOffsetY     = %d\n", indent, "", a->OffsetY);
        fprintf(pFile, "%*sResourceID  = %d\n", indent, "", int(a->ResourceID));
        return;
    }
    default:
        break;
    }
    // Types with no known layout print an error line instead of content.
    if (!VyrFTblIsNodeType(int(type))) {
        fprintf(pFile, "%*sVYR_ERROR: undefined child type!\n", indent, "");
        return;
    }
    const VyrFrameTableNode* pNode = reinterpret_cast<const VyrFrameTableNode*>(pChild);
    fprintf(pFile, "%*sm_ChildCount  = %d\n", indent, "", int(pNode->m_ChildCount));
    fprintf(pFile, "%*sm_ChildType   = %s\n", indent, "", VyrFTblTypeName(pNode->m_ChildType));
    fprintf(pFile, "%*sm_ItemType    = %s\n", indent, "", VyrFTblTypeName(pNode->m_ItemType));
    // Offsets and depth are not checked here; a table that has not passed VyrFrameTableValidate
    // can make this read outside the data or recurse without end.
    for (uint32_t i = 0; i < pNode->m_ChildCount; i++) {
        // The printed offset is relative to the node, as stored.
        fprintf(pFile, "%*s%s %d at offset $%X:\n", indent + 2, "", VyrFTblTypeName(pNode->m_ChildType), int(i),
                pNode->GetChildOffsets()[i]);
        DumpChild(pFile, pNode->GetChild(i), pNode->m_ChildType, indent + 4);
    }
}

void VyrFrameTableDump(FILE* pFile, const VyrFrameTable* pTable)
{
    // A null file or table prints nothing.
    if (!pFile || !pTable)
        return;
    const unsigned char* pBase = reinterpret_cast<const unsigned char*>(pTable);
    fprintf(pFile, "\nDump of Frametable at $%p---------------------\n", static_cast<const void*>(pTable));
    fprintf(pFile, "  VersionNumber     = %d\n", int(pTable->m_VersionNumber));
    fprintf(pFile, "  Flags             = %d\n", int(pTable->m_Flags));
    fprintf(pFile, "  ByteSize          = %d\n", int(pTable->m_ByteSize));
    fprintf(pFile, "  StateCount        = %d\n", int(pTable->m_StateCount));
    for (uint32_t s = 0; s < pTable->m_StateCount; s++) {
        uint32_t offset = pTable->GetStateOffsets()[s];
        // Absent states are skipped silently, but within a state each of the five track slots is
        // printed, including empty ones at offset 0.
        if (offset == 0)
            continue;
        const VyrFrameTableState* pState = reinterpret_cast<const VyrFrameTableState*>(pBase + offset);
        fprintf(pFile, "  State %d at offset $%X:\n", int(s), offset);
        fprintf(pFile, "    m_ChildCount      = %d\n", int(pState->m_ChildCount));
        fprintf(pFile, "    NextState       = %d\n", int(pState->m_NextState));
        fprintf(pFile, "    Duration        = %d msec\n", int(pState->m_Duration));
        fprintf(pFile, "    SyncType        = %s\n", VyrFTblSyncName(pState->m_SyncType));
        for (int t = 0; t < FTBL_TRACK_MAX; t++) {
            uint32_t track = pState->m_TrackOffset[t];
            fprintf(pFile, "    Track %d (%s) at offset $%X:\n", t, VyrFTblTrackName(t), track);
            if (track)
                DumpChild(pFile, reinterpret_cast<const unsigned char*>(pState) + track, FTBL_TYPE_TRACK, 6);
        }
    }
    fprintf(pFile, "End of Dump of Frametable---------------------\n\n");
}
