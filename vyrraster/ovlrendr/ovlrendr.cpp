// ovlrendr.cpp -- VyrRenderingEngineOverlay: a thin rendering engine over VyrOverlayPainter.
// The overlay (in the kernel library) runs the scripts, motors and hit tests and refills its
// draw list each turn; this engine only reads that list, draws it into the display's render
// buffer and writes each object's screen rectangle back. Builds on ovlrendr.h, the display's
// seam (render buffer, blit list, the world's resource manager) and the overlay.
#include "vyrraster/ovlrendr/ovlrendr.h"

#include "vyrcore/display/display.h"
#include "vyrcore/error/report.h"

VYR_IMPLEMENT_CLASS(VyrRenderingEngineOverlay, VyrRenderingEngine, nullptr)

VyrRenderingEngineOverlay::VyrRenderingEngineOverlay() {}

VyrRenderingEngineOverlay::~VyrRenderingEngineOverlay() {}

enumOK VyrRenderingEngineOverlay::Destroy()
{
    m_Painter.Release();
    return VyrRenderingEngine::Destroy();
}

int VyrRenderingEngineOverlay::IsFirstToDraw() const
{
    for (const VyrRenderingEngine* p = GetPrev(); p; p = p->GetPrev())
        if (p->GetVyrObjectType() != VyrRenderingEngine::m_pClassType)
            return 0;
    return 1;
}

enumOK VyrRenderingEngineOverlay::BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VYR_ASSERT_MSG(pWorld != nullptr, "pWorld!=0");
    if (!VYR_ASSERT_MSG(pDisplay != nullptr, "pDisplay!=0"))
        return NOT_OK;
    m_Painter.Prepare(VyrOverlay::FindForView(GetView()), pDisplay->GetWorldResourceManager(),
                      pDisplay->GetRenderBuffer(), pDisplay->GetBlitList());
    return OK;
}

enumOK VyrRenderingEngineOverlay::Render(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    if (!VYR_ASSERT_MSG(pDisplay != nullptr, "pDisplay!=0"))
        return NOT_OK;
    m_Painter.Render(VyrOverlay::FindForView(GetView()), pDisplay->GetRenderBuffer(), IsFirstToDraw());
    return OK;
}
