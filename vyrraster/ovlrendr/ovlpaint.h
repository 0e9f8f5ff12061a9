// ovlpaint.h -- VyrOverlayPainter: draws an overlay's draw list into a render buffer, the work
// behind the overlay rendering engine. Each frame it compares the draw list with the frame
// before, marks in the blit list what changes (where objects are now and where they were),
// repaints only that, and writes each object's screen rectangle back for the hit test.
// Bitmaps come through the world's resource manager, are checked once against the bytes
// loaded, and are held locked while in use; a bitmap with colours of its own is mapped onto
// the buffer's palette once. Builds on the overlay's draw list, the blit list, the resource
// manager and the raster library's render buffer and bitmaps.
#ifndef VYR_OVLPAINT_H
#define VYR_OVLPAINT_H

#include "vyrcore/display/blitlist.h"
#include "vyrcore/overlay/overlay.h"

#include <unordered_map>
#include <vector>

class VyrResourceManager;
class VyrRenderBuffer;
class VyrBitmap;

// Frames a bitmap nobody draws stays locked.
#define VYR_OVLPAINT_BITMAP_KEEPFRAMES 256

class VYR_EXPORT VyrOverlayPainter {
public:
    VyrOverlayPainter();
    ~VyrOverlayPainter();
    VyrOverlayPainter(const VyrOverlayPainter&) = delete;
    VyrOverlayPainter& operator=(const VyrOverlayPainter&) = delete;

    // Before anything is drawn: finds what changed since the last frame and merges it into
    // pBlitList (a list already full means everything is drawn anew). pResMan may be null
    // (nothing is drawn then).
    void Prepare(VyrOverlay* pOverlay, VyrResourceManager* pResMan, VyrRenderBuffer* pBuffer, VyrBlitList* pBlitList);
    // Draws what Prepare found due, from the bottom up. bClear: nothing below the overlay
    // draws, so the painter clears (colour 0) what it repaints first.
    void Render(VyrOverlay* pOverlay, VyrRenderBuffer* pBuffer, int bClear);
    // Lets go of every bitmap and forgets the last frame (the next one is drawn whole).
    void Release();

    int GetRepaintCount() const { return int(m_Repaint.size()); }
    int IsDrawingAll() const { return m_bAll; }

private:
    struct Bitmap {
        VyrBitmap* pBitmap;  // the locked resource, or an owned copy mapped onto the palette
        int bOwned;
        unsigned LastFrame;
    };
    struct Item {
        unsigned ObjectID;
        VyrOverlayObject* pObject;
        VyrBitmap* pBitmap;
        unsigned BitmapID;
        VyrRect Rect;  // empty when nothing is drawn
    };
    VyrBitmap* GetBitmap(unsigned ID, VyrRenderBuffer* pBuffer);
    void DropBitmap(unsigned ID, Bitmap& b);

    VyrResourceManager* m_pResMan;
    std::unordered_map<unsigned, Bitmap> m_Bitmaps;  // by resource ID; null pBitmap: refused
    std::vector<Item> m_Items;                        // this frame, top first
    std::unordered_map<unsigned, Item> m_Last;        // the last frame, by object ID
    std::vector<VyrRect> m_Dirty;
    std::vector<int> m_Repaint;  // indexes into m_Items, top first
    int m_bAll;
    int m_bHaveLast;
    unsigned m_Frame;
    unsigned m_Serial;  // the draw list's serial when Prepare read it
};

#endif
