// dispwin.h -- VyrDisplayWindows: the window half of every windowed display of the plug-in
// vyrwindisp. It owns the blit list, the render-buffer object and the display's palette (as
// an engine palette and as the logical palette the window shows), turns the window's SDL
// events into engine input events, keeps the key table, and writes screenshots. It opens no
// window itself: VyrDisplayWinDIB does, with the 8-bit picture behind the render buffer.
//
// Builds on the display base, the raster library and the SDL window layer (sdlwin.h).
//
// What the desktop does not have here, and what stands in for it:
// - no window classes or window procedure: each window's events come from its own queue
//   (sdlwin.h); the class name "%s%d-%d" (display class, view ID, number of the display in
//   this run) only names the window in traces and protocols;
// - no system palette: the logical palette and the static colours are kept as logic
//   (winpal.h); the window always shows true colour;
// - no message-box dialog on a colour-depth mismatch, no Win32s, no icon resources, no menu;
// - Alt+F4 asks the output handler to end the game; Alt+Enter switches fullscreen;
// - a size change is stored and applied at the next frame, never from inside the pump.
#ifndef VYR_DISPWIN_H
#define VYR_DISPWIN_H

#include "vyrcore/display/display.h"
#include "vyrwindisp/dispwin/winpal.h"

#include <SDL.h>

class VyrSdlWindow;

class VyrDisplayWindows : public VyrDisplay {
public:
    VyrDisplayWindows();
    ~VyrDisplayWindows() override;

    enumOK Create(VyrDisplayCreateStruct* pCreateStruct) override;
    enumOK Destroy() override;
    enumOK OpenDisplay() override;
    enumOK CloseDisplay() override;
    enumOK UpdateColormap(int paletteID, int rebuild) override;
    enumOK UpdateColormapEntry(int index, int r, int g, int b, int rebuild) override;
    // pSystemEvent is an SDL_Event of this display's window. OK: handled here alone.
    enumOK ProcessEvent(void* pSystemEvent) override;
    enumOK Redraw(VyrWorld* pWorld, VyrRenderingEngine* pRenderer) override;
    enumOK RedrawBufferScreenShot() override;
    enumOK ClearBorders() override;
    const VyrKeyCodeEntry* GetKeyCodeTable() override;
    enumOK EventLoop() override;
    enumOK LoadColormap(int paletteID) override;
    enumOK SetRgbPalette(VyrRgbPalette* pPalette, int owns) override;
    void TestArchitecture() override;

    // The window gains or opens with flag 0x01: confine and hide the mouse as the flags say.
    // Base: OK. Pair: ReleaseInput.
    virtual enumOK GrabInput();
    // The window loses the focus or closes. Base: OK. Pair: GrabInput.
    virtual enumOK ReleaseInput();
    // OpenDisplay: the icon resource of the window. Base: 0, no icon.
    virtual int GetIconID();
    // CreateRenderBuffer in static-colour mode: realizes a black palette, so the system
    // palette is rebuilt from the display's own.
    virtual enumOK ResetSystemPalette();

    VyrRgbPalette* GetRgbPalette() const { return m_pRgbPalette; }
    const VyrWinPalette* GetWinPalette() const { return m_pWinPalette; }
    const char* GetClassName() const { return m_ClassName; }

    // The key table: engine key codes and the SDL key codes that produce them.
    static const VyrKeyCodeEntry m_staticKeyCodeTable[];

protected:
    // A copy of palette paletteID to own, null on failure (reported). paletteID 0: the view's
    // palette; while the display has none, a grey ramp (with one warning) when the view names
    // no palette or its palette cannot be had.
    VyrRgbPalette* LoadPaletteCopy(int paletteID);
    // A copy of palette resource id of the view's world, checked against its loaded size.
    VyrRgbPalette* LoadResourcePalette(unsigned int id);
    // The size the window was given last, applied before a frame or the next pump.
    void ApplyPendingResize();
    // Real-window pixel to render-buffer pixel; 0 when outside the engine's window.
    int WindowToBuffer(int x, int y, int& bx, int& by);
    // Sends one event through the display's and the view's filters.
    void SendEvent(int type, int data1, int data2, int data3);
    void SendMouseEvent(int type, int x, int y, int button);
    // The pointer is outside: position -100, -100, the capture released.
    void ForgetMouse();

    VyrSdlWindow* m_pWindow;      // the window and its surface (m_hWnd, m_hDC)
    VyrRgbPalette* m_pRgbPalette;  // the display's palette
    VyrWinPalette* m_pWinPalette;  // the same as the window shows it
    int m_bOwnsPalette;
    int m_ReserveStaticColors;     // 1: entries 0-9 and 246-255 show the static colours
    char m_ClassName[128];
    int m_bVideoStarted;           // this display holds a reference on SDL's video
    int m_WindowScale;             // whole factor of the windowed picture ("WindowScale")
    int m_bResizePending;
    int m_PendingSizeX;
    int m_PendingSizeY;
    int m_bBordersDirty;           // the next frame paints the window outside the picture
    unsigned int m_ShownPaletteGeneration;
    int m_bMouseCaptured;
    int m_bCursorHidden;
    SDL_Keycode m_SwallowKeyUp;    // release of a key that worked as a window command
    int m_bWarnedNoPalette;
    int m_bInputGrabbed;           // GrabInput is in force (the window has the focus)
};

#endif
