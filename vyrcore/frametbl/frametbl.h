// frametbl.h -- frame tables and the frame-table motor. A frame table is the animation of one
// kind of object as a small state machine: each state lasts a given time and names its
// successor, and each of its five tracks (collision box, collision shape, sound, 2D, 3D) cuts
// that time into equal slices, each slice pointing at the data for that moment (a collision
// box, a sound to start, a bitmap with its hot spot, possibly chosen by viewing direction).
// VyrFrameTableMotor plays one table for one object: it holds the table locked in the
// resource manager and answers, for a given time, which atom applies. Builds on the resource
// manager, the reporting macros and the path helpers (the dump file).
//
// Tables are read in place. Every record is addressed by a 32-bit offset relative to the
// record that holds it (the root for states, the state for tracks, a node for its children);
// 0 means absent. VyrFrameTableValidate checks a whole table once, against the bytes really
// loaded, before any of it is read: every record inside the data and on a 4-byte boundary,
// nodes at most four levels below their track and free of cycles, the atoms of frames and
// subframes back to back. The motor and the dump only read tables that passed it.
#ifndef VYR_FRAMETBL_H
#define VYR_FRAMETBL_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>
#include <stdio.h>

class VyrResourceManager;

// The only layout the engine reads.
#define FTBL_VERSION 4
// The dump file written by CheckConsistency (under LOGGINGPATH).
#define FTBL_DUMPFILE "ftbldump.log"
// Cache time of the resources a table names when it is preloaded.
#define FTBL_PRELOAD_CACHETIME 61440u
// Levels of nodes below a track.
#define FTBL_MAX_NODE_LEVELS 4
// Records a table may reach, counting shared ones each time they are reached.
#define FTBL_MAX_EXPANDED_RECORDS (1u << 20)

enum enumFTblObjectType {
    FTBL_TYPE_UNKNOWN = 0,
    FTBL_TYPE_ROOT = 1,
    FTBL_TYPE_STATE = 2,
    FTBL_TYPE_TRACK = 3,
    FTBL_TYPE_TRACK_COLLISION_BOX = 4,
    FTBL_TYPE_TRACK_COLLISION_SHAPE = 5,
    FTBL_TYPE_TRACK_SOUND = 6,
    FTBL_TYPE_TRACK_2D = 7,
    FTBL_TYPE_TRACK_3D = 8,
    FTBL_TYPE_MUX = 9,
    FTBL_TYPE_MUX_2D_1_ASPECT = 10,
    FTBL_TYPE_MUX_2D_6_ASPECT = 11,
    FTBL_TYPE_MUX_2D_8_ASPECT = 12,
    FTBL_TYPE_MUX_2D_10_ASPECT = 13,
    FTBL_TYPE_MUX_2D_16_ASPECT = 14,
    FTBL_TYPE_MUX_2D_26_ASPECT = 15,
    FTBL_TYPE_MUX_3D_SINGLERES_MODEL = 16,
    FTBL_TYPE_MUX_3D_MULTIRES_MODEL = 17,
    FTBL_TYPE_MUX_3D_VOXEL = 18,
    FTBL_TYPE_FILM = 19,
    FTBL_TYPE_FRAME = 20,
    FTBL_TYPE_SUBFRAME = 21,
    FTBL_TYPE_ATOM = 22,
    FTBL_TYPE_ATOM_COLLISION_BOX = 23,
    FTBL_TYPE_ATOM_MIPMAP = 24,
    FTBL_TYPE_ATOM_3D_MODEL = 25,
    FTBL_TYPE_ATOM_SOUND = 26,
    FTBL_TYPE_MAX = 27
};

enum enumFTblSyncType {
    FTBL_SYNC_UNKNOWN = 0,
    FTBL_SYNC_TIME = 1,
    FTBL_SYNC_POSITION = 2,
    FTBL_SYNC_ORIENTATION_X = 3,
    FTBL_SYNC_MAX = 4
};

enum enumFTblTrack {
    FTBL_TRACK_COLLISION_BOX = 0,
    FTBL_TRACK_COLLISION_SHAPE = 1,
    FTBL_TRACK_SOUND = 2,
    FTBL_TRACK_2D = 3,
    FTBL_TRACK_3D = 4,
    FTBL_TRACK_MAX = 5
};

// Names for dumps and the asset tools ("FTBL_TYPE_ATOM_MIPMAP"); "?" outside the range.
VYR_EXPORT const char* VyrFTblTypeName(int Type);
VYR_EXPORT const char* VyrFTblSyncName(int Sync);
VYR_EXPORT const char* VyrFTblTrackName(int Track);

// Root record at offset 0; the state offsets follow it.
struct VyrFrameTable {
    uint32_t m_Reserved;          // not read by the engine
    uint16_t m_VersionNumber;     // FTBL_VERSION
    uint16_t m_Flags;             // printed by the dump only
    uint32_t m_ByteSize;          // printed by the dump only
    uint32_t m_StateCount;
    uint32_t m_DefaultPaletteID;  // from version 3
    uint32_t m_DefaultBitmapID;   // from version 3
    uint32_t m_InternalID;        // the ID the table was built under (version 4)

    uint32_t* GetStateOffsets() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* GetStateOffsets() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};
static_assert(sizeof(VyrFrameTable) == 28, "frame table root is 28 bytes before its state offsets");

struct VyrFrameTableState {
    uint32_t m_ChildCount;  // track slots: always FTBL_TRACK_MAX
    uint32_t m_Duration;    // ms
    uint32_t m_NextState;   // its own index: the state loops
    uint16_t m_SyncType;    // enumFTblSyncType
    uint16_t m_Reserved;
    uint32_t m_TrackOffset[FTBL_TRACK_MAX];  // from the state, by enumFTblTrack; 0 = no track
};
static_assert(sizeof(VyrFrameTableState) == 36, "frame table state is 36 bytes");

// Tracks, muxes, films, frames and subframes; the child offsets follow the record.
struct VyrFrameTableNode {
    uint16_t m_ChildType;  // enumFTblObjectType of every child
    uint16_t m_ItemType;   // enumFTblObjectType of this node
    uint32_t m_ChildCount;

    const uint32_t* GetChildOffsets() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    const unsigned char* GetChild(uint32_t Index) const {
        return reinterpret_cast<const unsigned char*>(this) + GetChildOffsets()[Index];
    }
};
static_assert(sizeof(VyrFrameTableNode) == 8, "frame table node is 8 bytes before its child offsets");
typedef VyrFrameTableNode VyrFrameTableTrack;
typedef VyrFrameTableNode VyrFrameTableSubFrame;

struct VyrFrameTableAtomColBox {
    int32_t OffsetX1, OffsetY1, OffsetZ1;
    int32_t OffsetX2, OffsetY2, OffsetZ2;
};
static_assert(sizeof(VyrFrameTableAtomColBox) == 24, "collision box atom is 24 bytes");

struct VyrFrameTableAtomMipmap {
    uint32_t ResourceID;  // the bitmap
    int32_t OffsetX;      // hot spot of the bitmap
    int32_t OffsetY;
    uint32_t m_Reserved1;  // not read by the frame table code
    uint32_t m_Reserved2;
};
static_assert(sizeof(VyrFrameTableAtomMipmap) == 20, "mipmap atom is 20 bytes");

struct VyrFrameTableAtomSound {
    uint32_t ResourceID;  // the sound
    uint32_t Volume;
    uint32_t Priority;
};
static_assert(sizeof(VyrFrameTableAtomSound) == 12, "sound atom is 12 bytes");

// Size of an atom type the engine reads (collision box, mipmap, sound), else 0.
VYR_EXPORT unsigned VyrFTblAtomSize(int Type);
// Tracks, muxes, films, frames and subframes.
VYR_EXPORT int VyrFTblIsNodeType(int Type);

// 1 when the table of Size bytes can be read safely; otherwise 0 and, when pWhy is given, the
// first fault in words ("state 2 lies outside the table"). The version is not checked here.
VYR_EXPORT int VyrFrameTableValidate(const void* pData, unsigned Size, char* pWhy = nullptr, int WhyLen = 0);
// Writes the dump of a validated table: states, tracks and every node and atom below them.
VYR_EXPORT void VyrFrameTableDump(FILE* pFile, const VyrFrameTable* pTable);

class VYR_EXPORT VyrFrameTableMotor {
public:
    // pResMan is required (assertion "pResMan"); it is not owned.
    explicit VyrFrameTableMotor(VyrResourceManager* pResMan);
    ~VyrFrameTableMotor();
    VyrFrameTableMotor(const VyrFrameTableMotor&) = delete;
    VyrFrameTableMotor& operator=(const VyrFrameTableMotor&) = delete;

    // Loads, checks and starts table ID at state 0; the current ID again only restarts it. The
    // sounds it names are preloaded with CacheTime. ID 0 leaves the motor without a table.
    void SetFrameTableID(unsigned ID, unsigned StartTime, unsigned CacheTime);
    void SetState(unsigned State, unsigned StartTime);
    unsigned GetState() const { return m_State; }
    unsigned GetSubState() const { return m_SubState; }
    void SetSubState(unsigned SubState) { m_SubState = SubState; }
    unsigned GetFrameTableID() const { return m_FrameTableID; }
    unsigned GetStartTime() const { return m_StartTime; }
    unsigned GetStateCount() const;
    unsigned GetStateDuration() const;
    unsigned GetNextState() const;
    // Changes the duration of the current state in the loaded table, which every motor sharing
    // the cached table sees.
    void SetStateDuration(unsigned ms);
    unsigned GetDefaultBitmapID() const;
    unsigned GetDefaultPaletteID() const;

    // The atom of the current slice of a track at Time (the owner's time base). AtomCount
    // receives how many atoms lie back to back from the one returned.
    VyrFrameTableAtomColBox* GetFTblAtomColBox(unsigned Time);
    // Each slice's sound is handed out once (once per pass of a looping state).
    VyrFrameTableAtomSound* GetFTblAtomSound(unsigned& AtomCount, unsigned Time);
    // The first aspect of whatever the 2D slice holds.
    VyrFrameTableAtomMipmap* GetFTblAtom2D(unsigned& AtomCount, unsigned Time);
    // The aspect nearest to a 16-bit angle (65536 = a full turn) on 8-aspect muxes; Orientation
    // receives the angle of the aspect chosen.
    VyrFrameTableAtomMipmap* GetFTblAtom2D_Orientation(unsigned& AtomCount, unsigned short& Orientation,
                                                       unsigned Time);
    // The aspect of direction code 0 ... 26 on 6- and 10-aspect muxes.
    VyrFrameTableAtomMipmap* GetFTblAtom2D_Octant(unsigned& AtomCount, int Octant, unsigned Time);

    VyrResourceManager* GetResourceManager() const { return m_pResourceManager; }
    void SetResourceManager(VyrResourceManager* pResMan) { m_pResourceManager = pResMan; }
    // Requests the sounds of every state (and the bitmaps too with bBitmaps) with CacheTime.
    enumOK PreloadResources(unsigned CacheTime, int bBitmaps = 0);
    // Writes the table's dump to FTBL_DUMPFILE (the last dump only). NOT_OK without a table.
    enumOK CheckConsistency();

    const VyrFrameTable* GetTable() const { return m_pTable; }
    unsigned GetTableSize() const { return m_TableSize; }

private:
    void UpdateFTblStartInfo(unsigned StartTime);
    void ReleaseTable();
    // The current slice's child of a track and its type; null when there is none.
    const unsigned char* GetCurrentTrackChild(int Track, unsigned Time, unsigned& ChildType);
    const VyrFrameTableState* StateRecord(unsigned State) const;
    void PreloadChild(const unsigned char* pChild, unsigned Type, unsigned CacheTime, int bBitmaps);

    unsigned m_State;
    unsigned m_SubState;
    unsigned m_FrameTableID;
    unsigned m_StartTime;
    int m_LastSoundItem;
    VyrFrameTable* m_pTable;
    unsigned m_TableSize;
    VyrFrameTableState* m_pState;
    const VyrFrameTableNode* m_pTrack[FTBL_TRACK_MAX];
    VyrResourceManager* m_pResourceManager;
    VyrResourceManager* m_pTableOwner;  // the manager that holds the table's lock
};

#endif
