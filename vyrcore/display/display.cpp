// display.cpp -- VyrDisplay: what every display shares, whatever draws its pixels.
//
// Sizes. A window (m_WindowSize) holds a picture area (m_AreaSize, centred at m_AreaOffset),
// onto which the render buffer (m_BufferSize) is zoomed. Flags 0x10 and 0x20 make the area
// follow the window; 0x40 and 0x80 switch zooming off, so that the buffer is the area.
// Widths are multiples of 4. A size change that would leave no picture keeps the old sizes.
//
// Frame pacing. The view calls Update once per engine cycle. A frame is drawn when more than
// 1024 / m_FrameRate ms passed since the last one (the play loop sleeps until then, see the
// output handler); the last 100 frame durations stay in a data ring, and every ~second the
// measured frame rate is taken. Redraw is Prepare, the rendering engine chain, Unprepare; the
// concrete display copies the blit list's rectangles in Unprepare and clears the list. A frame
// that fails before that still leaves an empty list, marked full so the next frame copies all.
//
// Input. The concrete display turns system events into VyrInteractionEvents and hands each to
// ProcessInteractionEvent: the display's own filter (F7: screenshot) first, then the view's.
// A window's close request is only recorded (RequestClose); the output handler serves it after
// its view loop, so no view is closed under the feet of its own event pump.
//
// Builds on the run-time classes, the configuration, the physical timer, the data ring, the
// blit list, the view and the world (its video switch and resource manager), and the output
// handler (its sound manager).
#include "vyrcore/display/display.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"

#include <new>
#include <stdio.h>
#include <string.h>

VYR_IMPLEMENT_CLASS_NOFACTORY(VyrDisplay, VyrObject, "Display")

// The display classes of the plug-in libraries, loaded when one of them is first asked for.
static VyrObjectLib static_LibWinG("VyrDisplayWinG", "vyrwing.dll", "wing32.dll");
static VyrObjectLib static_LibWinG256("VyrDisplayWinG256", "vyrwing.dll", "wing32.dll");
static VyrObjectLib static_LibWinDIB("VyrDisplayWinDIB", "vyrwindisp.dll", nullptr);
static VyrObjectLib static_LibWinDIB256("VyrDisplayWinDIB256", "vyrwindisp.dll", nullptr);
static VyrObjectLib static_LibWinExt("VyrDisplayWinExt", "vyrwinext.dll", nullptr);
static VyrObjectLib static_LibWinExt256("VyrDisplayWinExt256", "vyrwinext.dll", nullptr);
static VyrObjectLib static_LibDirectX("VyrDisplayDirectX", "vyrddraw.dll", "ddraw.dll");

VyrDisplay::VyrDisplay()
    : m_IsActive(1), m_InRedraw(0), m_ScreenShotRequested(0), m_pView(nullptr), m_MouseX(-100), m_MouseY(-100),
      m_FrameRate(0), m_MeasuredFrameRate(0), m_FrameCount(0), m_MeasureStartTime(0), m_LastFrameTime(0),
      m_TotalFrames(0), m_WindowSizeX(0), m_WindowSizeY(0), m_WindowPosX(0), m_WindowPosY(0), m_AreaSizeX(0),
      m_AreaSizeY(0), m_AreaOffsetX(0), m_AreaOffsetY(0), m_BufferSizeX(0), m_BufferSizeY(0), m_ZoomX(1.0),
      m_ZoomY(1.0), m_Flags(0), m_pUserData(nullptr), m_pRenderBuffer(nullptr), m_pBlitList(nullptr),
      m_pDataRing(nullptr), m_CloseRequested(0)
{
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
}

VyrDisplay::~VyrDisplay()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    VYR_ASSERT_MSG(m_pRenderBuffer == nullptr, "m_pRenderBuffer==0");
    VYR_ASSERT_MSG(m_pBlitList == nullptr, "m_pBlitList==0");
    VYR_ASSERT_MSG(m_pDataRing == nullptr, "m_pDataRing==0");
}

// --- lifecycle -----------------------------------------------------------------------------

enumOK VyrDisplay::Create(VyrDisplayCreateStruct* pCreateStruct)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (pCreateStruct && pCreateStruct->m_Size < int32_t(sizeof(VyrDisplayCreateStruct))) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrDisplayCreateStruct has invalid m_Size %d (correct: %d)",
                   int(pCreateStruct->m_Size), int(sizeof(VyrDisplayCreateStruct)));
        return NOT_OK;
    }
    if (!pCreateStruct) {
        m_WindowSizeX = m_WindowSizeY = 0;
        m_WindowPosX = m_WindowPosY = 0;
        m_AreaSizeX = 640;
        m_AreaSizeY = 480;
        m_ZoomX = m_ZoomY = 1.0;
        m_Flags = VYR_DISPLAY_FLAGS_DEFAULT;
        m_pUserData = nullptr;
    } else {
        m_WindowSizeX = pCreateStruct->m_WindowSizeX;
        m_WindowSizeY = pCreateStruct->m_WindowSizeY;
        m_AreaSizeX = pCreateStruct->m_AreaSizeX;
        m_AreaSizeY = pCreateStruct->m_AreaSizeY;
        m_WindowPosX = pCreateStruct->m_WindowPosX;
        m_WindowPosY = pCreateStruct->m_WindowPosY;
        m_ZoomX = pCreateStruct->m_ZoomX;
        m_ZoomY = pCreateStruct->m_ZoomY;
        m_Flags = pCreateStruct->m_Flags;
        m_pUserData = pCreateStruct->m_pUserData;
    }
    m_BufferSizeX = m_BufferSizeY = 0;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    m_FrameRate = pEnv ? pEnv->Search("DisplayFrameRate", VYR_DISPLAY_DEFAULT_FRAMERATE) : VYR_DISPLAY_DEFAULT_FRAMERATE;
    RecomputeSizes();
    if (OpenDisplay() != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "OpenDisplay() failed in VyrDisplay subclass");
        return NOT_OK;
    }
    if (OpenWindow() != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "OpenWindow() failed in VyrDisplay subclass");
        return NOT_OK;
    }
    TestArchitecture();
    m_LastFrameTime = VyrPhysicalTimer::GetTime();
    if (!m_pDataRing) {
        m_pDataRing = new (std::nothrow) VyrDataRing;
        if (!m_pDataRing || m_pDataRing->Create(VYR_DISPLAY_FRAMETIME_SAMPLES) != OK) {
            delete m_pDataRing;
            m_pDataRing = nullptr;
            return NOT_OK;
        }
    }
    return OK;
}

enumOK VyrDisplay::Destroy()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (CloseWindow() != OK)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "CloseWindow() failed.");
    enumOK result = CloseDisplay();
    // The frame-time ring is the base's own: it goes whatever the display answered.
    VyrDestroyAndDelete(m_pDataRing);
    return result;
}

enumOK VyrDisplay::OpenDisplay() { return OK; }

enumOK VyrDisplay::CloseDisplay() { return OK; }

enumOK VyrDisplay::OpenWindow() { return NOT_OK; }

enumOK VyrDisplay::CloseWindow() { return NOT_OK; }

enumOK VyrDisplay::ResizeWindow(int cx, int cy)
{
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "Size=(%d,%d).\n", cx, cy);
    return RecomputeSizes();
}

enumOK VyrDisplay::UpdateColormap(int paletteID, int flag) { return NOT_OK; }

enumOK VyrDisplay::UpdateColormapEntry(int index, int r, int g, int b, int flag) { return NOT_OK; }

enumOK VyrDisplay::Reconfigure(VyrWorld* pWorld) { return OK; }

enumOK VyrDisplay::SetWindowTitle(const char* pTitle) { return OK; }

enumOK VyrDisplay::RedrawBufferScreenShot() { return NOT_OK; }

// --- sizes ---------------------------------------------------------------------------------

enumOK VyrDisplay::RecomputeSizes()
{
    if (m_WindowSizeX < 0)
        m_WindowSizeX = 0;
    if (m_WindowSizeY < 0)
        m_WindowSizeY = 0;
    m_WindowSizeX &= ~3;

    int areaX = (m_Flags & VYR_DISPLAY_FLAG_FOLLOWWIDTH) || m_AreaSizeX == 0 ? m_WindowSizeX : m_AreaSizeX;
    int areaY = (m_Flags & VYR_DISPLAY_FLAG_FOLLOWHEIGHT) || m_AreaSizeY == 0 ? m_WindowSizeY : m_AreaSizeY;
    if (areaX > 0)
        areaX &= ~3;
    int bufferX = areaX, bufferY = areaY;
    double zoomX = 1.0, zoomY = 1.0;
    if (!(m_Flags & VYR_DISPLAY_FLAG_NOZOOMX) && m_ZoomX != 0.0) {
        bufferX = m_BufferSizeX ? m_BufferSizeX : areaX;
        if (bufferX > 0)
            bufferX &= ~3;
        zoomX = bufferX > 0 ? double(areaX) / double(bufferX) : 1.0;
    }
    if (!(m_Flags & VYR_DISPLAY_FLAG_NOZOOMY) && m_ZoomY != 0.0) {
        bufferY = m_BufferSizeY ? m_BufferSizeY : areaY;
        zoomY = bufferY > 0 ? double(areaY) / double(bufferY) : 1.0;
    }
    // No picture (an empty window or buffer): the old sizes stay, and with them the buffer.
    if (areaX <= 0 || areaY <= 0 || bufferX <= 0 || bufferY <= 0) {
        VYR_TRACE(0, "this=%p: no picture area in a %dx%d window; sizes kept.\n", static_cast<void*>(this),
                  m_WindowSizeX, m_WindowSizeY);
        return NOT_OK;
    }
    m_AreaSizeX = areaX;
    m_AreaSizeY = areaY;
    m_AreaOffsetX = (m_WindowSizeX - m_AreaSizeX) / 2;
    m_AreaOffsetY = (m_WindowSizeY - m_AreaSizeY) / 2;
    m_BufferSizeX = bufferX;
    m_BufferSizeY = bufferY;
    m_ZoomX = zoomX;
    m_ZoomY = zoomY;
    return OK;
}

// --- frames --------------------------------------------------------------------------------

enumOK VyrDisplay::Update(VyrWorld* pWorld, VyrRenderingEngine* pRenderer)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    bool bWorld = VYR_ASSERT_MSG(pWorld != nullptr, "pWorld") &&
                  VYR_ASSERT_MSG(pWorld->IsKindOf(VyrWorld::m_pClassType), "pWorld->IsKindOf((VyrWorld::m_pClassType))");
    VYR_ASSERT_MSG(pRenderer == nullptr || pRenderer->IsKindOf(VyrRenderingEngine::m_pClassType),
                   "pRenderer==0 || pRenderer->IsKindOf((VyrRenderingEngine::m_pClassType))");
    unsigned now = VyrPhysicalTimer::GetTime();
    if (!bWorld) {
        result = NOT_OK;
    } else if (GetTimeUntilNextFrame(now) == 0) {
        if (m_pDataRing)
            m_pDataRing->Insert(int(now - m_LastFrameTime));
        m_LastFrameTime = now;
        m_TotalFrames++;
        if (now - m_MeasureStartTime > 1024u) {
            m_MeasuredFrameRate = int(unsigned(m_FrameCount) * 1024u / (now - m_MeasureStartTime));
            m_MeasureStartTime = now;
            m_FrameCount = 0;
        }
        if (pWorld->IsVideoEnabled() && Redraw(pWorld, pRenderer) != OK)
            result = NOT_OK;
        m_FrameCount++;
    }
    if (EventLoop() != OK)
        result = NOT_OK;
    return result;
}

unsigned int VyrDisplay::GetTimeUntilNextFrame(unsigned int now)
{
    if (m_FrameRate <= 0)
        m_FrameRate = VYR_DISPLAY_DEFAULT_FRAMERATE;
    // A frame is due once more than this many ms passed since the last one.
    unsigned distance = 1024u / unsigned(m_FrameRate);
    unsigned passed = now - m_LastFrameTime;
    return passed > distance ? 0u : distance + 1u - passed;
}

enumOK VyrDisplay::Redraw(VyrWorld* pWorld, VyrRenderingEngine* pRenderer)
{
    if (m_InRedraw)
        return OK;
    m_InRedraw = 1;
    bool bPrepared = RedrawBufferPrepare() == OK;
    bool bDrawn = bPrepared && RedrawRendererExecute(pWorld, pRenderer) == OK;
    bool bShown = bDrawn && RedrawBufferUnprepare(1) == OK;
    if (!bDrawn && m_pBlitList) {
        // The frame never reached the copy that empties the list: empty it here, and copy
        // the whole picture next time, so rectangles do not pile up frame after frame.
        m_pBlitList->Clear();
        m_pBlitList->Fill();
    }
    m_InRedraw = 0;
    return bShown ? OK : NOT_OK;
}

enumOK VyrDisplay::RedrawRendererExecute(VyrWorld* pWorld, VyrRenderingEngine* pRenderer)
{
    if (!m_IsActive)
        return OK;
    if (!pRenderer)
        return NOT_OK;
    return pRenderer->Update(pWorld, this);
}

// --- input ---------------------------------------------------------------------------------

enumOK VyrDisplay::ProcessInteractionEvent(VyrInteractionEvent* pEvent)
{
    if (!pEvent)
        return NOT_OK;
    if (InputFilter(pEvent) == OK)
        return OK;
    if (m_pView && m_pView->InputFilter(pEvent) == OK)
        return OK;
    return NOT_OK;
}

enumOK VyrDisplay::InputFilter(VyrInteractionEvent* pEvent)
{
    if (!pEvent || pEvent->m_Data1 != VYR_KEYCODE_F7)
        return NOT_OK;
    if (pEvent->m_Type == VYR_EVENT_KEYDOWN)
        return OK;
    if (pEvent->m_Type == VYR_EVENT_KEYUP) {
        VYR_TRACE(0, "VYR_KEYCODE_F7 -> take screenshot\n");
        m_ScreenShotRequested = 1;
        return OK;
    }
    return NOT_OK;
}

enumVyrKeyCode VyrDisplay::XlatKeyCode(unsigned int systemCode)
{
    const VyrKeyCodeEntry* pTable = GetKeyCodeTable();
    if (!pTable) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "No Keycode <-> MonitorCode translation table defined for this architecture");
        return VYR_KEYCODE_NONE;
    }
    for (; pTable->m_KeyCode != VYR_KEYCODE_LAST; pTable++)
        if (pTable->m_SystemCode == systemCode)
            return enumVyrKeyCode(pTable->m_KeyCode);
    return VYR_KEYCODE_NONE;
}

// --- what a plug-in display may ask of its view and world ----------------------------------

int VyrDisplay::GetViewID() const { return m_pView ? m_pView->GetViewID() : 0; }

unsigned int VyrDisplay::GetViewPaletteID() const { return m_pView ? m_pView->GetPaletteID() : 0; }

unsigned int VyrDisplay::GetViewFontID() const { return m_pView ? m_pView->GetFontID() : 0; }

int VyrDisplay::HasWorld() const { return m_pView && m_pView->GetWorld(); }

VyrResourceManager* VyrDisplay::GetWorldResourceManager() const
{
    return m_pView && m_pView->GetWorld() ? m_pView->GetWorld()->GetResourceManager() : nullptr;
}

VyrSoundManager* VyrDisplay::GetSoundManager() const
{
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    return pHandler ? pHandler->GetSoundManager() : nullptr;
}

// --- titles and diagnostics ----------------------------------------------------------------

void VyrDisplay::GetDefaultWindowTitle(char* pBuffer, int BufLen)
{
    if (!pBuffer || !VYR_ASSERT_MSG(BufLen > 128, "BufLen>128"))
        return;
    pBuffer[0] = 0;
    if (!m_pView)
        return;
    const char* pApplication = VyrGetApplicationName();
    const char* pWorld = m_pView->GetWorld() ? m_pView->GetWorld()->GetTypeName() : "";
    snprintf(pBuffer, size_t(BufLen), "%.40s: %.40s [%.40s-%d]", pApplication, pWorld, GetTypeName(),
             m_pView->GetViewID());
    VYR_ASSERT_MSG(strlen(pBuffer) < 128, "strlen(pBuffer)<128");
}

void VyrDisplay::TestArchitecture()
{
    VYR_PROTOCOL(this, "VyrDisplay type: %s\n", GetTypeName());
    VYR_PROTOCOL(this, "window %dx%d at (%d,%d), picture area %dx%d at (%d,%d)\n", m_WindowSizeX, m_WindowSizeY,
                 m_WindowPosX, m_WindowPosY, m_AreaSizeX, m_AreaSizeY, m_AreaOffsetX, m_AreaOffsetY);
    VYR_PROTOCOL(this, "render buffer %dx%d, zoom %.3f x %.3f, flags $%02X, frame rate %d\n", m_BufferSizeX,
                 m_BufferSizeY, m_ZoomX, m_ZoomY, m_Flags, m_FrameRate);
}
