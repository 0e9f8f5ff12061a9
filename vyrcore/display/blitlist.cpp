// blitlist.cpp -- VyrBlitList: the dirty rectangles of one frame.
//
// Contract works in passes over the list, newest rectangle first:
//   clamp     every rectangle is clamped to the buffer; what becomes empty is dropped;
//   first     each rectangle R1 is compared with every later R2. Where one covers the other
//             across a whole side, the covered part is cut off (or the rectangle dropped when
//             nothing is left); a rectangle crossed by a narrower band is split around it;
//   second    the pairs that still overlap at a corner are cut apart: the shared band of rows
//             becomes a rectangle of its own spanning both, and both give those rows up;
//   third     the areas (corners inclusive) are summed in 64 bits; once the sum exceeds the
//             buffer, copying the whole buffer is cheaper and the list turns full.
// Node allocation failures are never errors: Merge turns the list full, Contract leaves the
// pair it was cutting as it was (rectangles that still overlap are only copied twice).
// Builds on nothing but the reporting macros.
#include "vyrcore/display/blitlist.h"
#include "vyrcore/error/report.h"

#include <new>
#include <stdint.h>

namespace {
int IsEmpty(const VyrRect& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

int Intersect(const VyrRect& a, const VyrRect& b)
{
    return !(b.x2 < a.x1 || a.y1 > b.y2 || a.x2 < b.x1 || b.y1 > a.y2);
}

// a covers b horizontally (b's columns lie within a's), and vertically.
int CoversX(const VyrRect& a, const VyrRect& b) { return a.x1 <= b.x1 && b.x2 <= a.x2; }
int CoversY(const VyrRect& a, const VyrRect& b) { return a.y1 <= b.y1 && b.y2 <= a.y2; }
int InRows(int y, const VyrRect& r) { return y >= r.y1 && y <= r.y2; }
int InColumns(int x, const VyrRect& r) { return x >= r.x1 && x <= r.x2; }

// A new node holding `rect`, linked in right after pAfter; null when no memory.
VyrBlitRect* InsertAfter(VyrBlitRect* pAfter, const VyrRect& rect)
{
    VyrBlitRect* pNode = new (std::nothrow) VyrBlitRect;
    if (!pNode)
        return nullptr;
    pNode->m_Rect = rect;
    pNode->m_pNext = pAfter->m_pNext;
    pAfter->m_pNext = pNode;
    return pNode;
}
}  // namespace

VyrBlitList::VyrBlitList() : m_pList(nullptr), m_IsFull(0) {}

VyrBlitList::~VyrBlitList()
{
    Clear();
    VYR_ASSERT_MSG(m_pList == nullptr, "m_pList==0");
}

void VyrBlitList::Merge(const VyrRect& rect)
{
    if (m_IsFull)
        return;
    VyrBlitRect* pNode = new (std::nothrow) VyrBlitRect;
    if (!pNode) {
        // Without a node the rectangle cannot be remembered: copy everything instead.
        Fill();
        return;
    }
    pNode->m_Rect = rect;
    pNode->m_pNext = m_pList;
    m_pList = pNode;
}

void VyrBlitList::Clear()
{
    while (m_pList) {
        VyrBlitRect* pNext = m_pList->m_pNext;
        delete m_pList;
        m_pList = pNext;
    }
    m_IsFull = 0;
}

void VyrBlitList::Contract(int sizeX, int sizeY)
{
    if (m_IsFull)
        return;

    // Clamp: all four corners to the buffer; drop what becomes empty.
    for (VyrBlitRect** ppLink = &m_pList; *ppLink;) {
        VyrRect& r = (*ppLink)->m_Rect;
        if (r.x1 < 0)
            r.x1 = 0;
        if (r.y1 < 0)
            r.y1 = 0;
        if (r.x2 > sizeX - 1)
            r.x2 = sizeX - 1;
        if (r.y2 > sizeY - 1)
            r.y2 = sizeY - 1;
        if (IsEmpty(r)) {
            VyrBlitRect* pGone = *ppLink;
            *ppLink = pGone->m_pNext;
            delete pGone;
        } else {
            ppLink = &(*ppLink)->m_pNext;
        }
    }

    // First pass: cut off what one rectangle covers of another across a whole side.
    bool bSplitFailed = false;
    for (VyrBlitRect** ppLink1 = &m_pList; *ppLink1 && !bSplitFailed;) {
        VyrBlitRect* p1 = *ppLink1;
        VyrRect& r1 = p1->m_Rect;
        bool bR1Gone = false;
        VyrBlitRect* pPrev2 = p1;
        for (VyrBlitRect* p2 = p1->m_pNext; p2;) {
            VyrRect& r2 = p2->m_Rect;
            if (!Intersect(r1, r2)) {
                pPrev2 = p2;
                p2 = p2->m_pNext;
                continue;
            }
            if (CoversX(r2, r1)) {
                if (InRows(r1.y1, r2)) {
                    if (InRows(r1.y2, r2)) {
                        bR1Gone = true;  // R2 covers R1 whole
                        break;
                    }
                    r1.y1 = r2.y2 + 1;
                } else if (InRows(r1.y2, r2)) {
                    r1.y2 = r2.y1 - 1;
                } else {
                    // R2's rows lie inside R1's: R1 keeps the rows above, a new node the rest
                    // (trimmed against R2 when its own turn comes).
                    VyrRect lower = {r1.x1, r2.y1, r1.x2, r1.y2};
                    VyrBlitRect* pLower = InsertAfter(p1, lower);
                    if (!pLower) {
                        bSplitFailed = true;
                        break;
                    }
                    if (pPrev2 == p1)
                        pPrev2 = pLower;
                    r1.y2 = r2.y1 - 1;
                }
            } else if (CoversX(r1, r2)) {
                if (InRows(r2.y1, r1)) {
                    if (InRows(r2.y2, r1)) {
                        // R1 covers R2 whole: unlink and free R2.
                        VYR_ASSERT_MSG(pPrev2 != nullptr, "pPrev2");
                        pPrev2->m_pNext = p2->m_pNext;
                        delete p2;
                        p2 = pPrev2->m_pNext;
                        continue;
                    }
                    r2.y1 = r1.y2 + 1;
                } else if (InRows(r2.y2, r1)) {
                    r2.y2 = r1.y1 - 1;
                }
                // else the two cross; they stay as they are.
            } else if (CoversY(r2, r1)) {
                if (InColumns(r1.x1, r2)) {
                    VYR_ASSERT_MSG(!(r1.x2 >= r2.x1 && r1.x2 <= r2.x2),
                                   "!(pRect1->m_Rect.x2 >= pRect2->m_Rect.x1 && pRect1->m_Rect.x2 <= pRect2->m_Rect.x2)");
                    r1.x1 = r2.x2 + 1;
                } else if (InColumns(r1.x2, r2)) {
                    r1.x2 = r2.x1 - 1;
                }
            } else if (CoversY(r1, r2)) {
                if (InColumns(r2.x1, r1)) {
                    VYR_ASSERT_MSG(!(r2.x2 >= r1.x1 && r2.x2 <= r1.x2),
                                   "!(pRect2->m_Rect.x2 >= pRect1->m_Rect.x1 && pRect2->m_Rect.x2 <= pRect1->m_Rect.x2)");
                    r2.x1 = r1.x2 + 1;
                } else if (InColumns(r2.x2, r1)) {
                    r2.x2 = r1.x1 - 1;
                }
            }
            // else a corner overlap, for the second pass.
            pPrev2 = p2;
            p2 = p2->m_pNext;
        }
        if (bR1Gone) {
            *ppLink1 = p1->m_pNext;
            delete p1;
        } else if (!bSplitFailed) {
            ppLink1 = &p1->m_pNext;
        }
    }

    // Second pass: cut corner overlaps apart along the rows both share.
    for (VyrBlitRect* p1 = m_pList; p1; p1 = p1->m_pNext) {
        for (VyrBlitRect* p2 = p1->m_pNext; p2; p2 = p2->m_pNext) {
            VyrRect& r1 = p1->m_Rect;
            VyrRect& r2 = p2->m_Rect;
            if (!Intersect(r1, r2))
                continue;
            int left, right;
            if (r1.x1 < r2.x1 && r1.x2 < r2.x2) {
                left = r1.x1;
                right = r2.x2;
            } else if (r2.x1 < r1.x1 && r2.x2 < r1.x2) {
                left = r2.x1;
                right = r1.x2;
            } else {
                continue;
            }
            bool bR1Above = r1.y1 < r2.y1 && r1.y2 < r2.y2;
            bool bR1Below = r2.y1 < r1.y1 && r2.y2 < r1.y2;
            if (!bR1Above && !bR1Below)
                continue;
            VyrRect band = bR1Above ? VyrRect{left, r2.y1, right, r1.y2} : VyrRect{left, r1.y1, right, r2.y2};
            if (!InsertAfter(p1, band))
                continue;  // no memory: the pair keeps its overlap
            if (bR1Above) {
                r1.y2 = band.y1 - 1;
                r2.y1 = band.y2 + 1;
            } else {
                r1.y1 = band.y2 + 1;
                r2.y2 = band.y1 - 1;
            }
        }
    }

    // Third pass: when the rectangles add up to more than the buffer, copy it whole.
    const int64_t bufferArea = int64_t(sizeX > 0 ? sizeX : 0) * int64_t(sizeY > 0 ? sizeY : 0);
    int64_t sum = 0;
    for (VyrBlitRect* p = m_pList; p; p = p->m_pNext) {
        const VyrRect& r = p->m_Rect;
        sum += (int64_t(r.x2) - r.x1 + 1) * (int64_t(r.y2) - r.y1 + 1);
        if (sum > bufferArea) {
            Fill();
            break;
        }
    }
}
