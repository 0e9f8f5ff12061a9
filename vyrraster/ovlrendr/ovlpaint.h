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
class VyrRgbPalette;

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
    // (nothing is drawn then). Another resource manager, buffer or palette than last frame's
    // lets go of every bitmap and draws the whole overlay anew (colours are mapped again).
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
    // Marks the objects that are new or changed since the last frame, and the areas they and
    // the objects gone leave, in m_Marked and m_Dirty.
    void FindChanges();
    // One object of both frames: marked with its areas when it changed.
    void Compare(const Item& last, size_t i);

    VyrResourceManager* m_pResMan;
    VyrRenderBuffer* m_pBuffer;          // last frame's buffer and palette (compared only)
    const VyrRgbPalette* m_pPalette;
    std::unordered_map<unsigned, Bitmap> m_Bitmaps;  // by resource ID; null pBitmap: refused
    std::vector<Item> m_Items;                        // this frame, top first
    std::vector<Item> m_Last;                         // the last frame, top first
    std::vector<VyrRect> m_Dirty;
    std::vector<int> m_Repaint;  // indexes into m_Items, top first
    // Working lists of Prepare, kept to spare allocations every frame.
    std::vector<char> m_Marked;     // by index into m_Items: repainted
    std::vector<int> m_Unmarked;    // indexes of drawn objects not marked yet
    std::vector<int> m_NowByID;     // indexes into m_Items and m_Last in object ID order
    std::vector<int> m_LastByID;
    int m_bAll;
    int m_bHaveLast;
    unsigned m_Frame;
    unsigned m_Serial;  // the draw list's serial when Prepare read it
};

#endif
