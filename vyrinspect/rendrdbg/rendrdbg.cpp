// rendrdbg.cpp -- VyrRenderingEngineDebug: the statistics pages (see rendrdbg.h).
// Builds on the rendering engine base, the display (blit list, frame-time ring, and its answers
// for the view's font, the world's resource manager and the sound manager), the archive chain's
// statistics rings, the sound manager's callback ring, the configuration and the raster
// library's render buffer, palette and bitmap fonts.
//
// Every page is drawn into the render buffer after the scene, each frame, in panels that mark
// themselves in the display's blit list so they reach the screen. The colour indices are the
// palette entries closest to the seven colours used, found again whenever the render buffer
// shows another palette. Text is drawn only when the page font loads (the view's font, else
// "DefaultFontID", else resource 1); frames and graphs are drawn without it. Nothing is
// allocated per frame: texts are formatted into buffers on the stack.
//
// The page is not part of the picture. Before it is drawn the whole picture is copied aside, and
// the areas the page draws over are noted; in the next frame's prepare walk, before any engine
// draws, those areas get the picture back and are marked for copying. An engine that repaints
// only what changed (the overlay engine) thus never keeps a page, or the page before, in its
// picture, and one that draws everything anew simply draws over it.
#include "vyrinspect/rendrdbg/rendrdbg.h"

#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/display/display.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrRenderingEngineDebug, VyrRenderingEngine, nullptr)

// Panel rows: the header band, and the height of one text row of the tables.
#define VYR_DEBUGPAGE_HEADER_Y2 20
#define VYR_DEBUGPAGE_ROW 20
// The archive table: its columns' titles, the formats of their figures, and the least left
// edge of each column (a wider text moves the columns after it to the right).
static const char* const static_ArchiveTitle[7] = {"index", "ID", "size", "items", "rate", "seek", "reads"};
static const char* const static_ArchiveFormat[7] = {"%d", "%d", "%d MB", "%d", "%d kb/s", "%d ms", "%d"};
static const int static_ArchiveColumn[7] = {5, 45, 72, 120, 162, 232, 275};
#define VYR_DEBUGPAGE_COLUMNGAP 8

// 0 and the three fill patterns are never resource IDs.
static int IsResourceID(unsigned int id)
{
    return id != 0 && id != 0xCDCDCDCDu && id != 0xDDDDDDDDu && id != 0xFFFFFFFFu;
}

static int Max(int a, int b)
{
    return a > b ? a : b;
}

static int Min(int a, int b)
{
    return a < b ? a : b;
}

VyrRenderingEngineDebug::VyrRenderingEngineDebug()
    : m_LastPage(0), m_pPaletteSeen(nullptr), m_Yellow(255), m_Red(255), m_Blue(0), m_LightGrey(200),
      m_DarkGrey(100), m_White(255), m_Black(0), m_bBlink(0), m_DefaultFontID(0), m_bNoSound(0),
      m_DamagedFontID(0), m_bToldCannotDraw(0), m_pSaved(nullptr), m_SavedCapacity(0), m_pSavedOf(nullptr),
      m_SavedSizeX(0), m_SavedSizeY(0), m_Drawn(), m_DrawnCount(0), m_bDrawnAll(0), m_bRestoredUnmarked(0),
      m_pBuffer(nullptr), m_pBlitList(nullptr), m_pFont(nullptr), m_FontSize(0)
{
}

VyrRenderingEngineDebug::~VyrRenderingEngineDebug()
{
    free(m_pSaved);
}

enumOK VyrRenderingEngineDebug::Create(void* pParam)
{
    if (VyrEnvironment* pEnvironment = VyrGetEnvironment()) {
        unsigned int id = unsigned(pEnvironment->Search("DefaultFontID", 0));
        if (id != 0 && !IsResourceID(id))
            VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_WARNING, "DefaultFontID $%X is no resource ID", id);
        m_DefaultFontID = IsResourceID(id) ? id : 0;
        m_bNoSound = pEnvironment->SearchSwitch("NoSound", 0);
    }
    return VyrRenderingEngine::Create(pParam);
}

enumOK VyrRenderingEngineDebug::BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    const int drawn = m_bDrawnAll ? 1 : m_DrawnCount;
    const int all = m_bDrawnAll;
    m_bRestoredUnmarked = 0;
    m_DrawnCount = 0;
    m_bDrawnAll = 0;
    VyrRenderBuffer* pBuffer = pDisplay ? pDisplay->GetRenderBuffer() : nullptr;
    // A buffer made anew (another size, other memory) holds nothing of the page.
    if (drawn == 0 || !pBuffer || pBuffer->GetSizeX() != m_SavedSizeX || pBuffer->GetSizeY() != m_SavedSizeY ||
        pBuffer->GetPixelAddress(0, 0) != m_pSavedOf)
        return OK;
    // The blit list page copies the whole picture anyway; marking the areas given back would
    // only put the page's own panels into the rectangles it counts.
    VyrBlitList* pBlitList = m_DebugPage == VYR_DEBUGPAGE_BLITLIST ? nullptr : pDisplay->GetBlitList();
    m_bRestoredUnmarked = pBlitList == nullptr;
    for (int i = 0; i < drawn; i++) {
        VyrRect r = all ? VyrRect{0, 0, m_SavedSizeX - 1, m_SavedSizeY - 1} : m_Drawn[i];
        r.x1 = Max(r.x1, 0);
        r.y1 = Max(r.y1, 0);
        r.x2 = Min(r.x2, m_SavedSizeX - 1);
        r.y2 = Min(r.y2, m_SavedSizeY - 1);
        if (r.x2 < r.x1 || r.y2 < r.y1)
            continue;
        for (int y = r.y1; y <= r.y2; y++)
            memcpy(pBuffer->GetPixelAddress(r.x1, y), m_pSaved + size_t(y) * size_t(m_SavedSizeX) + size_t(r.x1),
                   size_t(r.x2 - r.x1 + 1));
        if (pBlitList)
            pBlitList->Merge(r);
    }
    return OK;
}

enumOK VyrRenderingEngineDebug::SavePicture()
{
    const int sizeX = m_pBuffer->GetSizeX(), sizeY = m_pBuffer->GetSizeY();
    if (sizeX <= 0 || sizeY <= 0)
        return NOT_OK;
    const size_t size = size_t(sizeX) * size_t(sizeY);
    if (size > m_SavedCapacity) {
        unsigned char* pSaved = static_cast<unsigned char*>(realloc(m_pSaved, size));
        if (!pSaved) {
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "no memory for the picture under the debug page");
            return NOT_OK;
        }
        m_pSaved = pSaved;
        m_SavedCapacity = size;
    }
    for (int y = 0; y < sizeY; y++)
        memcpy(m_pSaved + size_t(y) * size_t(sizeX), m_pBuffer->GetPixelAddress(0, y), size_t(sizeX));
    m_SavedSizeX = sizeX;
    m_SavedSizeY = sizeY;
    m_pSavedOf = m_pBuffer->GetPixelAddress(0, 0);
    return OK;
}

void VyrRenderingEngineDebug::Drawn(int x1, int y1, int x2, int y2)
{
    if (m_DrawnCount < VYR_DEBUGPAGE_MAXDRAWN)
        m_Drawn[m_DrawnCount++] = VyrRect{x1, y1, x2, y2};
    else
        m_bDrawnAll = 1;
}

enumOK VyrRenderingEngineDebug::Render(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VYR_ASSERT_MSG(pWorld != nullptr, "pWorld!=0");
    if (!VYR_ASSERT_MSG(pDisplay != nullptr, "pDisplay!=0"))
        return OK;
    int page = m_DebugPage;
    if (page < 0 || page >= VYR_RENDERER_DEBUGPAGES)
        page = VYR_DEBUGPAGE_NONE;
    VyrBlitList* pBlitList = pDisplay->GetBlitList();
    // A new page, page 0 included, has the whole picture copied once: what the last page drew
    // on the screen is replaced by the picture.
    if (page != m_LastPage) {
        m_LastPage = page;
        if (pBlitList)
            pBlitList->Fill();
    }
    if (page == VYR_DEBUGPAGE_NONE)
        return OK;

    // The world's resource manager, asked of the display: the world's own header is not one
    // this plug-in reads.
    VyrRenderBuffer* pBuffer = pDisplay->GetRenderBuffer();
    VyrResourceManager* pResMan = pDisplay->GetWorldResourceManager();
    if (!pBuffer || !pResMan) {
        // The frame goes on without the page; said once, not every frame.
        if (!m_bToldCannotDraw)
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_NOTICE, "debug page %d is not drawn: no %s", page,
                       pBuffer ? "resource manager" : "render buffer");
        m_bToldCannotDraw = 1;
        if (m_bRestoredUnmarked && pBlitList)
            pBlitList->Fill();  // what the last frame's page drew must still leave the screen
        return OK;
    }

    m_bBlink = !m_bBlink;
    if (pBuffer->GetPalette() != m_pPaletteSeen)
        RefreshColors(pBuffer->GetPalette());
    m_pBuffer = pBuffer;
    m_pBlitList = pBlitList;
    if (SavePicture() != OK) {
        if (m_bRestoredUnmarked && pBlitList)
            pBlitList->Fill();
        m_pBuffer = nullptr;
        m_pBlitList = nullptr;
        return OK;
    }
    m_pFont = FetchFont(pDisplay, pResMan, m_FontSize);

    // The blit list is taken before the page's own panels join it: it shows what the scene
    // changed in this frame.
    int count = 0;
    long long area = 0;
    if (page == VYR_DEBUGPAGE_BLITLIST)
        MeasureBlitList(pDisplay, count, area);
    DrawHeader(pDisplay, page);
    switch (page) {
    case VYR_DEBUGPAGE_BLITLIST:
        DrawBlitListPage(pDisplay, count, area);
        break;
    case VYR_DEBUGPAGE_PALETTE:
        DrawPalettePage();
        break;
    case VYR_DEBUGPAGE_SYSTEM:
        DrawSystemPage(pResMan);
        break;
    case VYR_DEBUGPAGE_SOUND:
        DrawSoundPage(pDisplay);
        break;
    default:
        break;
    }
    m_pBuffer = nullptr;
    m_pBlitList = nullptr;
    m_pFont = nullptr;
    m_FontSize = 0;
    return OK;
}

// --- colours, font, panels and text ------------------------------------------------------------

void VyrRenderingEngineDebug::RefreshColors(VyrRgbPalette* pPalette)
{
    m_pPaletteSeen = pPalette;
    const int count = pPalette ? pPalette->GetColorCount() : 0;
    if (count <= 0 || count > VyrRgbPalette::MAX_COLORS)
        return;
    const int last = count - 1;
    m_Yellow = int(pPalette->GetClosestColorIndex(255, 255, 0, 0, last));
    m_Red = int(pPalette->GetClosestColorIndex(255, 0, 0, 0, last));
    m_Blue = int(pPalette->GetClosestColorIndex(0, 0, 255, 0, last));
    m_LightGrey = int(pPalette->GetClosestColorIndex(200, 200, 200, 0, last));
    m_DarkGrey = int(pPalette->GetClosestColorIndex(100, 100, 100, 0, last));
    m_White = int(pPalette->GetClosestColorIndex(255, 255, 255, 0, last));
    m_Black = int(pPalette->GetClosestColorIndex(0, 0, 0, 0, last));
}

const VyrBitmapFont* VyrRenderingEngineDebug::FetchFont(VyrDisplay* pDisplay, VyrResourceManager* pResMan,
                                                        unsigned int& size)
{
    size = 0;
    unsigned int id = pDisplay->GetViewFontID();
    if (!IsResourceID(id))
        id = m_DefaultFontID;
    if (!IsResourceID(id))
        id = 1;
    void* pData = pResMan->GetResourceWithSize(id, VYR_CACHETIME_DEFAULT, size);
    const VyrBitmapFont* pFont = static_cast<const VyrBitmapFont*>(pData);
    if (!pFont)
        return nullptr;
    if (size < unsigned(VyrBitmapFont::HEADER_SIZE) || !VyrBitmapFont::IsValid(pFont, size)) {
        if (m_DamagedFontID != id)
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                       "font $%X (%d) of the debug pages is damaged; the pages are drawn without text", id, int(id));
        m_DamagedFontID = id;
        return nullptr;
    }
    return pFont;
}

void VyrRenderingEngineDebug::Panel(int x1, int y1, int x2, int y2)
{
    if (x2 < x1 || y2 < y1)
        return;
    Drawn(x1, y1, x2, y2);
    m_pBuffer->FillRect(x1, y1, x2 + 1, y2 + 1, m_LightGrey);
    m_pBuffer->LineHorizontal(y1, x1, x2, m_White);
    m_pBuffer->LineVertical(x1, y1, y2, m_White);
    m_pBuffer->LineHorizontal(y2, x1 + 1, x2, m_DarkGrey);
    m_pBuffer->LineVertical(x2, y1 + 1, y2, m_DarkGrey);
    if (m_pBlitList)
        m_pBlitList->Merge(VyrRect{x1, y1, x2, y2});
}

void VyrRenderingEngineDebug::Text(int x, int y, const char* pText, int color)
{
    if (!m_pFont || !pText)
        return;
    // The render buffer refuses (and reports) a text with a character the font lacks.
    char text[160];
    int n = 0;
    const int blank = m_pFont->HasChar(' ');
    for (const char* p = pText; *p && n < int(sizeof(text)) - 1; p++) {
        if (m_pFont->HasChar((signed char)*p))
            text[n++] = *p;
        else if (blank)
            text[n++] = ' ';
    }
    text[n] = 0;
    if (n > 0)
        m_pBuffer->RenderText(m_pFont, x, y, text, color, 0, m_FontSize);
}

int VyrRenderingEngineDebug::TextWidth(const char* pText) const
{
    if (!m_pFont || !pText)
        return 0;
    int width = 0;
    const int blank = m_pFont->GetGlyphWidth(' ');
    for (const char* p = pText; *p; p++)
        width += m_pFont->HasChar((signed char)*p) ? m_pFont->GetGlyphWidth((signed char)*p) : blank;
    return width;
}

int VyrRenderingEngineDebug::TextTop(int y1, int y2) const
{
    const int height = m_pFont ? m_pFont->GetHeight() : 0;
    return y1 + Max(2, (y2 - y1 + 1 - height) / 2);
}

void VyrRenderingEngineDebug::TimeGraph(VyrDataRing* pRing, int x1, int y1, int x2, int y2, const char* pAverageFormat)
{
    Panel(x1, y1, x2, y2);
    if (!pRing)
        return;
    pRing->Process();
    const int count = pRing->GetItemCount();
    const int average = pRing->GetAverage();
    char text[64];
    snprintf(text, sizeof(text), pAverageFormat, average);
    Text(x1 + 4, TextTop(y1, y1 + VYR_DEBUGPAGE_ROW - 2), text, m_Black);

    // Bars stand on the bottom line of the graph; the tallest sample fills its height.
    const int gx1 = x1 + 4, gx2 = x2 - 4, gy1 = y1 + VYR_DEBUGPAGE_ROW, gy2 = y2 - 3;
    const int height = gy2 - gy1 + 1, width = gx2 - gx1 + 1;
    if (height < 1 || width < 1)
        return;
    const int scale = Max(pRing->GetMaximum(), 1);
    const int barWidth = count > 0 ? Min(Max(width / count, 1), 4) : 1;
    for (int i = 0; i < count; i++) {
        const int x = gx1 + i * barWidth;
        if (x + barWidth - 1 > gx2)
            break;
        const int value = pRing->GetItem(i);
        const int bar = value <= 0 ? 0 : int((long long)value * height / scale);
        const int color = value > VYR_DEBUGPAGE_SLOW_MS ? m_Red : m_DarkGrey;
        if (bar > 0)
            m_pBuffer->FillRect(x, gy2 - bar + 1, x + Max(barWidth - 1, 1), gy2 + 1, color);
    }
    if (average > 0)
        m_pBuffer->LineHorizontal(gy2 - int((long long)average * height / scale) + 1, gx1, gx2, m_Blue);
}

// --- the pages ---------------------------------------------------------------------------------

void VyrRenderingEngineDebug::DrawHeader(VyrDisplay* pDisplay, int page)
{
    const int sizeX = m_pBuffer->GetSizeX();
    if (page != VYR_DEBUGPAGE_FRAMERATE)
        Panel(1, 1, sizeX - 2, VYR_DEBUGPAGE_HEADER_Y2);
    char text[32];
    snprintf(text, sizeof(text), "%d fps", pDisplay->GetMeasuredFrameRate());
    const int right = Max(TextWidth(text) + 8, 48);
    Panel(1, 1, right, VYR_DEBUGPAGE_HEADER_Y2);
    const int top = TextTop(1, VYR_DEBUGPAGE_HEADER_Y2);
    if (page == VYR_DEBUGPAGE_FRAMERATE) {
        Text(5, top, text, m_bBlink ? m_Yellow : m_Black);
        return;
    }
    Text(5, top, text, m_Black);
    Text(right + 8, top, VyrRendererDebugPageName[page], m_Black);
}

void VyrRenderingEngineDebug::MeasureBlitList(VyrDisplay* pDisplay, int& count, long long& area)
{
    count = 0;
    area = 0;
    if (!m_pBlitList)
        return;
    const int sizeX = pDisplay->GetBufferSizeX(), sizeY = pDisplay->GetBufferSizeY();
    m_pBlitList->Contract(sizeX, sizeY);
    if (m_pBlitList->IsFull()) {
        count = 1;
        area = (long long)sizeX * sizeY;
        return;
    }
    for (VyrBlitRect* p = m_pBlitList->GetHead(); p; p = p->m_pNext) {
        const VyrRect& r = p->m_Rect;
        Drawn(r.x1, r.y1, r.x2, r.y2);
        m_pBuffer->FrameRect(r.x1, r.y1, r.x2, r.y2, m_Red);
        count++;
        area += (long long)(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
    }
    // The frames are drawn where the scene did not change: the whole picture goes to the screen.
    m_pBlitList->Fill();
}

void VyrRenderingEngineDebug::DrawBlitListPage(VyrDisplay* pDisplay, int count, long long area)
{
    const int sizeX = m_pBuffer->GetSizeX(), sizeY = m_pBuffer->GetSizeY();
    // The frame times at the bottom, the blit list's figures above them.
    VyrDataRing* pRing = pDisplay->GetDataRing();
    const int samples = pRing ? pRing->GetCapacity() : 0;
    const int graphY1 = sizeY - 2 - 60;
    TimeGraph(pRing, 1, graphY1, Min(sizeX - 2, 9 + 2 * Max(samples, 100)), sizeY - 2, "Avg: %d ms/frame");

    char text[48];
    snprintf(text, sizeof(text), "Blitlist: %02d rectangles", count);
    const int y2 = graphY1 - 4, y1 = y2 - VYR_DEBUGPAGE_ROW;
    const int right = Max(TextWidth(text) + 8, 150);
    Panel(1, y1, right, y2);
    Text(5, TextTop(y1, y2), text, m_Black);

    // The covered fraction of the picture: 100 pixels are the whole picture; more than that
    // (rectangles that overlap) is drawn red, up to twice the whole.
    const long long bufferArea = (long long)pDisplay->GetBufferSizeX() * pDisplay->GetBufferSizeY();
    const int full = 100;
    long long length = bufferArea > 0 ? area * full / bufferArea : 0;
    if (length > 2 * full)
        length = 2 * full;
    const int bx1 = right + 4, by1 = y1 + 4, by2 = y2 - 4;
    Panel(bx1, y1, bx1 + 2 * full + 4, y2);
    m_pBuffer->FrameRect(bx1 + 2, by1, bx1 + 2 + full, by2, m_DarkGrey);
    if (length > 0)
        m_pBuffer->FillRect(bx1 + 2, by1 + 2, bx1 + 2 + int(length), by2 - 1, area > bufferArea ? m_Red : m_DarkGrey);
}

void VyrRenderingEngineDebug::DrawPalettePage()
{
    // 16 x 16 squares as large as the picture lets them be, at most 10 pixels apart.
    const int top = VYR_DEBUGPAGE_HEADER_Y2 + 3;
    const int room = Min(m_pBuffer->GetSizeX() - 2 - 8, m_pBuffer->GetSizeY() - top - 2 - 8);
    const int cell = Max(Min(room / 16, 10), 1);
    const int x0 = 1, y0 = top;
    Panel(x0, y0, x0 + 8 + 16 * cell, y0 + 8 + 16 * cell);
    const int square = cell > 1 ? cell - 1 : 1;
    for (int i = 0; i < 256; i++) {
        const int x = x0 + 4 + (i % 16) * cell, y = y0 + 4 + (i / 16) * cell;
        m_pBuffer->FillRect(x, y, x + square, y + square, i);
    }
}

void VyrRenderingEngineDebug::DrawSystemPage(VyrResourceManager* pResMan)
{
    const int sizeX = m_pBuffer->GetSizeX(), sizeY = m_pBuffer->GetSizeY();
    pResMan->ComputeCacheSize();
    VyrDiskArchive* pHead = pResMan->GetDiskArchive();
    int archives = 0;
    if (pHead) {
        pHead->ProcessStatistics(0);
        for (VyrDiskArchive* p = pHead; p; p = p->GetNext())
            archives++;
    }

    // The table: the cache, the column titles, one row per archive.
    const int top = VYR_DEBUGPAGE_HEADER_Y2 + 3;
    const int bottom = top + VYR_DEBUGPAGE_ROW * (2 + archives) + 2;
    Panel(1, top, sizeX - 2, bottom);
    char text[96];
    snprintf(text, sizeof(text), "VyrResourceManager: %2.3lf MB (%3d items)",
             double(pResMan->GetCacheSize()) / 1048576.0, int(pResMan->GetEntryCount()));
    int y = top + 2;
    Text(static_ArchiveColumn[0], y, text, m_Black);
    y += VYR_DEBUGPAGE_ROW;
    // Two walks over the archives: the widest text of each column, then the rows.
    int column[7], width[7];
    for (int c = 0; c < 7; c++)
        width[c] = TextWidth(static_ArchiveTitle[c]);
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) {
            column[0] = static_ArchiveColumn[0];
            for (int c = 1; c < 7; c++)
                column[c] = Max(static_ArchiveColumn[c], column[c - 1] + width[c - 1] + VYR_DEBUGPAGE_COLUMNGAP);
            for (int c = 0; c < 7; c++)
                Text(column[c], y, static_ArchiveTitle[c], m_Black);
        }
        int index = 0, row = y;
        for (VyrDiskArchive* p = pHead; p; p = p->GetNext(), index++) {
            row += VYR_DEBUGPAGE_ROW;
            unsigned int entries = 0, bytes = 0;
            p->GetStats(entries, bytes, p->GetArchiveID());
            const int values[7] = {index, int(p->GetArchiveID()), int(bytes / 1048576u), int(entries),
                                   p->GetThroughput() / 1024, p->GetAccessLatency(), int(p->GetLoadCount())};
            for (int c = 0; c < 7; c++) {
                snprintf(text, sizeof(text), static_ArchiveFormat[c], values[c]);
                if (pass == 0)
                    width[c] = Max(width[c], TextWidth(text));
                else
                    Text(column[c], row, text, m_Black);
            }
        }
    }

    // One graph per archive below the table, side by side, as many as the picture holds.
    const int graphX = 112, graphY = 88;
    int x = 1;
    y = bottom + 4;
    for (VyrDiskArchive* p = pHead; p && y < sizeY; p = p->GetNext()) {
        if (x + graphX - 4 > sizeX - 2 && x > 1) {
            x = 1;
            y += graphY;
        }
        ArchiveGraph(p, x, y, x + graphX - 5, y + graphY - 5);
        x += graphX;
    }
}

void VyrRenderingEngineDebug::ArchiveGraph(VyrDiskArchive* pArchive, int x1, int y1, int x2, int y2)
{
    Panel(x1, y1, x2, y2);
    char text[32];
    snprintf(text, sizeof(text), "ID %d", int(pArchive->GetArchiveID()));
    Text(x1 + 4, y1 + 2, text, m_Black);
    VyrDataRing* pSizes = pArchive->GetReadSizeRing();
    VyrDataRing* pTimes = pArchive->GetReadTimeRing();
    // Transfer size upwards against time to the right, from the origin at the bottom left.
    const int gx1 = x1 + 4, gx2 = x2 - 4, gy1 = y1 + VYR_DEBUGPAGE_ROW, gy2 = y2 - 4;
    if (!pSizes || !pTimes || gx2 <= gx1 || gy2 <= gy1)
        return;
    m_pBuffer->LineVertical(gx1, gy1, gy2, m_DarkGrey);
    m_pBuffer->LineHorizontal(gy2, gx1, gx2, m_DarkGrey);
    const long long maxSize = Max(pSizes->GetMaximum(), VYR_DEBUGPAGE_GRAPH_MINSIZE);
    const long long maxTime = Max(pTimes->GetMaximum(), VYR_DEBUGPAGE_GRAPH_MINTIME);
    const int width = gx2 - gx1, height = gy2 - gy1;
    auto X = [&](long long time) { return gx1 + int((time < 0 ? 0 : time) * width / maxTime); };
    auto Y = [&](long long size) { return gy2 - int((size < 0 ? 0 : size) * height / maxSize); };
    // The averages as a blue cross through the graph.
    m_pBuffer->LineVertical(X(pTimes->GetAverage()), gy1, gy2, m_Blue);
    m_pBuffer->LineHorizontal(Y(pSizes->GetAverage()), gx1, gx2, m_Blue);
    const int count = Min(pSizes->GetItemCount(), pTimes->GetItemCount());
    for (int i = 0; i < count; i++) {
        const int x = X(pTimes->GetItem(i)), y = Y(pSizes->GetItem(i));
        m_pBuffer->FillRect(x - 1, y - 1, x + 1, y + 1, m_Black);
    }
}

void VyrRenderingEngineDebug::DrawSoundPage(VyrDisplay* pDisplay)
{
    const int sizeX = m_pBuffer->GetSizeX();
    const int top = VYR_DEBUGPAGE_HEADER_Y2 + 3, bottom = top + VYR_DEBUGPAGE_ROW;
    VyrSoundManager* pSound = pDisplay->GetSoundManager();
    const char* pText = pSound ? pSound->GetTypeName() : m_bNoSound ? "disabled in config file" : "no driver interface";
    Panel(1, top, Max(TextWidth(pText) + 8, 150), bottom);
    Text(5, TextTop(top, bottom), pText, m_Black);
    if (pSound && pSound->GetDataRing()) {
        VyrDataRing* pRing = pSound->GetDataRing();
        TimeGraph(pRing, 1, bottom + 4, Min(sizeX - 2, 9 + 2 * Max(pRing->GetCapacity(), 100)), bottom + 64,
                  "Avg: %d ms/update");
    }
}
