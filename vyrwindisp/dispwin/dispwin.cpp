// dispwin.cpp -- VyrDisplayWindows: events to input events, the key table, palettes, the
// border, screenshots. Builds on dispwin.h, the SDL window layer, the logical palette, the
// render buffer (which writes the screenshots).
#include "vyrwindisp/dispwin/dispwin.h"

#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"
#include "vyrwindisp/dispwin/sdlwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

// Displays opened in this run: the second number of the class name.
int static_DisplayCount = 0;

}  // namespace

// Each entry pairs an engine key code with an SDL keycode. Return and keypad Enter both give
// VYR_KEYCODE_RETURN, and the left and right Shift, Ctrl and Alt keys share one code each, so only
// the SDL-to-engine direction is one-to-one. The closing VYR_KEYCODE_LAST with 0 marks the table's
// end.
const VyrKeyCodeEntry VyrDisplayWindows::m_staticKeyCodeTable[] = {
    {VYR_KEYCODE_UP, SDLK_UP},
    {VYR_KEYCODE_DOWN, SDLK_DOWN},
    {VYR_KEYCODE_LEFT, SDLK_LEFT},
    {VYR_KEYCODE_RIGHT, SDLK_RIGHT},
    {VYR_KEYCODE_PAD7, SDLK_KP_7},
    {VYR_KEYCODE_PAD9, SDLK_KP_9},
    {VYR_KEYCODE_PAD1, SDLK_KP_1},
    {VYR_KEYCODE_PAD3, SDLK_KP_3},
    {VYR_KEYCODE_PAD5, SDLK_KP_5},
    {VYR_KEYCODE_ESCAPE, SDLK_ESCAPE},
    {VYR_KEYCODE_TAB, SDLK_TAB},
    {VYR_KEYCODE_SPACE, SDLK_SPACE},
    {VYR_KEYCODE_RETURN, SDLK_RETURN},
    {VYR_KEYCODE_RETURN, SDLK_KP_ENTER},
    {VYR_KEYCODE_INSERT, SDLK_INSERT},
    {VYR_KEYCODE_DELETE, SDLK_DELETE},
    {VYR_KEYCODE_PLUS, SDLK_KP_PLUS},
    {VYR_KEYCODE_MINUS, SDLK_KP_MINUS},
    {VYR_KEYCODE_BACKSPACE, SDLK_BACKSPACE},
    {VYR_KEYCODE_SHIFT, SDLK_LSHIFT},
    {VYR_KEYCODE_SHIFT, SDLK_RSHIFT},
    {VYR_KEYCODE_CONTROL, SDLK_LCTRL},
    {VYR_KEYCODE_CONTROL, SDLK_RCTRL},
    {VYR_KEYCODE_ALT, SDLK_LALT},
    {VYR_KEYCODE_ALT, SDLK_RALT},
    {VYR_KEYCODE_F1, SDLK_F1},
    {VYR_KEYCODE_F2, SDLK_F2},
    {VYR_KEYCODE_F3, SDLK_F3},
    {VYR_KEYCODE_F4, SDLK_F4},
    {VYR_KEYCODE_F5, SDLK_F5},
    {VYR_KEYCODE_F6, SDLK_F6},
    {VYR_KEYCODE_F7, SDLK_F7},
    {VYR_KEYCODE_F8, SDLK_F8},
    {VYR_KEYCODE_F9, SDLK_F9},
    {VYR_KEYCODE_F10, SDLK_F10},
    {VYR_KEYCODE_0, SDLK_0}, {VYR_KEYCODE_1, SDLK_1}, {VYR_KEYCODE_2, SDLK_2}, {VYR_KEYCODE_3, SDLK_3},
    {VYR_KEYCODE_4, SDLK_4}, {VYR_KEYCODE_5, SDLK_5}, {VYR_KEYCODE_6, SDLK_6}, {VYR_KEYCODE_7, SDLK_7},
    {VYR_KEYCODE_8, SDLK_8}, {VYR_KEYCODE_9, SDLK_9},
    {VYR_KEYCODE_A, SDLK_a}, {VYR_KEYCODE_B, SDLK_b}, {VYR_KEYCODE_C, SDLK_c}, {VYR_KEYCODE_D, SDLK_d},
    {VYR_KEYCODE_E, SDLK_e}, {VYR_KEYCODE_F, SDLK_f}, {VYR_KEYCODE_G, SDLK_g}, {VYR_KEYCODE_H, SDLK_h},
    {VYR_KEYCODE_I, SDLK_i}, {VYR_KEYCODE_J, SDLK_j}, {VYR_KEYCODE_K, SDLK_k}, {VYR_KEYCODE_L, SDLK_l},
    {VYR_KEYCODE_M, SDLK_m}, {VYR_KEYCODE_N, SDLK_n}, {VYR_KEYCODE_O, SDLK_o}, {VYR_KEYCODE_P, SDLK_p},
    {VYR_KEYCODE_Q, SDLK_q}, {VYR_KEYCODE_R, SDLK_r}, {VYR_KEYCODE_S, SDLK_s}, {VYR_KEYCODE_T, SDLK_t},
    {VYR_KEYCODE_U, SDLK_u}, {VYR_KEYCODE_V, SDLK_v}, {VYR_KEYCODE_W, SDLK_w}, {VYR_KEYCODE_X, SDLK_x},
    {VYR_KEYCODE_Y, SDLK_y}, {VYR_KEYCODE_Z, SDLK_z},
    {VYR_KEYCODE_LAST, 0}};

// m_ReserveStaticColors starts at 1, so logical palettes keep the static colours unless a subclass
// changes it. m_WindowScale starts at 1, so a pending resize divides by 1. m_bBordersDirty starts
// set, so the borders count as needing a clear from the start.
VyrDisplayWindows::VyrDisplayWindows()
    : m_pWindow(0), m_pRgbPalette(0), m_pWinPalette(0), m_bOwnsPalette(0), m_ReserveStaticColors(1),
      m_bVideoStarted(0), m_WindowScale(1), m_bResizePending(0), m_PendingSizeX(0), m_PendingSizeY(0),
      m_bBordersDirty(1), m_ShownPaletteGeneration(0), m_bMouseCaptured(0), m_bCursorHidden(0), m_SwallowKeyUp(0),
      m_bWarnedNoPalette(0), m_bInputGrabbed(0)
{
    // The name stays empty until OpenDisplay writes it; TestArchitecture prints it.
    m_ClassName[0] = 0;
}

// The window, the RGB palette and the logical palette must all be gone before deletion, so Destroy
// and the window's closing have to run first.
VyrDisplayWindows::~VyrDisplayWindows()
{
    VYR_ASSERT_MSG(m_pWindow == 0, "m_hWnd==0");
    VYR_ASSERT_MSG(m_pRgbPalette == 0, "m_pRgbPalette==0");
    VYR_ASSERT_MSG(m_pWinPalette == 0, "m_pWinPalette==0");
}

// --- lifecycle -------------------------------------------------------------------------------

enumOK VyrDisplayWindows::Create(VyrDisplayCreateStruct* pCreateStruct)
{
    // A second Create while the blit list still exists is refused. The list is made before the
    // base Create so that later steps can already fill it.
    if (!VYR_ASSERT_MSG(m_pBlitList == 0, "m_pBlitList==0"))
        return NOT_OK;
    m_pBlitList = new (std::nothrow) VyrBlitList;
    if (!m_pBlitList)
        return NOT_OK;
    return VyrDisplay::Create(pCreateStruct);
}

// The render buffer lets go of the palette before it is freed, so the buffer never points at freed
// memory. Only a palette the display owns is freed; a borrowed one is just forgotten.
enumOK VyrDisplayWindows::Destroy()
{
    if (m_pRenderBuffer)
        m_pRenderBuffer->SetPalette(0, 0);
    if (m_bOwnsPalette && m_pRgbPalette)
        VyrRgbPalette::Free(m_pRgbPalette);
    m_pRgbPalette = 0;
    m_bOwnsPalette = 0;
    delete m_pWinPalette;
    m_pWinPalette = 0;
    delete m_pBlitList;
    m_pBlitList = 0;
    return VyrDisplay::Destroy();
}

// The render buffer is made once and kept across later opens. The window name is type name, view
// ID and a running count: for example view 2 of type VyrDisplayWinDIB, opened first in the run,
// gives "VyrDisplayWinDIB2-1".
enumOK VyrDisplayWindows::OpenDisplay()
{
    if (VyrDisplay::OpenDisplay() != OK)
        return NOT_OK;
    if (!m_pRenderBuffer)
        m_pRenderBuffer = new (std::nothrow) VyrRenderBuffer;
    if (!m_pRenderBuffer)
        return NOT_OK;
    int iconID = GetIconID();
    if (iconID != 0)
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "icon resource %d is unavailable", iconID);
    // snprintf cuts a name that is too long to the size of m_ClassName.
    snprintf(m_ClassName, sizeof(m_ClassName), "%s%d-%d", GetTypeName(), GetViewID(), ++static_DisplayCount);
    // m_bVideoStarted makes sure SDL video is started at most once per open, so CloseDisplay's
    // single SDL_QuitSubSystem balances it.
    if (!m_bVideoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "unable to start SDL video (%s)", SDL_GetError());
            return NOT_OK;
        }
        m_bVideoStarted = 1;
    }
    VYR_TRACE(-1, "display class %s (window %s) on the SDL video driver '%s'\n", GetTypeName(), m_ClassName,
              SDL_GetCurrentVideoDriver());
    return OK;
}

enumOK VyrDisplayWindows::CloseDisplay()
{
    // The render buffer is deleted even when video never started; delete on a null pointer does
    // nothing.
    VyrDisplay::CloseDisplay();
    // After a Create that failed before OpenDisplay (or a second Destroy) there is nothing here.
    if (m_bVideoStarted)
        VYR_ASSERT_MSG(m_pRenderBuffer != 0, "m_pRenderBuffer!=0");
    delete m_pRenderBuffer;
    m_pRenderBuffer = 0;
    if (m_bVideoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_bVideoStarted = 0;
    }
    return OK;
}

int VyrDisplayWindows::GetIconID() { return 0; }

enumOK VyrDisplayWindows::GrabInput() { return OK; }

enumOK VyrDisplayWindows::ReleaseInput() { return OK; }

// --- events ----------------------------------------------------------------------------------

enumOK VyrDisplayWindows::EventLoop()
{
    // Nothing happens without an open window. The resize saved by the previous pump is applied
    // before new events are read, so a size that arrives now takes effect on the next call.
    if (!m_pWindow || !m_pWindow->IsOpen())
        return OK;
    ApplyPendingResize();
    m_pWindow->Pump();
    SDL_Event event;
    // m_pWindow is checked again on each pass because handling one event may end the window.
    while (m_pWindow && m_pWindow->NextEvent(&event))
        ProcessEvent(&event);
    return OK;
}

void VyrDisplayWindows::SendEvent(int type, int data1, int data2, int data3)
{
    VyrInteractionEvent event = {type, data1, data2, data3};
    ProcessInteractionEvent(&event);
}

// Window coordinates become logical ones, then the picture offset is subtracted and the result
// divided by the zoom; a zoom of 0 or less counts as 1. For example lx 130, offset 10 and zoom 2
// give bx 60. With lx 9 the value is -0.5, and int() truncates it to 0. The result tells whether
// the point lies inside the logical window, not inside the picture, so bx and by may fall outside
// the buffer.
int VyrDisplayWindows::WindowToBuffer(int x, int y, int& bx, int& by)
{
    int lx, ly;
    VyrWindowToLogical(m_pWindow->GetGeometry(), x, y, lx, ly);
    double zoomX = m_ZoomX > 0 ? m_ZoomX : 1.0, zoomY = m_ZoomY > 0 ? m_ZoomY : 1.0;
    bx = int((lx - m_AreaOffsetX) / zoomX);
    by = int((ly - m_AreaOffsetY) / zoomY);
    return lx >= 0 && ly >= 0 && lx < m_pWindow->GetLogicalX() && ly < m_pWindow->GetLogicalY();
}

void VyrDisplayWindows::ForgetMouse()
{
    // -100 puts the mouse well outside any picture. Capture is released only if this display took
    // it.
    m_MouseX = m_MouseY = -100;
    if (m_bMouseCaptured) {
        SDL_CaptureMouse(SDL_FALSE);
        m_bMouseCaptured = 0;
    }
}

void VyrDisplayWindows::SendMouseEvent(int type, int x, int y, int button)
{
    int bx, by;
    // The inside test is ignored here: button events are sent even when the point lies outside the
    // window.
    WindowToBuffer(x, y, bx, by);
    SendEvent(type, bx, by, button);
}

// Handled input, leave, close and quit events return OK. Focus, expose, resize and unknown events
// return NOT_OK.
enumOK VyrDisplayWindows::ProcessEvent(void* pSystemEvent)
{
    const SDL_Event* pEvent = static_cast<const SDL_Event*>(pSystemEvent);
    if (!pEvent || !m_pWindow)
        return NOT_OK;
    switch (pEvent->type) {
    case SDL_WINDOWEVENT:
        switch (pEvent->window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            // Focus grabs or releases input, and the whole picture is marked for copying.
            // VYR_EVENT_ACTIVATE carries 1 and the new state.
            int active = pEvent->window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            m_IsActive = active;
            if (active)
                GrabInput();
            else
                ReleaseInput();
            if (m_pBlitList)
                m_pBlitList->Fill();
            SendEvent(VYR_EVENT_ACTIVATE, 1, active, 0);
            return NOT_OK;
        }
        case SDL_WINDOWEVENT_LEAVE:
            // The pointer left the window: the arrow again, and no position.
            if (m_bCursorHidden) {
                SDL_ShowCursor(SDL_ENABLE);
                m_bCursorHidden = 0;
            }
            ForgetMouse();
            return OK;
        // Once the window is exposed, both the borders and the whole picture have to be drawn
        // again.
        case SDL_WINDOWEVENT_EXPOSED:
            m_bBordersDirty = 1;
            if (m_pBlitList)
                m_pBlitList->Fill();
            return NOT_OK;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Only the newest size counts; it is applied before the next frame.
            m_bResizePending = 1;
            m_PendingSizeX = pEvent->window.data1;
            m_PendingSizeY = pEvent->window.data2;
            if (m_pBlitList)
                m_pBlitList->Fill();
            return NOT_OK;
        case SDL_WINDOWEVENT_CLOSE:
            RequestClose();
            return OK;
        default:
            VYR_TRACE(1, "received unknown message type %d\n", int(pEvent->window.event));
            return NOT_OK;
        }

    case SDL_QUIT:
        RequestClose();
        return OK;

    // Inside the window the position is stored and sent. Capture and cursor hiding only happen
    // while this window is active and holds the keyboard focus, and hiding also needs
    // VYR_DISPLAY_FLAG_HIDECURSOR. The cursor comes back on SDL_WINDOWEVENT_LEAVE.
    case SDL_MOUSEMOTION: {
        int bx, by;
        if (WindowToBuffer(pEvent->motion.x, pEvent->motion.y, bx, by)) {
            m_MouseX = bx;
            m_MouseY = by;
            SendEvent(VYR_EVENT_MOUSEMOVE, bx, by, 0);
            if (m_pWindow && m_IsActive && SDL_GetKeyboardFocus() == m_pWindow->GetWindow()) {
                if (!m_bMouseCaptured && SDL_CaptureMouse(SDL_TRUE) == 0)
                    m_bMouseCaptured = 1;
                if ((m_Flags & VYR_DISPLAY_FLAG_HIDECURSOR) && !m_bCursorHidden) {
                    SDL_ShowCursor(SDL_DISABLE);
                    m_bCursorHidden = 1;
                }
            }
        } else {
            ForgetMouse();
        }
        return OK;
    }

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Left maps to 0 and right to 1; the middle and any other buttons are dropped.
        int button = pEvent->button.button == SDL_BUTTON_LEFT ? 0 : (pEvent->button.button == SDL_BUTTON_RIGHT ? 1 : -1);
        if (button >= 0)
            SendMouseEvent(pEvent->type == SDL_MOUSEBUTTONDOWN ? VYR_EVENT_BUTTONDOWN : VYR_EVENT_BUTTONUP,
                           pEvent->button.x, pEvent->button.y, button);
        return OK;
    }

    case SDL_KEYDOWN: {
        SDL_Keycode key = pEvent->key.keysym.sym;
        // Key repeats are dropped, so each press sends exactly one KEYDOWN.
        if (pEvent->key.repeat) {
            VYR_TRACE(1, "Autorepeat KEYDOWN -> ignoring.\n");
            return OK;
        }
        // Alt+F4 and Alt+Enter are consumed here. m_SwallowKeyUp remembers the key so that its
        // KEYUP is not sent either, and the engine sees neither half. Only one such key is
        // remembered at a time.
        if (pEvent->key.keysym.mod & KMOD_ALT) {
            if (key == SDLK_F4) {
                // Ends the game the way the engine ends it, after this cycle's views.
                RequestExit();
                m_SwallowKeyUp = key;
                return OK;
            }
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                // The mode is toggled. If the switch fails it is reported, yet the borders and the
                // picture are still redrawn.
                int on = !m_pWindow->IsFullscreen();
                if (m_pWindow->SetFullscreen(on) != OK)
                    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "cannot switch fullscreen %s (%s)",
                               on ? "on" : "off", SDL_GetError());
                m_bBordersDirty = 1;
                if (m_pBlitList)
                    m_pBlitList->Fill();
                m_SwallowKeyUp = key;
                return OK;
            }
        }
        // Every other key, including Alt with any other key, goes through the key table.
        SendEvent(VYR_EVENT_KEYDOWN, XlatKeyCode(unsigned(key)), 0, 0);
        return OK;
    }

    case SDL_KEYUP: {
        SDL_Keycode key = pEvent->key.keysym.sym;
        // The swallowed key's KEYUP is dropped once, and then the mark is cleared.
        if (m_SwallowKeyUp != 0 && key == m_SwallowKeyUp) {
            m_SwallowKeyUp = 0;
            return OK;
        }
        SendEvent(VYR_EVENT_KEYUP, XlatKeyCode(unsigned(key)), 0, 0);
        return OK;
    }

    default:
        VYR_TRACE(1, "received unknown message type %d\n", int(pEvent->type));
        return NOT_OK;
    }
}

void VyrDisplayWindows::ApplyPendingResize()
{
    if (!m_bResizePending || !m_pWindow)
        return;
    m_bResizePending = 0;
    m_bBordersDirty = 1;
    if (m_pBlitList)
        m_pBlitList->Fill();
    // Fullscreen shows the same engine window larger; windowed, the engine window follows.
    if (!m_pWindow->IsFullscreen()) {
        // Windowed, the pixel size is divided by the window scale: 1280x960 at scale 2 gives
        // 640x480. Integer division drops remainders, so 1281 also gives 640. ResizeWindow runs
        // only when the engine window size really changes.
        int x = m_PendingSizeX / m_WindowScale, y = m_PendingSizeY / m_WindowScale;
        if (x != m_pWindow->GetLogicalX() || y != m_pWindow->GetLogicalY())
            ResizeWindow(x, y);
    }
    // The picture area moved on the screen: a confined mouse follows it.
    if (m_bInputGrabbed)
        GrabInput();
}

const VyrKeyCodeEntry* VyrDisplayWindows::GetKeyCodeTable() { return m_staticKeyCodeTable; }

// --- palettes --------------------------------------------------------------------------------

VyrRgbPalette* VyrDisplayWindows::LoadPaletteCopy(int paletteID)
{
    if (!VYR_ASSERT_MSG(m_pView != 0, "m_pView"))
        return 0;
    if (!VYR_ASSERT_MSG(HasWorld(), "No VyrWorld attached to VyrView!"))
        return 0;
    // A paletteID of 0 means the view's own palette. The returned copy comes from malloc and
    // belongs to the caller.
    unsigned int id = paletteID ? unsigned(paletteID) : GetViewPaletteID();
    VyrRgbPalette* pCopy = id ? LoadResourcePalette(id) : 0;
    // The grey fallback is used only when the view's own palette was asked for and the display has
    // none yet. A failed explicit ID returns 0, and the current palette stays.
    if (pCopy || paletteID != 0 || m_pRgbPalette)
        return pCopy;
    // The display has no palette and the view's own is missing or unusable: show the picture
    // in greys and say so once, instead of a black window and a report every frame.
    if (!m_bWarnedNoPalette) {
        if (id == 0)
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                       "view %d names no color palette (PALETTEID): showing a grey ramp", GetViewID());
        else
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                       "view %d cannot show color palette $%X (%d): showing a grey ramp", GetViewID(), id, int(id));
        m_bWarnedNoPalette = 1;
    }
    // Entry i becomes (i, i, i): index 128 shows grey 128,128,128. The warning above is given once
    // per display, through m_bWarnedNoPalette.
    VyrRgbPalette* pGrey = VyrRgbPalette::Create(VYR_PALETTE_COLORS);
    if (pGrey)
        for (int i = 0; i < VYR_PALETTE_COLORS; i++)
            pGrey->SetColor(unsigned(i), unsigned(i), unsigned(i), unsigned(i));
    return pGrey;
}

VyrRgbPalette* VyrDisplayWindows::LoadResourcePalette(unsigned int id)
{
    VyrResourceManager* pManager = GetWorldResourceManager();
    unsigned int size = 0;
    // size receives the loaded byte count, which IsValid checks against the record.
    void* pData = pManager ? pManager->GetResourceWithSize(id, VYR_CACHETIME_DEFAULT, size) : 0;
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "unable to load color palette $%X (%d)", id, int(id));
        return 0;
    }
    // The record's own count is believed only as far as the bytes really loaded reach.
    const VyrRgbPalette* pPalette = static_cast<const VyrRgbPalette*>(pData);
    // An invalid record returns 0 with no report of its own here.
    if (!VyrRgbPalette::IsValid(pPalette, size))
        return 0;
    // The copy is separate from the resource cache, so it outlives the cached data.
    VyrRgbPalette* pCopy = static_cast<VyrRgbPalette*>(malloc(pPalette->GetRequiredSize()));
    if (!pCopy) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "unable to copy color palette $%X (%d)", id, int(id));
        return 0;
    }
    memcpy(pCopy, pPalette, pPalette->GetRequiredSize());
    return pCopy;
}

enumOK VyrDisplayWindows::LoadColormap(int paletteID)
{
    VyrRgbPalette* pCopy = LoadPaletteCopy(paletteID);
    if (!pCopy)
        return NOT_OK;
    // The copy is handed over with ownership, so the display frees it when it is replaced.
    return SetRgbPalette(pCopy, 1);
}

enumOK VyrDisplayWindows::SetRgbPalette(VyrRgbPalette* pPalette, int owns)
{
    // The old palette is remembered only if it is owned, and the buffer is switched before the old
    // one is freed. The pOld != pPalette test keeps a call that passes the same pointer from
    // freeing the palette it installs.
    VyrRgbPalette* pOld = m_bOwnsPalette ? m_pRgbPalette : 0;
    m_pRgbPalette = pPalette;
    m_bOwnsPalette = pPalette ? owns : 0;
    // The render buffer never keeps a palette that is about to be freed.
    if (m_pRenderBuffer)
        m_pRenderBuffer->SetPalette(pPalette, 0);
    if (pOld && pOld != pPalette)
        VyrRgbPalette::Free(pOld);
    if (!pPalette)
        return OK;
    if (!m_pWinPalette)
        m_pWinPalette = new (std::nothrow) VyrWinPalette;
    // If the logical palette cannot be made, everything is dropped, including the new palette when
    // it is owned. The display is then left with no palette at all, and a later LoadPaletteCopy(0)
    // falls back to grey.
    if (!m_pWinPalette || m_pWinPalette->CreateFromRgbPalette(pPalette, m_ReserveStaticColors) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "unable to create Windows logical palette for VyrRgbPalette");
        if (m_pRenderBuffer)
            m_pRenderBuffer->SetPalette(0, 0);
        if (m_bOwnsPalette)
            VyrRgbPalette::Free(m_pRgbPalette);
        m_pRgbPalette = 0;
        m_bOwnsPalette = 0;
        delete m_pWinPalette;
        m_pWinPalette = 0;
        return NOT_OK;
    }
    if (m_pBlitList)
        m_pBlitList->Fill();
    return OK;
}

enumOK VyrDisplayWindows::UpdateColormap(int paletteID, int rebuild)
{
    if (LoadColormap(paletteID) != OK)
        return NOT_OK;
    if (rebuild && RebuildRenderBuffer() != OK)
        return NOT_OK;
    return OK;
}

enumOK VyrDisplayWindows::UpdateColormapEntry(int index, int r, int g, int b, int rebuild)
{
    if (!m_pRgbPalette) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "unable to change color entry: no VyrRgbPalette");
        return NOT_OK;
    }
    if (index < 0 || index >= m_pRgbPalette->GetColorCount()) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "unable to change color entry: index %d out of range", index);
        return NOT_OK;
    }
    // Each component is masked to 0..255: 300 becomes 44 and -1 becomes 255.
    m_pRgbPalette->SetColor(unsigned(index), unsigned(r) & 255, unsigned(g) & 255, unsigned(b) & 255);
    // The engine palette changed in place: the logical palette follows it.
    VyrRgbPalette* pPalette = m_pRgbPalette;
    int owns = m_bOwnsPalette;
    // Ownership is cleared so that SetRgbPalette, given the same pointer, treats it as new and
    // frees nothing; owns then restores the flag. This rebuilds the logical palette from the
    // changed entry.
    m_bOwnsPalette = 0;
    if (SetRgbPalette(pPalette, owns) != OK)
        return NOT_OK;
    if (rebuild && RebuildRenderBuffer() != OK)
        return NOT_OK;
    return OK;
}

enumOK VyrDisplayWindows::ResetSystemPalette()
{
    // The whole picture is marked for copying so that it is shown again in the reset colours.
    VyrSystemPalette::Reset();
    if (m_pBlitList)
        m_pBlitList->Fill();
    return OK;
}

// --- frames ----------------------------------------------------------------------------------

enumOK VyrDisplayWindows::Redraw(VyrWorld* pWorld, VyrRenderingEngine* pRenderer)
{
    enumOK result = VyrDisplay::Redraw(pWorld, pRenderer);
    // The blit list is emptied only after a successful frame, so a failed frame's dirty rectangles
    // remain for the next attempt.
    if (result == OK && m_pBlitList) {
        m_pBlitList->Clear();
        VYR_ASSERT_MSG(m_pBlitList->GetHead() == 0, "m_pBlitList->GetHead()==0");
    }
    return result;
}

enumOK VyrDisplayWindows::ClearBorders()
{
    // m_bBordersDirty is cleared only once BeginFrame succeeds; the result of EndFrame is what the
    // caller gets.
    if (!m_pWindow || m_pWindow->BeginFrame() != OK)
        return NOT_OK;
    m_pWindow->ClearOutside(m_AreaOffsetX, m_AreaOffsetY, m_AreaSizeX, m_AreaSizeY);
    m_bBordersDirty = 0;
    return m_pWindow->EndFrame();
}

enumOK VyrDisplayWindows::RedrawBufferScreenShot()
{
    if (!VYR_ASSERT_MSG(m_pRenderBuffer != 0, "No VyrRenderBuffer in Screenshot function"))
        return NOT_OK;
    char path[1024];
    // The render buffer chooses the file and writes its name into path, within the 1024 bytes
    // given.
    if (m_pRenderBuffer->WriteNextScreenShot(path, int(sizeof(path))) != OK)
        return NOT_OK;
    VYR_TRACE(-1, "screenshot written to '%s'\n", path);
    return OK;
}

void VyrDisplayWindows::TestArchitecture()
{
    VYR_PROTOCOL(this, "window %s, SDL video driver '%s', window scale %d, %s\n", m_ClassName,
                 SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", m_WindowScale,
                 m_ReserveStaticColors ? "static colours reserved" : "all 256 colours the display's own");
    // This static is shared by every display in the process, so the note is traced once per run,
    // not once per display.
    static int static_bSaidMissing = 0;
    if (!static_bSaidMissing) {
        static_bSaidMissing = 1;
        VYR_TRACE(-1, "window displays here: no system palette (true colour, static colours kept as logic), no "
                      "colour-depth dialog, no window icon or menu\n");
    }
    VyrDisplay::TestArchitecture();
}
