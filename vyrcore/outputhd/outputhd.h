// outputhd.h -- the output handler: the kernel-managed engine object that owns what puts the
// game in front of the player: the list of open views, the one sound manager and, for the
// length of one video, a video player. It chooses the display, renderer, sound manager and
// video player classes by name (configuration first, then the caller's or the kernel's
// default, then fixed fallback lists), creates them through the run-time classes (loading
// their plug-ins on demand) and routes title, colour-map and video requests to the views.
// The kernel creates exactly one and drives it through the engine-object callbacks; a game
// may derive its own handler and name it in the startup record.
// Builds on engine objects, the startup records, views, displays, rendering engines, the sound
// manager and the video player.
#ifndef VYR_OUTPUTHD_H
#define VYR_OUTPUTHD_H

#include "vyrcore/display/display.h"
#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/kernel/startup/startup.h"

class VyrView;
class VyrWorld;
class VyrDisplay;
class VyrRenderingEngine;
class VyrSoundManager;
class VyrVideoPlayer;
struct VyrSoundManagerCreateStruct;
struct VyrInteractionEvent;

class VYR_EXPORT VyrOutputHandler : public VyrEngineObject {
    VYR_DECLARE_CLASS(VyrOutputHandler)
public:
    VyrOutputHandler();
    ~VyrOutputHandler() override;

    using VyrEngineObject::OnStartup;
    using VyrEngineObject::InputFilter;

    // Kernel, every cycle: updates every view in list order, then closes the views whose
    // display asked to be closed.
    enumOK OnStartOfCycle() override;
    // Kernel, at shutdown: closes every view and destroys the sound manager.
    enumOK OnShutdown() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_OUTPUTHANDLER; }

    // Finds the display class (DISPLAYCLASS, the given type, the kernel's default, the
    // fallback list; a class whose Create fails is marked corrupt and the list walked again),
    // creates and sets it up for the view. Null when no class works.
    virtual VyrDisplay* CreateDisplay(VyrView* pView, VyrObjectType* pDisplayType,
                                      VyrDisplayCreateStruct* pCreateStruct);
    // Creates the head of the view's rendering engine chain (the given type, the world's
    // preferred renderer, or VyrRenderingEngine).
    virtual VyrRenderingEngine* CreateRenderer(VyrView* pView, VyrObjectType* pRendererType, void* pParam);
    // Plays a video file on a view's display (view ID 0: the first view); the sound device is
    // released around it.
    virtual enumOK PlayVideo(const char* pFilename, int p1, int p2, int viewID);
    // A new, not yet created video player of the given type or the first of the fallback list;
    // the caller owns it. Null when video is switched off or no class exists.
    virtual VyrVideoPlayer* CreateVideoPlayer(VyrObjectType* pPlayerType);
    // Creates the sound manager ("NoSound", the given type, "VyrSoundManager", the kernel's
    // default, the fallback list), replacing one that exists, and registers it with the
    // kernel's keep-alive service (its VyrCallback runs every 20 ms or more). Its Create gets
    // the caller's preferences and display 0 (GetDefaultDisplay) in a record of its own.
    virtual VyrSoundManager* CreateSoundManager(VyrObjectType* pSoundManagerType,
                                                VyrSoundManagerCreateStruct* pCreateStruct);
    // The last CloseView, CloseAllViews, a DirectX display over a DirectX sound manager, and
    // shutdown: unregisters, destroys and deletes the sound manager when one exists. Pair:
    // CreateSoundManager.
    virtual enumOK DestroySoundManager();
    // Called once by the kernel after its own start: creates the sound manager.
    virtual enumOK OnStartup(VyrInstanceInfo* pInstanceInfo);
    // Offers an event to the view's world, the kernel and the sound manager, in that order;
    // OK when one of them consumed it.
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView);
    // A view, around offering one input event to its engines, its overlay and this handler
    // (also between cycles, as the game host does): a view closed meanwhile goes at the next
    // cycle, not under the event's callers.
    void EnterViewEvent() { m_EventDepth++; }
    void LeaveViewEvent() { m_EventDepth--; }

    // Opens a view; either type may be null (a type of another kind is reported and treated
    // as null). Null when the view could not be opened.
    VyrView* OpenView(VyrWorld* pWorld, VyrObjectType* pDisplayType, VyrObjectType* pRendererType,
                      VyrDisplayCreateStruct* pCreateStruct, unsigned int overlayID, void* pRendererParam);
    // Window size (cx, cy) at (x, y), picture area (ax, ay), the given flags.
    VyrView* OpenView(VyrWorld* pWorld, int cx, int cy, int x, int y, int ax, int ay, unsigned int flags,
                      VyrObjectType* pDisplayType, VyrObjectType* pRendererType, unsigned int overlayID,
                      void* pRendererParam, void* pUserData);
    // Window and picture area (cx, cy) at (x, y), flags 0xF4.
    VyrView* OpenView(VyrWorld* pWorld, int cx, int cy, int x, int y, VyrObjectType* pDisplayType,
                      VyrObjectType* pRendererType, unsigned int overlayID, void* pRendererParam,
                      void* pUserData);
    // Closes, destroys and deletes one view (the last one also takes the sound manager with
    // it). While the views are being updated, or an input event is on its way through a view,
    // the close is only recorded and served around the next view loop. A view that is not in
    // the list changes nothing (assertion, NOT_OK).
    enumOK CloseView(VyrView* pView);
    // Every view, each exactly once, then the sound manager.
    enumOK CloseAllViews();
    enumOK CloseViews(VyrWorld* pWorld);
    enumOK ReconfigureViews(VyrWorld* pWorld);

    VyrView* GetView(int index);
    VyrView* GetViewByID(int viewID);
    VyrDisplay* GetDisplay(int index);
    VyrView* GetDefaultView();
    VyrDisplay* GetDefaultDisplay();
    int GetViewCount() const { return m_ViewCount; }
    int GetDisplayCount() const { return m_ViewCount; }  // every view has one display
    VyrSoundManager* GetSoundManager() const { return m_pSoundManager; }

    // View ID 0: every view.
    enumOK UpdateColormap(int paletteID, int viewID);
    enumOK UpdateColormapEntry(int colorIndex, int r, int g, int b, int viewID);
    enumOK SetViewTitle(const char* pTitle, int viewID);

    // Walks a null-terminated list of class names (the fallback lists): the first class that
    // exists (its plug-in loaded on demand), is a kind of pKind and is not marked corrupt. Each
    // name that resolves to nothing is reported with pNotFound (one %s), one of another kind as
    // "Class '%s' is not a %s class".
    static VyrObjectType* FindFallbackClass(const char* const* ppNames, VyrObjectType* pKind, const char* pNotFound);

    // The kernel's play loop and the game host, between two cycles: sleeps through the
    // platform clock until the next frame of an open view is due (a millisecond while no view
    // is open), so that a cycle with nothing due does not spin.
    void WaitForNextFrame();

protected:
    // Before and after the view loop: closes the views whose display asked to be closed and
    // raises the kernel's exit flag when a display asked to end the game.
    void ServeDisplayRequests();
    // A view is in use under the caller (being updated, or handling an input event): views
    // are then only marked for closing.
    int IsViewInUse() const { return m_bInViewLoop || m_EventDepth > 0; }

    VyrView** m_pViewList;  // heap array, null while no view is open
    int m_ViewCount;
    VyrSoundManager* m_pSoundManager;
    int m_bSoundManagerRegistered;  // CreateSoundManager registered it with the keep-alive service
    int m_bInViewLoop;  // OnStartOfCycle is updating the views: CloseView only records
    int m_EventDepth;   // input events on their way through views: CloseView only records
};

extern VYR_EXPORT VyrOutputHandler* global_pOutputHandler;
VYR_EXPORT VyrOutputHandler* VyrGetOutputHandler();

#endif
