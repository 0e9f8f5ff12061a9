// sdlwin.h -- the window layer of the display plug-in on SDL2: one real window with its own
// event queue, the presentation of the 8-bit picture into the window surface, fullscreen and
// the whole-factor window scale, and the message boxes of reports and assertions.
//
// Events: SDL has one event queue per process, and other windows (the debugger's) live in the
// same process. Each window registers one event watch that copies the events carrying its own
// window ID, and the quit request, into its own queue; Pump() lets SDL gather what the system
// has and then takes the events of this plug-in's windows (and the quit request) out of SDL's
// queue, so it never fills up, while the events of other windows stay for their owners.
//
// Presentation: BeginFrame() takes the window surface (anew after every size change) and the
// colour table for its pixel format; Copy/Stretch/ClearOutside draw in logical coordinates
// (the engine's window, see present.h); EndFrame() updates only the rectangles drawn.
//
// Builds on SDL2, the presenter and the logical palette.
#ifndef VYR_SDLWIN_H
#define VYR_SDLWIN_H

#include "vyrcore/vyrobj/vyrdefs.h"
#include "vyrwindisp/dispwin/present.h"
#include "vyrwindisp/dispwin/winpal.h"

#include <SDL.h>

#include <vector>

// The window ID an event belongs to; 0 for events of no window (quit, devices, ...).
Uint32 VyrSdlEventWindowID(const SDL_Event& event);
// 1 when SDL's video driver shows real windows (neither "dummy" nor "offscreen").
int VyrSdlHasRealVideo();

class VyrSdlWindow {
public:
    enum { QUEUE_SIZE = 256 };

    VyrSdlWindow();
    ~VyrSdlWindow();
    VyrSdlWindow(const VyrSdlWindow&) = delete;
    VyrSdlWindow& operator=(const VyrSdlWindow&) = delete;

    // Opens the window with its client area `logicalX * scale` x `logicalY * scale` at (x, y)
    // (SDL_WINDOWPOS_... allowed); SDL's video must be started. sdlFlags: SDL_WINDOW_BORDERLESS,
    // SDL_WINDOW_RESIZABLE, SDL_WINDOW_FULLSCREEN_DESKTOP. NOT_OK with SDL's error text in
    // GetError().
    enumOK Open(const char* pTitle, int x, int y, int logicalX, int logicalY, int scale, Uint32 sdlFlags);
    // Removes the event watch, destroys the window. Safe on a window never opened and twice.
    void Close();
    int IsOpen() const { return m_pWindow != 0; }
    SDL_Window* GetWindow() const { return m_pWindow; }
    Uint32 GetID() const { return m_ID; }
    const char* GetError() const { return SDL_GetError(); }
    void SetTitle(const char* pTitle);

    // --- events
    // Gathers the system's events (every window's watch copies its own) and takes this plug-in's
    // window events and the quit request out of SDL's queue.
    void Pump();
    // The next event of this window, in order; 0 when the queue is empty.
    int NextEvent(SDL_Event* pEvent);
    int GetQueuedCount() const { return m_QueueCount; }

    // --- geometry
    // The engine's window size; the real window shows it at the window scale or, fullscreen,
    // at the largest whole factor, centred.
    void SetLogicalSize(int x, int y) { m_LogicalX = x; m_LogicalY = y; }
    int GetLogicalX() const { return m_LogicalX; }
    int GetLogicalY() const { return m_LogicalY; }
    int GetScale() const { return m_Scale; }
    // The real window's client size.
    void GetSize(int& x, int& y) const;
    // The placement for the current client size.
    VyrPresentGeometry GetGeometry() const;
    // Switches fullscreen (the desktop's size) on or off; OK when SDL did it.
    enumOK SetFullscreen(int bOn);
    int IsFullscreen() const;

    // --- pictures
    // The colours of pixel values 0 ... count - 1; the others show black.
    void SetColors(const VyrWinPaletteEntry* pEntries, int count);
    // NOT_OK when the window has no surface (SDL's error text in GetError()).
    enumOK BeginFrame();
    // Source pixels x1 ... x2, y1 ... y2, with source pixel (0, 0) at logical (lx, ly).
    void Copy(const VyrPresentSource& source, int x1, int y1, int x2, int y2, int lx, int ly);
    // The whole source onto the logical rectangle (lx, ly, lx + w - 1, ly + h - 1).
    void Stretch(const VyrPresentSource& source, int lx, int ly, int w, int h);
    // Black everywhere outside the logical rectangle, letterbox bands included.
    void ClearOutside(int lx, int ly, int w, int h);
    // Shows what was drawn since BeginFrame.
    enumOK EndFrame();
    // The screen colour a pixel value shows as in the current window surface (for tests).
    uint32_t GetColorValue(int index) const { return m_Lut[index & 255]; }

private:
    static int SDLCALL WatchEvents(void* pUser, SDL_Event* pEvent);
    void Queue(const SDL_Event& event);
    void Touch(const VyrPresentRect& rect);

    SDL_Window* m_pWindow;
    Uint32 m_ID;
    int m_Scale;
    int m_LogicalX;
    int m_LogicalY;

    SDL_Event m_Queue[QUEUE_SIZE];
    int m_QueueHead;
    int m_QueueCount;
    unsigned int m_DroppedEvents;

    VyrWinPaletteEntry m_Colors[VYR_PALETTE_COLORS];
    int m_ColorCount;
    int m_bLutDirty;
    Uint32 m_LutFormat;
    uint32_t m_Black;
    uint32_t m_Lut[VYR_PALETTE_COLORS];

    // The frame being drawn.
    SDL_Surface* m_pSurface;        // the window surface
    SDL_Surface* m_pIntermediate;   // 32-bit copy when the window surface has another format
    VyrPresentTarget m_Target;
    VyrPresentGeometry m_Geometry;
    std::vector<SDL_Rect> m_Touched;
    int m_bTouchedAll;
};

// Message boxes for reports, assertions and information while a real window is open: the
// first window display installs them on the platform's dialog hook, the last one removes
// them. With a headless video driver, or when VYR_ASSERT chooses for the developer, nothing
// is installed and reports go on as before.
void VyrSdlDialogsAcquire();
void VyrSdlDialogsRelease();

#endif
