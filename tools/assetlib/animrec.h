// animrec.h -- frame tables and overlays as plain descriptions, their record writers, and their
// readable text form: the source the asset converter compiles and the form its dump prints, so
// that a record read back and compiled again gives the same bytes. Builds on the engine's
// frame-table and overlay records (vyrcore/frametbl, vyrcore/overlay) and records.h.
#ifndef VYR_ASSET_ANIMREC_H
#define VYR_ASSET_ANIMREC_H

#include "tools/assetlib/records.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/overlay/overlay.h"

#include <stdint.h>
#include <string>
#include <vector>

// One record below a track: an atom (Values by the atom's field order: collision box X1 Y1 Z1
// X2 Y2 Z2; mipmap bitmap, hot spot X, Y and the two reserved words; sound ID, volume,
// priority) or a node whose Children are all of ChildType.
struct VyrFTblItem {
    uint16_t Type = FTBL_TYPE_UNKNOWN;
    uint16_t ChildType = FTBL_TYPE_UNKNOWN;
    int32_t Values[6] = {0, 0, 0, 0, 0, 0};
    std::vector<VyrFTblItem> Children;
};

struct VyrFTblStateSource {
    bool Present = true;
    uint16_t Reserved = 0;  // the state's second 16-bit word, not read by the engine
    uint32_t Duration = 0;
    uint32_t NextState = 0;
    uint16_t SyncType = FTBL_SYNC_TIME;
    bool HasTrack[FTBL_TRACK_MAX] = {false, false, false, false, false};
    VyrFTblItem Track[FTBL_TRACK_MAX];  // Type is the track's item type
};

struct VyrFTblSource {
    uint32_t Reserved = 0;  // the root's first four bytes, not read by the engine
    uint16_t Version = FTBL_VERSION;
    uint16_t Flags = 0;
    uint32_t InternalID = 0;
    uint32_t PaletteID = 0;
    uint32_t BitmapID = 0;
    std::vector<VyrFTblStateSource> States;
};

// The record: root, state offsets, then each state with its tracks, every node followed by its
// children (the atoms of a node back to back). m_ByteSize is the record's length.
VyrBytes VyrWriteFrameTable(const VyrFTblSource& source);

struct VyrOverlayObjectSource {
    std::string Name;  // at most 63 bytes are kept
    int32_t X = 0, Y = 0, Z = 0;
    uint32_t Param[6] = {0, 0, 0, 0, 0, 0};
    uint16_t Param16[6] = {0, 0, 0, 0, 0, 0};
    uint32_t Flags = 0;
    uint32_t StateMap[VYR_OVERLAY_OBJECT_STATES] = {0, 0, 0, 0, 0, 0, 0};
    uint32_t FrameTableID = 0;
};

struct VyrOverlaySource {
    uint16_t Reserved = 0;  // the header's word after the version, not read by the engine
    uint32_t Param1 = 0, Param2 = 0;
    uint32_t PaletteID = 0, ScriptID = 0, CursorID = 0, FontID = 0;
    uint32_t WindowSizeX = 640, WindowSizeY = 480, AreaSizeX = 640, AreaSizeY = 480;
    uint32_t DisplayFlags = 0;
    std::vector<VyrOverlayObjectSource> Objects;
};

VyrBytes VyrWriteOverlay(const VyrOverlaySource& source);

// --- the text form -----------------------------------------------------------------------
// Source text to description; false with "FILE:LINE: message" in error.
bool VyrParseFrameTable(const std::string& text, const std::string& fileName, VyrFTblSource& source,
                        std::string& error);
bool VyrParseOverlay(const std::string& text, const std::string& fileName, VyrOverlaySource& source,
                     std::string& error);
// Record to description; false with a message for a record the engine would refuse.
bool VyrReadFrameTable(const VyrBytes& record, VyrFTblSource& source, std::string& error);
bool VyrReadOverlay(const VyrBytes& record, VyrOverlaySource& source, std::string& error);
// Description to source text.
std::string VyrFrameTableText(const VyrFTblSource& source);
std::string VyrOverlayText(const VyrOverlaySource& source);

// The text form of any record the engine reads (frame table, overlay, palette, bitmap, font),
// told apart by its content; false with a message when it is none of them or damaged.
bool VyrDumpRecord(const VyrBytes& record, std::string& text, std::string& error);

#endif
