// outputhd.h -- the output handler: the kernel-managed engine object that owns what puts the
// game in front of the player (the open views and the one sound manager). The kernel creates
// it by class name in its Create and drives it through the engine-object callbacks; a game may
// derive its own handler and name it in the startup record.
// Builds on engine objects (enginobj.h) and the startup records (kernel/startup/startup.h).
#ifndef VYR_OUTPUTHD_H
#define VYR_OUTPUTHD_H

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/kernel/startup/startup.h"

class VyrView;
class VyrDisplay;
class VyrSoundManager;
struct VyrInteractionEvent;

class VYR_EXPORT VyrOutputHandler : public VyrEngineObject {
    VYR_DECLARE_CLASS(VyrOutputHandler)
public:
    VyrOutputHandler();
    ~VyrOutputHandler() override;

    using VyrEngineObject::OnStartup;
    using VyrEngineObject::InputFilter;
    // Called once by the kernel after its own start.
    virtual enumOK OnStartup(VyrInstanceInfo* pInstanceInfo);
    // Offers an event to the view's world, the kernel and the sound manager, in that order;
    // OK when one of them consumed it.
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView);

    enumOK OnShutdown() override;
    enumOK OnStartOfCycle() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_OUTPUTHANDLER; }

    enumOK CloseAllViews();
    enumOK DestroySoundManager();
    int GetViewCount() const { return m_ViewCount; }
    int GetDisplayCount() const { return m_ViewCount; }  // every view has one display
    // The display of view `index`; an index outside the list is an assertion and null.
    VyrDisplay* GetDisplay(int index);
    VyrSoundManager* GetSoundManager() const { return m_pSoundManager; }

protected:
    VyrView** m_pViewList;  // heap array, null while no view is open
    int m_ViewCount;
    VyrSoundManager* m_pSoundManager;
};

extern VYR_EXPORT VyrOutputHandler* global_pOutputHandler;
VYR_EXPORT VyrOutputHandler* VyrGetOutputHandler();

#endif
