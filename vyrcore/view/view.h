// view.h -- VyrView: binds one world to one display, one rendering engine chain and one
// overlay. The output handler creates, opens, updates, closes and destroys views; displays and
// renderers find their world and their siblings through their view. A view is a plain object
// (not a run-time class) with an ID that is never given out twice in a run. Builds on the
// display creation record; world, display, renderer and overlay are held by pointer.
#ifndef VYR_VIEW_H
#define VYR_VIEW_H

#include "vyrcore/display/display.h"

class VyrWorld;
class VyrDisplay;
class VyrRenderingEngine;
class VyrOverlay;
class VyrObjectType;
struct VyrInteractionEvent;

class VYR_EXPORT VyrView {
public:
    // Takes the next view ID.
    VyrView();
    ~VyrView();
    VyrView(const VyrView&) = delete;
    VyrView& operator=(const VyrView&) = delete;

    // Creates the overlay (loading overlayID, or the world's preferred overlay), then the
    // display and the renderer through the output handler. The caller's create record is not
    // changed: the view works on a copy. A failure closes what was made ("unable to open view").
    enumOK Open(VyrWorld* pWorld, VyrObjectType* pDisplayType, VyrObjectType* pRendererType,
                VyrDisplayCreateStruct* pCreateStruct, unsigned int overlayID, void* pRendererParam);
    // Destroys renderer, display and overlay; the world stays set until Destroy.
    enumOK Close();
    // Requires Close; forgets the world.
    enumOK Destroy();
    // Once per engine cycle: the overlay's turn, then the display's Update.
    enumOK Update();
    // The renderer chain, the overlay, then the output handler; OK when one consumed it.
    enumOK InputFilter(VyrInteractionEvent* pEvent);
    enumOK Reconfigure(VyrWorld* pWorld);

    int GetViewID() const { return m_ViewID; }
    VyrWorld* GetWorld() const { return m_pWorld; }
    VyrDisplay* GetDisplay() const { return m_pDisplay; }
    VyrRenderingEngine* GetRenderer() const { return m_pRenderer; }
    VyrOverlay* GetOverlay() const { return m_pOverlay; }
    unsigned int GetPaletteID() const { return m_PaletteID; }
    unsigned int GetCursorID() const { return m_CursorID; }
    unsigned int GetFontID() const { return m_FontID; }

    // The last view ID handed out in this run.
    static int m_HighestViewID;

private:
    int m_ViewID;
    VyrWorld* m_pWorld;
    VyrDisplay* m_pDisplay;
    VyrRenderingEngine* m_pRenderer;
    VyrOverlay* m_pOverlay;
    unsigned int m_PaletteID;
    unsigned int m_CursorID;
    unsigned int m_FontID;
    VyrDisplayCreateStruct m_CreateStruct;  // the working copy Open hands to the display
};

#endif
