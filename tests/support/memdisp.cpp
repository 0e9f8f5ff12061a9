// memdisp.cpp -- VyrDisplayMemory: the display over memory (see memdisp.h).
// Implemented: every slot of VyrDisplay; the picture, palette (from the view's palette
// resource, else a grey ramp), blit rectangles, screenshots (scrn%04d.bmp in GamePath, the
// window display's path), posted input events and close requests, titles, resizing.
// Not done: nothing is shown on a screen; the mouse is never confined or hidden.
// Builds on the display base, the raster library's render buffer and palette, the world and
// its resource manager.
#include "tests/support/memdisp.h"
#include "vyrcore/error/report.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <algorithm>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// VyrDisplayMemory keeps an 8-bit picture in heap memory behind a render buffer, so the engine
// draws, blits and takes screenshots as it would in a window, with nothing shown. Create makes the
// blit list, OpenDisplay makes the render buffer, and OpenWindow sets the size and title and has
// RebuildRenderBuffer allocate the pixels and attach a palette. Per frame, RedrawBufferPrepare
// makes sure pixels exist, and RedrawBufferUnprepare records the clipped blit rectangles, counts
// the frame and writes any requested screenshot. Tests queue input with PostEvent, PostKey and
// PostClose, and EventLoop hands the queue to ProcessEvent. CloseWindow must free the pixels and
// palette before the display is deleted.
VYR_IMPLEMENT_CLASS(VyrDisplayMemory, VyrDisplay, "MemDisp")

int VyrDisplayMemory::m_staticFailOpenWindow = 0;
std::vector<VyrDisplayMemory*> VyrDisplayMemory::m_staticInstances;

namespace {
// The memory display's "system" key codes are the engine's own.
VyrKeyCodeEntry static_KeyTable[128];

// Builds the table on the first call, pairing each engine key code with the same value as its
// system code. The list ends with a VYR_KEYCODE_LAST entry.
const VyrKeyCodeEntry* KeyTable()
{
    // The loop starts at code 1, so after the first build the first entry holds a nonzero code and
    // later calls return the table unchanged.
    if (static_KeyTable[0].m_KeyCode == 0) {
        int n = 0;
        for (int code = 1; code < VYR_KEYCODE_LAST; code++)
            if (code <= VYR_KEYCODE_F10 || (code >= VYR_KEYCODE_0 && code <= VYR_KEYCODE_9) ||
                (code >= VYR_KEYCODE_A && code <= VYR_KEYCODE_Z))
                static_KeyTable[n++] = {code, unsigned(code)};
        static_KeyTable[n] = {VYR_KEYCODE_LAST, 0};
    }
    return static_KeyTable;
}
}  // namespace

VyrDisplayMemory::VyrDisplayMemory()
    : m_pPixels(nullptr), m_pPalette(nullptr), m_bOwnsPalette(0), m_FramesShown(0), m_bLastBlitFull(0),
      m_FailPrepares(0)
{
    // Each display registers itself here in construction order, which lets tests find displays the
    // engine made.
    m_staticInstances.push_back(this);
}

VyrDisplayMemory::~VyrDisplayMemory()
{
    // The entry is set to null instead of erased, so the positions of the other displays in the
    // list stay the same.
    std::replace(m_staticInstances.begin(), m_staticInstances.end(), this, static_cast<VyrDisplayMemory*>(nullptr));
    // CloseWindow must run before deletion, because only CloseWindow and FreePalette release the
    // pixels and the palette.
    VYR_ASSERT_MSG(m_pPixels == nullptr, "m_pPixels==0");
    VYR_ASSERT_MSG(m_pPalette == nullptr, "m_pPalette==0");
}

enumOK VyrDisplayMemory::Create(VyrDisplayCreateStruct* pCreateStruct)
{
    // Create may run once per display: a second call finds the blit list already made and fails.
    if (!VYR_ASSERT_MSG(m_pBlitList == nullptr, "m_pBlitList==0"))
        return NOT_OK;
    m_pBlitList = new (std::nothrow) VyrBlitList;
    if (!m_pBlitList)
        return NOT_OK;
    // The blit list exists before the base Create runs, so anything that call sets up can already
    // use the list.
    return VyrDisplay::Create(pCreateStruct);
}

enumOK VyrDisplayMemory::OpenDisplay()
{
    if (VyrDisplay::OpenDisplay() != OK)
        return NOT_OK;
    // A render buffer left from an earlier open is reused instead of replaced.
    if (!m_pRenderBuffer)
        m_pRenderBuffer = new (std::nothrow) VyrRenderBuffer;
    return m_pRenderBuffer ? OK : NOT_OK;
}

enumOK VyrDisplayMemory::CloseDisplay()
{
    // CloseWindow has already detached the palette from the render buffer, so deleting the buffer
    // here leaves no palette reference behind.
    delete m_pRenderBuffer;
    m_pRenderBuffer = nullptr;
    delete m_pBlitList;
    m_pBlitList = nullptr;
    return VyrDisplay::CloseDisplay();
}

enumOK VyrDisplayMemory::OpenWindow()
{
    // This is the test's static fault switch: while it is set, every OpenWindow fails before
    // changing sizes or the title.
    if (m_staticFailOpenWindow)
        return NOT_OK;
    // A zero size in either axis falls back to the 640 x 480 memory "screen".
    if (m_WindowSizeX == 0)
        m_WindowSizeX = VYR_MEMDISPLAY_SCREENX;
    if (m_WindowSizeY == 0)
        m_WindowSizeY = VYR_MEMDISPLAY_SCREENY;
    // RebuildRenderBuffer reads m_BufferSizeX/Y and fails when either is not positive, so the
    // sizes are recomputed first.
    RecomputeSizes();
    char title[256];
    GetDefaultWindowTitle(title, int(sizeof(title)));
    m_Title = title;
    return RebuildRenderBuffer();
}

enumOK VyrDisplayMemory::CloseWindow()
{
    // The palette is detached before FreePalette, so the render buffer never points at a freed
    // palette.
    if (m_pRenderBuffer)
        m_pRenderBuffer->SetPalette(nullptr, 0);
    free(m_pPixels);
    m_pPixels = nullptr;
    FreePalette();
    // Events still queued are dropped along with the window.
    m_Queue.clear();
    return OK;
}

void VyrDisplayMemory::FreePalette()
{
    // A borrowed palette is only forgotten here, and only an owned one is freed.
    if (m_bOwnsPalette && m_pPalette)
        VyrRgbPalette::Free(m_pPalette);
    m_pPalette = nullptr;
    m_bOwnsPalette = 0;
}

enumOK VyrDisplayMemory::ResizeWindow(int cx, int cy)
{
    m_WindowSizeX = cx;
    m_WindowSizeY = cy;
    // The base class handles the resize first. Filling the blit list makes the next frame record a
    // full blit, and the pixel block is then rebuilt at the new buffer size.
    VyrDisplay::ResizeWindow(cx, cy);
    if (m_pBlitList)
        m_pBlitList->Fill();
    return RebuildRenderBuffer();
}

enumOK VyrDisplayMemory::RebuildRenderBuffer()
{
    if (!m_pRenderBuffer || m_BufferSizeX <= 0 || m_BufferSizeY <= 0)
        return NOT_OK;
    // With no view, LoadColormap is skipped, which avoids its assertion. If the view's palette
    // resource cannot be loaded, LoadColormap has already reported the error and the grey ramp is
    // used.
    if (!m_pPalette && (!m_pView || LoadColormap(0) != OK)) {
        // No palette resource: a grey ramp, so that the picture can still be looked at.
        VyrRgbPalette* pGrey = VyrRgbPalette::Create(256);
        if (!pGrey)
            return NOT_OK;
        // Each index maps to the equal grey: entry 0 is black, entry 128 is (128,128,128) and
        // entry 255 is (255,255,255).
        for (unsigned i = 0; i < 256; i++)
            pGrey->SetColor(i, i, i, i);
        SetRgbPalette(pGrey, 1);
    }
    // The pixels are reallocated only when none exist or when the render buffer's size differs
    // from the wanted buffer size.
    if (!m_pPixels || m_pRenderBuffer->GetSizeX() != m_BufferSizeX || m_pRenderBuffer->GetSizeY() != m_BufferSizeY) {
        // The product is taken in 64 bits because the render buffer gets the size as an int. For
        // example, 50000 x 50000 is 2,500,000,000, which exceeds INT32_MAX, so it is rejected with
        // a report.
        const int64_t size = int64_t(m_BufferSizeX) * m_BufferSizeY;
        if (size > INT32_MAX) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "picture of %d x %d pixels is too large",
                       m_BufferSizeX, m_BufferSizeY);
            return NOT_OK;
        }
        // calloc zero-fills the block, so a new picture starts all at colour index 0.
        unsigned char* pPixels = static_cast<unsigned char*>(calloc(size_t(size), 1));
        // On failure the new block is freed and m_pPixels keeps the old one.
        if (!pPixels || m_pRenderBuffer->Create(pPixels, m_BufferSizeX, m_BufferSizeY, int(size), 0, 1) != OK) {
            free(pPixels);
            return NOT_OK;
        }
        // The old block is freed only after the render buffer has been created over the new one.
        free(m_pPixels);
        m_pPixels = pPixels;
    }
    // The palette is attached again on every successful rebuild.
    m_pRenderBuffer->SetPalette(m_pPalette, 0);
    return OK;
}

enumOK VyrDisplayMemory::LoadColormap(int paletteID)
{
    if (!VYR_ASSERT_MSG(m_pView != nullptr, "m_pView"))
        return NOT_OK;
    VyrWorld* pWorld = m_pView->GetWorld();
    if (!VYR_ASSERT_MSG(pWorld != nullptr, "No VyrWorld attached to VyrView!"))
        return NOT_OK;
    // A paletteID of 0 means the view's palette ID. If that is also 0, the call fails without a
    // report.
    unsigned id = paletteID ? unsigned(paletteID) : m_pView->GetPaletteID();
    if (id == 0)
        return NOT_OK;
    VyrResourceManager* pResMan = pWorld->GetResourceManager();
    unsigned size = 0;
    // GetResourceWithSize fills in size, and IsValid checks the data against that byte count
    // before the data is used as a palette.
    void* pData = pResMan ? pResMan->GetResourceWithSize(id, VYR_CACHETIME_DEFAULT, size) : nullptr;
    const VyrRgbPalette* pLoaded = static_cast<const VyrRgbPalette*>(pData);
    if (!pLoaded || !VyrRgbPalette::IsValid(pLoaded, size)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "unable to load color palette $%X (%d)", id, int(id));
        return NOT_OK;
    }
    // The display works on its own copy of the palette, which it owns, so UpdateColormapEntry
    // edits the copy and never the cached resource.
    VyrRgbPalette* pCopy = pLoaded->Copy();
    if (!pCopy) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "unable to copy color palette $%X (%d)", id, int(id));
        return NOT_OK;
    }
    return SetRgbPalette(pCopy, 1);
}

enumOK VyrDisplayMemory::SetRgbPalette(VyrRgbPalette* pPalette, int owns)
{
    // The order is detach, free the old palette, store the new one, attach again, so the render
    // buffer never holds a freed palette.
    if (m_pRenderBuffer)
        m_pRenderBuffer->SetPalette(nullptr, 0);
    FreePalette();
    m_pPalette = pPalette;
    // Ownership is recorded only for a non-null palette, so FreePalette never frees null.
    m_bOwnsPalette = pPalette && owns;
    if (m_pRenderBuffer)
        m_pRenderBuffer->SetPalette(m_pPalette, 0);
    return OK;
}

enumOK VyrDisplayMemory::UpdateColormap(int paletteID, int rebuild)
{
    // A failed load leaves the current palette in place, because SetRgbPalette is reached only on
    // success.
    if (LoadColormap(paletteID) != OK)
        return NOT_OK;
    return rebuild ? RebuildRenderBuffer() : OK;
}

enumOK VyrDisplayMemory::UpdateColormapEntry(int index, int r, int g, int b, int rebuild)
{
    if (!m_pPalette) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "unable to change color entry: no VyrRgbPalette");
        return NOT_OK;
    }
    // Valid indices run from 0 to GetColorCount() - 1. For a 256-colour palette, 256 is rejected
    // with a report.
    if (index < 0 || index >= m_pPalette->GetColorCount()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "unable to change color entry: index %d out of range", index);
        return NOT_OK;
    }
    m_pPalette->SetColor(unsigned(index), unsigned(r), unsigned(g), unsigned(b));
    return rebuild ? RebuildRenderBuffer() : OK;
}

// --- events --------------------------------------------------------------------------------

void VyrDisplayMemory::PostEvent(const VyrInteractionEvent& event) { m_Queue.push_back({0, event}); }

// A posted key queues a key-down and then a key-up, so both are handled in the same EventLoop.
void VyrDisplayMemory::PostKey(int keyCode)
{
    PostEvent({VYR_EVENT_KEYDOWN, keyCode, 0, 0});
    PostEvent({VYR_EVENT_KEYUP, keyCode, 0, 0});
}

// A close request is a queue entry with m_bClose set; its event part is never looked at.
void VyrDisplayMemory::PostClose() { m_Queue.push_back({1, {VYR_EVENT_NONE, 0, 0, 0}}); }

enumOK VyrDisplayMemory::EventLoop()
{
    // Events posted while these are handled wait for the next loop, as in a window's queue.
    std::vector<MemoryEvent> pending;
    // The queue is swapped out before handling, so events posted by handlers go into a fresh
    // m_Queue and wait for the next loop, and the loop never walks a vector that is growing.
    pending.swap(m_Queue);
    for (MemoryEvent& e : pending)
        ProcessEvent(&e);
    return OK;
}

enumOK VyrDisplayMemory::ProcessEvent(void* pSystemEvent)
{
    MemoryEvent* pEvent = static_cast<MemoryEvent*>(pSystemEvent);
    if (!pEvent)
        return NOT_OK;
    // A close request goes to RequestClose and is not passed on as an interaction event.
    if (pEvent->m_bClose) {
        RequestClose();
        return OK;
    }
    VyrInteractionEvent& event = pEvent->m_Event;
    switch (event.m_Type) {
    case VYR_EVENT_MOUSEMOVE:
    case VYR_EVENT_BUTTONDOWN:
    case VYR_EVENT_BUTTONUP:
        // For mouse events, Data1 and Data2 become the display's mouse position before the event
        // is passed on.
        m_MouseX = event.m_Data1;
        m_MouseY = event.m_Data2;
        break;
    case VYR_EVENT_KEYDOWN:
    case VYR_EVENT_KEYUP:
        // The key code is translated in place through XlatKeyCode before ProcessInteractionEvent
        // sees it.
        event.m_Data1 = XlatKeyCode(unsigned(event.m_Data1));
        break;
    case VYR_EVENT_ACTIVATE:
        // For an activation event, a nonzero Data2 means active. Filling the blit list makes the
        // next frame a full blit.
        m_IsActive = event.m_Data2 != 0;
        if (m_pBlitList)
            m_pBlitList->Fill();
        break;
    default:
        break;
    }
    // Every event other than a close request reaches ProcessInteractionEvent, including event
    // types not listed in the switch.
    ProcessInteractionEvent(&event);
    return OK;
}

const VyrKeyCodeEntry* VyrDisplayMemory::GetKeyCodeTable() { return KeyTable(); }

// --- frames --------------------------------------------------------------------------------

enumOK VyrDisplayMemory::RedrawBufferPrepare()
{
    // Injected failures count down. For example, after FailPrepares(2) the next two prepares fail
    // and the third proceeds.
    if (m_FailPrepares > 0) {
        m_FailPrepares--;
        return NOT_OK;
    }
    // A missing pixel block, for instance after CloseWindow, is rebuilt here instead of failing
    // the frame.
    return m_pPixels ? OK : RebuildRenderBuffer();
}

enumOK VyrDisplayMemory::RedrawBufferUnprepare(int blit)
{
    // When blit is 0, the rectangles and frame count keep their last values, but the screenshot
    // and the list clear below still happen.
    if (blit) {
        m_LastBlitRects.clear();
        // A full blit, or having no list, leaves m_LastBlitRects empty; tests then read
        // GetLastBlitWasFull.
        m_bLastBlitFull = !m_pBlitList || m_pBlitList->IsFull();
        for (VyrBlitRect* p = m_pBlitList && !m_bLastBlitFull ? m_pBlitList->GetHead() : nullptr; p; p = p->m_pNext) {
            VyrRect r = p->m_Rect;
            // Rectangles are clipped to the area 0..m_AreaSizeX-1 by 0..m_AreaSizeY-1. For
            // example, (-5,10)-(700,20) in a 640-wide area becomes (0,10)-(639,20), and a
            // rectangle wholly outside the area is dropped.
            r.x1 = std::max(r.x1, 0);
            r.y1 = std::max(r.y1, 0);
            r.x2 = std::min(r.x2, m_AreaSizeX - 1);
            r.y2 = std::min(r.y2, m_AreaSizeY - 1);
            if (r.x1 <= r.x2 && r.y1 <= r.y2)
                m_LastBlitRects.push_back(r);
        }
        m_FramesShown++;
    }
    // A requested screenshot is taken after the blit has been recorded, and the request is cleared
    // whether or not writing succeeded.
    if (m_ScreenShotRequested) {
        RedrawBufferScreenShot();
        m_ScreenShotRequested = 0;
    }
    // The list is emptied so the next frame collects only its own rectangles.
    if (m_pBlitList)
        m_pBlitList->Clear();
    return OK;
}

enumOK VyrDisplayMemory::RedrawBufferScreenShot()
{
    if (!m_pRenderBuffer || !m_pPixels) {
        VYR_ASSERT_MSG(false, "No VyrRenderBuffer in Screenshot function");
        return NOT_OK;
    }
    char name[1024];
    // The render buffer chooses the file name and writes it into name.
    enumOK result = m_pRenderBuffer->WriteNextScreenShot(name, int(sizeof(name)));
    // On failure, GetLastScreenShot returns an empty string.
    m_LastScreenShot = result == OK ? name : "";
    return result;
}

// The memory picture has nothing outside the buffer, so this reports success without touching any
// pixels.
enumOK VyrDisplayMemory::ClearBorders() { return OK; }

enumOK VyrDisplayMemory::SetWindowTitle(const char* pTitle)
{
    // A null title is stored as an empty string.
    m_Title = pTitle ? pTitle : "";
    return OK;
}

void VyrDisplayMemory::TestArchitecture()
{
    VyrDisplay::TestArchitecture();
    VYR_PROTOCOL(this, "VyrDisplay type: memory (no screen)\n");
}
