// rendrbuf.h -- VyrRenderBuffer: the engine's 8-bit palette-indexed software frame buffer and
// its clipped drawing primitives (rectangles, lines, bitmaps, tiles, a floor texture, bitmap-font
// text) plus a screenshot packed as a BMP file image.
//
// Builds on the reporting macros of vyrcore (error/report.h) and on the palette, bitmap and font
// records of vyrraster/bitmap.
//
// Coordinates are picture coordinates: (0, 0) is the top-left pixel. Memory rows are stored
// bottom-up (as in a device-independent bitmap) while the invert flag is 0 and top-down when it
// is set. Every primitive validates the buffer first and clips whatever it is given, so no
// argument (huge, negative) makes it touch memory outside the buffer.
#ifndef VYR_RENDRBUF_H
#define VYR_RENDRBUF_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stddef.h>
#include <stdint.h>

class VyrRgbPalette;
class VyrBitmap;
class VyrBitmapFont;

// Out-codes of PointOutCode (Cohen-Sutherland line clipping).
enum {
    VYR_OUTCODE_BOTTOM = 1,  // y >= size y
    VYR_OUTCODE_TOP = 2,     // y < 0
    VYR_OUTCODE_RIGHT = 4,   // x >= size x
    VYR_OUTCODE_LEFT = 8     // x < 0
};

class VYR_EXPORT VyrRenderBuffer {
public:
    VyrRenderBuffer();
    ~VyrRenderBuffer();
    VyrRenderBuffer(const VyrRenderBuffer&) = delete;
    VyrRenderBuffer& operator=(const VyrRenderBuffer&) = delete;

    // Lays the buffer over pData (not owned; the caller keeps it alive). A width that is not a
    // multiple of 4 is raised to the next one; pitch 0 means "the width". Fails, leaving the
    // buffer as it was, when bufSize cannot hold the rows (pitch x height bytes). The palette
    // set before stays; the colour key and the invert flag are taken anew.
    enumOK Create(unsigned char* pData, int sizeX, int sizeY, int bufSize, int pitch, int invertFlag);

    int GetSizeX() const { return m_SizeX; }
    int GetSizeY() const { return m_SizeY; }
    int GetPitch() const { return m_Pitch; }
    unsigned int GetInvertFlag() const { return m_InvertFlag; }
    void SetInvertFlag(unsigned int flag) { m_InvertFlag = flag; }
    void SetColorKey(unsigned int key) { m_ColorKey = key; }
    unsigned int GetColorKey() const { return m_ColorKey; }
    // owns 1: the buffer frees the palette (VyrRgbPalette::Free) when it is cleared.
    void SetPalette(VyrRgbPalette* pPalette, int owns);
    VyrRgbPalette* GetPalette() const { return m_pPalette; }
    // Address of picture pixel (x, y), or null when outside the buffer.
    unsigned char* GetPixelAddress(int x, int y) const;

    // Every byte of the buffer, row padding included.
    void ClearBuffer(int color);
    // Whole rows y1 + 1 ... y2 (after ordering and clamping), full pitch wide.
    void ClearArea(int y1, int y2, int color);
    // Columns x1 ... x2 - 1 of rows y1 ... y2 - 1 (right and bottom edges exclusive).
    void FillRect(int x1, int y1, int x2, int y2, int color);
    // Outline of columns x1 ... x2 and rows y1 ... y2; an edge cut off by the buffer's border is
    // not drawn.
    void FrameRect(int x1, int y1, int x2, int y2, int color);

    // Clipped line; the far endpoint of a slanted line is not drawn.
    void Line(int x1, int y1, int x2, int y2, int color);
    // Straight lines, both endpoints included.
    void LineHorizontal(int y, int x1, int x2, int color);
    void LineVertical(int x, int y1, int y2, int color);
    // Cohen-Sutherland: moves the endpoints onto the buffer; NOT_OK when the line misses it.
    enumOK ClipLine(int& x1, int& y1, int& x2, int& y2);
    int PointOutCode(int x, int y);
    int LineTestReject(int code1, int code2) { return (code1 & code2) != 0; }
    int LineTestAccept(int code1, int code2) { return code1 == 0 && code2 == 0; }

    // Copies an uncompressed bitmap as wide as the pitch straight into the memory rows (a full
    // screen background); any other bitmap is drawn centred.
    void MemcpyBitmap(VyrBitmap* pBitmap);
    // (x, y) is the bitmap's centre. An uncompressed bitmap that is not flagged opaque leaves
    // the buffer alone under its key-coloured pixels when useKey is non-zero; run-length
    // encoded bitmaps always do so under their transparent pixels.
    void DrawBitmap(VyrBitmap* pBitmap, int x, int y, int useKey);
    // Scaled copy centred on (x, y); key-coloured pixels of a non-opaque bitmap are skipped.
    void StretchBitmap(VyrBitmap* pBitmap, int x, int y, double scale);
    // Fills the buffer with a grid of copies scaled by `scale`, one centred on (x, y).
    // useKey as for DrawBitmap.
    enumOK TileBitmap(VyrBitmap* pBitmap, int x, int y, double scale, int useKey);
    // The same filling at scale 1 for uncompressed bitmaps whose sizes are powers of two,
    // pixel by pixel with wrapping texture coordinates.
    enumOK TileBitmap2(VyrBitmap* pBitmap, int x, int y, int useKey);
    // A floor seen in perspective in columns x1 ... x2 - 1 and rows y1 ... y2 - 1; see the
    // comment at its definition for the projection.
    void TilePerspectiveTexture(VyrBitmap* pBitmap, int x1, int x2, int y1, int y2, int horizon,
                                int viewU, int viewV, int angle, double depth);

    // Text in a bitmap font: ink (mask 0) in `color`, the rest in `background` unless it is 0.
    // fontSize: the font record's length in bytes when the caller knows it (0: unknown); with it
    // a font whose glyph masks reach past the record is refused instead of read.
    enumOK RenderText(const VyrBitmapFont* pFont, int x, int y, const char* pText, int color,
                      int background, unsigned int fontSize = 0);
    unsigned int GetTextLength(const VyrBitmapFont* pFont, const char* pText, unsigned int fontSize = 0);

    // A BMP file image (malloc'ed, the caller frees it with free()) of every divisor-th pixel;
    // null without a palette or for a divisor other than 1, 2, 4 or 5.
    void* ScreenShot(int& size, int divisor);
    // ScreenShot(size, 1) written to the file pPath. NOT_OK with a report when the picture
    // cannot be made or the file cannot be written.
    enumOK WriteScreenShot(const char* pPath);
    // A display's screenshot (the F7 key): written as the first free "scrn0001.bmp",
    // "scrn0002.bmp", ... in the folder "GamePath" names (default "."). The chosen name goes to
    // pChosen when given (ChosenLen bytes).
    enumOK WriteNextScreenShot(char* pChosen = nullptr, int ChosenLen = 0);

private:
    void Clear();
    // The buffer's fields change only in Create and Clear, which note whether they pass the
    // check; a buffer that does not is checked (and reported) again at each use.
    int IsValid() const { return m_bValid || CheckBuffer(1); }
    int CheckBuffer(int report) const;
    static int IsPowerOfTwo(int value);
    enumOK BitBlt(int x, int y, const unsigned char* pMask, int w, int h, int color, int background);
    // Address of picture row y (0 = top); y must lie inside the buffer.
    unsigned char* Row(int y) const
    {
        if (m_InvertFlag)
            return m_pBuffer + size_t(y) * size_t(m_Pitch);
        return m_pBuffer + size_t(m_SizeY - 1 - y) * size_t(m_Pitch);
    }
    int BitmapReady(const VyrBitmap* pBitmap) const;
    void StretchWithKey(VyrBitmap* pBitmap, int x, int y, double scale, int useKey);

    unsigned char* m_pBuffer;
    int m_BufferSize;
    int m_bOwnsBuffer;
    int m_SizeX;
    int m_SizeY;
    int m_Pitch;
    unsigned int m_InvertFlag;
    VyrRgbPalette* m_pPalette;
    int m_bOwnsPalette;
    unsigned int m_ColorKey;
    int m_bValid;  // the fields pass CheckBuffer
    // The 36 header bytes of the last bitmap whose header passed the check without a warning:
    // a bitmap with the same header bytes passes again without the check.
    mutable unsigned char m_PassedHeader[36];
    mutable int m_bHeaderPassed;
};

#endif
