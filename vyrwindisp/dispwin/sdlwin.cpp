// sdlwin.cpp -- the SDL2 window layer of the display plug-in: window, own event queue filled
// by an event watch, presentation into the window surface, fullscreen, message boxes.
// Builds on sdlwin.h, the presenter and the platform's dialog hook.
//
// Everything here runs on the engine's main thread: SDL calls event watches on the thread that
// pushes an event, and window, key and mouse events are pushed while the main thread pumps.
#include "vyrwindisp/dispwin/sdlwin.h"

#include "vyrcore/platform/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// The IDs of this plug-in's open windows: their events are taken out of SDL's queue.
std::vector<Uint32> static_OurWindows;

int IsOurWindow(Uint32 id)
{
    // Windowless events carry ID 0. They are never matched as a window's, so device events stay in
    // SDL's queue.
    return id != 0 && std::find(static_OurWindows.begin(), static_OurWindows.end(), id) != static_OurWindows.end();
}

// Events whose payload SDL allocated: the one who takes them out of SDL's queue frees it.
int OwnsPayload(const SDL_Event& event)
{
    // These events carry a string in drop.file that SDL allocated. The watch never queues them,
    // and Pump frees the string when it removes the event.
    return event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT;
}

}  // namespace

Uint32 VyrSdlEventWindowID(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTEDITING:
        return event.edit.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
        return event.drop.windowID;
    default:
        return 0;
    }
}

int VyrSdlHasRealVideo()
{
    const char* pDriver = SDL_GetCurrentVideoDriver();
    return pDriver && strcmp(pDriver, "dummy") != 0 && strcmp(pDriver, "offscreen") != 0;
}

// --- window ----------------------------------------------------------------------------------

VyrSdlWindow::VyrSdlWindow()
    : m_pWindow(0), m_ID(0), m_Scale(1), m_LogicalX(0), m_LogicalY(0), m_QueueHead(0), m_QueueCount(0),
      m_DroppedEvents(0), m_ColorCount(0), m_bLutDirty(1), m_LutFormat(0), m_Black(0), m_pSurface(0), m_pIntermediate(0),
      m_Target(), m_Geometry(), m_bTouchedAll(0)
{
    // Starts with the table marked dirty, so the first BeginFrame builds it.
    memset(m_Colors, 0, sizeof(m_Colors));
    memset(m_Lut, 0, sizeof(m_Lut));
}

VyrSdlWindow::~VyrSdlWindow() { Close(); }

enumOK VyrSdlWindow::Open(const char* pTitle, int x, int y, int logicalX, int logicalY, int scale, Uint32 sdlFlags)
{
    // A second Open on an open window changes neither the size, the scale nor the flags.
    if (m_pWindow)
        return OK;
    m_Scale = scale > 0 ? scale : 1;
    m_LogicalX = logicalX;
    m_LogicalY = logicalY;
    // Only these four flags reach SDL; any other bits of sdlFlags are dropped.
    Uint32 flags = sdlFlags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN_DESKTOP |
                               SDL_WINDOW_HIDDEN);
    // A zero or negative logical size still asks for at least a 1 x 1 window.
    int w = std::max(1, logicalX * m_Scale), h = std::max(1, logicalY * m_Scale);
    m_pWindow = SDL_CreateWindow(pTitle ? pTitle : "", x, y, w, h, flags);
    if (!m_pWindow)
        return NOT_OK;
    m_ID = SDL_GetWindowID(m_pWindow);
    // The ID is registered before the watch, so Pump and the watch both know this window from its
    // first event on. The watch is keyed by this object, so it must stay in place while the window
    // is open.
    static_OurWindows.push_back(m_ID);
    SDL_AddEventWatch(&VyrSdlWindow::WatchEvents, this);
    return OK;
}

void VyrSdlWindow::Close()
{
    if (!m_pWindow)
        return;
    // The watch goes first so nothing is queued during teardown. Events already queued are dropped
    // at the queue reset below.
    SDL_DelEventWatch(&VyrSdlWindow::WatchEvents, this);
    static_OurWindows.erase(std::remove(static_OurWindows.begin(), static_OurWindows.end(), m_ID),
                            static_OurWindows.end());
    if (m_pIntermediate)
        SDL_FreeSurface(m_pIntermediate);
    m_pIntermediate = 0;
    // The window surface belongs to the window, so it is only forgotten, never freed.
    m_pSurface = 0;
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = 0;
    m_ID = 0;
    m_QueueHead = m_QueueCount = 0;
    // A reopened window rebuilds its colour table for its new surface.
    m_bLutDirty = 1;
}

void VyrSdlWindow::SetTitle(const char* pTitle)
{
    if (m_pWindow)
        SDL_SetWindowTitle(m_pWindow, pTitle ? pTitle : "");
}

// --- events ----------------------------------------------------------------------------------

int SDLCALL VyrSdlWindow::WatchEvents(void* pUser, SDL_Event* pEvent)
{
    VyrSdlWindow* pSelf = static_cast<VyrSdlWindow*>(pUser);
    // A quit request goes into the queue of every open window. Window events go only into the
    // queue of the window whose ID they carry.
    if (pEvent->type == SDL_QUIT || (pSelf->m_ID != 0 && VyrSdlEventWindowID(*pEvent) == pSelf->m_ID))
        if (!OwnsPayload(*pEvent))
            pSelf->Queue(*pEvent);
    return 1;
}

void VyrSdlWindow::Queue(const SDL_Event& event)
{
    // A run of mouse moves is one move to the newest position.
    if (event.type == SDL_MOUSEMOTION && m_QueueCount > 0) {
        SDL_Event& last = m_Queue[(m_QueueHead + m_QueueCount - 1) % QUEUE_SIZE];
        if (last.type == SDL_MOUSEMOTION) {
            last = event;
            return;
        }
    }
    // Coalescing runs before this check, so moves still update a full queue; any other event is
    // dropped and counted.
    if (m_QueueCount == QUEUE_SIZE) {
        m_DroppedEvents++;
        return;
    }
    m_Queue[(m_QueueHead + m_QueueCount) % QUEUE_SIZE] = event;
    m_QueueCount++;
}

int VyrSdlWindow::NextEvent(SDL_Event* pEvent)
{
    if (m_QueueCount == 0)
        return 0;
    *pEvent = m_Queue[m_QueueHead];
    m_QueueHead = (m_QueueHead + 1) % QUEUE_SIZE;
    m_QueueCount--;
    return 1;
}

void VyrSdlWindow::Pump()
{
    // Event watches run inside this call, on this thread, so each window's queue is filled before
    // SDL's queue is drained.
    SDL_PumpEvents();
    // Every watch has its copies now: take what belongs to this plug-in out of SDL's queue and
    // put the rest back in order.
    SDL_Event chunk[64];
    std::vector<SDL_Event> others;
    int n;
    // SDL's whole queue is drained in chunks of 64. Events of every plug-in window are removed,
    // not only this one's, since each window's watch has already copied its own. Foreign events
    // are put back together at the end, in their original order.
    while ((n = SDL_PeepEvents(chunk, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < n; i++) {
            if (chunk[i].type == SDL_QUIT || IsOurWindow(VyrSdlEventWindowID(chunk[i]))) {
                // The watch skipped this event, so its string is freed here and nowhere else.
                if (OwnsPayload(chunk[i]))
                    SDL_free(chunk[i].drop.file);
                continue;
            }
            others.push_back(chunk[i]);
        }
    }
    if (!others.empty())
        SDL_PeepEvents(others.data(), int(others.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// --- geometry --------------------------------------------------------------------------------

void VyrSdlWindow::GetSize(int& x, int& y) const
{
    x = y = 0;
    if (m_pWindow)
        SDL_GetWindowSize(m_pWindow, &x, &y);
}

VyrPresentGeometry VyrSdlWindow::GetGeometry() const
{
    int x, y;
    GetSize(x, y);
    // Fullscreen passes scale 0, which gives the largest fitting factor, centred.
    return VyrFitGeometry(m_LogicalX, m_LogicalY, x, y, IsFullscreen() ? 0 : m_Scale);
}

enumOK VyrSdlWindow::SetFullscreen(int bOn)
{
    if (!m_pWindow)
        return NOT_OK;
    return SDL_SetWindowFullscreen(m_pWindow, bOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0 ? OK : NOT_OK;
}

int VyrSdlWindow::IsFullscreen() const
{
    // The SDL_WINDOW_FULLSCREEN bit is also part of SDL_WINDOW_FULLSCREEN_DESKTOP, so both
    // fullscreen modes count.
    return m_pWindow && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

// --- pictures --------------------------------------------------------------------------------

void VyrSdlWindow::SetColors(const VyrWinPaletteEntry* pEntries, int count)
{
    // The count is clamped to 0 ... 256. Stale entries past the count are ignored, because the
    // table maps them to black.
    m_ColorCount = std::max(0, std::min(count, int(VYR_PALETTE_COLORS)));
    if (m_ColorCount)
        memcpy(m_Colors, pEntries, size_t(m_ColorCount) * sizeof(VyrWinPaletteEntry));
    // Screen values depend on the surface's pixel format, so the mapping waits for BeginFrame.
    m_bLutDirty = 1;
}

enumOK VyrSdlWindow::BeginFrame()
{
    // The surface is fetched every frame because SDL replaces it after a size change.
    m_pSurface = m_pWindow ? SDL_GetWindowSurface(m_pWindow) : 0;
    if (!m_pSurface)
        return NOT_OK;
    SDL_Surface* pTarget = m_pSurface;
    if (m_pSurface->format->BytesPerPixel != 4) {
        // A window surface of another depth: draw into a 32-bit copy, let SDL convert.
        if (m_pIntermediate && (m_pIntermediate->w != m_pSurface->w || m_pIntermediate->h != m_pSurface->h)) {
            SDL_FreeSurface(m_pIntermediate);
            m_pIntermediate = 0;
        }
        if (!m_pIntermediate)
            m_pIntermediate = SDL_CreateRGBSurfaceWithFormat(0, m_pSurface->w, m_pSurface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!m_pIntermediate)
            return NOT_OK;
        pTarget = m_pIntermediate;
    }
    if (SDL_MUSTLOCK(pTarget) && SDL_LockSurface(pTarget) != 0)
        return NOT_OK;
    // The table is also rebuilt when the target format changes, for example when switching between
    // the window surface and the 32-bit copy.
    if (m_bLutDirty || m_LutFormat != pTarget->format->format) {
        for (int i = 0; i < VYR_PALETTE_COLORS; i++)
            m_Lut[i] = i < m_ColorCount ? SDL_MapRGB(pTarget->format, m_Colors[i].m_Red, m_Colors[i].m_Green, m_Colors[i].m_Blue)
                                        : SDL_MapRGB(pTarget->format, 0, 0, 0);
        m_Black = SDL_MapRGB(pTarget->format, 0, 0, 0);
        m_LutFormat = pTarget->format->format;
        m_bLutDirty = 0;
    }
    m_Target.m_pPixels = static_cast<uint8_t*>(pTarget->pixels);
    m_Target.m_Pitch = pTarget->pitch;
    m_Target.m_SizeX = pTarget->w;
    m_Target.m_SizeY = pTarget->h;
    // The geometry uses the pixel size of the surface being drawn, not GetSize.
    m_Geometry = VyrFitGeometry(m_LogicalX, m_LogicalY, pTarget->w, pTarget->h, IsFullscreen() ? 0 : m_Scale);
    m_Touched.clear();
    m_bTouchedAll = 0;
    return OK;
}

void VyrSdlWindow::Touch(const VyrPresentRect& rect)
{
    // Empty rectangles are ignored. After 64 rectangles, or after ClearOutside, the whole surface
    // is updated instead of a list.
    if (rect.w <= 0 || rect.h <= 0 || m_bTouchedAll)
        return;
    if (m_Touched.size() >= 64) {
        m_bTouchedAll = 1;
        return;
    }
    SDL_Rect r = {rect.x, rect.y, rect.w, rect.h};
    m_Touched.push_back(r);
}

void VyrSdlWindow::Copy(const VyrPresentSource& source, int x1, int y1, int x2, int y2, int lx, int ly)
{
    if (!m_Target.m_pPixels)
        return;
    int k = m_Geometry.m_Scale;
    // Logical position to target origin. Example: offset 160, lx 10, k 5 gives 160 + 50 = 210.
    Touch(VyrPresentCopy(source, x1, y1, x2, y2, m_Target, m_Geometry.m_OffsetX + lx * k,
                         m_Geometry.m_OffsetY + ly * k, k, m_Lut));
}

void VyrSdlWindow::Stretch(const VyrPresentSource& source, int lx, int ly, int w, int h)
{
    if (!m_Target.m_pPixels)
        return;
    int k = m_Geometry.m_Scale;
    Touch(VyrPresentStretch(source, m_Target, m_Geometry.m_OffsetX + lx * k, m_Geometry.m_OffsetY + ly * k, w * k,
                            h * k, m_Lut));
}

void VyrSdlWindow::ClearOutside(int lx, int ly, int w, int h)
{
    if (!m_Target.m_pPixels)
        return;
    int k = m_Geometry.m_Scale;
    int tw = m_Target.m_SizeX, th = m_Target.m_SizeY;
    // The inner rectangle is clamped to the target, and x2 >= x1, y2 >= y1 keep every band width
    // non-negative. Example: 1920x1080, offset 160/40, k 5, rectangle 0, 0, 320, 200 gives 160,
    // 40, 1760, 1040. The fills are then top 1920x40, bottom 1920x40, and left and right 160x1000.
    int x1 = std::max(0, std::min(tw, m_Geometry.m_OffsetX + lx * k));
    int y1 = std::max(0, std::min(th, m_Geometry.m_OffsetY + ly * k));
    int x2 = std::max(x1, std::min(tw, m_Geometry.m_OffsetX + (lx + std::max(w, 0)) * k));
    int y2 = std::max(y1, std::min(th, m_Geometry.m_OffsetY + (ly + std::max(h, 0)) * k));
    uint32_t black = m_Black;
    VyrPresentFill(m_Target, 0, 0, tw, y1, black);
    VyrPresentFill(m_Target, 0, y2, tw, th - y2, black);
    VyrPresentFill(m_Target, 0, y1, x1, y2 - y1, black);
    VyrPresentFill(m_Target, x2, y1, tw - x2, y2 - y1, black);
    m_bTouchedAll = 1;
}

enumOK VyrSdlWindow::EndFrame()
{
    if (!m_pSurface)
        return NOT_OK;
    SDL_Surface* pTarget = m_pIntermediate ? m_pIntermediate : m_pSurface;
    if (SDL_MUSTLOCK(pTarget))
        SDL_UnlockSurface(pTarget);
    // Null pixels make Copy, Stretch and ClearOutside do nothing until the next BeginFrame.
    m_Target.m_pPixels = 0;
    int result = 0;
    if (m_pIntermediate) {
        if (m_bTouchedAll) {
            result = SDL_BlitSurface(m_pIntermediate, 0, m_pSurface, 0);
        } else {
            for (const SDL_Rect& r : m_Touched) {
                // SDL_BlitSurface may rewrite the destination rectangle it is given, so it gets
                // copies and the touched list stays intact for the update below.
                SDL_Rect from = r, to = r;
                result |= SDL_BlitSurface(m_pIntermediate, &from, m_pSurface, &to);
            }
        }
    }
    if (m_bTouchedAll)
        result |= SDL_UpdateWindowSurface(m_pWindow);
    else if (!m_Touched.empty())
        result |= SDL_UpdateWindowSurfaceRects(m_pWindow, m_Touched.data(), int(m_Touched.size()));
    // The surface is forgotten, so the next frame must call BeginFrame again.
    m_pSurface = 0;
    return result == 0 ? OK : NOT_OK;
}

// --- message boxes ---------------------------------------------------------------------------

namespace {

// The number of Acquire calls not yet released, whether or not the hook was installed, so releases
// stay balanced.
int static_DialogUsers = 0;
int static_bDialogsInstalled = 0;
const VyrDialogHook* static_pPreviousHook = 0;

void PrintText(const char* pText)
{
    // Flushed at once so the text is out before an abort that may follow.
    fputs(pText, stderr);
    size_t len = strlen(pText);
    if (len == 0 || pText[len - 1] != '\n')
        fputc('\n', stderr);
    fflush(stderr);
}

enumVyrDialogChoice BoxReport(enumVyrDialogKind Kind, const char* pText, void*)
{
    if (Kind == VYR_DIALOG_ERROR || Kind == VYR_DIALOG_ASSERTION) {
        // The button IDs are the choice values, so the pressed button is returned as it is. Return
        // and Escape both choose Continue.
        const SDL_MessageBoxButtonData buttons[] = {
            {0, VYR_DIALOG_ABORT, "Abort"},
            {0, VYR_DIALOG_BREAK, "Break"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, VYR_DIALOG_CONTINUE,
             "Continue"}};
        SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, 0, Kind == VYR_DIALOG_ERROR ? "Error" : "Assertion failed",
                                  pText, 3, buttons, 0};
        int choice = VYR_DIALOG_CONTINUE;
        if (Kind == VYR_DIALOG_ASSERTION)
            PrintText(pText);
        // A failed box, or a negative choice, counts as Continue.
        if (SDL_ShowMessageBox(&box, &choice) == 0 && choice >= 0)
            return enumVyrDialogChoice(choice);
        return VYR_DIALOG_CONTINUE;
    }
    // Other kinds go to the hook that was in place before, or to stderr.
    if (static_pPreviousHook)
        return static_pPreviousHook->pReport(Kind, pText, static_pPreviousHook->pUser);
    PrintText(pText);
    return VYR_DIALOG_CONTINUE;
}

void BoxMessage(const char* pTitle, const char* pText, void*)
{
    // Falls back to the previous hook, or to stderr, only when SDL could not show the box.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, pTitle ? pTitle : "", pText ? pText : "", 0) == 0)
        return;
    if (static_pPreviousHook)
        static_pPreviousHook->pMessageBox(pTitle, pText, static_pPreviousHook->pUser);
    else
        fprintf(stderr, "[%s]\n%s\n", pTitle ? pTitle : "", pText ? pText : "");
}

const VyrDialogHook static_BoxHook = {BoxReport, BoxMessage, 0};

}  // namespace

void VyrSdlDialogsAcquire()
{
    // Only the first user installs the hook; later users only count.
    if (static_DialogUsers++ > 0)
        return;
    if (!VyrSdlHasRealVideo() || VyrPlatformGetEnv("VYR_ASSERT"))
        return;
    static_pPreviousHook = VyrPlatformSetDialogHook(&static_BoxHook);
    static_bDialogsInstalled = 1;
}

void VyrSdlDialogsRelease()
{
    // Extra releases at zero are ignored. Only the last release, and only if the hook was
    // installed, restores the previous one.
    if (static_DialogUsers == 0 || --static_DialogUsers > 0 || !static_bDialogsInstalled)
        return;
    // Restores the saved hook and gets back whatever was in place.
    const VyrDialogHook* pCurrent = VyrPlatformSetDialogHook(static_pPreviousHook);
    // Someone installed a hook over ours meanwhile: theirs stays.
    if (pCurrent != &static_BoxHook)
        VyrPlatformSetDialogHook(pCurrent);
    // Cleared so a later Acquire saves the hook current at that time.
    static_pPreviousHook = 0;
    static_bDialogsInstalled = 0;
}
