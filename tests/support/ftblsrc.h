// ftblsrc.h -- test support: the frame-table state most overlay tests draw, one 2D slice that
// shows a single bitmap. Builds on the asset library's frame-table description (animrec.h).
#ifndef VYR_TESTS_FTBLSRC_H
#define VYR_TESTS_FTBLSRC_H

#include "tools/assetlib/animrec.h"

#include <stdint.h>

// A state of Duration ms, followed by NextState, whose 2D track shows bitmap Bitmap with its
// hot spot at (HotX, HotY).
inline VyrFTblStateSource BitmapState(int32_t Bitmap, int32_t HotX, int32_t HotY, uint32_t NextState = 0,
                                      uint32_t Duration = 1000)
{
    VyrFTblStateSource s;
    s.Duration = Duration;
    s.NextState = NextState;
    s.HasTrack[FTBL_TRACK_2D] = true;
    VyrFTblItem atom;
    atom.Type = FTBL_TYPE_ATOM_MIPMAP;
    atom.Values[0] = Bitmap;
    atom.Values[1] = HotX;
    atom.Values[2] = HotY;
    s.Track[FTBL_TRACK_2D].Type = FTBL_TYPE_TRACK_2D;
    s.Track[FTBL_TRACK_2D].ChildType = FTBL_TYPE_ATOM_MIPMAP;
    s.Track[FTBL_TRACK_2D].Children = {atom};
    return s;
}

#endif
