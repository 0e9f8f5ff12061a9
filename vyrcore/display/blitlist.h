// blitlist.h -- VyrBlitList: the rectangles of the render buffer that changed during a frame.
// Whoever draws merges rectangles into the display's list; before the display copies the
// buffer to the screen, Contract makes them disjoint and switches to one full-buffer copy when
// that is cheaper; after the copy the display clears the list. A leaf header: it builds on
// nothing but the result type.
#ifndef VYR_DISPLAY_BLITLIST_H
#define VYR_DISPLAY_BLITLIST_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

// A rectangle in render-buffer pixels with both corners inclusive: x1 == x2 is one column.
// Empty when x2 < x1 or y2 < y1.
struct VyrRect {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// One node of the list.
struct VyrBlitRect {
    VyrRect m_Rect;
    VyrBlitRect* m_pNext;
};

class VYR_EXPORT VyrBlitList {
public:
    VyrBlitList();
    ~VyrBlitList();
    VyrBlitList(const VyrBlitList&) = delete;
    VyrBlitList& operator=(const VyrBlitList&) = delete;

    // Adds a copy of the rectangle at the head (newest first); nothing while the list is full.
    // A node that cannot be allocated makes the list full instead.
    void Merge(const VyrRect& rect);
    // Clamps every rectangle to the buffer (sizeX x sizeY), drops what is empty or covered,
    // cuts overlapping rectangles apart keeping their union (a narrow band that crosses a
    // wider, shorter one is left to be copied twice), and switches to full when their areas
    // add up to more than the buffer. Nothing while the list is full.
    void Contract(int sizeX, int sizeY);
    // The whole buffer is to be copied; the rectangles no longer matter.
    void Fill() { m_IsFull = 1; }
    int IsFull() const { return m_IsFull; }
    VyrBlitRect* GetHead() const { return m_pList; }
    // Frees every node, empties the list and clears the full mark.
    void Clear();

private:
    VyrBlitRect* m_pList;
    int m_IsFull;
};

#endif
