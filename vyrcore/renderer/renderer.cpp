// renderer.cpp -- VyrRenderingEngine: the chain of rendering engines of one view.
// The head is what the output handler creates; engines attached by class name are linked
// directly behind the one they were attached to, so the chain made by the head's Create is
// head -> overlay engine -> debug engine. A frame walks the chain twice (prepare the blit
// list, render) and then contracts the blit list on the head. Input events walk it too.
// Builds on the run-time classes, the display (its blit list and buffer size) and the
// reporting macros.
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/display/display.h"
#include "vyrcore/error/report.h"

VYR_IMPLEMENT_CLASS(VyrRenderingEngine, VyrObject, "Renderer")

// The debug-page engine lives in the debugger plug-in. The first script engine loads that
// plug-in for its debugger; naming the library here lets a head created before any script ran
// find the engine too. Without the plug-in the attachment fails quietly.
static VyrObjectLib static_DebugEngineLib("VyrRenderingEngineDebug", "vyrinspect.dll", nullptr);

const char* const VyrRendererDebugPageName[] = {
    "No debugging display", "Framerate",       "Debug: Bitmaps",        "Debug: BlitList",
    "Debug: Palette",       "Debug: System",   "Debug: SoundManager",   "Debug: User defined 1",
    "Debug: User defined 2", "Debug: User defined 3", nullptr};

VyrRenderingEngine::VyrRenderingEngine() : m_pView(nullptr), m_DebugPage(0) {}

VyrRenderingEngine::~VyrRenderingEngine()
{
    // Destroy must have emptied the chain behind the head, and the head is never linked.
    VYR_ASSERT_MSG(m_pPrev == nullptr && m_pNext == nullptr, "m_pPrev==0 && m_pNext==0");
}

enumOK VyrRenderingEngine::Create(void* pParam)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    // Only a head in no chain attaches the standard engines: an attached engine is already
    // linked when its own Create runs. The later attachment ends up nearer the head.
    if (!m_pPrev && !m_pNext) {
        AttachOverlay("VyrRenderingEngineDebug", nullptr);
        AttachOverlay("VyrRenderingEngineOverlay", nullptr);
    }
    return OK;
}

enumOK VyrRenderingEngine::Destroy()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (m_pPrev)
        return OK;  // engines behind the head are destroyed by the head
    while (m_pNext) {
        VyrRenderingEngine* pEngine = m_pNext;
        pEngine->Destroy();
        pEngine->Remove();
        delete pEngine;
    }
    return OK;
}

enumOK VyrRenderingEngine::AttachOverlay(const char* pTypeName, void* pParam)
{
    VYR_TRACE(0, "this=%p type=%s.\n", static_cast<void*>(this), pTypeName ? pTypeName : "");
    if (!pTypeName)
        return NOT_OK;
    VyrObjectType* pRendererType = VyrObjectType::GetType(pTypeName, 1);
    if (!pRendererType)
        return NOT_OK;
    // A class of another kind is no rendering engine; creating it would call its object
    // through slots it does not have.
    if (!pRendererType->IsKindOf(VyrRenderingEngine::m_pClassType)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "Class '%s' is not a VyrRenderingEngine class",
                   pRendererType->GetTypeName());
        return NOT_OK;
    }
    VyrObject* pObject = pRendererType->CreateObject();
    if (!pObject) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "unable to instantiate '%s'", pTypeName);
        return NOT_OK;
    }
    VyrRenderingEngine* pRenderer = static_cast<VyrRenderingEngine*>(pObject);
    VYR_ASSERT_MSG(pRenderer->IsInstanceOf(pTypeName), "pRenderer->IsInstanceOf(pTypeName)");
    VYR_ASSERT_MSG(pRenderer->IsKindOf(pRendererType), "pRenderer->IsKindOf(pRendererType)");
    pRenderer->SetView(m_pView);
    pRenderer->InsertAfter(this);
    VYR_ASSERT_MSG(pRenderer->GetPrev(), "pRenderer->GetPrev()");
    if (pRenderer->Create(pParam) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "%s::Create() failed!", pTypeName);
        pRenderer->Destroy();
        pRenderer->Remove();
        delete pRenderer;
    }
    return OK;
}

enumOK VyrRenderingEngine::Update(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    VYR_ASSERT_MSG(GetPrev() == nullptr, "GetPrev()==0");
    if (!pWorld) {
        VYR_ASSERT_MSG(false, "No VyrWorld passed to VyrRenderingEngine");
        return NOT_OK;
    }
    if (!pDisplay) {
        VYR_ASSERT_MSG(false, "No VyrDisplay passed to VyrRenderingEngine");
        return NOT_OK;
    }
    for (VyrRenderingEngine* p = this; p; p = p->m_pNext)
        if (p->BlitListPrepare(pWorld, pDisplay) != OK)
            return NOT_OK;
    for (VyrRenderingEngine* p = this; p; p = p->m_pNext)
        if (p->Render(pWorld, pDisplay) != OK)
            return NOT_OK;
    return BlitListUnprepare(pWorld, pDisplay);
}

enumOK VyrRenderingEngine::InputFilter(VyrInteractionEvent* pEvent)
{
    if (pEvent && (pEvent->m_Type == VYR_EVENT_KEYDOWN || pEvent->m_Type == VYR_EVENT_KEYUP) &&
        pEvent->m_Data1 == VYR_KEYCODE_D) {
        VYR_TRACE(0, "VYR_KEYCODE_D\n");
        if (pEvent->m_Type == VYR_EVENT_KEYUP)
            m_DebugPage = (m_DebugPage + 1) % VYR_RENDERER_DEBUGPAGES;
    }
    return m_pNext ? m_pNext->InputFilter(pEvent) : NOT_OK;
}

enumOK VyrRenderingEngine::BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VYR_ASSERT_MSG(pWorld != nullptr, "pWorld!=0");
    if (!VYR_ASSERT_MSG(pDisplay != nullptr, "pDisplay!=0"))
        return NOT_OK;
    // A derived engine that does not mark its own rectangles may change anything.
    if (GetVyrObjectType() != VyrRenderingEngine::m_pClassType && pDisplay->GetBlitList())
        pDisplay->GetBlitList()->Fill();
    return OK;
}

enumOK VyrRenderingEngine::Render(VyrWorld* pWorld, VyrDisplay* pDisplay) { return OK; }

enumOK VyrRenderingEngine::BlitListUnprepare(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VYR_ASSERT_MSG(pWorld != nullptr, "pWorld!=0");
    VYR_ASSERT_MSG(GetPrev() == nullptr, "GetPrev()==0");
    if (!VYR_ASSERT_MSG(pDisplay != nullptr, "pDisplay!=0"))
        return NOT_OK;
    if (pDisplay->GetBlitList())
        pDisplay->GetBlitList()->Contract(pDisplay->GetBufferSizeX(), pDisplay->GetBufferSizeY());
    return OK;
}

