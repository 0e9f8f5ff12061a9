// motor.cpp -- VyrFrameTableMotor: plays one frame table for one object. It holds the table
// locked in the resource manager, knows the current state and when it started, and answers
// which atom of a track applies at a given time by cutting the state's duration into equal
// slices. State changes happen lazily, when a query finds the state's time used up. Times are
// in the owner's time base: game time for world objects, physical time for overlay objects.
// Builds on frametbl.h, the resource manager, the environment (LOGGINGPATH) and the path helpers.
#include "vyrcore/frametbl/frametbl.h"

#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/utils/paths.h"

#include <string.h>

// Aspect of each direction code on 6- and 10-aspect muxes.
static const unsigned char static_Octant6[27] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 3, 3, 4, 0,
                                                 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static const unsigned char static_Octant10[27] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 6, 5, 4, 7, 0,
                                                  3, 8, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

static int Is2DMux(unsigned Type)
{
    return Type >= FTBL_TYPE_MUX_2D_1_ASPECT && Type <= FTBL_TYPE_MUX_2D_26_ASPECT;
}

static const VyrFrameTableNode* AsNode(const unsigned char* p)
{
    return reinterpret_cast<const VyrFrameTableNode*>(p);
}

VyrFrameTableMotor::VyrFrameTableMotor(VyrResourceManager* pResMan)
    : m_State(0), m_SubState(0), m_FrameTableID(0), m_StartTime(0), m_LastSoundItem(-1), m_pTable(nullptr),
      m_TableSize(0), m_pState(nullptr), m_pTrack(), m_pResourceManager(pResMan), m_pTableOwner(nullptr)
{
    VYR_ASSERT_MSG(pResMan != nullptr, "pResMan");
}

VyrFrameTableMotor::~VyrFrameTableMotor()
{
    ReleaseTable();
}

void VyrFrameTableMotor::ReleaseTable()
{
    // The lock is given back once, to the manager that gave it (the motor may have been handed
    // another manager since): the table pointer is the mark that it is held.
    if (m_pTable && m_pTableOwner)
        m_pTableOwner->ReleaseResource(m_FrameTableID);
    m_pTable = nullptr;
    m_pTableOwner = nullptr;
    m_TableSize = 0;
    m_pState = nullptr;
    for (const VyrFrameTableNode*& pTrack : m_pTrack)
        pTrack = nullptr;
}

void VyrFrameTableMotor::SetFrameTableID(unsigned ID, unsigned StartTime, unsigned CacheTime)
{
    if (ID == m_FrameTableID) {
        SetState(0, StartTime);
        return;
    }
    if (!VYR_ASSERT_MSG(m_pResourceManager != nullptr, "VyrResourceManager must be available"))
        return;
    ReleaseTable();
    m_FrameTableID = ID;
    m_State = 0;
    if (ID == 0)
        return;
    unsigned size = 0;
    void* pData = m_pResourceManager->GetResourceWithSize(ID, VYR_CACHETIME_LOCK, size);
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "cannot load frametable (ID %d)", int(ID));
        m_FrameTableID = 0;
        return;
    }
    m_pTable = static_cast<VyrFrameTable*>(pData);
    m_pTableOwner = m_pResourceManager;
    m_TableSize = size;
    char why[160];
    if (size < sizeof(VyrFrameTable)) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "Frametable $%X (%d) is damaged: %s", ID, int(ID),
                   "it is shorter than its root record");
        ReleaseTable();
        return;
    }
    if (m_pTable->m_VersionNumber != FTBL_VERSION) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                   "Frametable $%X (%d) has invalid version (%d, current: %d)", ID, int(ID),
                   int(m_pTable->m_VersionNumber), FTBL_VERSION);
        ReleaseTable();
        return;
    }
    if (!VyrFrameTableValidate(m_pTable, size, why, int(sizeof(why)))) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "Frametable $%X (%d) is damaged: %s", ID, int(ID),
                   why);
        ReleaseTable();
        return;
    }
    if (m_pTable->m_InternalID != ID)
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                   "Frametable $%X (%d) has different internal ID $%X (%d)", ID, int(ID), m_pTable->m_InternalID,
                   int(m_pTable->m_InternalID));
    PreloadResources(CacheTime);
    SetState(0, StartTime);
}

void VyrFrameTableMotor::SetState(unsigned State, unsigned StartTime)
{
    if (m_FrameTableID == 0)
        return;
    m_State = State;
    UpdateFTblStartInfo(StartTime);
}

const VyrFrameTableState* VyrFrameTableMotor::StateRecord(unsigned State) const
{
    if (!m_pTable || State >= m_pTable->m_StateCount)
        return nullptr;
    uint32_t offset = m_pTable->GetStateOffsets()[State];
    if (offset == 0)
        return nullptr;
    return reinterpret_cast<const VyrFrameTableState*>(reinterpret_cast<const unsigned char*>(m_pTable) + offset);
}

void VyrFrameTableMotor::UpdateFTblStartInfo(unsigned StartTime)
{
    if (!m_pTable)
        return;
    m_LastSoundItem = -1;
    for (const VyrFrameTableNode*& pTrack : m_pTrack)
        pTrack = nullptr;
    // A state the table does not hold, absent or beyond the count, is an invalid state.
    const VyrFrameTableState* pState = StateRecord(m_State);
    if (!pState) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid state %d in frametable (ID $%X)",
                   int(m_State), m_FrameTableID);
        ReleaseTable();
        return;
    }
    m_pState = const_cast<VyrFrameTableState*>(pState);
    if (m_pState->m_SyncType != FTBL_SYNC_TIME) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "invalid sync type %d in state %d of frametable (ID $%X)", int(m_pState->m_SyncType),
                   int(m_State), m_FrameTableID);
        ReleaseTable();
        return;
    }
    if (m_pState->m_Duration == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR,
                   "m_State %d of frametable $%X (%d) has invalid duration ZERO", int(m_State), m_FrameTableID,
                   int(m_FrameTableID));
        m_pState->m_Duration = 1;
    }
    m_StartTime = StartTime;
}

unsigned VyrFrameTableMotor::GetStateCount() const
{
    return m_pTable ? m_pTable->m_StateCount : 0;
}

unsigned VyrFrameTableMotor::GetStateDuration() const
{
    return m_pTable && m_pState ? m_pState->m_Duration : 0;
}

unsigned VyrFrameTableMotor::GetNextState() const
{
    return m_pTable && m_pState ? m_pState->m_NextState : 0;
}

void VyrFrameTableMotor::SetStateDuration(unsigned ms)
{
    // A state of no duration would have no slices: the shortest one is 1 ms.
    if (m_pTable && m_pState)
        m_pState->m_Duration = ms ? ms : 1;
}

unsigned VyrFrameTableMotor::GetDefaultBitmapID() const
{
    if (!m_pTable)
        return 0;
    VYR_ASSERT_MSG(m_pTable->m_VersionNumber >= 3, "m_pTable->m_VersionNumber>=3");
    return m_pTable->m_DefaultBitmapID;
}

unsigned VyrFrameTableMotor::GetDefaultPaletteID() const
{
    if (!m_pTable)
        return 0;
    VYR_ASSERT_MSG(m_pTable->m_VersionNumber >= 3, "m_pTable->m_VersionNumber>=3");
    return m_pTable->m_DefaultPaletteID;
}

// --- the slice of a track ----------------------------------------------------------------

const unsigned char* VyrFrameTableMotor::GetCurrentTrackChild(int Track, unsigned Time, unsigned& ChildType)
{
    // At most two rounds: a state change starts the next state at Time, whose first slice is
    // then current (every state lasts at least 1 ms).
    for (;;) {
        if (!m_pTable || !m_pState)
            return nullptr;
        if (!VYR_ASSERT_MSG(m_pState->m_ChildCount == FTBL_TRACK_MAX, "m_pState->m_ChildCount==FTBL_TRACK_MAX"))
            return nullptr;
        uint32_t offset = m_pState->m_TrackOffset[Track];
        if (offset == 0)
            return nullptr;
        const VyrFrameTableNode* pTrack = AsNode(reinterpret_cast<const unsigned char*>(m_pState) + offset);
        m_pTrack[Track] = pTrack;
        const uint32_t count = pTrack->m_ChildCount;
        if (count == 0)
            return nullptr;
        switch (m_pState->m_SyncType) {
        case FTBL_SYNC_TIME:
            break;
        case FTBL_SYNC_POSITION:
        case FTBL_SYNC_ORIENTATION_X:
            return nullptr;
        default:
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                       "invalid sync type %d in state %d of frametable (ID $%X)", int(m_pState->m_SyncType),
                       int(m_State), m_FrameTableID);
            ReleaseTable();
            return nullptr;
        }
        unsigned elapsed = Time - m_StartTime;
        const unsigned duration = m_pState->m_Duration ? m_pState->m_Duration : 1;
        if (elapsed >= duration) {
            if (m_pState->m_NextState != m_State) {
                SetState(m_pState->m_NextState, Time);
                continue;
            }
            elapsed %= duration;
            if (Track == FTBL_TRACK_SOUND) {
                // A new pass of the loop: its sounds play again.
                m_StartTime = Time - elapsed;
                m_LastSoundItem = -1;
            }
        }
        // 64 bits: long states with many slices overflow 32.
        const uint64_t slice = uint64_t(elapsed) * count / duration;
        if (!VYR_ASSERT_MSG(slice < count, "CurrentItem>=0 && (signed int)CurrentItem<TrackChildCount"))
            return nullptr;
        if (Track == FTBL_TRACK_SOUND) {
            if (int(slice) == m_LastSoundItem)
                return nullptr;
            m_LastSoundItem = int(slice);
        }
        ChildType = pTrack->m_ChildType;
        return pTrack->GetChild(uint32_t(slice));
    }
}

VyrFrameTableAtomColBox* VyrFrameTableMotor::GetFTblAtomColBox(unsigned Time)
{
    unsigned type = 0;
    const unsigned char* p = GetCurrentTrackChild(FTBL_TRACK_COLLISION_BOX, Time, type);
    if (!p || type != FTBL_TYPE_ATOM_COLLISION_BOX)
        return nullptr;
    return reinterpret_cast<VyrFrameTableAtomColBox*>(const_cast<unsigned char*>(p));
}

VyrFrameTableAtomSound* VyrFrameTableMotor::GetFTblAtomSound(unsigned& AtomCount, unsigned Time)
{
    AtomCount = 1;
    unsigned type = 0;
    const unsigned char* p = GetCurrentTrackChild(FTBL_TRACK_SOUND, Time, type);
    while (p && type == FTBL_TYPE_SUBFRAME) {
        const VyrFrameTableNode* pNode = AsNode(p);
        if (pNode->m_ChildCount == 0)
            return nullptr;
        AtomCount = pNode->m_ChildCount;
        type = pNode->m_ChildType;
        p = pNode->GetChild(0);
    }
    if (!p || type != FTBL_TYPE_ATOM_SOUND)
        return nullptr;
    return reinterpret_cast<VyrFrameTableAtomSound*>(const_cast<unsigned char*>(p));
}

VyrFrameTableAtomMipmap* VyrFrameTableMotor::GetFTblAtom2D(unsigned& AtomCount, unsigned Time)
{
    unsigned short orientation = 0;
    return GetFTblAtom2D_Orientation(AtomCount, orientation, Time);
}

VyrFrameTableAtomMipmap* VyrFrameTableMotor::GetFTblAtom2D_Orientation(unsigned& AtomCount,
                                                                     unsigned short& Orientation, unsigned Time)
{
    AtomCount = 1;
    unsigned short result = 0;
    unsigned type = 0;
    const unsigned char* p = GetCurrentTrackChild(FTBL_TRACK_2D, Time, type);
    // The walk ends: the table was checked to be free of cycles and at most a few levels deep.
    while (p) {
        const VyrFrameTableNode* pNode = AsNode(p);
        uint32_t index = 0;
        if (type == FTBL_TYPE_ATOM_MIPMAP) {
            Orientation = result;
            return reinterpret_cast<VyrFrameTableAtomMipmap*>(const_cast<unsigned char*>(p));
        } else if (type == FTBL_TYPE_MUX_2D_8_ASPECT) {
            // The angle rounded to the nearest eighth of a turn.
            index = (((unsigned(Orientation) >> 12) + 1) >> 1) & 7;
            result = static_cast<unsigned short>(index << 13);
            AtomCount = 1;  // one aspect: the atoms of a frame's other muxes lie elsewhere
        } else if (Is2DMux(type)) {
            result = 0;
            AtomCount = 1;
        } else if (type == FTBL_TYPE_FRAME || type == FTBL_TYPE_SUBFRAME) {
            AtomCount = pNode->m_ChildCount;
        } else {
            return nullptr;
        }
        if (index >= pNode->m_ChildCount)
            return nullptr;  // an aspect or atom the node does not have
        type = pNode->m_ChildType;
        p = pNode->GetChild(index);
    }
    return nullptr;
}

VyrFrameTableAtomMipmap* VyrFrameTableMotor::GetFTblAtom2D_Octant(unsigned& AtomCount, int Octant, unsigned Time)
{
    AtomCount = 1;
    if (Octant < 0 || Octant > 26)
        return nullptr;
    unsigned type = 0;
    const unsigned char* p = GetCurrentTrackChild(FTBL_TRACK_2D, Time, type);
    while (p) {
        if (type == FTBL_TYPE_ATOM_MIPMAP)
            return reinterpret_cast<VyrFrameTableAtomMipmap*>(const_cast<unsigned char*>(p));
        uint32_t aspect;
        if (type == FTBL_TYPE_MUX_2D_6_ASPECT)
            aspect = static_Octant6[Octant];
        else if (type == FTBL_TYPE_MUX_2D_10_ASPECT)
            aspect = static_Octant10[Octant];
        else
            return nullptr;
        const VyrFrameTableNode* pNode = AsNode(p);
        if (aspect >= pNode->m_ChildCount)
            return nullptr;
        type = pNode->m_ChildType;
        p = pNode->GetChild(aspect);
    }
    return nullptr;
}

// --- preloading and the dump -------------------------------------------------------------

void VyrFrameTableMotor::PreloadChild(const unsigned char* pChild, unsigned Type, unsigned CacheTime, int bBitmaps)
{
    const VyrFrameTableNode* pNode = AsNode(pChild);
    if (Type == FTBL_TYPE_ATOM_SOUND || (bBitmaps && Type == FTBL_TYPE_ATOM_MIPMAP)) {
        // Both atoms begin with the resource ID.
        uint32_t id = *reinterpret_cast<const uint32_t*>(pChild);
        if (id)
            m_pResourceManager->GetResource(id, CacheTime);
    } else if (Is2DMux(Type) || (bBitmaps && (Type == FTBL_TYPE_FRAME || Type == FTBL_TYPE_FILM))) {
        // Every view of a mux (the queries show the first view of any 2D mux).
        for (uint32_t i = 0; i < pNode->m_ChildCount; i++)
            PreloadChild(pNode->GetChild(i), pNode->m_ChildType, CacheTime, bBitmaps);
    } else if (Type == FTBL_TYPE_SUBFRAME) {
        // Sound or bitmap atoms, or nodes nested in it (walked as the queries walk them).
        const unsigned child = pNode->m_ChildType;
        if (!VYR_ASSERT_MSG(child < FTBL_TYPE_ATOM || child == FTBL_TYPE_ATOM_SOUND || child == FTBL_TYPE_ATOM_MIPMAP,
                            "invalid atom type in subframe"))
            return;
        for (uint32_t i = 0; i < pNode->m_ChildCount; i++)
            PreloadChild(pNode->GetChild(i), pNode->m_ChildType, CacheTime, bBitmaps);
    }
}

enumOK VyrFrameTableMotor::PreloadResources(unsigned CacheTime, int bBitmaps)
{
    if (!VYR_ASSERT_MSG(m_pResourceManager != nullptr, "VyrResourceManager must be available"))
        return NOT_OK;
    if (!m_pTable)
        return NOT_OK;
    // A lock or a hand-over would never be given back: those keep the data for the preload time.
    if (CacheTime == VYR_CACHETIME_LOCK || CacheTime == VYR_CACHETIME_DETACH)
        CacheTime = FTBL_PRELOAD_CACHETIME;
    for (uint32_t s = 0; s < m_pTable->m_StateCount; s++) {
        const VyrFrameTableState* pState = StateRecord(s);
        if (!pState)
            continue;
        for (int t = 0; t < FTBL_TRACK_MAX; t++) {
            if (pState->m_TrackOffset[t] == 0)
                continue;
            const VyrFrameTableNode* pTrack =
                AsNode(reinterpret_cast<const unsigned char*>(pState) + pState->m_TrackOffset[t]);
            for (uint32_t i = 0; i < pTrack->m_ChildCount; i++)
                PreloadChild(pTrack->GetChild(i), pTrack->m_ChildType, CacheTime, bBitmaps);
        }
    }
    return OK;
}

enumOK VyrFrameTableMotor::CheckConsistency()
{
    if (!m_pTable)
        return NOT_OK;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    char path[1024];
    if (!VyrMakeValidPathname(pEnv ? pEnv->Search("LOGGINGPATH", "") : "", FTBL_DUMPFILE, ".log", path,
                              int(sizeof(path))))
        return NOT_OK;
    FILE* pFile = VyrOpenFile(path, "w");
    if (!pFile) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "cannot write the frametable dump '%s'", path);
        return NOT_OK;
    }
    VyrFrameTableDump(pFile, m_pTable);
    fclose(pFile);
    return OK;
}
