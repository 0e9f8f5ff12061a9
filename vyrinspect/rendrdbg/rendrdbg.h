// rendrdbg.h -- VyrRenderingEngineDebug: the statistics pages drawn over the picture of every
// view. The debugger plug-in registers the class; each view's head renderer attaches it by name,
// so it is the last engine of the chain and draws after the scene. The D key (handled by the
// rendering engine base) turns its page: 0 nothing, 1 the frame rate, 3 the blit list with the
// frame times, 4 the palette, 5 the resource cache and the archives, 6 the sound manager's
// timing; 2, 7, 8 and 9 show only the page header and the frame rate.
// Builds on the rendering engine base, the display with its blit list and frame-time ring, the
// resource manager with its archive chain, the sound manager and the configuration; draws with
// the raster library's render buffer and fonts.
#ifndef VYR_RENDRDBG_H
#define VYR_RENDRDBG_H

#include "vyrcore/display/blitlist.h"
#include "vyrcore/renderer/renderer.h"

#include <stddef.h>

class VyrRenderBuffer;
class VyrBlitList;
class VyrRgbPalette;
class VyrBitmapFont;
class VyrDataRing;
class VyrDiskArchive;
class VyrResourceManager;

// The pages with a picture of their own.
enum {
    VYR_DEBUGPAGE_NONE = 0,
    VYR_DEBUGPAGE_FRAMERATE = 1,
    VYR_DEBUGPAGE_BLITLIST = 3,
    VYR_DEBUGPAGE_PALETTE = 4,
    VYR_DEBUGPAGE_SYSTEM = 5,
    VYR_DEBUGPAGE_SOUND = 6
};

// Samples above this many milliseconds are drawn red in the time graphs.
#define VYR_DEBUGPAGE_SLOW_MS 200
// Areas a page remembers having drawn; a page that draws more gives back the whole picture.
#define VYR_DEBUGPAGE_MAXDRAWN 64
// The least range of the archive graphs: bytes per load and milliseconds per load.
#define VYR_DEBUGPAGE_GRAPH_MINSIZE 358400
#define VYR_DEBUGPAGE_GRAPH_MINTIME 500

class VyrRenderingEngineDebug : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(VyrRenderingEngineDebug)
public:
    VyrRenderingEngineDebug();
    ~VyrRenderingEngineDebug() override;

    // AttachOverlay, once this engine is linked: reads "DefaultFontID" and "NoSound", then the
    // base's Create (which attaches nothing for a linked engine). OK. Pair: Destroy (base).
    enumOK Create(void* pParam) override;

    // The page drawn in the last frame.
    int GetLastPage() const { return m_LastPage; }

protected:
    // The chain's prepare walk, before any engine draws: puts back the picture under what the
    // last frame's page drew and marks those areas, so the page never stays in the picture of
    // engines that repaint only what changed. Nothing more: every panel marks itself as it is
    // drawn (the base would have the whole picture copied every frame). OK.
    enumOK BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay) override;
    // The chain's render walk, after the scene: draws the selected page. A page change has the
    // whole picture copied once, so the last page's drawing goes. OK also where a page cannot
    // be drawn (no render buffer, no resource manager), so the chain and the frame go on.
    enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay) override;

private:
    // The picture as the scene left it, before the page draws over it; NOT_OK (and the page is
    // not drawn) when no memory can be had for it.
    enumOK SavePicture();
    // Notes an area the page draws over, to be given back next frame.
    void Drawn(int x1, int y1, int x2, int y2);
    void RefreshColors(VyrRgbPalette* pPalette);
    const VyrBitmapFont* FetchFont(VyrDisplay* pDisplay, VyrResourceManager* pResMan, unsigned int& size);
    // A light grey box with a white top and left edge and a dark grey bottom and right edge,
    // corners inclusive, marked in the blit list.
    void Panel(int x1, int y1, int x2, int y2);
    // Text in the page's font with its top at y; characters the font lacks become blanks.
    // Nothing without a font.
    void Text(int x, int y, const char* pText, int color);
    int TextWidth(const char* pText) const;
    // The row on which text stands centred in the band y1 ... y2.
    int TextTop(int y1, int y2) const;
    // A bar per sample of a ring of milliseconds (red above VYR_DEBUGPAGE_SLOW_MS), a line at
    // the average and the average as text, in a panel.
    void TimeGraph(VyrDataRing* pRing, int x1, int y1, int x2, int y2, const char* pAverageFormat);
    // The header with the frame rate; on page 1 the frame rate alone, blinking.
    void DrawHeader(VyrDisplay* pDisplay, int page);
    // Frames the blit list's rectangles, counts them and sums their area; then fills the list.
    void MeasureBlitList(VyrDisplay* pDisplay, int& count, long long& area);
    void DrawBlitListPage(VyrDisplay* pDisplay, int count, long long area);
    void DrawPalettePage();
    void DrawSystemPage(VyrResourceManager* pResMan);
    void ArchiveGraph(VyrDiskArchive* pArchive, int x1, int y1, int x2, int y2);
    void DrawSoundPage(VyrDisplay* pDisplay);

    int m_LastPage;                 // page drawn in the previous frame
    VyrRgbPalette* m_pPaletteSeen;  // palette the colour indices were found in
    // Colour indices: the closest entries of the palette seen.
    int m_Yellow, m_Red, m_Blue, m_LightGrey, m_DarkGrey, m_White, m_Black;
    int m_bBlink;                   // flips every drawn frame
    unsigned int m_DefaultFontID;   // "DefaultFontID"
    int m_bNoSound;                 // "NoSound"
    unsigned int m_DamagedFontID;   // a font reported as damaged (reported once)
    int m_bToldCannotDraw;          // a page that could not be drawn was noted

    // The picture under the page: a copy of the whole render buffer taken before the page was
    // drawn (grown, never shrunk, with the buffer), the buffer and size it was taken of, and
    // the areas drawn over (all of the picture once more than VYR_DEBUGPAGE_MAXDRAWN).
    unsigned char* m_pSaved;
    size_t m_SavedCapacity;
    const unsigned char* m_pSavedOf;
    int m_SavedSizeX, m_SavedSizeY;
    VyrRect m_Drawn[VYR_DEBUGPAGE_MAXDRAWN];
    int m_DrawnCount;
    int m_bDrawnAll;
    int m_bRestoredUnmarked;  // this frame gave areas back without marking them

    // The frame being drawn (set in Render only).
    VyrRenderBuffer* m_pBuffer;
    VyrBlitList* m_pBlitList;
    const VyrBitmapFont* m_pFont;
    unsigned int m_FontSize;
};

#endif
