// renderer.h -- VyrRenderingEngine: a view's renderer is a chain of rendering engines. The
// head is created for the view by the output handler; its Create attaches, by class name, the
// overlay engine and the debug-page engine behind it. Once per drawn frame the display asks
// the head to update: every engine first marks in the display's blit list what it will change,
// then every engine draws into the render buffer, and the head contracts the blit list.
// Input events walk the chain too (the D key turns the debug pages). Builds on the run-time
// classes and the input event record; displays and worlds are only held by pointer here.
#ifndef VYR_RENDERER_H
#define VYR_RENDERER_H

#include "vyrcore/display/event.h"
#include "vyrcore/utils/chain.h"
#include "vyrcore/vyrobj/vyrobj.h"

class VyrView;
class VyrWorld;
class VyrDisplay;

// Debug pages 0 ... 9; page 0 shows nothing.
#define VYR_RENDERER_DEBUGPAGES 10

// Names of the debug pages in page order, ended by a null pointer.
extern VYR_EXPORT const char* const VyrRendererDebugPageName[];

class VYR_EXPORT VyrRenderingEngine : public VyrObject, public VyrChainLinks<VyrRenderingEngine> {
    VYR_DECLARE_CLASS(VyrRenderingEngine)
public:
    VyrRenderingEngine();
    ~VyrRenderingEngine() override;
    VyrRenderingEngine(const VyrRenderingEngine&) = delete;
    VyrRenderingEngine& operator=(const VyrRenderingEngine&) = delete;

    // Output handler for the head after SetView; AttachOverlay for each attached engine, which
    // is already linked then. Base: a head in no chain attaches "VyrRenderingEngineDebug" and
    // "VyrRenderingEngineOverlay"; OK whether or not they exist. Pair: Destroy.
    virtual enumOK Create(void* pParam);
    // The view for the head before delete (destroys, unlinks and deletes every engine behind
    // it); the head for each attached engine. Base: OK. Safe twice. Pair: Create.
    virtual enumOK Destroy();
    // Head's Create (or a game): creates an engine by class name (loading its plug-in) and
    // links it directly after this one. NOT_OK when the class does not exist or fails.
    virtual enumOK AttachOverlay(const char* pTypeName, void* pParam);
    // The display's redraw, on the head only: prepare the blit list, render, contract.
    virtual enumOK Update(VyrWorld* pWorld, VyrDisplay* pDisplay);
    // The view, first of its filters; each engine hands the event on to the next. Base: the
    // D key's release turns the debug page; nothing is consumed by the base.
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent);

    void SetView(VyrView* pView) { m_pView = pView; }
    VyrView* GetView() const { return m_pView; }
    int GetDebugPage() const { return m_DebugPage; }
    void SetDebugPage(int page) { m_DebugPage = page; }

protected:
    // Update, for every engine from the head on: marks in the display's blit list what this
    // engine will change. Base: a derived engine that does not override it fills the list.
    virtual enumOK BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay);
    // Update, for every engine after all prepared: draws into the display's render buffer.
    // Base: OK, draws nothing.
    virtual enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay);
    // Update, on the head after all rendered: contracts the display's blit list.
    virtual enumOK BlitListUnprepare(VyrWorld* pWorld, VyrDisplay* pDisplay);

    VyrView* m_pView;
    int m_DebugPage;
};

#endif
