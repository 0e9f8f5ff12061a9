// ovlpaint.cpp -- VyrOverlayPainter: the overlay's draw list into a render buffer, repainting
// only what changed. Builds on ovlpaint.h, the resource manager, bitmaps and the render buffer.
//
// What is repainted: every object that is new, shows another bitmap or stands elsewhere marks
// its old and new rectangle (one rectangle around both when they overlap); so does every object
// that went away. Whatever overlaps a marked rectangle is repainted whole and its rectangle is
// marked as well, until nothing more overlaps; so a repainted object never covers an object in
// front of it that is left alone. Objects are matched with the last frame by ID; the usual
// frame holds the same objects in the same order and is compared entry by entry.
#include "vyrraster/ovlrendr/ovlpaint.h"

#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <algorithm>

static int Empty(const VyrRect& r)
{
    return r.x2 < r.x1 || r.y2 < r.y1;
}

static int Overlap(const VyrRect& a, const VyrRect& b)
{
    return !Empty(a) && !Empty(b) && a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

static int Same(const VyrRect& a, const VyrRect& b)
{
    return (Empty(a) && Empty(b)) || (a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2);
}

VyrOverlayPainter::VyrOverlayPainter()
    : m_pResMan(nullptr), m_pBuffer(nullptr), m_pPalette(nullptr), m_bAll(1), m_bHaveLast(0), m_Frame(0), m_Serial(0) {}

VyrOverlayPainter::~VyrOverlayPainter()
{
    Release();
}

void VyrOverlayPainter::DropBitmap(unsigned ID, Bitmap& b)
{
    if (b.bOwned)
        VyrBitmap::Free(b.pBitmap);
    else if (b.pBitmap && m_pResMan)
        m_pResMan->ReleaseResource(ID);
    b.pBitmap = nullptr;
}

void VyrOverlayPainter::Release()
{
    for (auto& entry : m_Bitmaps)
        DropBitmap(entry.first, entry.second);
    m_Bitmaps.clear();
    m_Items.clear();
    m_Last.clear();
    m_Repaint.clear();
    m_bHaveLast = 0;
}

VyrBitmap* VyrOverlayPainter::GetBitmap(unsigned ID, VyrRenderBuffer* pBuffer)
{
    auto found = m_Bitmaps.find(ID);
    if (found != m_Bitmaps.end()) {
        found->second.LastFrame = m_Frame;
        return found->second.pBitmap;
    }
    Bitmap b = {nullptr, 0, m_Frame};
    unsigned size = 0;
    void* pData = m_pResMan->GetResourceWithSize(ID, VYR_CACHETIME_LOCK, size);
    if (pData) {
        VyrBitmap* pBitmap = static_cast<VyrBitmap*>(pData);
        if (size < VyrBitmap::HEADER_SIZE || size > 0x7FFFFFFF || !VyrBitmap::IsValid(pBitmap, int(size))) {
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "bitmap $%X (%d) of an overlay is damaged",
                       ID, int(ID));
            m_pResMan->ReleaseResource(ID);
        } else if (pBitmap->GetColorCount() && pBuffer->GetPalette()) {
            // Colours of its own: a copy mapped once onto the display's palette.
            VyrBitmap* pCopy = pBitmap->Copy(int(size));
            m_pResMan->ReleaseResource(ID);
            if (pCopy && pCopy->CreateXlatTable(pBuffer->GetPalette()) == OK && pCopy->AdjustFromXlatTable() == OK) {
                b.pBitmap = pCopy;
                b.bOwned = 1;
            } else if (pCopy) {
                VyrBitmap::Free(pCopy);
            }
        } else {
            b.pBitmap = pBitmap;
        }
    }
    // A bitmap that could not be had is remembered too, so it is not asked for every frame.
    m_Bitmaps[ID] = b;
    return b.pBitmap;
}

void VyrOverlayPainter::Prepare(VyrOverlay* pOverlay, VyrResourceManager* pResMan, VyrRenderBuffer* pBuffer,
                                VyrBlitList* pBlitList)
{
    const VyrRgbPalette* pPalette = pBuffer ? pBuffer->GetPalette() : nullptr;
    if (pResMan != m_pResMan || pBuffer != m_pBuffer || pPalette != m_pPalette) {
        Release();
        m_pResMan = pResMan;
        m_pBuffer = pBuffer;
        m_pPalette = pPalette;
    }
    m_Frame++;
    m_Last.swap(m_Items);  // what the last frame drew
    m_Items.clear();
    m_Repaint.clear();
    m_Dirty.clear();
    const int count = pOverlay ? pOverlay->GetDrawEntryCount() : 0;
    for (int i = 0; i < count; i++) {
        const VyrOverlayDrawEntry* e = pOverlay->GetDrawEntry(i);
        if (!e->m_pObject)
            continue;
        Item item = {e->m_ObjectID, e->m_pObject, nullptr, e->m_BitmapID, {0, 0, -1, -1}};
        if (e->m_BitmapID && m_pResMan && pBuffer)
            item.pBitmap = GetBitmap(e->m_BitmapID, pBuffer);
        if (item.pBitmap) {
            // 64 bits: a position near the integer limits cannot wrap the far corner around.
            int64_t x2 = int64_t(e->m_Left) + item.pBitmap->GetWidth() - 1;
            int64_t y2 = int64_t(e->m_Top) + item.pBitmap->GetHeight() - 1;
            if (x2 <= INT32_MAX && y2 <= INT32_MAX)
                item.Rect = VyrRect{e->m_Left, e->m_Top, int32_t(x2), int32_t(y2)};
        }
        m_Items.push_back(item);
    }

    // Bitmaps nobody drew for a while are let go.
    for (auto it = m_Bitmaps.begin(); it != m_Bitmaps.end();) {
        if (m_Frame - it->second.LastFrame > VYR_OVLPAINT_BITMAP_KEEPFRAMES) {
            DropBitmap(it->first, it->second);
            it = m_Bitmaps.erase(it);
        } else {
            ++it;
        }
    }

    m_bAll = !m_bHaveLast || !pBlitList || pBlitList->IsFull();
    if (!m_bAll) {
        // What others already mark is repainted over, so the objects there are drawn again.
        for (VyrBlitRect* p = pBlitList->GetHead(); p; p = p->m_pNext)
            m_Dirty.push_back(p->m_Rect);
        const size_t ours = m_Dirty.size();
        FindChanges();
        // Whatever overlaps a marked area is repainted whole, so its rectangle is marked in
        // turn: each marked rectangle is tested once against the objects not yet marked.
        m_Unmarked.clear();
        for (size_t i = 0; i < m_Items.size(); i++)
            if (!m_Marked[i] && !Empty(m_Items[i].Rect))
                m_Unmarked.push_back(int(i));
        for (size_t d = 0; d < m_Dirty.size() && !m_Unmarked.empty(); d++) {
            for (size_t k = 0; k < m_Unmarked.size();) {
                const int i = m_Unmarked[k];
                if (Overlap(m_Dirty[d], m_Items[size_t(i)].Rect)) {
                    m_Marked[size_t(i)] = 1;
                    m_Dirty.push_back(m_Items[size_t(i)].Rect);
                    m_Unmarked[k] = m_Unmarked.back();
                    m_Unmarked.pop_back();
                } else {
                    k++;
                }
            }
        }
        for (size_t i = 0; i < m_Items.size(); i++)
            if (m_Marked[i])
                m_Repaint.push_back(int(i));
        for (size_t d = ours; d < m_Dirty.size(); d++)
            if (!Empty(m_Dirty[d]))
                pBlitList->Merge(m_Dirty[d]);
    } else {
        for (size_t i = 0; i < m_Items.size(); i++)
            m_Repaint.push_back(int(i));
        if (pBlitList)
            pBlitList->Fill();
    }

    m_bHaveLast = 1;
    m_Serial = pOverlay ? pOverlay->GetDrawListSerial() : 0;
}

void VyrOverlayPainter::Compare(const Item& last, size_t i)
{
    const Item& now = m_Items[i];
    if (last.BitmapID == now.BitmapID && last.pBitmap == now.pBitmap && Same(last.Rect, now.Rect))
        return;
    m_Marked[i] = 1;
    // One rectangle where the old and the new place overlap (an object animated in place or
    // moved a little), two where it jumped.
    if (Empty(last.Rect) || Empty(now.Rect) || !Overlap(last.Rect, now.Rect)) {
        m_Dirty.push_back(last.Rect);
        m_Dirty.push_back(now.Rect);
    } else {
        m_Dirty.push_back(VyrRect{std::min(last.Rect.x1, now.Rect.x1), std::min(last.Rect.y1, now.Rect.y1),
                                  std::max(last.Rect.x2, now.Rect.x2), std::max(last.Rect.y2, now.Rect.y2)});
    }
}

void VyrOverlayPainter::FindChanges()
{
    m_Marked.assign(m_Items.size(), 0);
    // Mostly the list holds the same objects in the same order as last frame.
    bool bSameOrder = m_Last.size() == m_Items.size();
    for (size_t i = 0; bSameOrder && i < m_Items.size(); i++)
        bSameOrder = m_Last[i].ObjectID == m_Items[i].ObjectID;
    if (bSameOrder) {
        for (size_t i = 0; i < m_Items.size(); i++)
            Compare(m_Last[i], i);
        return;
    }
    // Otherwise both frames are walked in the order of object IDs: new objects are marked,
    // objects gone leave their rectangle behind.
    auto byID = [](const std::vector<Item>& items, std::vector<int>& order) {
        order.resize(items.size());
        for (size_t i = 0; i < items.size(); i++)
            order[i] = int(i);
        std::sort(order.begin(), order.end(),
                  [&items](int a, int b) { return items[size_t(a)].ObjectID < items[size_t(b)].ObjectID; });
    };
    byID(m_Items, m_NowByID);
    byID(m_Last, m_LastByID);
    size_t a = 0, b = 0;
    while (a < m_LastByID.size() || b < m_NowByID.size()) {
        const Item* pLast = a < m_LastByID.size() ? &m_Last[size_t(m_LastByID[a])] : nullptr;
        const size_t i = b < m_NowByID.size() ? size_t(m_NowByID[b]) : 0;
        if (pLast && (b == m_NowByID.size() || pLast->ObjectID < m_Items[i].ObjectID)) {
            m_Dirty.push_back(pLast->Rect);  // gone
            a++;
        } else if (!pLast || m_Items[i].ObjectID < pLast->ObjectID) {
            m_Marked[i] = 1;  // new
            m_Dirty.push_back(m_Items[i].Rect);
            b++;
        } else {
            Compare(*pLast, i);
            a++;
            b++;
        }
    }
}

void VyrOverlayPainter::Render(VyrOverlay* pOverlay, VyrRenderBuffer* pBuffer, int bClear)
{
    if (!pBuffer)
        return;
    if (bClear) {
        if (m_bAll) {
            pBuffer->ClearBuffer(0);
        } else {
            for (const VyrRect& d : m_Dirty)
                if (!Empty(d))  // FillRect leaves out its right and bottom edges
                    pBuffer->FillRect(d.x1, d.y1, d.x2 == INT32_MAX ? d.x2 : d.x2 + 1,
                                      d.y2 == INT32_MAX ? d.y2 : d.y2 + 1, 0);
        }
    }
    // Bottom first: the list runs from the top down.
    for (size_t k = m_Repaint.size(); k-- > 0;) {
        const Item& item = m_Items[size_t(m_Repaint[k])];
        if (!item.pBitmap || Empty(item.Rect))
            continue;
        // DrawBitmap takes the centre: left + width / 2 puts the left edge at item.Rect.x1.
        int64_t cx = int64_t(item.Rect.x1) + item.pBitmap->GetWidth() / 2;
        int64_t cy = int64_t(item.Rect.y1) + item.pBitmap->GetHeight() / 2;
        if (cx > INT32_MAX || cy > INT32_MAX)
            continue;
        pBuffer->DrawBitmap(item.pBitmap, int(cx), int(cy), 1);
    }
    // The hit test's rectangles, for every object of the list; only while the list is the one
    // Prepare read (an object deleted since then changes the serial).
    if (!pOverlay || pOverlay->GetDrawListSerial() != m_Serial)
        return;
    for (const Item& item : m_Items)
        item.pObject->SetScreenRect(item.Rect.x1, item.Rect.y1, item.Rect.x2, item.Rect.y2);
}
