// blockrend.cpp -- TestBlockRenderer: the fixed picture of the window display's game tests.
// Builds on blockrend.h, the display base and the render buffer.
#include "tests/vyrwindisp/blockrend.h"

#include "vyrcore/display/display.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

VYR_IMPLEMENT_CLASS(TestBlockRenderer, VyrRenderingEngine, nullptr)

enumOK TestBlockRenderer::Render(VyrWorld* pWorld, VyrDisplay* pDisplay)
{
    VyrRenderBuffer* pBuffer = pDisplay ? pDisplay->GetRenderBuffer() : nullptr;
    if (!pBuffer)
        return NOT_OK;
    pBuffer->ClearBuffer(0);
    for (const TestBlock& b : kTestBlocks)
        pBuffer->FillRect(b.X, b.Y, b.X + b.W, b.Y + b.H, b.Colour);
    return VyrRenderingEngine::Render(pWorld, pDisplay);
}
