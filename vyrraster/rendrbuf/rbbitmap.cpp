// rbbitmap.cpp -- VyrRenderBuffer bitmap primitives: plain, colour-keyed and run-length encoded
// bitmaps, the straight copy of a background, stretched and tiled bitmaps and the perspective
// floor texture. Builds on rendrbuf.h, the bitmap records of vyrraster/bitmap and rbspan.h.
//
// Bitmaps store their rows bottom-up (stored row 0 is the bottom row); the buffer addresses
// picture rows from the top, so picture row r of a bitmap of height h is stored row h - 1 - r.
// All positions are worked out in 64 bits and clipped before a single byte is touched.
#include "vyrraster/rendrbuf/rendrbuf.h"

#include "vyrcore/error/report.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rbspan.h"

#include <limits.h>
#include <stddef.h>
#include <math.h>
#include <string.h>

using vyrspan::Clamp;

namespace {

int ClampToInt(int64_t v) { return int(Clamp(v, INT_MIN, INT_MAX)); }

// Key-colour RLE row: 0xC0|n is a run of n copies of the next byte, any other byte one pixel.
// Pixels of the key colour are not written. Bitmap columns [clipStart, clipEnd) land at
// pDest[column - clipStart].
void DecodeKeyRow(unsigned char* pDest, const uint8_t* pSrc, unsigned int length, int64_t clipStart,
                  int64_t clipEnd, int key)
{
    const uint8_t* pEnd = pSrc + length;
    int64_t col = 0;
    while (pSrc < pEnd && col < clipEnd) {
        uint8_t b = *pSrc++;
        if ((b & 0xC0) == 0xC0) {
            if (pSrc >= pEnd)
                break;  // a run without its value byte ends the row
            int n = b & 0x3F;
            uint8_t value = *pSrc++;
            int64_t from = col > clipStart ? col : clipStart;
            int64_t to = col + n < clipEnd ? col + n : clipEnd;
            if (value != key && from < to)
                vyrspan::Fill(pDest + (from - clipStart), int(to - from), value);
            col += n;
        } else {
            if (col >= clipStart && b != key)
                pDest[col - clipStart] = b;
            col++;
        }
    }
}

// Copies n bytes; runs up to 32 bytes as two overlapping fixed-size moves, which the compiler
// turns into plain loads and stores instead of a call.
inline void CopyRun(unsigned char* pDest, const uint8_t* pSrc, ptrdiff_t n)
{
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a, b;
            memcpy(&a, pSrc, 8);
            memcpy(&b, pSrc + n - 8, 8);
            memcpy(pDest, &a, 8);
            memcpy(pDest + n - 8, &b, 8);
        } else if (n >= 4) {
            uint32_t a, b;
            memcpy(&a, pSrc, 4);
            memcpy(&b, pSrc + n - 4, 4);
            memcpy(pDest, &a, 4);
            memcpy(pDest + n - 4, &b, 4);
        } else {
            for (ptrdiff_t i = 0; i < n; i++)
                pDest[i] = pSrc[i];
        }
    } else if (n <= 32) {
        uint8_t a[16], b[16];
        memcpy(a, pSrc, 16);
        memcpy(b, pSrc + n - 16, 16);
        memcpy(pDest, a, 16);
        memcpy(pDest + n - 16, b, 16);
    } else {
        memcpy(pDest, pSrc, size_t(n));
    }
}

// Transparency RLE row: 0x80|n is followed by n literal pixels, n alone skips n pixels. Literal
// runs are copied whole; a run cut off by the end of the row's bytes ends the row.
//
// The row drawn from its first column (nothing cut off on the left, the common case): bitmap
// columns [0, end) land at pDest[column]; runs land where they start, and only a run that
// reaches past the row's bytes or its visible end is shortened.
inline void DecodeTransparentRowFromStart(unsigned char* pDest, const uint8_t* pSrc, const uint8_t* pEnd, ptrdiff_t end)
{
    ptrdiff_t col = 0;
    while (pSrc < pEnd) {
        const ptrdiff_t b = *pSrc++;
        if (b < 0x80) {
            col += b;  // a skip
            continue;
        }
        const ptrdiff_t n = b - 0x80;
        if (col + n > end || n > pEnd - pSrc) {
            const ptrdiff_t room = end - col, bytes = pEnd - pSrc;
            const ptrdiff_t visible = room < bytes ? room : bytes;
            if (visible > 0)
                CopyRun(pDest + col, pSrc, visible);
            return;
        }
        CopyRun(pDest + col, pSrc, n);
        pSrc += n;
        col += n;
    }
}

// The row with columns cut off on the left: bitmap columns [start, end) land at
// pDest[column - start].
void DecodeTransparentRow(unsigned char* pDest, const uint8_t* pSrc, const uint8_t* pEnd, int start, int end)
{
    int col = 0;
    while (pSrc < pEnd && col < end) {
        const unsigned b = *pSrc++;
        int n = int(b & 0x7F);
        if (b & 0x80) {
            const int available = int(pEnd - pSrc);
            if (n > available)
                n = available;
            // Bitmap widths fit 15 bits, so column arithmetic stays in int.
            const int from = col > start ? col : start;
            const int to = col + n < end ? col + n : end;
            if (from < to)
                CopyRun(pDest + (from - start), pSrc + (from - col), to - from);
            pSrc += n;
        }
        col += n;
    }
}

// Stored row s of a compressed bitmap holds the encoded bytes [end of row s - 1, end of row s)
// of the pixel data. Hands decode(pDest, pRowStart, pRowEnd) the `count` rows from stored row
// `stored` down (picture rows from the top), pDest moving by `step` a row; a row whose table
// entries do not lie in order inside the pixel data is skipped.
template <class Decode>
inline void ForEachEncodedRow(unsigned char* pDest, ptrdiff_t step, const VyrLE32* pRows, const uint8_t* pPixels,
                              uint32_t pixelSize, int stored, int64_t count, Decode decode)
{
    // Each row starts where the one below it ends; the bottom row (stored row 0) starts at 0.
    const VyrLE32* pEndEntry = pRows + stored;
    for (; count > 0 && pEndEntry != pRows; count--, pEndEntry--, pDest += step) {
        const uint32_t start = pEndEntry[-1].Get(), end = pEndEntry->Get();
        if (start <= end && end <= pixelSize)
            decode(pDest, pPixels + start, pPixels + end);
    }
    if (count > 0) {
        const uint32_t end = pRows->Get();
        if (end <= pixelSize)
            decode(pDest, pPixels, pPixels + end);
    }
}

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A texel coordinate truncated toward zero and kept within +-limit.
int64_t TexelCoord(double value, double limit)
{
    return int64_t(trunc(fmax(-limit, fmin(limit, value))));
}

}  // namespace

int VyrRenderBuffer::BitmapReady(const VyrBitmap* pBitmap) const
{
    if (!VYR_ASSERT(IsValid()))
        return 0;
    if (!VYR_ASSERT_MSG(pBitmap != 0, "pBitmap!=0"))
        return 0;
    // The header in constant time: the row table was checked when the bitmap was loaded, and
    // the drawers check each row they decode against the pixel data. The check depends on the
    // header bytes alone, so the header that passed it last quietly passes again at once.
    static_assert(sizeof(m_PassedHeader) == VyrBitmap::HEADER_SIZE, "a whole bitmap header");
    if (m_bHeaderPassed && memcmp(pBitmap, m_PassedHeader, sizeof(m_PassedHeader)) == 0)
        return 1;
    int quiet = 0;
    if (!VYR_ASSERT_MSG(VyrBitmap::IsValidHeader(pBitmap, 0, &quiet), "VyrBitmap::IsValid(pBitmap)"))
        return 0;
    if (pBitmap->GetVersion() != VyrBitmap::VERSION) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "VyrBitmap has invalid file version %d (not %d)",
                   pBitmap->GetVersion(), int(VyrBitmap::VERSION));
        return 0;
    }
    if (quiet) {
        memcpy(m_PassedHeader, pBitmap, sizeof(m_PassedHeader));
        m_bHeaderPassed = 1;
    }
    return 1;
}

void VyrRenderBuffer::DrawBitmap(VyrBitmap* pBitmap, int x, int y, int useKey)
{
    if (!BitmapReady(pBitmap))
        return;
    int width = pBitmap->GetWidth();
    int height = pBitmap->GetHeight();
    int64_t left = int64_t(x) - width / 2;
    int64_t top = int64_t(y) - height / 2;
    // Visible bitmap columns [colStart, colEnd) and picture rows [rowStart, rowEnd).
    int64_t colStart = Clamp(-left, 0, width);
    int64_t colEnd = Clamp(int64_t(m_SizeX) - left, 0, width);
    int64_t rowStart = Clamp(-top, 0, height);
    int64_t rowEnd = Clamp(int64_t(m_SizeY) - top, 0, height);
    if (colStart >= colEnd || rowStart >= rowEnd)
        return;

    int key = pBitmap->GetKeyColor();
    int compressed = pBitmap->IsCompressed();
    if (compressed && !VYR_ASSERT_MSG(pBitmap->GetFlags() & 0x0003, "pBitmap->m_Flags & 0x0003"))
        return;
    // Picture rows go down the buffer one pitch at a time, up or down in memory by the row order.
    unsigned char* const pFirst = Row(int(top + rowStart)) + (left + colStart);
    const ptrdiff_t step = m_InvertFlag ? ptrdiff_t(m_Pitch) : -ptrdiff_t(m_Pitch);
    if (!compressed) {
        // A key above 255 matches no 8-bit pixel.
        bool keyed = useKey && !pBitmap->IsOpaque() && key <= 0xFF;
        for (int64_t r = rowStart; r < rowEnd; r++) {
            unsigned char* pDest = pFirst + (r - rowStart) * step;
            const uint8_t* pSrc = pBitmap->GetPixelRow(height - 1 - int(r));
            if (!pSrc)
                continue;
            if (keyed)
                vyrspan::CopyKeyed(pDest, pSrc + colStart, int(colEnd - colStart), key);
            else
                vyrspan::Copy(pDest, pSrc + colStart, int(colEnd - colStart));
        }
        return;
    }
    const VyrLE32* pRows = pBitmap->GetRowTable();
    const uint8_t* pPixels = pBitmap->GetPixelData();
    const uint32_t pixelSize = pBitmap->GetPixelDataSize();
    if (!pPixels)
        return;
    // Rows are drawn from the top, so stored rows come in falling order.
    const int stored = height - 1 - int(rowStart);
    const int64_t count = rowEnd - rowStart;
    if (pBitmap->GetFlags() & VYR_BITMAP_FLAG_RLE_KEY) {
        ForEachEncodedRow(pFirst, step, pRows, pPixels, pixelSize, stored, count,
                          [=](unsigned char* pDest, const uint8_t* pSrc, const uint8_t* pEnd) {
                              DecodeKeyRow(pDest, pSrc, unsigned(pEnd - pSrc), colStart, colEnd, key);
                          });
    } else if (colStart == 0) {
        ForEachEncodedRow(pFirst, step, pRows, pPixels, pixelSize, stored, count,
                          [=](unsigned char* pDest, const uint8_t* pSrc, const uint8_t* pEnd) {
                              DecodeTransparentRowFromStart(pDest, pSrc, pEnd, ptrdiff_t(colEnd));
                          });
    } else {
        ForEachEncodedRow(pFirst, step, pRows, pPixels, pixelSize, stored, count,
                          [=](unsigned char* pDest, const uint8_t* pSrc, const uint8_t* pEnd) {
                              DecodeTransparentRow(pDest, pSrc, pEnd, int(colStart), int(colEnd));
                          });
    }
}

void VyrRenderBuffer::MemcpyBitmap(VyrBitmap* pBitmap)
{
    if (!BitmapReady(pBitmap))
        return;
    // The straight copy only makes the picture when memory rows run bottom-up like the
    // bitmap's and are as wide as its rows; everything else is drawn centred.
    if (m_InvertFlag || pBitmap->IsCompressed() || pBitmap->GetWidth() != m_Pitch) {
        DrawBitmap(pBitmap, m_SizeX / 2, m_SizeY / 2, 0);
        return;
    }
    unsigned int count = pBitmap->GetPixelDataSize();
    if (count > unsigned(m_BufferSize))
        count = unsigned(m_BufferSize);
    vyrspan::Copy(m_pBuffer, pBitmap->GetPixelData(), int(count));
}

void VyrRenderBuffer::StretchBitmap(VyrBitmap* pBitmap, int x, int y, double scale)
{
    StretchWithKey(pBitmap, x, y, scale, 1);
}

void VyrRenderBuffer::StretchWithKey(VyrBitmap* pBitmap, int x, int y, double scale, int useKey)
{
    if (!BitmapReady(pBitmap))
        return;
    if (pBitmap->IsCompressed() || fabs(scale - 1.0) < 0.001) {
        DrawBitmap(pBitmap, x, y, useKey);
        return;
    }
    int width = pBitmap->GetWidth();
    int height = pBitmap->GetHeight();
    double targetW = trunc(width * scale);
    double targetH = trunc(height * scale);
    const double limit = double(1 << 30);
    if (!(targetW <= limit && targetH <= limit && scale > 0)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::StretchBitmap() called with invalid scale %g", scale);
        return;
    }
    if (targetW < 1 || targetH < 1)
        return;  // shrunk to nothing
    int64_t tw = int64_t(targetW), th = int64_t(targetH);
    int64_t left = int64_t(x) - tw / 2;
    int64_t top = int64_t(y) - th / 2;
    // Visible target columns [colStart, colEnd) and rows [rowStart, rowEnd), relative to the
    // target's top-left corner.
    int64_t colStart = Clamp(-left, 0, tw), colEnd = Clamp(int64_t(m_SizeX) - left, 0, tw);
    int64_t rowStart = Clamp(-top, 0, th), rowEnd = Clamp(int64_t(m_SizeY) - top, 0, th);
    if (colStart >= colEnd || rowStart >= rowEnd)
        return;
    // The source range the clipped target covers.
    int64_t bitmapMinX = colStart * width / tw;
    int64_t bitmapDeltaX = (colEnd * width + tw - 1) / tw - bitmapMinX;
    int64_t bitmapMinY = rowStart * height / th;
    int64_t bitmapDeltaY = (rowEnd * height + th - 1) / th - bitmapMinY;
    if (!VYR_ASSERT_MSG(bitmapMinX + bitmapDeltaX <= width, "BitmapMinX+BitmapDeltaX<=BitmapSizeX") ||
        !VYR_ASSERT_MSG(bitmapMinY + bitmapDeltaY <= height, "BitmapMinY+BitmapDeltaY<=BitmapSizeY"))
        return;

    int key = pBitmap->GetKeyColor();
    bool skipKey = useKey && !pBitmap->IsOpaque();
    // Each target pixel takes the source pixel under its top-left corner; the source column
    // advances with an integer error term (width per step, carried every tw).
    for (int64_t r = rowStart; r < rowEnd; r++) {
        int sourceRow = int(r * height / th);
        const uint8_t* pSrc = pBitmap->GetPixelRow(height - 1 - sourceRow);
        if (!pSrc)
            continue;
        unsigned char* pDest = Row(int(top + r)) + (left + colStart);
        int64_t sx = colStart * width / tw;
        int64_t error = colStart * width % tw;
        for (int64_t c = colStart; c < colEnd; c++) {
            uint8_t value = pSrc[sx];
            if (!skipKey || value != key)
                pDest[c - colStart] = value;
            error += width;
            while (error >= tw) {
                error -= tw;
                sx++;
            }
        }
    }
}

enumOK VyrRenderBuffer::TileBitmap(VyrBitmap* pBitmap, int x, int y, double scale, int useKey)
{
    if (!BitmapReady(pBitmap))
        return NOT_OK;
    double tileW = trunc(pBitmap->GetWidth() * scale);
    double tileH = trunc(pBitmap->GetHeight() * scale);
    const double limit = double(1 << 30);
    if (!(tileW >= 1 && tileH >= 1 && tileW <= limit && tileH <= limit)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TileBitmap() called with invalid scale %g", scale);
        return NOT_OK;
    }
    int64_t tw = int64_t(tileW), th = int64_t(tileH);
    int64_t startX = int64_t(uint64_t(unsigned(x)) % uint64_t(tw)) - tw;
    int64_t startY = int64_t(uint64_t(unsigned(y)) % uint64_t(th)) - th;
    for (int64_t py = startY; py < m_SizeY + th; py += th) {
        for (int64_t px = startX; px < m_SizeX + tw; px += tw) {
            if (scale == 1.0)
                DrawBitmap(pBitmap, ClampToInt(px), ClampToInt(py), useKey);
            else
                StretchWithKey(pBitmap, ClampToInt(px), ClampToInt(py), scale, useKey);
        }
    }
    return OK;
}

enumOK VyrRenderBuffer::TileBitmap2(VyrBitmap* pBitmap, int x, int y, int useKey)
{
    if (!BitmapReady(pBitmap))
        return NOT_OK;
    int width = pBitmap->GetWidth();
    int height = pBitmap->GetHeight();
    if (!IsPowerOfTwo(width)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TileBitmap() called with bitmap whose x-size (%d) is not a power of 2", width);
        return NOT_OK;
    }
    if (!IsPowerOfTwo(height)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TileBitmap() called with bitmap whose y-size (%d) is not a power of 2", height);
        return NOT_OK;
    }
    if (pBitmap->IsCompressed()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TileBitmap2() called with compressed bitmap");
        return NOT_OK;
    }
    // The same grid as TileBitmap at scale 1: a copy centred on (x, y), so buffer column px
    // shows bitmap column (px - x + width/2) wrapped with the mask.
    uint64_t maskX = uint64_t(width - 1), maskY = uint64_t(height - 1);
    int key = pBitmap->GetKeyColor();
    bool skipKey = useKey && !pBitmap->IsOpaque();
    for (int py = 0; py < m_SizeY; py++) {
        int bitmapRow = int(uint64_t(int64_t(py) - y + height / 2) & maskY);
        const uint8_t* pSrc = pBitmap->GetPixelRow(height - 1 - bitmapRow);
        if (!pSrc)
            continue;
        unsigned char* pDest = Row(py);
        int u = int(uint64_t(0 - int64_t(x) + width / 2) & maskX);
        if (skipKey) {
            for (int px = 0; px < m_SizeX; px++, u = (u + 1) & int(maskX))
                if (pSrc[u] != key)
                    pDest[px] = pSrc[u];
            continue;
        }
        // Whole spans up to the bitmap's right edge at a time.
        for (int px = 0; px < m_SizeX;) {
            int span = width - u < m_SizeX - px ? width - u : m_SizeX - px;
            vyrspan::Copy(pDest + px, pSrc + u, span);
            px += span;
            u = 0;
        }
    }
    return OK;
}

// A floor seen in perspective. The eye stands above texel (viewU, viewV) at a height of `depth`
// texels and looks along `angle` (degrees, 0 = towards growing v, i.e. up the texture as it is
// drawn; growing angles turn right). Screen row `horizon` is the horizon and the field of view
// spans 90 degrees over the rectangle's width, so the focal length is half that width and the
// view axis passes through its middle column. Row y below the horizon sees the floor at the
// distance D = depth * focal / (y - horizon); its left and right pixel edges see the texels
// eye + D * forward + ((x1 or x2) - middle) / focal * D * right. Rows at or above the horizon
// are left alone (the sky is someone else's).
void VyrRenderBuffer::TilePerspectiveTexture(VyrBitmap* pBitmap, int x1, int x2, int y1, int y2,
                                             int horizon, int viewU, int viewV, int angle,
                                             double depth)
{
    if (!BitmapReady(pBitmap))
        return;
    if (pBitmap->IsCompressed())
        return;
    int width = pBitmap->GetWidth();
    int height = pBitmap->GetHeight();
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TilePerspectiveTexture() called with bitmap of %d x %d (not powers of 2)",
                   width, height);
        return;
    }
    if (!(depth > 0 && depth < 1e9)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer::TilePerspectiveTexture() called with invalid depth %g", depth);
        return;
    }
    int64_t left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    int64_t top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    int64_t pixels = right - left;
    // Visible columns and rows (rows below the horizon only).
    int64_t colStart = Clamp(left, 0, m_SizeX), colEnd = Clamp(right, 0, m_SizeX);
    int64_t rowStart = Clamp(top > int64_t(horizon) + 1 ? top : int64_t(horizon) + 1, 0, m_SizeY);
    int64_t rowEnd = Clamp(bottom, 0, m_SizeY);
    if (pixels <= 0 || colStart >= colEnd || rowStart >= rowEnd)
        return;

    // Right angles are taken exactly, so a floor seen straight along an axis keeps each screen
    // row on one texture row or column.
    double sine, cosine;
    switch (((angle % 360) + 360) % 360) {
    case 0: sine = 0; cosine = 1; break;
    case 90: sine = 1; cosine = 0; break;
    case 180: sine = 0; cosine = -1; break;
    case 270: sine = -1; cosine = 0; break;
    default: {
        const double pi = 3.14159265358979323846;
        double a = double(angle % 360) * pi / 180.0;
        sine = sin(a);
        cosine = cos(a);
    }
    }
    double forwardU = sine, forwardV = cosine;
    double rightU = cosine, rightV = -sine;
    double focal = double(pixels) / 2.0;
    double middle = double(left) + focal;
    // Texel coordinates are kept within +-2^28 so the stepping below cannot overflow 64 bits;
    // they wrap with the texture's size anyway.
    const double texelLimit = double(1 << 28);
    uint64_t maskU = uint64_t(width - 1), maskV = uint64_t(height - 1);

    for (int64_t y = rowEnd - 1; y >= rowStart; y--) {
        double distance = depth * focal / double(y - horizon);
        double centreU = viewU + distance * forwardU, centreV = viewV + distance * forwardV;
        double leftOffset = (double(left) - middle) / focal * distance;
        double rightOffset = (double(right) - middle) / focal * distance;
        int64_t u0 = TexelCoord(centreU + leftOffset * rightU, texelLimit);
        int64_t v0 = TexelCoord(centreV + leftOffset * rightV, texelLimit);
        int64_t u1 = TexelCoord(centreU + rightOffset * rightU, texelLimit);
        int64_t v1 = TexelCoord(centreV + rightOffset * rightV, texelLimit);
        // Pixel i of the row shows texel (u0 + floor(du * i / pixels), v0 + floor(dv * i / pixels)),
        // stepped with integer error terms from the first visible pixel.
        int64_t du = u1 - u0, dv = v1 - v0;
        int64_t stepU = FloorDiv(du, pixels), restU = du - stepU * pixels;
        int64_t stepV = FloorDiv(dv, pixels), restV = dv - stepV * pixels;
        int64_t i = colStart - left;
        int64_t u = u0 + FloorDiv(du * i, pixels), errU = du * i - FloorDiv(du * i, pixels) * pixels;
        int64_t v = v0 + FloorDiv(dv * i, pixels), errV = dv * i - FloorDiv(dv * i, pixels) * pixels;
        unsigned char* pDest = Row(int(y));
        for (int64_t x = colStart; x < colEnd; x++) {
            const uint8_t* pSrc = pBitmap->GetPixelRow(int(uint64_t(v) & maskV));
            pDest[x] = pSrc ? pSrc[uint64_t(u) & maskU] : pDest[x];
            u += stepU;
            errU += restU;
            if (errU >= pixels) {
                errU -= pixels;
                u++;
            }
            v += stepV;
            errV += restV;
            if (errV >= pixels) {
                errV -= pixels;
                v++;
            }
        }
    }
}
