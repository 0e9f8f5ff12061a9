// rbtext.cpp -- VyrRenderBuffer mask blits and bitmap-font text. Builds on rendrbuf.h, the font
// record of vyrraster/bitmap and the reporting macros of vyrcore.
//
// A glyph is a mask of width x font-height bytes, rows from the top; 0 is ink. Characters are
// taken as signed bytes, so the upper half of an 8-bit code page is negative and must lie in
// the font's range like any other code.
#include "vyrraster/rendrbuf/rendrbuf.h"

#include "vyrcore/error/report.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rbspan.h"

#include <limits.h>

using vyrspan::Clamp;

enumOK VyrRenderBuffer::BitBlt(int x, int y, const unsigned char* pMask, int w, int h, int color,
                               int background)
{
    if (!IsValid()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrRenderBuffer not ready for BitBlt()");
        return NOT_OK;
    }
    if (w < 0 || h < 0 || (!pMask && w > 0 && h > 0)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "invalid input parameters in VyrRenderBuffer::BitBlt()");
        return NOT_OK;
    }
    // Visible mask columns [colStart, colEnd) and rows [rowStart, rowEnd).
    int64_t colStart = Clamp(-int64_t(x), 0, w), colEnd = Clamp(int64_t(m_SizeX) - x, 0, w);
    int64_t rowStart = Clamp(-int64_t(y), 0, h), rowEnd = Clamp(int64_t(m_SizeY) - y, 0, h);
    if (colStart >= colEnd || rowStart >= rowEnd)
        return OK;
    unsigned char ink = (unsigned char)color;
    unsigned char paper = (unsigned char)background;
    for (int64_t r = rowStart; r < rowEnd; r++) {
        const unsigned char* pRow = pMask + r * w;
        unsigned char* pDest = Row(int(y + r)) + (x + colStart);
        for (int64_t c = colStart; c < colEnd; c++) {
            if (pRow[c] == 0)
                pDest[c - colStart] = ink;
            else if (background != 0)
                pDest[c - colStart] = paper;
        }
    }
    return OK;
}

enumOK VyrRenderBuffer::RenderText(const VyrBitmapFont* pFont, int x, int y, const char* pText, int color,
                                   int background, unsigned int fontSize)
{
    if (!pFont) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "NULL font resource was passed!");
        return NOT_OK;
    }
    if (!pText) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "NULL text string was passed!");
        return NOT_OK;
    }
    if (!VyrBitmapFont::IsValid(pFont, fontSize)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "Given font resource is not valid!");
        return NOT_OK;
    }
    for (const char* p = pText; *p; p++) {
        if (!pFont->HasChar((signed char)*p)) {
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE,
                       "String contains invalid characters for the given font!");
            return NOT_OK;
        }
    }
    int height = pFont->GetHeight();
    int64_t advance = 0;
    for (const char* p = pText; *p; p++) {
        int ch = (signed char)*p;
        int width = pFont->GetGlyphWidth(ch);
        // A position past the int range is off the buffer either way.
        int left = int(Clamp(int64_t(x) + advance, INT_MIN, INT_MAX));
        if (BitBlt(left, y, pFont->GetGlyphMask(ch), width, height, color, background) != OK)
            return NOT_OK;
        advance += width;
    }
    return OK;
}

unsigned int VyrRenderBuffer::GetTextLength(const VyrBitmapFont* pFont, const char* pText, unsigned int fontSize)
{
    if (!pFont || !pText) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "Font resource or Text points to zero!\n");
        return 0;
    }
    if (!VyrBitmapFont::IsValid(pFont, fontSize)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "invalid font resource");
        return 0;
    }
    unsigned int length = 0;
    for (const char* p = pText; *p; p++) {
        int ch = (signed char)*p;
        if (!pFont->HasChar(ch)) {
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE,
                       "text string contains invalid characters for the given font!\n");
            return 0;
        }
        length += unsigned(pFont->GetGlyphWidth(ch));
    }
    return length;
}
