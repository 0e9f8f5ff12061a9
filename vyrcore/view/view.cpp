// view.cpp -- VyrView: one world shown through one display, one rendering engine chain and
// one overlay. Open makes the overlay first (its resource may give the window's size, flags
// and the palette, cursor and font), then asks the output handler for the display and the
// renderer; any failure undoes what was made. Open works on a copy of the caller's creation
// record, so the caller's record stays as it was. The order of the end is fixed: Close (the
// owned objects go), Destroy (the world is forgotten), delete.
// Builds on the output handler (which chooses and creates display and renderer), the display,
// the rendering engine, the overlay and the world.
#include "vyrcore/view/view.h"
#include "vyrcore/error/report.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/overlay/overlay.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/world/world.h"

#include <new>
#include <string.h>

int VyrView::m_HighestViewID = 0;

// Every operation of a view leaves this line in the debug log and the output handler's
// protocol.
#define VYR_VIEW_TRACE()                                                                           \
    do {                                                                                           \
        VYR_TRACE(0, "this=%p ID=%d.\n", static_cast<void*>(this), m_ViewID);                      \
        if (global_pOutputHandler)                                                                 \
            VYR_PROTOCOL(global_pOutputHandler, "this=%p ID=%d.\n", static_cast<void*>(this), m_ViewID); \
    } while (0)

VyrView::VyrView()
    : m_ViewID(0), m_pWorld(nullptr), m_pDisplay(nullptr), m_pRenderer(nullptr), m_pOverlay(nullptr), m_PaletteID(0),
      m_CursorID(0), m_FontID(0)
{
    memset(&m_CreateStruct, 0, sizeof(m_CreateStruct));
    m_HighestViewID++;
    VYR_ASSERT_MSG(VyrView::m_HighestViewID > 0, "VyrView::m_HighestViewID > 0");
    m_ViewID = m_HighestViewID;
    VYR_VIEW_TRACE();
}

VyrView::~VyrView()
{
    VYR_VIEW_TRACE();
    VYR_ASSERT_MSG(m_pDisplay == nullptr, "m_pDisplay==0");
    VYR_ASSERT_MSG(m_pRenderer == nullptr, "m_pRenderer==0");
    VYR_ASSERT_MSG(m_pWorld == nullptr, "m_pWorld==0");
    VYR_ASSERT_MSG(m_ViewID > 0 && m_ViewID <= VyrView::m_HighestViewID,
                   "m_ViewID>0 && m_ViewID<=VyrView::m_HighestViewID");
    VYR_ASSERT_MSG(m_pOverlay == nullptr, "m_pOverlay==0");
}

enumOK VyrView::Open(VyrWorld* pWorld, VyrObjectType* pDisplayType, VyrObjectType* pRendererType,
                     VyrDisplayCreateStruct* pCreateStruct, unsigned int overlayID, void* pRendererParam)
{
    VYR_VIEW_TRACE();
    VYR_ASSERT_MSG(m_pWorld == nullptr, "m_pWorld==0");
    VYR_ASSERT_MSG(m_pDisplay == nullptr, "m_pDisplay==0");
    VYR_ASSERT_MSG(m_pRenderer == nullptr, "m_pRenderer==0");
    VYR_ASSERT_MSG(m_pOverlay == nullptr, "m_pOverlay==0");
    VYR_ASSERT_MSG(VyrIsKernelRunning(), "VyrGetKernel()!=0");
    if (m_pDisplay || m_pRenderer || m_pOverlay)
        return NOT_OK;  // opened before: never lose what is held

    m_pWorld = pWorld;
    if (m_pWorld) {
        m_PaletteID = m_pWorld->GetPaletteID();
        m_CursorID = m_pWorld->GetCursorID();
        m_FontID = m_pWorld->GetFontID();
    }

    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (!pHandler) {
        VYR_ASSERT_MSG(false, "No OutputHandler in VyrView::Open()");
        return NOT_OK;
    }
    VYR_ASSERT_MSG(pHandler->IsKindOf(VyrOutputHandler::m_pClassType),
                   "pOutputHandler->IsKindOf((VyrOutputHandler::m_pClassType))");

    bool bOK = VYR_ASSERT_MSG(m_pWorld != nullptr, "pWorld");
    if (bOK) {
        m_pOverlay = new (std::nothrow) VyrOverlay(this, m_pWorld);
        bOK = m_pOverlay != nullptr;
    }
    if (bOK) {
        if (overlayID == 0)
            overlayID = m_pWorld->GetPreferredOverlayID();
        if (overlayID != 0)
            bOK = m_pOverlay->LoadFromArchive(overlayID) == OK;
    }
    if (bOK) {
        // The display gets a copy; a record shorter than the engine's is copied only as far as
        // it goes (the display then refuses it by its size).
        memset(&m_CreateStruct, 0, sizeof(m_CreateStruct));
        if (pCreateStruct) {
            size_t size = pCreateStruct->m_Size > 0 ? size_t(pCreateStruct->m_Size) : sizeof(pCreateStruct->m_Size);
            memcpy(&m_CreateStruct, pCreateStruct, size < sizeof(m_CreateStruct) ? size : sizeof(m_CreateStruct));
        } else {
            m_CreateStruct.m_Size = int32_t(sizeof(m_CreateStruct));
        }
        if (m_pOverlay->IsLoaded()) {
            if (m_CreateStruct.m_WindowSizeX == 0)
                m_CreateStruct.m_WindowSizeX = m_pOverlay->GetWindowSizeX();
            if (m_CreateStruct.m_WindowSizeY == 0)
                m_CreateStruct.m_WindowSizeY = m_pOverlay->GetWindowSizeY();
            if (m_CreateStruct.m_AreaSizeX == 0)
                m_CreateStruct.m_AreaSizeX = m_pOverlay->GetAreaSizeX();
            if (m_CreateStruct.m_AreaSizeY == 0)
                m_CreateStruct.m_AreaSizeY = m_pOverlay->GetAreaSizeY();
            if (m_CreateStruct.m_Flags == 0)
                m_CreateStruct.m_Flags = m_pOverlay->GetDisplayFlags();
        }
        if (m_pOverlay->GetPaletteID())
            m_PaletteID = m_pOverlay->GetPaletteID();
        if (m_pOverlay->GetCursorID())
            m_CursorID = m_pOverlay->GetCursorID();
        if (m_pOverlay->GetFontID())
            m_FontID = m_pOverlay->GetFontID();

        m_pDisplay = pHandler->CreateDisplay(this, pDisplayType, &m_CreateStruct);
        bOK = m_pDisplay != nullptr;
        if (bOK)
            VYR_ASSERT_MSG(m_pDisplay->IsKindOf(VyrDisplay::m_pClassType), "m_pDisplay->IsKindOf((VyrDisplay::m_pClassType))");
    }
    if (bOK) {
        m_pRenderer = pHandler->CreateRenderer(this, pRendererType, pRendererParam);
        bOK = m_pRenderer != nullptr;
        if (bOK)
            VYR_ASSERT_MSG(m_pRenderer->IsKindOf(VyrRenderingEngine::m_pClassType),
                           "m_pRenderer->IsKindOf((VyrRenderingEngine::m_pClassType))");
    }
    if (bOK)
        return OK;

    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "unable to open view");
    Close();
    return NOT_OK;
}

enumOK VyrView::Close()
{
    VYR_VIEW_TRACE();
    VyrDestroyAndDelete(m_pRenderer);
    VyrDestroyAndDelete(m_pDisplay);
    delete m_pOverlay;
    m_pOverlay = nullptr;
    return OK;
}

enumOK VyrView::Destroy()
{
    VYR_VIEW_TRACE();
    VYR_ASSERT_MSG(m_pDisplay == nullptr || !"Close the VyrView before destroying it!",
                   "m_pDisplay==0 || !\"Close the VyrView before destroying it!\"");
    VYR_ASSERT_MSG(m_pOverlay == nullptr || !"Close the VyrView before destroying it!",
                   "m_pOverlay==0 || !\"Close the VyrView before destroying it!\"");
    VYR_ASSERT_MSG(m_pRenderer == nullptr || !"Close the VyrView before destroying it!",
                   "m_pRenderer==0 || !\"Close the VyrView before destroying it!\"");
    m_pWorld = nullptr;
    return OK;
}

enumOK VyrView::Update()
{
    VYR_TRACE(4, "this=%p ID=%d.\n", static_cast<void*>(this), m_ViewID);
    if (m_pOverlay)
        m_pOverlay->Update();
    if (!m_pDisplay || !m_pRenderer) {
        VYR_ASSERT_MSG(false, "cannot update view using NULL VyrDisplay or VyrRenderingEngine");
        return NOT_OK;
    }
    return m_pDisplay->Update(m_pWorld, m_pRenderer);
}

enumOK VyrView::InputFilter(VyrInteractionEvent* pEvent)
{
    VYR_TRACE(4, "this=%p ID=%d.\n", static_cast<void*>(this), m_ViewID);
    // Whatever the event sets off, this view stays until the walk is over.
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (pHandler)
        pHandler->EnterViewEvent();
    enumOK result = NOT_OK;
    if (m_pRenderer && m_pRenderer->InputFilter(pEvent) == OK)
        result = OK;
    else if (m_pOverlay && m_pOverlay->InputFilter(pEvent) == OK)
        result = OK;
    else if (pHandler && pHandler->InputFilter(pEvent, this) == OK)
        result = OK;
    if (pHandler)
        pHandler->LeaveViewEvent();
    return result;
}

enumOK VyrView::Reconfigure(VyrWorld* pWorld)
{
    VYR_VIEW_TRACE();
    if (m_pDisplay && m_pDisplay->Reconfigure(pWorld) != OK)
        return NOT_OK;
    return OK;
}
