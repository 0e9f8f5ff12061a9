// overlay.h -- VyrOverlay and VyrOverlayObject: a flat layer of interactive objects drawn over
// a view (buttons, panels, cursors). Each object has a position, a name, a frame table played
// by its own motor and seven visual states tied to mouse interaction; the overlay holds the
// object list, its own script engine, and reacts to keyboard and mouse events by running
// script labels. Overlays are archive resources with a format of their own. Each view owns
// one overlay. The overlay keeps the logic and a Z-ordered draw list; the overlay rendering
// engine of the raster library draws that list and writes back each object's screen
// rectangle, which the hit test uses.
// Builds on the script engine, the frame-table motor, the sorted list, the disk archive and
// resource manager, and the world (whose commands the overlay's script falls back to).
#ifndef VYR_OVERLAY_H
#define VYR_OVERLAY_H

#include "vyrcore/display/event.h"
#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

class VyrView;
class VyrWorld;
class VyrOverlay;
class VyrFrameTableMotor;

// Object states; 0 ... 2 are set by scripts only.
#define VYR_OVERLAY_OBJECT_STATES 7
#define VYR_OVERLAY_STATE_MOUSEENTER 3
#define VYR_OVERLAY_STATE_MOUSELEAVE 4
#define VYR_OVERLAY_STATE_BUTTONDOWN 5
#define VYR_OVERLAY_STATE_BUTTONUP 6
// Object flag: takes no part in mouse interaction.
#define VYR_OVERLAY_OBJECTFLAG_NOMOUSE 4u
#define VYR_OVERLAY_NAMELEN 64

class VYR_EXPORT VyrOverlayObject {
public:
    VyrOverlayObject(VyrOverlay* pOverlay, int x, int y, int z);
    ~VyrOverlayObject();
    VyrOverlayObject(const VyrOverlayObject&) = delete;
    VyrOverlayObject& operator=(const VyrOverlayObject&) = delete;

    unsigned int GetID() const { return m_ID; }
    const char* GetName() const { return m_Name; }
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    int GetZ() const { return m_Z; }
    unsigned int GetFlags() const { return m_Flags; }
    VyrFrameTableMotor* GetMotor() const { return m_pMotor; }
    VyrOverlayObject* GetNext() const { return m_pNext; }
    VyrOverlayObject* GetPrev() const { return m_pPrev; }

    // The rest of the object's interface (frame table, state, events, screen rectangle) is the
    // overlay module's to complete.

private:
    friend class VyrOverlay;
    VyrOverlay* m_pOverlay;
    unsigned int m_ID;
    int m_X, m_Y, m_Z;
    uint32_t m_Param[6];
    uint16_t m_Param16[6];
    int32_t m_ScreenLeft, m_ScreenTop, m_ScreenRight, m_ScreenBottom;
    unsigned int m_Flags;
    char m_Name[VYR_OVERLAY_NAMELEN];
    unsigned int m_StateMap[VYR_OVERLAY_OBJECT_STATES];
    VyrFrameTableMotor* m_pMotor;
    VyrOverlayObject* m_pNext;
    VyrOverlayObject* m_pPrev;
};

// What the view reads and calls. The overlay module completes the class (object list,
// commands, events, draw list) behind this interface.
class VYR_EXPORT VyrOverlay {
public:
    // pView: the owning view (held, never called); pWorld: the world whose archives, resource
    // manager and commands the overlay uses.
    VyrOverlay(VyrView* pView, VyrWorld* pWorld);
    virtual ~VyrOverlay();
    VyrOverlay(const VyrOverlay&) = delete;
    VyrOverlay& operator=(const VyrOverlay&) = delete;

    // The view when it opens (and LOADOVERLAY): loads overlay resource ID from the world's
    // archives, replacing the objects held. NOT_OK with a report on any failure.
    virtual enumOK LoadFromArchive(unsigned int ID);
    // The view, once per engine cycle before the display's update: runs due script messages,
    // advances the motors and rebuilds the draw list.
    virtual enumOK Update();
    // The overlay's key events (ONKEYDOWN / ONKEYUP).
    virtual enumOK OnKeyEvent(VyrInteractionEvent* pEvent);
    // The view, after the renderer chain: mouse and key events. OK when consumed (a button
    // press over an interactive object); moves and keys are never consumed.
    enumOK InputFilter(VyrInteractionEvent* pEvent);

    int IsLoaded() const { return m_bLoaded; }
    unsigned int GetPaletteID() const { return m_PaletteID; }
    unsigned int GetCursorID() const { return m_CursorID; }
    unsigned int GetFontID() const { return m_FontID; }
    int GetWindowSizeX() const { return m_WindowSizeX; }
    int GetWindowSizeY() const { return m_WindowSizeY; }
    int GetAreaSizeX() const { return m_AreaSizeX; }
    int GetAreaSizeY() const { return m_AreaSizeY; }
    unsigned int GetDisplayFlags() const { return m_DisplayFlags; }
    VyrView* GetView() const { return m_pView; }
    VyrWorld* GetWorld() const { return m_pWorld; }

protected:
    VyrView* m_pView;
    VyrWorld* m_pWorld;
    int m_bLoaded;
    uint32_t m_Param1;
    uint32_t m_Param2;
    unsigned int m_PaletteID;
    unsigned int m_ScriptID;
    unsigned int m_CursorID;
    unsigned int m_FontID;
    int m_WindowSizeX;
    int m_WindowSizeY;
    int m_AreaSizeX;
    int m_AreaSizeY;
    unsigned int m_DisplayFlags;
    VyrOverlayObject* m_pFirstObject;
    int m_ObjectCount;
};

#endif
