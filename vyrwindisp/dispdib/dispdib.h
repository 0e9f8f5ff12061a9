// dispdib.h -- the windowed displays of the plug-in vyrwindisp: VyrDisplayWinDIB shows the
// 8-bit picture (the render buffer is laid over its pixel memory, rows bottom-up) in a window
// and copies only the dirty rectangles of each frame, or stretches the whole picture when it
// is zoomed; VyrDisplayWinDIB256 adds the colour modes of "DISPLAYCOLORS": 256 (entry 0
// black), 254 (also entry 255 white, and the full system palette held while the window has
// the focus) and 236 (the 20 static colours reserved).
//
// Builds on VyrDisplayWindows and the SDL window layer.
//
// Keys read: "WindowPosX", "WindowPosY" (position when the record gives a size but none),
// "WindowScale" (whole factor of the windowed picture, 1 ... 16), "Fullscreen" (start
// fullscreen), "DISPLAYCOLORS" (VyrDisplayWinDIB256), and "NoColorModeWarning" and
// "MonitorHasMenu", which are read and traced only: there is no colour-mode dialog and no
// menu bar on this platform.
#ifndef VYR_DISPDIB_H
#define VYR_DISPDIB_H

#include "vyrwindisp/dispwin/dispwin.h"

class VyrDisplayWinDIB : public VyrDisplayWindows {
    VYR_DECLARE_CLASS(VyrDisplayWinDIB)
public:
    VyrDisplayWinDIB();
    ~VyrDisplayWinDIB() override;

    enumOK Create(VyrDisplayCreateStruct* pCreateStruct) override;
    enumOK OpenWindow() override;
    enumOK CloseWindow() override;
    // The engine window's new size: sizes recomputed, the picture made anew at its new size;
    // a size that leaves no picture area keeps the old picture and sizes.
    enumOK ResizeWindow(int cx, int cy) override;
    enumOK RedrawBufferPrepare() override;
    enumOK RedrawBufferUnprepare(int blit) override;
    enumOK RebuildRenderBuffer() override;
    enumOK SetWindowTitle(const char* pTitle) override;
    void TestArchitecture() override;
    enumOK GrabInput() override;
    enumOK ReleaseInput() override;

    // The 8-bit picture of sizeX x sizeY (width rounded down to a multiple of 4) with the
    // render buffer over it; the old picture stays when the new one cannot be made.
    enumOK CreateRenderBuffer(int sizeX, int sizeY);

protected:
    uint8_t* m_pSectionPixels;  // the picture, bottom-up rows of m_SectionSizeX bytes
    int m_SectionSizeX;
    int m_SectionSizeY;
};

class VyrDisplayWinDIB256 : public VyrDisplayWinDIB {
    VYR_DECLARE_CLASS(VyrDisplayWinDIB256)
public:
    VyrDisplayWinDIB256();
    ~VyrDisplayWinDIB256() override;

    enumOK CloseWindow() override;
    enumOK InputFilter(VyrInteractionEvent* pEvent) override;
    enumOK LoadColormap(int paletteID) override;

    // 254 mode: takes the full system palette (once).
    enumOK GrabFullPalette();
    // 254 mode: gives the static colours back.
    enumOK ReleaseFullPalette();

    int GetColorMode() const { return m_ColorMode; }
    int IsPalGrabbed() const { return m_Grab.IsGrabbed(); }

protected:
    VyrPaletteGrab m_Grab;  // m_bIsPalGrabbed and m_pSavedPalette
    int m_ColorMode;
};

#endif
