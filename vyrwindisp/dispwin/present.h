// present.h -- the presenter: copies the 8-bit picture into a 32-bit window surface through a
// table of 256 screen colours, each picture pixel as a block of k x k window pixels, and the
// geometry that places the engine's window inside the real one.
//
// The engine sees a window of "logical" size (what the display base calls the window size).
// The real window shows it at a whole scale k: windowed, k is the configured window scale and
// the logical window starts at the real window's corner; fullscreen, k is the largest whole
// factor that fits and the logical window is centred. A zoomed picture (zoom other than 1) is
// stretched with nearest-neighbour sampling onto its picture area, which is then shown at k too.
//
// Pure pixel code without SDL, so it can be tested and measured alone. Builds on nothing but
// the standard types.
#ifndef VYR_PRESENT_H
#define VYR_PRESENT_H

#include <stddef.h>
#include <stdint.h>

// Where the logical window lies in the real one.
struct VyrPresentGeometry {
    int m_Scale;    // whole factor, at least 1
    int m_OffsetX;  // real-window position of logical pixel (0, 0)
    int m_OffsetY;
};

// scale > 0: that scale at offset 0 (windowed). scale 0: the largest whole factor with which
// the logical window fits the target (at least 1), centred (fullscreen).
VyrPresentGeometry VyrFitGeometry(int logicalX, int logicalY, int targetX, int targetY, int scale);
// Real-window pixel to logical pixel (rounding toward minus infinity).
void VyrWindowToLogical(const VyrPresentGeometry& geometry, int x, int y, int& lx, int& ly);

// An 8-bit picture: pTop is the first byte of the top row, stride the bytes from one row to the
// row below it (negative for bottom-up memory).
struct VyrPresentSource {
    const uint8_t* m_pTop;
    ptrdiff_t m_Stride;
    int m_SizeX;
    int m_SizeY;
};

// A 32-bit surface.
struct VyrPresentTarget {
    uint8_t* m_pPixels;
    int m_Pitch;  // bytes per row
    int m_SizeX;
    int m_SizeY;
};

// A rectangle of the target: position and size (empty when a size is 0).
struct VyrPresentRect {
    int x;
    int y;
    int w;
    int h;
};

// Copies source pixels x1 ... x2, y1 ... y2 (inclusive; clipped to the source) so that source
// pixel (x, y) fills the k x k block at (originX + x * k, originY + y * k), clipped to the target.
// Returns the target rectangle written.
VyrPresentRect VyrPresentCopy(const VyrPresentSource& source, int x1, int y1, int x2, int y2,
                              const VyrPresentTarget& target, int originX, int originY, int k,
                              const uint32_t* pColors);
// Stretches the whole source onto the target rectangle (x, y, w, h), nearest neighbour,
// clipped to the target. Returns the target rectangle written.
VyrPresentRect VyrPresentStretch(const VyrPresentSource& source, const VyrPresentTarget& target, int x, int y,
                                 int w, int h, const uint32_t* pColors);
// Fills a target rectangle (clipped) with one value.
VyrPresentRect VyrPresentFill(const VyrPresentTarget& target, int x, int y, int w, int h, uint32_t value);

#endif
