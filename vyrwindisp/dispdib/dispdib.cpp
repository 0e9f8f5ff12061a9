// dispdib.cpp -- VyrDisplayWinDIB and VyrDisplayWinDIB256: the window, the 8-bit picture
// behind the render buffer, the copy of each frame's dirty rectangles, the colour modes.
// Builds on dispdib.h, the SDL window layer, the render buffer and the configuration.
#include "vyrwindisp/dispdib/dispdib.h"

#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"
#include "vyrwindisp/dispwin/sdlwin.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <new>

VYR_IMPLEMENT_CLASS(VyrDisplayWinDIB, VyrDisplay, "DispDIB")
VYR_IMPLEMENT_CLASS(VyrDisplayWinDIB256, VyrDisplayWinDIB, "DispD256")

namespace {

enum { MAX_WINDOW_SCALE = 16 };

}  // namespace

// --- VyrDisplayWinDIB ------------------------------------------------------------------------

VyrDisplayWinDIB::VyrDisplayWinDIB() : m_pSectionPixels(0), m_SectionSizeX(0), m_SectionSizeY(0) {}

// The destructor does not free the picture memory; it only checks that CloseWindow has already
// released it, so CloseWindow must run before the display is destroyed.
VyrDisplayWinDIB::~VyrDisplayWinDIB()
{
    VYR_ASSERT_MSG(m_pSectionPixels == 0, "m_pSectionPixels==0");
}

// Adds nothing of its own: the window itself is opened later by OpenWindow.
enumOK VyrDisplayWinDIB::Create(VyrDisplayCreateStruct* pCreateStruct)
{
    return VyrDisplayWindows::Create(pCreateStruct);
}

// Settles the window's flags, scale, position and size from the caller's fields and the
// configuration, opens the SDL window, and then marks the whole picture for the first frame.
enumOK VyrDisplayWinDIB::OpenWindow()
{
    VyrEnvironment* pEnv = VyrGetEnvironment();

    // The screen shows true colour here: the colour-mode dialog has nothing to offer.
    int noWarning = pEnv ? pEnv->SearchSwitch("NoColorModeWarning", 0) : 0;
    // The desktop mode is read once and used twice: for the bits-per-pixel trace and as the
    // default window size at 750.
    SDL_DisplayMode mode;
    int haveMode = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (!noWarning && haveMode)
        VYR_TRACE(0, "screen runs with %d bits per pixel; the picture is shown through its palette\n",
                  int(SDL_BITSPERPIXEL(mode.format)));

    // Rounds the width down to a multiple of 4, e.g. 642 becomes 640, matching the alignment that
    // CreateRenderBuffer asserts for the render buffer.
    if (m_WindowSizeX % 4 != 0) {
        VYR_ASSERT_MSG(0, "Window must have 32-bit aligned width");
        m_WindowSizeX &= ~3;
    }

    Uint32 sdlFlags = 0;
    if (!(m_Flags & VYR_DISPLAY_FLAG_CAPTION))
        sdlFlags |= SDL_WINDOW_BORDERLESS;
    if (m_Flags & VYR_DISPLAY_FLAG_RESIZABLE)
        sdlFlags |= SDL_WINDOW_RESIZABLE;

    // Out-of-range values are clamped with a warning, e.g. 20 becomes 16 and 0 becomes 1.
    m_WindowScale = pEnv ? pEnv->Search("WindowScale", 1) : 1;
    if (m_WindowScale < 1 || m_WindowScale > MAX_WINDOW_SCALE) {
        int scale = std::max(1, std::min(m_WindowScale, int(MAX_WINDOW_SCALE)));
        VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_WARNING,
                   "The 'WindowScale' setting (%d) is invalid (valid: 1 ... %d): using %d", m_WindowScale,
                   int(MAX_WINDOW_SCALE), scale);
        m_WindowScale = scale;
    }
    int bFullscreen = pEnv ? pEnv->SearchSwitch("Fullscreen", 0) : 0;

    // The saved position is read only when the caller gave a size but no position.
    if (pEnv && m_WindowSizeX != 0 && m_WindowSizeY != 0 && m_WindowPosX == 0 && m_WindowPosY == 0) {
        m_WindowPosX = pEnv->Search("WindowPosX", 0);
        m_WindowPosY = pEnv->Search("WindowPosY", 0);
    }
    // A missing size comes from the desktop (640 x 480 when its mode is unknown) divided by the
    // scale, e.g. 1920 x 1080 at scale 2 gives 960 x 540; a width made here is not rounded to a
    // multiple of 4.
    if (m_WindowSizeX == 0 || m_WindowSizeY == 0) {
        int screenX = haveMode ? mode.w : 640, screenY = haveMode ? mode.h : 480;
        if (m_WindowSizeX == 0)
            m_WindowSizeX = screenX / m_WindowScale;
        if (m_WindowSizeY == 0)
            m_WindowSizeY = screenY / m_WindowScale;
    }
    RecomputeSizes();
    if (pEnv && pEnv->SearchSwitch("MonitorHasMenu", 0))
        VYR_TRACE(0, "MonitorHasMenu is set: windows have no menu bar here\n");

    char title[256];
    title[0] = 0;
    GetDefaultWindowTitle(title, int(sizeof(title)));
    // Position 0, 0 leaves the place to the desktop: centred.
    int x = m_WindowPosX, y = m_WindowPosY;
    // Because (0, 0) means centred, this path can never place the window exactly at the top-left
    // corner.
    if (x == 0 && y == 0)
        x = y = int(SDL_WINDOWPOS_CENTERED);
    // On failure the half-made window is deleted and the pointer is reset, so that CloseWindow and
    // the redraw calls see no window.
    m_pWindow = new (std::nothrow) VyrSdlWindow;
    if (!m_pWindow || m_pWindow->Open(title, x, y, m_WindowSizeX, m_WindowSizeY, m_WindowScale, sdlFlags) != OK) {
        VYR_TRACE(-1, "SDL cannot open the window: %s\n", SDL_GetError());
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "VyrDisplayWinDIB cannot Create window");
        delete m_pWindow;
        m_pWindow = 0;
        return NOT_OK;
    }
    // Paired with VyrSdlDialogsRelease in CloseWindow, which runs it only when a window exists.
    VyrSdlDialogsAcquire();
    // A failed switch to fullscreen is only a warning: the window stays open as a window.
    if (bFullscreen && m_pWindow->SetFullscreen(1) != OK)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "cannot switch fullscreen on (%s)", SDL_GetError());
    if (m_Flags & VYR_DISPLAY_FLAG_CONFINEMOUSE)
        GrabInput();
    // The palettes are made later: CreateRenderBuffer loads them through LoadColormap when they
    // are missing.
    VYR_ASSERT_MSG(m_pRgbPalette == 0, "m_pRgbPalette==0");
    VYR_ASSERT_MSG(m_pWinPalette == 0, "m_pWinPalette==0");
    // With the borders dirty and the blit list full, the first RedrawBufferUnprepare clears around
    // the picture area and copies all of it.
    m_bBordersDirty = 1;
    if (m_pBlitList)
        m_pBlitList->Fill();
    return OK;
}

enumOK VyrDisplayWinDIB::CloseWindow()
{
    // Input is released before the window is deleted, because ReleaseInput does nothing once
    // m_pWindow is null.
    VyrDisplay::CloseWindow();
    if (m_pWindow) {
        ReleaseInput();
        if (m_bCursorHidden)
            SDL_ShowCursor(SDL_ENABLE);
        if (m_bMouseCaptured)
            SDL_CaptureMouse(SDL_FALSE);
        m_bCursorHidden = m_bMouseCaptured = 0;
        m_pWindow->Close();
        delete m_pWindow;
        m_pWindow = 0;
        VyrSdlDialogsRelease();
    }
    // The picture memory is freed even when no window was open; free of a null pointer does
    // nothing.
    free(m_pSectionPixels);
    m_pSectionPixels = 0;
    m_SectionSizeX = m_SectionSizeY = 0;
    return OK;
}

// Stores the new window size, updates the logical size and lets the base class handle the rest;
// the picture is remade only if its buffer size changed.
enumOK VyrDisplayWinDIB::ResizeWindow(int cx, int cy)
{
    // A minimised or tiny window has no picture area: the old picture and sizes stay until
    // the window is large again.
    if (cx < 4 || cy < 1) {
        // A minimised window can report a size such as 0 x 0; keeping the old sizes avoids
        // building an empty picture.
        VYR_TRACE(0, "window size (%d,%d) leaves no picture: keeping (%d,%d)\n", cx, cy, m_WindowSizeX, m_WindowSizeY);
        return OK;
    }
    m_WindowSizeX = cx;
    m_WindowSizeY = cy;
    if (m_pWindow)
        m_pWindow->SetLogicalSize(cx, cy);
    VyrDisplay::ResizeWindow(cx, cy);
    // The buffer is rebuilt here only when a picture already exists and its size differs; without
    // a picture, RedrawBufferPrepare creates one at the next frame.
    if (m_pSectionPixels && m_BufferSizeX > 0 && m_BufferSizeY > 0 &&
        (m_BufferSizeX != m_SectionSizeX || m_BufferSizeY != m_SectionSizeY) &&
        CreateRenderBuffer(m_BufferSizeX, m_BufferSizeY) != OK)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "cannot create VyrRenderBuffer");
    m_bBordersDirty = 1;
    if (m_pBlitList)
        m_pBlitList->Fill();
    return OK;
}

// Makes sure the palettes exist and are realized, then, only when the size changed, allocates
// zeroed 8-bit pixel memory and lays the render buffer over it. Every call finishes by attaching
// the palette and marking the whole picture dirty.
enumOK VyrDisplayWinDIB::CreateRenderBuffer(int sizeX, int sizeY)
{
    if (!VYR_ASSERT_MSG(sizeX > 0 && sizeY > 0, "SizeX!=0 && SizeY!=0"))
        return NOT_OK;
    if (sizeX % 4 != 0) {
        VYR_ASSERT_MSG(0, "VyrRenderBuffer must have 32-bit aligned size");
        // E.g. 642 becomes 640; a width below 4 rounds to 0 and is refused.
        sizeX &= ~3;
        if (sizeX == 0)
            return NOT_OK;
    }
    if (!m_pWinPalette || !m_pRgbPalette)
        LoadColormap(0);
    if (!m_pWinPalette || !m_pRgbPalette || !m_pRenderBuffer)
        return NOT_OK;
    if (m_ReserveStaticColors)
        ResetSystemPalette();
    VyrSystemPalette::Realize(m_pWinPalette->GetEntries(), m_pWinPalette->GetColorCount());

    if (!m_pSectionPixels || sizeX != m_SectionSizeX || sizeY != m_SectionSizeY) {
        // The product is taken in 64 bits, and anything over INT_MAX is refused because the render
        // buffer keeps its size as an int, e.g. 50000 x 50000.
        int64_t bytes = int64_t(sizeX) * sizeY;
        uint8_t* pPixels = bytes <= INT_MAX ? static_cast<uint8_t*>(calloc(size_t(bytes), 1)) : 0;
        if (!pPixels) {
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "VyrDisplayWinDIB: CreateDIBSection() returned null handle");
            return NOT_OK;
        }
        // Rows bottom-up, as the picture memory of a window bitmap lies.
        if (m_pRenderBuffer->Create(pPixels, sizeX, sizeY, int(bytes), 0, 0) != OK) {
            free(pPixels);
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "VyrDisplayWinDIB: cannot create VyrRenderBuffer");
            return NOT_OK;
        }
        free(m_pSectionPixels);
        m_pSectionPixels = pPixels;
        m_SectionSizeX = sizeX;
        m_SectionSizeY = sizeY;
    }
    // Ownership 0: the display keeps the palette, and clearing the render buffer never frees it.
    m_pRenderBuffer->SetPalette(m_pRgbPalette, 0);
    if (m_pBlitList)
        m_pBlitList->Fill();
    return OK;
}

enumOK VyrDisplayWinDIB::RebuildRenderBuffer() { return CreateRenderBuffer(m_BufferSizeX, m_BufferSizeY); }

enumOK VyrDisplayWinDIB::RedrawBufferPrepare()
{
    if (!m_pWindow || !m_pWindow->IsOpen()) {
        VYR_ASSERT_MSG(0, "HDC should have been set in OpenWindow()");
        return NOT_OK;
    }
    // A pending resize is applied before the picture is checked, so a frame never draws into
    // memory of the old size.
    ApplyPendingResize();
    if (!m_pSectionPixels && CreateRenderBuffer(m_BufferSizeX, m_BufferSizeY) != OK)
        return NOT_OK;
    if (!m_pSectionPixels) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "no DIB section in RedrawBufferPrepare()");
        return NOT_OK;
    }
    if (m_pWinPalette)
        VyrSystemPalette::Realize(m_pWinPalette->GetEntries(), m_pWinPalette->GetColorCount());
    return OK;
}

enumOK VyrDisplayWinDIB::RedrawBufferUnprepare(int blit)
{
    enumOK result = OK;
    if (blit && m_pWindow && m_pSectionPixels) {
        // A changed palette generation recolours every pixel on screen, so the new colours are
        // sent and the whole picture is marked for copying.
        if (m_pWinPalette && m_pWinPalette->GetGeneration() != m_ShownPaletteGeneration) {
            m_pWindow->SetColors(m_pWinPalette->GetEntries(), m_pWinPalette->GetColorCount());
            m_ShownPaletteGeneration = m_pWinPalette->GetGeneration();
            if (m_pBlitList)
                m_pBlitList->Fill();
        }
        if (m_pWindow->BeginFrame() != OK) {
            VYR_TRACE(0, "no window surface: %s\n", SDL_GetError());
            result = NOT_OK;
        } else {
            if (m_bBordersDirty) {
                m_pWindow->ClearOutside(m_AreaOffsetX, m_AreaOffsetY, m_AreaSizeX, m_AreaSizeY);
                m_bBordersDirty = 0;
            }
            // Starts at the last memory row with a negative stride, so rows are read top-down in
            // picture order although they are stored bottom-up, e.g. 640 x 480 starts at offset
            // 479 x 640 = 306560 with stride -640.
            VyrPresentSource source = {m_pSectionPixels + ptrdiff_t(m_SectionSizeY - 1) * m_SectionSizeX,
                                       -ptrdiff_t(m_SectionSizeX), m_SectionSizeX, m_SectionSizeY};
            if (m_ZoomX == 1.0 && m_ZoomY == 1.0) {
                // Clamped to the last pixel of the picture area (corners are inclusive).
                int lastX = std::min(m_AreaSizeX, m_SectionSizeX) - 1, lastY = std::min(m_AreaSizeY, m_SectionSizeY) - 1;
                // With no blit list or a full one, the whole picture is copied; otherwise each
                // dirty rectangle is clipped to 0 ... last, and empty ones are skipped.
                if (!m_pBlitList || m_pBlitList->IsFull()) {
                    m_pWindow->Copy(source, 0, 0, lastX, lastY, m_AreaOffsetX, m_AreaOffsetY);
                } else {
                    for (VyrBlitRect* p = m_pBlitList->GetHead(); p; p = p->m_pNext) {
                        int x1 = std::max(p->m_Rect.x1, 0), y1 = std::max(p->m_Rect.y1, 0);
                        int x2 = std::min(p->m_Rect.x2, lastX), y2 = std::min(p->m_Rect.y2, lastY);
                        if (x2 < x1 || y2 < y1)
                            continue;
                        m_pWindow->Copy(source, x1, y1, x2, y2, m_AreaOffsetX, m_AreaOffsetY);
                    }
                }
            } else {
                // When zoomed, the whole picture is stretched every frame and the dirty rectangles
                // are not used.
                m_pWindow->Stretch(source, m_AreaOffsetX, m_AreaOffsetY, m_AreaSizeX, m_AreaSizeY);
            }
            if (m_pWindow->EndFrame() != OK) {
                VYR_TRACE(0, "cannot update the window: %s\n", SDL_GetError());
                result = NOT_OK;
            }
        }
    }
    // The screenshot is taken even when nothing was shown. The blit list is emptied on every call,
    // so the next frame starts with no dirty rectangles.
    if (m_ScreenShotRequested) {
        RedrawBufferScreenShot();
        m_ScreenShotRequested = 0;
    }
    if (m_pBlitList)
        m_pBlitList->Clear();
    return result;
}

enumOK VyrDisplayWinDIB::SetWindowTitle(const char* pTitle)
{
    if (m_pWindow)
        m_pWindow->SetTitle(pTitle);
    return OK;
}

void VyrDisplayWinDIB::TestArchitecture()
{
    VYR_PROTOCOL(this, "VyrDisplay type: Windows 95 [DIB Section]\n");
    VyrDisplayWindows::TestArchitecture();
}

// Confines the mouse to the picture area in real window pixels, e.g. window offset 10, area offset
// 4 and scale 2 give a left edge of 10 + 8 = 18.
enumOK VyrDisplayWinDIB::GrabInput()
{
    if (!m_pWindow)
        return OK;
    if (m_Flags & VYR_DISPLAY_FLAG_CONFINEMOUSE) {
        // The picture area of the real window.
        VyrPresentGeometry g = m_pWindow->GetGeometry();
        SDL_Rect area = {g.m_OffsetX + m_AreaOffsetX * g.m_Scale, g.m_OffsetY + m_AreaOffsetY * g.m_Scale,
                         m_AreaSizeX * g.m_Scale, m_AreaSizeY * g.m_Scale};
        SDL_SetWindowMouseRect(m_pWindow->GetWindow(), &area);
    }
    if ((m_Flags & VYR_DISPLAY_FLAG_HIDECURSOR) && !m_bCursorHidden) {
        SDL_ShowCursor(SDL_DISABLE);
        m_bCursorHidden = 1;
    }
    // Set even when neither flag applies, so that ReleaseInput will later undo what was set.
    m_bInputGrabbed = 1;
    return OK;
}

enumOK VyrDisplayWinDIB::ReleaseInput()
{
    if (!m_pWindow || !m_bInputGrabbed)
        return OK;
    if (m_Flags & VYR_DISPLAY_FLAG_CONFINEMOUSE)
        SDL_SetWindowMouseRect(m_pWindow->GetWindow(), 0);
    if ((m_Flags & VYR_DISPLAY_FLAG_HIDECURSOR) && m_bCursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        m_bCursorHidden = 0;
    }
    m_bInputGrabbed = 0;
    return OK;
}

// --- VyrDisplayWinDIB256 ---------------------------------------------------------------------

VyrDisplayWinDIB256::VyrDisplayWinDIB256() : m_ColorMode(256)
{
    VyrEnvironment* pEnv = VyrGetEnvironment();
    // Only 256, 254 and 236 are accepted; anything else is reported and becomes 256. Mode 236
    // makes CreateRenderBuffer reset the system palette.
    m_ColorMode = pEnv ? pEnv->Search("DISPLAYCOLORS", 256) : 256;
    if (m_ColorMode != 256 && m_ColorMode != 254 && m_ColorMode != 236) {
        VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_ERROR,
                   "The 'DisplayColors' setting (%d) is invalid (valid color ranges: 236, 254, 256)", m_ColorMode);
        m_ColorMode = 256;
    }
    m_ReserveStaticColors = m_ColorMode == 236;
}

VyrDisplayWinDIB256::~VyrDisplayWinDIB256() {}

enumOK VyrDisplayWinDIB256::LoadColormap(int paletteID)
{
    VyrRgbPalette* pCopy = LoadPaletteCopy(paletteID);
    if (!pCopy)
        return NOT_OK;
    // Works on an owned copy: entry 0 is set to zeros, and in mode 254 with 256 colours entry 255
    // is set to all 255; SetRgbPalette then takes ownership.
    int count = pCopy->GetColorCount();
    if (count > 0)
        pCopy->SetColor(0, 0, 0, 0);
    if (m_ColorMode == 254 && count == 256)
        pCopy->SetColor(255, 255, 255, 255);
    if (m_IsActive)
        GrabFullPalette();
    return SetRgbPalette(pCopy, 1);
}

enumOK VyrDisplayWinDIB256::InputFilter(VyrInteractionEvent* pEvent)
{
    // Only in mode 254: deactivation (m_Data2 0) gives the palette back; activation takes it again
    // and rebuilds the render buffer. Every event then goes on to the base filter.
    if (pEvent && pEvent->m_Type == VYR_EVENT_ACTIVATE && m_ColorMode == 254) {
        if (pEvent->m_Data2 == 0) {
            ReleaseFullPalette();
        } else {
            GrabFullPalette();
            RebuildRenderBuffer();
        }
    }
    return VyrDisplayWinDIB::InputFilter(pEvent);
}

enumOK VyrDisplayWinDIB256::GrabFullPalette()
{
    // Outside mode 254 the full palette is never taken, so there is nothing to grab.
    if (m_ColorMode != 254)
        return OK;
    return m_Grab.Grab(m_pWindow && m_pWindow->IsOpen());
}

enumOK VyrDisplayWinDIB256::ReleaseFullPalette()
{
    // Outside mode 254 there is nothing to give back.
    if (m_ColorMode != 254)
        return OK;
    return m_Grab.Release();
}

enumOK VyrDisplayWinDIB256::CloseWindow()
{
    // The palette is given back and the grab state freed before the base class closes the window;
    // other modes only check that nothing was saved.
    if (m_ColorMode == 254) {
        ReleaseFullPalette();
        m_Grab.Free();
    } else {
        VYR_ASSERT_MSG(!m_Grab.HasSavedPalette(), "m_pSavedPalette==0");
    }
    return VyrDisplayWinDIB::CloseWindow();
}
