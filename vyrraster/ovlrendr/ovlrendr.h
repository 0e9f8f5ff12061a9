// ovlrendr.h -- VyrRenderingEngineOverlay: the rendering engine that draws a view's overlay.
// The renderer chain's head attaches it by class name; it registers itself from the raster
// library. Each frame it finds the overlay of its view and hands the overlay's draw list to a
// VyrOverlayPainter: in the prepare pass the painter marks in the blit list what changes, in the
// render pass it draws that and writes each object's screen rectangle back for the hit test.
// Builds on the rendering engine and display seams, the overlay and the overlay painter.
#ifndef VYR_OVLRENDR_H
#define VYR_OVLRENDR_H

#include "vyrcore/renderer/renderer.h"
#include "vyrraster/ovlrendr/ovlpaint.h"

class VYR_EXPORT VyrRenderingEngineOverlay : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(VyrRenderingEngineOverlay)
public:
    VyrRenderingEngineOverlay();
    ~VyrRenderingEngineOverlay() override;

    // The head's Destroy (or the view's, for a head of this class), before delete: lets go of
    // the bitmaps held while the world's resource manager still exists; a head also tears down
    // the engines behind it. Safe twice. Pair: Create (the base's).
    enumOK Destroy() override;

    // What the last frame repainted, for diagnostics and tests.
    const VyrOverlayPainter& GetPainter() const { return m_Painter; }

protected:
    // Update, in the prepare pass: marks where overlay objects change (or fills the list when
    // the whole overlay is drawn anew). No overlay: marks nothing. Pair: Render.
    enumOK BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay) override;
    // Update, in the render pass: draws what the prepare pass found due, bottom object first.
    // When every engine before this one is a plain VyrRenderingEngine (nothing is drawn below
    // the overlay), the repainted area is cleared to colour 0 first.
    enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay) override;

private:
    // 1 when no engine before this one draws anything.
    int IsFirstToDraw() const;

    VyrOverlayPainter m_Painter;
};

#endif
