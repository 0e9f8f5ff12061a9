// animrec.cpp -- the frame-table and overlay record writers. Builds on animrec.h.
#include "tools/assetlib/animrec.h"

#include <string.h>

// Stores v little-endian, low byte first: 0x1234 at offset 10 puts 0x34 in out[10] and 0x12 in
// out[11]. The caller must already have grown out past at + 1.
static void Put16(VyrBytes& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// Stores the four bytes of v least significant first, at at through at + 3.
static void Put32(VyrBytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Appends n zero bytes and returns the old size, which is the offset of the new space. The vector
// may reallocate, so callers keep offsets and never pointers into out.
static size_t Grow(VyrBytes& out, size_t n)
{
    size_t at = out.size();
    out.resize(at + n, 0);
    return at;
}

// Appends an item and everything below it; returns where it begins.
static size_t WriteItem(VyrBytes& out, const VyrFTblItem& item)
{
    // A non-zero atom size means the item is an atom: it becomes size / 4 words taken from Values
    // in order. Each word is cast to uint32_t, so negative values are stored in two's complement.
    if (unsigned size = VyrFTblAtomSize(item.Type)) {
        size_t at = Grow(out, size);
        for (unsigned i = 0; i < size / 4; i++)
            Put32(out, at + 4 * i, uint32_t(item.Values[i]));
        return at;
    }
    // A node is its header plus one 4-byte offset slot per child. All the slots are reserved
    // before any child is written, so the offset table comes before the children.
    size_t at = Grow(out, sizeof(VyrFrameTableNode) + 4 * item.Children.size());
    Put16(out, at, item.ChildType);
    Put16(out, at + 2, item.Type);
    Put32(out, at + 4, uint32_t(item.Children.size()));
    for (size_t i = 0; i < item.Children.size(); i++) {
        // Each child is appended with its whole subtree before the next child starts. Its slot
        // holds child - at, the distance from this node's own start. Because children always come
        // after the slots, that distance is positive.
        size_t child = WriteItem(out, item.Children[i]);
        Put32(out, at + 8 + 4 * i, uint32_t(child - at));
    }
    return at;
}

VyrBytes VyrWriteFrameTable(const VyrFTblSource& source)
{
    // The root is followed by one offset slot per state. The buffer is zero-filled, so a state
    // that is not Present keeps offset 0, which VyrReadFrameTable reads as absent.
    VyrBytes out(sizeof(VyrFrameTable) + 4 * source.States.size(), 0);
    // Bytes 8 to 11 are left zero here; the total length is only known once every state is
    // appended.
    Put32(out, 0, source.Reserved);
    Put16(out, 4, source.Version);
    Put16(out, 6, source.Flags);
    Put32(out, 12, uint32_t(source.States.size()));
    Put32(out, 16, source.PaletteID);
    Put32(out, 20, source.BitmapID);
    Put32(out, 24, source.InternalID);
    for (size_t s = 0; s < source.States.size(); s++) {
        const VyrFTblStateSource& state = source.States[s];
        if (!state.Present)
            continue;
        size_t at = Grow(out, sizeof(VyrFrameTableState));
        // The state-offset slot holds the state's absolute offset from the start of the record.
        Put32(out, sizeof(VyrFrameTable) + 4 * s, uint32_t(at));
        // The track count is always FTBL_TRACK_MAX. A missing track keeps a zero offset slot.
        Put32(out, at, FTBL_TRACK_MAX);
        Put32(out, at + 4, state.Duration);
        Put32(out, at + 8, state.NextState);
        Put16(out, at + 12, state.SyncType);
        Put16(out, at + 14, state.Reserved);
        for (int t = 0; t < FTBL_TRACK_MAX; t++) {
            if (!state.HasTrack[t])
                continue;
            size_t track = WriteItem(out, state.Track[t]);
            // Track offsets are measured from the state's start, not from the record's start.
            Put32(out, at + 16 + 4 * size_t(t), uint32_t(track - at));
        }
    }
    Put32(out, 8, uint32_t(out.size()));
    return out;
}

VyrBytes VyrWriteOverlay(const VyrOverlaySource& source)
{
    // Overlays have a fixed layout: a header and one fixed-size slot per object. Nothing grows
    // after this point, so the size written at byte 8 is already final.
    VyrBytes out(VYR_OVERLAY_HEADER_SIZE + VYR_OVERLAY_OBJECT_SIZE * source.Objects.size(), 0);
    memcpy(&out[0], VYR_OVERLAY_MARKER, 4);
    Put16(out, 4, VYR_OVERLAY_VERSION);
    Put16(out, 6, source.Reserved);
    Put32(out, 8, uint32_t(out.size()));
    Put32(out, 12, uint32_t(source.Objects.size()));
    // These eleven words go out in this order from byte 16 onward, one after another.
    const uint32_t header[] = {source.Param1,      source.PaletteID,   source.ScriptID,    source.CursorID,
                               source.FontID,      source.Param2,      source.WindowSizeX, source.WindowSizeY,
                               source.AreaSizeX,   source.AreaSizeY,   source.DisplayFlags};
    for (size_t i = 0; i < sizeof(header) / sizeof(header[0]); i++)
        Put32(out, 16 + 4 * i, header[i]);
    for (size_t o = 0; o < source.Objects.size(); o++) {
        const VyrOverlayObjectSource& obj = source.Objects[o];
        size_t at = VYR_OVERLAY_HEADER_SIZE + VYR_OVERLAY_OBJECT_SIZE * o;
        Put32(out, at, uint32_t(obj.X));
        Put32(out, at + 4, uint32_t(obj.Y));
        Put32(out, at + 8, uint32_t(obj.Z));
        for (size_t i = 0; i < 6; i++) {
            Put32(out, at + 12 + 4 * i, obj.Param[i]);
            Put16(out, at + 36 + 2 * i, obj.Param16[i]);
        }
        // A name of VYR_OVERLAY_NAMELEN bytes or more is cut to VYR_OVERLAY_NAMELEN - 1 bytes. The
        // zero-filled slot therefore always keeps at least one terminating zero byte.
        memcpy(&out[at + 48], obj.Name.data(), obj.Name.size() < VYR_OVERLAY_NAMELEN ? obj.Name.size() : VYR_OVERLAY_NAMELEN - 1);
        Put32(out, at + 112, obj.Flags);
        for (size_t i = 0; i < VYR_OVERLAY_OBJECT_STATES; i++)
            Put32(out, at + 116 + 4 * i, obj.StateMap[i]);
        Put32(out, at + 144, obj.FrameTableID);
    }
    return out;
}
