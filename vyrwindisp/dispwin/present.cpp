// present.cpp -- 8-bit picture to 32-bit window surface: whole-factor block copies, the
// nearest-neighbour stretch of a zoomed picture, fills, and the geometry of the logical window.
// Builds on present.h.
//
// Every routine clips to the source and the target first and then touches only pixels inside
// both; coordinates are widened to 64 bits where a scale multiplies them.
#include "vyrwindisp/dispwin/present.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// Used with hi set to the surface size, so a clamped value can serve as an exclusive end: a block
// that starts past the right edge clamps to the size itself and gives an empty span.
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Floor division for a positive divisor.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The pitch is in bytes, so the row is found on the byte pointer before the cast. y is widened to
// ptrdiff_t so y * pitch cannot overflow int on tall surfaces.
uint32_t* TargetRow(const VyrPresentTarget& target, int y)
{
    return reinterpret_cast<uint32_t*>(target.m_pPixels + ptrdiff_t(y) * target.m_Pitch);
}

// The stride may be negative for bottom-up memory, so row y can lie before m_pTop in memory.
const uint8_t* SourceRow(const VyrPresentSource& source, int y) { return source.m_pTop + ptrdiff_t(y) * source.m_Stride; }

// One row through the colour table, four pixels a step.
void MapRow(uint32_t* pDest, const uint8_t* pSrc, int count, const uint32_t* pColors)
{
    int i = 0;
    // Four table loads come before four stores; the tail loop takes count % 4 pixels. Example:
    // count 7 is one step of four, then three single pixels.
    for (; i + 4 <= count; i += 4) {
        uint32_t a = pColors[pSrc[i]], b = pColors[pSrc[i + 1]], c = pColors[pSrc[i + 2]], d = pColors[pSrc[i + 3]];
        pDest[i] = a;
        pDest[i + 1] = b;
        pDest[i + 2] = c;
        pDest[i + 3] = d;
    }
    for (; i < count; i++)
        pDest[i] = pColors[pSrc[i]];
}

}  // namespace

VyrPresentGeometry VyrFitGeometry(int logicalX, int logicalY, int targetX, int targetY, int scale)
{
    // A given scale is returned as it is, at offset 0, without checking that it fits. Example of
    // scale 0: logical 320x200 in 1920x1080 gives min(6, 5) = 5 and offsets (1920 - 1600) / 2 =
    // 160 and (1080 - 1000) / 2 = 40. A logical window larger than the target keeps scale 1 and
    // gets negative offsets, so it stays centred and is cropped.
    VyrPresentGeometry g = {1, 0, 0};
    if (scale > 0) {
        g.m_Scale = scale;
        return g;
    }
    if (logicalX > 0 && logicalY > 0)
        g.m_Scale = std::max(1, std::min(targetX / logicalX, targetY / logicalY));
    g.m_OffsetX = int((int64_t(targetX) - int64_t(logicalX) * g.m_Scale) / 2);
    g.m_OffsetY = int((int64_t(targetY) - int64_t(logicalY) * g.m_Scale) / 2);
    return g;
}

void VyrWindowToLogical(const VyrPresentGeometry& geometry, int x, int y, int& lx, int& ly)
{
    int k = geometry.m_Scale > 0 ? geometry.m_Scale : 1;
    // Floor rather than truncation: with offset 160 and k 5, x 157 gives -1 rather than 0. Pixels
    // left of the picture therefore never land in logical column 0.
    lx = FloorDiv(x - geometry.m_OffsetX, k);
    ly = FloorDiv(y - geometry.m_OffsetY, k);
}

VyrPresentRect VyrPresentCopy(const VyrPresentSource& source, int x1, int y1, int x2, int y2,
                              const VyrPresentTarget& target, int originX, int originY, int k,
                              const uint32_t* pColors)
{
    VyrPresentRect written = {0, 0, 0, 0};
    if (k < 1 || source.m_SizeX <= 0 || source.m_SizeY <= 0)
        return written;
    // The source rectangle is clipped first, so every source index below stays inside the picture.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, source.m_SizeX - 1);
    y2 = std::min(y2, source.m_SizeY - 1);
    if (x2 < x1 || y2 < y1)
        return written;
    // The target pixels of the source rectangle, then clipped to the target (end exclusive).
    int dx1 = int(Clamp64(int64_t(originX) + int64_t(x1) * k, 0, target.m_SizeX));
    // x2 + 1 makes the end exclusive; the 64-bit sum cannot overflow before the clamp.
    int dx2 = int(Clamp64(int64_t(originX) + int64_t(x2 + 1) * k, 0, target.m_SizeX));
    int dy1 = int(Clamp64(int64_t(originY) + int64_t(y1) * k, 0, target.m_SizeY));
    int dy2 = int(Clamp64(int64_t(originY) + int64_t(y2 + 1) * k, 0, target.m_SizeY));
    if (dx2 <= dx1 || dy2 <= dy1)
        return written;
    int width = dx2 - dx1;
    // Example: originX -7, k 3, x1 0 gives dx1 0, sx 7 / 3 = 2 and phase0 7 % 3 = 1. Target pixel
    // 0 is then the second column of source pixel 2's block (target -1 ... 1), and source pixel 3
    // starts at target 2.
    int sx = (dx1 - originX) / k;  // not negative: dx1 >= originX + x1 * k

    if (k == 1) {
        for (int dy = dy1; dy < dy2; dy++)
            MapRow(TargetRow(target, dy) + dx1, SourceRow(source, dy - originY) + sx, width, pColors);
    } else {
        int phase0 = (dx1 - originX) % k;
        int dy = dy1;
        while (dy < dy2) {
            // dy - originY is never negative, for the same reason as sx, so the division rounds
            // correctly.
            int sy = (dy - originY) / k;
            // The rows of this source row's block that lie inside the clip.
            int blockEnd = std::min(dy2, originY + (sy + 1) * k);
            uint32_t* pFirst = TargetRow(target, dy) + dx1;
            const uint8_t* pSrc = SourceRow(source, sy) + sx;
            int phase = phase0;
            for (int i = 0; i < width; i++) {
                pFirst[i] = pColors[*pSrc];
                if (++phase == k) {
                    phase = 0;
                    pSrc++;
                }
            }
            for (int row = dy + 1; row < blockEnd; row++)
                memcpy(TargetRow(target, row) + dx1, pFirst, size_t(width) * 4);
            dy = blockEnd;
        }
    }
    // The clipped target area is returned so the caller can update only what changed.
    written.x = dx1;
    written.y = dy1;
    written.w = width;
    written.h = dy2 - dy1;
    return written;
}

VyrPresentRect VyrPresentStretch(const VyrPresentSource& source, const VyrPresentTarget& target, int x, int y,
                                 int w, int h, const uint32_t* pColors)
{
    VyrPresentRect written = {0, 0, 0, 0};
    if (w <= 0 || h <= 0 || source.m_SizeX <= 0 || source.m_SizeY <= 0)
        return written;
    int dx1 = int(Clamp64(x, 0, target.m_SizeX));
    int dx2 = int(Clamp64(int64_t(x) + w, 0, target.m_SizeX));
    int dy1 = int(Clamp64(y, 0, target.m_SizeY));
    int dy2 = int(Clamp64(int64_t(y) + h, 0, target.m_SizeY));
    if (dx2 <= dx1 || dy2 <= dy1)
        return written;
    // Each source column is computed once for the frame and reused on every row. It is taken from
    // the unclipped x, so clipping does not shift the sampling. Example: source width 320 onto w
    // 640 gives dx - x 0 and 1 reading column 0, and 2 and 3 reading column 1. Since dx - x < w,
    // the index stays below the source width.
    std::vector<int> columns(size_t(dx2 - dx1));
    for (int dx = dx1; dx < dx2; dx++)
        columns[size_t(dx - dx1)] = int(int64_t(dx - x) * source.m_SizeX / w);
    for (int dy = dy1; dy < dy2; dy++) {
        // Rows are sampled in the same way as the columns.
        const uint8_t* pSrc = SourceRow(source, int(int64_t(dy - y) * source.m_SizeY / h));
        uint32_t* pDest = TargetRow(target, dy) + dx1;
        for (size_t i = 0; i < columns.size(); i++)
            pDest[i] = pColors[pSrc[columns[i]]];
    }
    written.x = dx1;
    written.y = dy1;
    written.w = dx2 - dx1;
    written.h = dy2 - dy1;
    return written;
}

VyrPresentRect VyrPresentFill(const VyrPresentTarget& target, int x, int y, int w, int h, uint32_t value)
{
    VyrPresentRect written = {0, 0, 0, 0};
    int dx1 = int(Clamp64(x, 0, target.m_SizeX));
    // A negative width or height counts as 0, so nothing is filled.
    int dx2 = int(Clamp64(int64_t(x) + std::max(w, 0), 0, target.m_SizeX));
    int dy1 = int(Clamp64(y, 0, target.m_SizeY));
    int dy2 = int(Clamp64(int64_t(y) + std::max(h, 0), 0, target.m_SizeY));
    if (dx2 <= dx1 || dy2 <= dy1)
        return written;
    for (int dy = dy1; dy < dy2; dy++)
        std::fill_n(TargetRow(target, dy) + dx1, dx2 - dx1, value);
    written.x = dx1;
    written.y = dy1;
    written.w = dx2 - dx1;
    written.h = dy2 - dy1;
    return written;
}
