// overlay.h -- VyrOverlay and VyrOverlayObject: a flat layer of interactive objects drawn over
// a view (buttons, panels, cursors). Each object has a position, a name, a frame table played
// by its own motor and seven visual states tied to mouse interaction; the overlay holds the
// object list, its own script engine, and reacts to keyboard and mouse events by running
// script labels. Overlays are archive resources with a format of their own. Each view owns
// one overlay. The overlay keeps the logic and a Z-ordered draw list; the overlay rendering
// engine of the raster library draws that list and writes back each object's screen
// rectangle, which the hit test uses.
// Builds on the script engine and message queue, the frame-table motor, the disk archive and
// resource manager, and the world (whose commands the overlay's script falls back to).
#ifndef VYR_OVERLAY_H
#define VYR_OVERLAY_H

#include "vyrcore/display/event.h"
#include "vyrcore/renderer/sortlist.h"
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

class VyrView;
class VyrWorld;
class VyrOverlay;
class VyrFrameTableMotor;
class VyrScriptMessageQueue;
class VyrVariableList;

// Object states; 0 ... 2 are set by scripts only.
#define VYR_OVERLAY_OBJECT_STATES 7
#define VYR_OVERLAY_STATE_MOUSEENTER 3
#define VYR_OVERLAY_STATE_MOUSELEAVE 4
#define VYR_OVERLAY_STATE_BUTTONDOWN 5
#define VYR_OVERLAY_STATE_BUTTONUP 6
// Object flag: takes no part in mouse interaction.
#define VYR_OVERLAY_OBJECTFLAG_NOMOUSE 4u
#define VYR_OVERLAY_NAMELEN 64

// The overlay resource: "OVL\0", version 2, a 60-byte header and 148 bytes per object.
#define VYR_OVERLAY_MARKER "OVL"
#define VYR_OVERLAY_VERSION 2
#define VYR_OVERLAY_HEADER_SIZE 60
#define VYR_OVERLAY_OBJECT_SIZE 148
// Cache time of the sounds an object's frame table names.
#define VYR_OVERLAY_PRELOADTIME 61440u

// Little-endian records as they lie in the resource.
struct VyrOverlayFileHeader {
    char m_Marker[4];  // "OVL\0"
    uint16_t m_Version;
    uint16_t m_Reserved;
    uint32_t m_TotalSize;  // header + 148 x objects
    uint32_t m_ObjectCount;
    uint32_t m_Param1;
    uint32_t m_PaletteID;
    uint32_t m_ScriptID;
    uint32_t m_CursorID;
    uint32_t m_FontID;
    uint32_t m_Param2;
    uint32_t m_WindowSizeX;
    uint32_t m_WindowSizeY;
    uint32_t m_AreaSizeX;
    uint32_t m_AreaSizeY;
    uint32_t m_DisplayFlags;
};
static_assert(sizeof(VyrOverlayFileHeader) == VYR_OVERLAY_HEADER_SIZE, "overlay header is 60 bytes");

struct VyrOverlayFileObject {
    int32_t m_X, m_Y, m_Z;
    uint32_t m_Param[6];
    uint16_t m_Param16[6];
    char m_Name[VYR_OVERLAY_NAMELEN];  // zero-terminated when shorter
    uint32_t m_Flags;
    uint32_t m_StateMap[VYR_OVERLAY_OBJECT_STATES];
    uint32_t m_FrameTableID;
};
static_assert(sizeof(VyrOverlayFileObject) == VYR_OVERLAY_OBJECT_SIZE, "overlay object is 148 bytes");

// 1 when Size bytes hold a complete overlay resource (marker, version and exact size, in 64
// bits against the bytes given); otherwise 0 and the message that names the fault, formatted
// with ID.
VYR_EXPORT int VyrOverlayValidate(const void* pData, uint64_t Size, unsigned ID, char* pWhy, int WhyLen);

// The mouse events of an object.
enum enumVyrOverlayEvent {
    VYR_OVERLAY_EVENT_MOUSEENTER = 0,  // state 3, ONMOUSEENTER_name
    VYR_OVERLAY_EVENT_MOUSELEAVE = 1,  // state 4, ONMOUSELEAVE_name
    VYR_OVERLAY_EVENT_MOUSEOVER = 2,   // ONMOUSEOVER_name only
    VYR_OVERLAY_EVENT_BUTTONDOWN = 3,  // state 5, ONBUTTONDOWN_name
    VYR_OVERLAY_EVENT_BUTTONUP = 4     // state 6, ONBUTTONUP_name
};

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
    VyrOverlay* GetOverlay() const { return m_pOverlay; }

    // Copies at most 63 bytes; a null name becomes empty.
    void SetName(const char* pName);
    void SetPosition(int x, int y, int z) { m_X = x; m_Y = y; m_Z = z; }
    void SetFlags(unsigned int flags) { m_Flags = flags; }
    int IsInteractive() const { return (m_Flags & VYR_OVERLAY_OBJECTFLAG_NOMOUSE) == 0; }
    unsigned int GetStateMap(int state) const;
    void SetStateMap(int state, unsigned int ftblState);
    uint32_t GetParam(int i) const { return i >= 0 && i < 6 ? m_Param[i] : 0; }
    uint16_t GetParam16(int i) const { return i >= 0 && i < 6 ? m_Param16[i] : 0; }

    // Creates the motor over the world's resource manager if needed and starts table ID at
    // the current physical time. NOT_OK when there is no resource manager for a motor.
    enumOK SetFrameTableID(unsigned int ID);
    // 0 <= NewState < 7: the motor plays the frame-table state the state map names for it.
    // Without a motor: assertion "No ftbl motor in VyrOverlayObject", NOT_OK.
    enumOK SetState(int NewState);

    // The rectangle (inclusive) where the overlay rendering engine drew the object last; the
    // hit test uses it. Empty (right < left) while the object is not drawn.
    void SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ClearScreenRect() { SetScreenRect(0, 0, -1, -1); }
    int IsDrawn() const { return m_ScreenRight >= m_ScreenLeft && m_ScreenBottom >= m_ScreenTop; }
    int Contains(int x, int y) const {
        return IsDrawn() && x >= m_ScreenLeft && x <= m_ScreenRight && y >= m_ScreenTop && y <= m_ScreenBottom;
    }
    int32_t GetScreenLeft() const { return m_ScreenLeft; }
    int32_t GetScreenTop() const { return m_ScreenTop; }
    int32_t GetScreenRight() const { return m_ScreenRight; }
    int32_t GetScreenBottom() const { return m_ScreenBottom; }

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

    static unsigned int m_staticNextID;
};

// One entry of the draw list: what an object shows this turn. Its key is the object's Z. Entries
// lie in drawing order from the top down: ascending Z, equal Z in list order (the newest first).
// The overlay rendering engine draws them from the last to the first.
struct VyrOverlayDrawEntry : VyrSortedListEntry {
    unsigned int m_ObjectID;
    VyrOverlayObject* m_pObject;  // null once the object was deleted
    unsigned int m_BitmapID;      // 0: the object shows nothing this turn
    int32_t m_Left;               // where the bitmap's top-left pixel goes: position less hot spot
    int32_t m_Top;
};

// What the view reads and calls, and what the overlay's scripts reach.
class VYR_EXPORT VyrOverlay : public VyrScriptOwner {
public:
    // pView: the owning view (held, never called); pWorld: the world whose archives, resource
    // manager and commands the overlay uses.
    VyrOverlay(VyrView* pView, VyrWorld* pWorld);
    virtual ~VyrOverlay();
    VyrOverlay(const VyrOverlay&) = delete;
    VyrOverlay& operator=(const VyrOverlay&) = delete;

    // The view when it opens (and LOADOVERLAY): loads overlay resource ID from the world's
    // archives, replacing the objects held, and runs the overlay script's ONSTARTUP. NOT_OK
    // with a report on any failure; a refused resource leaves the overlay as it was.
    virtual enumOK LoadFromArchive(unsigned int ID);
    // The view, once per engine cycle before the display's update: runs due script messages,
    // advances the motors and rebuilds the draw list.
    virtual enumOK Update();
    // The overlay's key events (ONKEYDOWN / ONKEYUP); never consumed.
    virtual enumOK OnKeyEvent(VyrInteractionEvent* pEvent);
    // The view, after the renderer chain: mouse and key events. OK when consumed (a button
    // press or release over an interactive object); moves and keys are never consumed.
    enumOK InputFilter(VyrInteractionEvent* pEvent);
    // The overlay's own commands; the rest go to the world.
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override;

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
    unsigned int GetOverlayID() const { return m_OverlayID; }
    unsigned int GetScriptID() const { return m_ScriptID; }
    uint32_t GetParam1() const { return m_Param1; }
    uint32_t GetParam2() const { return m_Param2; }
    VyrScriptEngine* GetScriptEngine() const { return m_pScriptEngine; }
    VyrScriptMessageQueue* GetMessageQueue() const { return m_pMessageQueue; }

    // --- the objects ---
    // A new object with the next ID at the given position, at the front of the list; null
    // when no memory could be had.
    VyrOverlayObject* CreateObject(int x, int y, int z);
    VyrOverlayObject* FindObject(const char* pName) const;
    VyrOverlayObject* FindObject(unsigned int ID) const;
    // The drawn object whose screen rectangle holds the point (bounds inclusive) with the
    // smallest Z; equal Z goes to the first in the list, the most recently created.
    VyrOverlayObject* ObjectAt(int x, int y) const;
    enumOK DeleteObject(VyrOverlayObject* pObject);
    void DeleteAllObjects();
    VyrOverlayObject* GetFirstObject() const { return m_pFirstObject; }
    int GetObjectCount() const { return m_ObjectCount; }
    // The ID of the interactive object the pointer was over at the last move, 0 for none.
    unsigned int GetMouseObjectID() const { return m_MouseObjectID; }

    // Runs a label of the overlay script to its end with this overlay's commands: the RETURN
    // code; -1 when there is no script or no such label.
    int RunLabel(const char* pLabel);
    // Sets the object's state for the event (when it has a motor) and runs its label.
    void RaiseObjectEvent(unsigned int ObjectID, enumVyrOverlayEvent Event);

    // --- the draw list, refilled by Update ---
    int GetDrawEntryCount() const { return m_DrawList.GetEntryCount(); }
    // The i-th entry, no bounds check.
    const VyrOverlayDrawEntry* GetDrawEntry(int i) const {
        return static_cast<const VyrOverlayDrawEntry*>(m_DrawList.GetEntry(i));
    }
    // Bumped whenever the draw list is refilled or an object in it goes away.
    unsigned int GetDrawListSerial() const { return m_DrawListSerial; }

    // The overlay of a view, for the rendering engine that draws it; null when there is none.
    static VyrOverlay* FindForView(const VyrView* pView);

protected:
    void OnMouseMove(int x, int y);
    enumOK OnButton(VyrInteractionEvent* pEvent);
    void SetVariable(const char* pName, int Value);
    void RebuildDrawList(unsigned int Now);
    // A LOADOVERLAY of the overlay's own script is served once no script of it runs.
    void RunPendingLoad();
    enumOK AttachScript(unsigned int ScriptID);
    void DeleteScript();
    // The interactive object under the point, by the rule of ObjectAt.
    VyrOverlayObject* InteractiveObjectAt(int x, int y) const;
    VyrOverlayObject* HitTest(int x, int y, int bInteractiveOnly) const;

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

    unsigned int m_OverlayID;
    VyrScriptEngine* m_pScriptEngine;
    VyrScriptMessageQueue* m_pMessageQueue;
    VyrVariableList* m_pOwnVarList;  // only when the world has no variable list
    unsigned int m_MouseObjectID;
    unsigned int m_PendingOverlayID;
    int m_RunDepth;
    VyrSortedList m_DrawList;  // of VyrOverlayDrawEntry
    unsigned int m_DrawListSerial;

private:
    VyrOverlay* m_pNextOverlay;  // the list of every overlay, for FindForView
    static VyrOverlay* m_staticFirstOverlay;
};

#endif
