// rendrbuf.cpp -- VyrRenderBuffer set-up, validation, clearing, rectangles and lines.
// Builds on the reporting macros of vyrcore and the span helpers of rbspan.h. The bitmap, text
// and screenshot primitives live in rbbitmap.cpp and rbtext.cpp.
#include "vyrraster/rendrbuf/rendrbuf.h"

#include "vyrcore/error/report.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rbspan.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

using vyrspan::Clamp;

VyrRenderBuffer::VyrRenderBuffer()
    : m_pBuffer(0), m_BufferSize(0), m_bOwnsBuffer(0), m_SizeX(0), m_SizeY(0), m_Pitch(0),
      m_InvertFlag(0), m_pPalette(0), m_bOwnsPalette(0), m_ColorKey(0), m_bValid(0), m_PassedHeader(),
      m_bHeaderPassed(0)
{
}

VyrRenderBuffer::~VyrRenderBuffer() { Clear(); }

void VyrRenderBuffer::Clear()
{
    if (m_bOwnsBuffer)
        free(m_pBuffer);
    if (m_bOwnsPalette)
        VyrRgbPalette::Free(m_pPalette);
    m_pBuffer = 0;
    m_BufferSize = 0;
    m_bOwnsBuffer = 0;
    m_SizeX = 0;
    m_SizeY = 0;
    m_Pitch = 0;
    m_InvertFlag = 0;
    m_pPalette = 0;
    m_bOwnsPalette = 0;
    m_ColorKey = 0;
    m_bValid = 0;
}

enumOK VyrRenderBuffer::Create(unsigned char* pData, int sizeX, int sizeY, int bufSize, int pitch,
                               int invertFlag)
{
    // Negative sizes or a pitch narrower than a row would let rows overlap or run before the
    // buffer: refused before anything else.
    if (sizeX < 0 || sizeY < 0 || bufSize < 0 || pitch < 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer created with invalid size %d x %d (pitch %d)", sizeX, sizeY, pitch);
        return NOT_OK;
    }
    int64_t width = sizeX;
    if (sizeX % 4 != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "VyrRenderBuffer created with x-size %d (not 32-bit aligned) - fixed it", sizeX);
        width = int64_t(sizeX / 4) * 4 + 4;
    }
    int64_t rowBytes = pitch == 0 ? width : pitch;
    if (rowBytes < width) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer created with invalid size %d x %d (pitch %d)", sizeX, sizeY, pitch);
        return NOT_OK;
    }
    // Every memory row is pitch bytes, so the rows need pitch x height bytes.
    int64_t needed = rowBytes * sizeY;
    if (needed > bufSize || width > INT_MAX) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrRenderBuffer created with %d byte buffer (need %lld byte)", bufSize,
                   (long long)needed);
        return NOT_OK;
    }
    // The palette describes the pixel values, not the memory: it stays (with its ownership)
    // when the buffer is laid over new memory, e.g. after the display changed size.
    VyrRgbPalette* pPalette = m_pPalette;
    int bOwnsPalette = m_bOwnsPalette;
    m_bOwnsPalette = 0;
    Clear();
    m_pPalette = pPalette;
    m_bOwnsPalette = bOwnsPalette;
    m_pBuffer = pData;
    m_BufferSize = bufSize;
    m_bOwnsBuffer = 0;
    m_SizeX = int(width);
    m_SizeY = sizeY;
    m_Pitch = int(rowBytes);
    m_InvertFlag = (unsigned int)invertFlag;
    m_bValid = CheckBuffer(0);
    return OK;
}

int VyrRenderBuffer::CheckBuffer(int report) const
{
    if (!m_pBuffer) {
        if (report)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrRenderBuffer used with null m_pBuffer");
        return 0;
    }
    if (m_SizeX <= 0 || m_SizeY <= 0) {
        if (report)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrRenderBuffer has zero width or height");
        return 0;
    }
    int64_t needed = int64_t((m_SizeX + 3) & ~3) * m_SizeY;
    int64_t rows = int64_t(m_Pitch) * m_SizeY;
    if (m_BufferSize < needed || m_BufferSize < rows || m_Pitch < m_SizeX) {
        if (report)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrRenderBuffer area is too small for x,y size");
        return 0;
    }
    return 1;
}

int VyrRenderBuffer::IsPowerOfTwo(int value)
{
    for (int bit = 0; bit <= 30; bit++)
        if (value == (1 << bit))
            return 1;
    return 0;
}

void VyrRenderBuffer::SetPalette(VyrRgbPalette* pPalette, int owns)
{
    if (m_bOwnsPalette && m_pPalette != pPalette)
        VyrRgbPalette::Free(m_pPalette);
    m_pPalette = pPalette;
    m_bOwnsPalette = pPalette ? owns : 0;
}

unsigned char* VyrRenderBuffer::GetPixelAddress(int x, int y) const
{
    if (!m_pBuffer || x < 0 || y < 0 || x >= m_SizeX || y >= m_SizeY)
        return 0;
    return Row(y) + x;
}

// --- clearing and rectangles --------------------------------------------------------------

void VyrRenderBuffer::ClearBuffer(int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    vyrspan::Fill(m_pBuffer, m_BufferSize, color);
}

void VyrRenderBuffer::ClearArea(int y1, int y2, int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    if (y2 > m_SizeY - 1)
        y2 = m_SizeY - 1;
    if (y1 < 0)
        y1 = 0;
    if (y1 >= y2)
        return;
    // Rows y1 + 1 ... y2 are contiguous in memory in either row order.
    int64_t fillSize = int64_t(y2 - y1) * m_Pitch;
    unsigned char* pStartPos = m_InvertFlag ? Row(y1 + 1) : Row(y2);
    if (!VYR_ASSERT_MSG(fillSize < (int64_t)m_BufferSize, "FillSize<(int)m_BufferSize"))
        return;
    if (!VYR_ASSERT_MSG(pStartPos + fillSize <= m_pBuffer + m_BufferSize,
                        "pStartPos+FillSize <= m_pBuffer+m_BufferSize"))
        return;
    vyrspan::Fill(pStartPos, int(fillSize), color);
}

void VyrRenderBuffer::FillRect(int x1, int y1, int x2, int y2, int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    // Right and bottom edges are exclusive, so they clamp to the size itself: a rectangle
    // covering the buffer fills its last column and row too.
    int left = int(Clamp(x1 < x2 ? x1 : x2, 0, m_SizeX));
    int right = int(Clamp(x1 < x2 ? x2 : x1, 0, m_SizeX));
    int top = int(Clamp(y1 < y2 ? y1 : y2, 0, m_SizeY));
    int bottom = int(Clamp(y1 < y2 ? y2 : y1, 0, m_SizeY));
    if (left >= right || top >= bottom)
        return;
    // Rows as wide as the pitch lie back to back in memory (in either row order): one fill.
    if (right - left == m_Pitch) {
        unsigned char* pFirst = m_InvertFlag ? Row(top) : Row(bottom - 1);
        memset(pFirst, (unsigned char)color, size_t(bottom - top) * size_t(m_Pitch));
        return;
    }
    for (int y = top; y < bottom; y++)
        vyrspan::Fill(Row(y) + left, right - left, color);
}

void VyrRenderBuffer::FrameRect(int x1, int y1, int x2, int y2, int color)
{
    if (!IsValid()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrRenderBuffer not ready for FrameRect()");
        return;
    }
    int ox1 = x1 < x2 ? x1 : x2, ox2 = x1 < x2 ? x2 : x1;
    int oy1 = y1 < y2 ? y1 : y2, oy2 = y1 < y2 ? y2 : y1;
    if (ox2 < 0 || oy2 < 0 || ox1 >= m_SizeX || oy1 >= m_SizeY)
        return;  // wholly outside: clamping would pull an edge onto the border
    int left = int(Clamp(ox1, 0, m_SizeX - 1));
    int right = int(Clamp(ox2, 0, m_SizeX - 1));
    int top = int(Clamp(oy1, 0, m_SizeY - 1));
    int bottom = int(Clamp(oy2, 0, m_SizeY - 1));
    // Edges are inclusive; one that the clamping moved lies outside the buffer and is skipped.
    // Both row orders draw the same closed outline.
    if (top == oy1)
        vyrspan::Fill(Row(top) + left, right - left + 1, color);
    if (bottom == oy2 && !(top == oy1 && bottom == top))
        vyrspan::Fill(Row(bottom) + left, right - left + 1, color);
    for (int y = top; y <= bottom; y++) {
        unsigned char* pRow = Row(y);
        if (left == ox1)
            pRow[left] = (unsigned char)color;
        if (right == ox2)
            pRow[right] = (unsigned char)color;
    }
}

// --- lines --------------------------------------------------------------------------------

int VyrRenderBuffer::PointOutCode(int x, int y)
{
    int code = 0;
    if (y >= m_SizeY)
        code |= VYR_OUTCODE_BOTTOM;
    else if (y < 0)
        code |= VYR_OUTCODE_TOP;
    if (x >= m_SizeX)
        code |= VYR_OUTCODE_RIGHT;
    else if (x < 0)
        code |= VYR_OUTCODE_LEFT;
    return code;
}

enumOK VyrRenderBuffer::ClipLine(int& x1, int& y1, int& x2, int& y2)
{
    if (!VYR_ASSERT(IsValid()))
        return NOT_OK;
    // Each pass moves one endpoint onto a border; four borders need at most a few passes, the
    // bound only guards against truncation ping-pong.
    for (int pass = 0; pass < 16; pass++) {
        int code1 = PointOutCode(x1, y1);
        int code2 = PointOutCode(x2, y2);
        if (LineTestReject(code1, code2))
            return NOT_OK;
        if (LineTestAccept(code1, code2))
            return OK;
        if (code1 == 0) {
            int t = x1; x1 = x2; x2 = t;
            t = y1; y1 = y2; y2 = t;
            code1 = code2;
        }
        // The border lies between the two endpoints, so the moved coordinate stays between
        // them too and fits an int.
        double dx = double(x2) - double(x1);
        double dy = double(y2) - double(y1);
        if (code1 & VYR_OUTCODE_BOTTOM) {
            int border = m_SizeY - 1;
            x1 = int(double(x1) + double((long long)(dx * (double(border) - y1) / dy)));
            y1 = border;
        } else if (code1 & VYR_OUTCODE_TOP) {
            x1 = int(double(x1) + double((long long)(dx * (0.0 - y1) / dy)));
            y1 = 0;
        } else if (code1 & VYR_OUTCODE_RIGHT) {
            int border = m_SizeX - 1;
            y1 = int(double(y1) + double((long long)(dy * (double(border) - x1) / dx)));
            x1 = border;
        } else {
            y1 = int(double(y1) + double((long long)(dy * (0.0 - x1) / dx)));
            x1 = 0;
        }
    }
    return NOT_OK;
}

void VyrRenderBuffer::LineHorizontal(int y, int x1, int x2, int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    if (y < 0 || y >= m_SizeY)
        return;
    int left = int(Clamp(x1 < x2 ? x1 : x2, 0, m_SizeX - 1));
    int right = int(Clamp(x1 < x2 ? x2 : x1, 0, m_SizeX - 1));
    if ((x1 < 0 && x2 < 0) || (x1 >= m_SizeX && x2 >= m_SizeX))
        return;
    vyrspan::Fill(Row(y) + left, right - left + 1, color);
}

void VyrRenderBuffer::LineVertical(int x, int y1, int y2, int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    if (x < 0 || x >= m_SizeX)
        return;
    if ((y1 < 0 && y2 < 0) || (y1 >= m_SizeY && y2 >= m_SizeY))
        return;
    int top = int(Clamp(y1 < y2 ? y1 : y2, 0, m_SizeY - 1));
    int bottom = int(Clamp(y1 < y2 ? y2 : y1, 0, m_SizeY - 1));
    for (int y = top; y <= bottom; y++)
        Row(y)[x] = (unsigned char)color;
}

void VyrRenderBuffer::Line(int x1, int y1, int x2, int y2, int color)
{
    if (!VYR_ASSERT(IsValid()))
        return;
    if (ClipLine(x1, y1, x2, y2) != OK)
        return;
    if (x1 == x2) {
        LineVertical(x1, y1, y2, color);
        return;
    }
    if (y1 == y2) {
        LineHorizontal(y1, x1, x2, color);
        return;
    }
    // Bresenham along the major axis from the endpoint with the smaller major coordinate;
    // the far endpoint is not drawn.
    int adx = x2 > x1 ? x2 - x1 : x1 - x2;
    int ady = y2 > y1 ? y2 - y1 : y1 - y2;
    bool xMajor = adx >= ady;
    if ((xMajor && x1 > x2) || (!xMajor && y1 > y2)) {
        int t = x1; x1 = x2; x2 = t;
        t = y1; y1 = y2; y2 = t;
    }
    int major = xMajor ? adx : ady;
    int minor = xMajor ? ady : adx;
    int minorStep = xMajor ? (y2 > y1 ? 1 : -1) : (x2 > x1 ? 1 : -1);
    int error = 2 * minor - major;
    int x = x1, y = y1;
    for (int i = 0; i < major; i++) {
        unsigned char* p = GetPixelAddress(x, y);
        if (p)
            *p = (unsigned char)color;
        if (error >= 0) {
            if (xMajor)
                y += minorStep;
            else
                x += minorStep;
            error -= 2 * major;
        }
        error += 2 * minor;
        if (xMajor)
            x++;
        else
            y++;
    }
}
