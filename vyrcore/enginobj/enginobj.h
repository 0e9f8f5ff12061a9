// enginobj.h -- engine objects: the lifecycle and per-cycle operations the kernel drives, the
// fixed table of built-in object kinds (object IDs with display and short names), and the few
// facts of the running kernel that modules below it may ask for (keep-alive, running, name).
#ifndef VYR_ENGINOBJ_H
#define VYR_ENGINOBJ_H

#include "vyrcore/vyrobj/vyrobj.h"

struct VyrInteractionEvent;
struct VyrDataCenterRegistration;

enum enumVyrObjectID {
    VYR_OBJECTID_UNKNOWN = 0,
    VYR_OBJECTID_KERNEL = 1,
    VYR_OBJECTID_OUTPUTHANDLER = 2,
    VYR_OBJECTID_PHYSICALTIMER = 3,
    VYR_OBJECTID_NETWORKHANDLER = 4,
    VYR_OBJECTID_DATACENTER = 5,
    VYR_OBJECTID_ERRORHANDLER = 6,
    VYR_OBJECTID_DEBUGCENTER = 7,
    VYR_OBJECTID_SOUNDMANAGER = 8,
    VYR_OBJECTID_CPUTIMER = 9,
    VYR_OBJECTID_WORLD = 10,
    VYR_OBJECTID_SUBJECTIVETIMER = 11,
    VYR_OBJECTID_DISKARCHIVE = 12,
    VYR_OBJECTID_RESOURCEMANAGER = 13,
    VYR_OBJECTID_DISPLAY = 14,
    VYR_OBJECTID_OBJECTMANAGER = 15,
    VYR_OBJECTID_MESSAGEQUEUE = 16,
    VYR_OBJECTID_COLLISIONENGINE = 17,
    VYR_OBJECTID_AUTOANIMATOR = 18,
    VYR_OBJECTID_INPUTHANDLER = 19,
    VYR_OBJECTID_CRITICALDEVICEMANAGER = 20
};

struct VyrBuiltinObjectInfo {
    int ObjectID;
    const char* pDisplayName;
    const char* pShortName;
};
// Indexed by object ID; ends with an entry whose names are null.
extern VYR_EXPORT const VyrBuiltinObjectInfo BuiltinObjectInfo[];
// Display name of an object ID ("VyrWorld"); "Unknown Object" when out of range.
VYR_EXPORT const char* VyrGetObjectDisplayName(int ObjectID);

class VYR_EXPORT VyrEngineObject : public VyrObject {
    VYR_DECLARE_CLASS(VyrEngineObject)
public:
    VyrEngineObject();
    VyrEngineObject(const VyrEngineObject&);
    ~VyrEngineObject() override;

    // The slots, in slot order. All are called on the play-loop thread, and the engine never
    // enters one of them twice; a long operation inside any of them may run a keep-alive pass
    // (VyrObject::VyrCallback of registered objects).

    // Owner, once after construction; a derived Create calls this first. Base: OK for an ID of
    // 1 to 20, else the invalid-ID report and NOT_OK. Pair: Destroy.
    virtual enumOK Create();
    // Owner, once before delete, also after a failed or missing Create and safe twice. Base: OK.
    // Pair: Create.
    virtual enumOK Destroy() { return OK; }
    // Owner, once after a successful Create (kernel: its own start; worlds and the output
    // handler take the process record in an overload of their own). Base: OK. Pair: OnShutdown.
    virtual enumOK OnStartup() { return OK; }
    // Owner, once before Destroy (kernel shutdown: worlds, kernel script, output handler).
    // Base: OK. Pair: OnStartup.
    virtual enumOK OnShutdown() { return OK; }
    // Kernel's Update, first of the three calls of every cycle, after the keep-alive pass.
    // Base: OK. Followed by OnPlayloopTurn, then OnEndOfCycle.
    virtual enumOK OnStartOfCycle() { return OK; }
    // Kernel's Update, second call of every cycle (worlds run ONPLAYLOOPTURN). Base: OK.
    virtual enumOK OnPlayloopTurn() { return OK; }
    // Kernel's Update, last call of every cycle (worlds serve saves, loads and their exit flag).
    // Base: OK.
    virtual enumOK OnEndOfCycle() { return OK; }
    // Kernel's every-second schedule, one phase per 256 ms of play (worlds in phase 1). Base: OK.
    virtual enumOK EverySecond() { return OK; }
    // The display's filter chain, once per input event until one consumes it (OK ends the walk).
    // Base: NOT_OK, never consumes.
    virtual enumOK InputFilter(VyrInteractionEvent*) { return NOT_OK; }
    // The data center, which this engine does not build. Base: null. Pair: GetDataCenterItemCount.
    virtual VyrDataCenterRegistration* GetDataCenterRegistration() { return nullptr; }
    // The data center: how many items the registration holds. Base: 0.
    virtual int GetDataCenterItemCount() { return 0; }
    // Create, traces and the built-in object table: the object's kind. Base: 0 (unknown), which
    // Create refuses, so every concrete class answers its own ID.
    virtual enumVyrObjectID GetObjectID() { return VYR_OBJECTID_UNKNOWN; }
    // Developer diagnostics into the logs, whenever an owner or the object itself wants its
    // state shown (the kernel after creating its services). Base: the "dumping is not
    // implemented" notes.
    virtual void Dump();
    // Consistency checks, asserted by owners before each per-cycle call. Base: 1 (valid).
    virtual int IsValid() { return 1; }
};

// --- the running kernel, as modules below it see it -------------------------------------------
// The kernel installs these in its Create and takes them back at the end of its Destroy, so no
// module below it needs the kernel's header. Without a kernel they answer "none".

// Long operations (archive reads, decompression, long script runs) call VyrKeepAlive so that
// objects registered for keep-alive calls are served meanwhile. Does nothing while no hook is
// installed; the kernel installs its static KeepAlive.
VYR_EXPORT void VyrKeepAlive();
VYR_EXPORT void VyrSetKeepAliveHook(void (*pfnKeepAlive)());
// Objects above the low modules that want the kernel's keep-alive calls (VyrCallback every
// `period` ms, the debugger while it waits) register here. Register answers a ticket, 0 when no
// kernel runs or it refused; Unregister with that ticket reaches only the kernel that issued it
// (an object that outlives its kernel, or a ticket of 0, is ignored). The kernel installs its
// UpdateRegister / UpdateUnregister with its keep-alive; every install issues new tickets.
VYR_EXPORT unsigned VyrKeepAliveRegister(VyrObject* pObject, unsigned period);
VYR_EXPORT void VyrKeepAliveUnregister(VyrObject* pObject, unsigned ticket);
VYR_EXPORT void VyrSetKeepAliveRegistry(enumOK (*pfnRegister)(VyrObject* pObject, unsigned period),
                                        enumOK (*pfnUnregister)(VyrObject* pObject));
// 1 from the kernel's Create to the end of its Destroy.
VYR_EXPORT int VyrIsKernelRunning();
VYR_EXPORT void VyrSetKernelRunning(int bRunning);
// The game program's name: the file name of argv[0] without directory and extension ("vyrrun");
// "" while no kernel runs. The setter copies the text (at most 255 characters); null clears it.
VYR_EXPORT const char* VyrGetApplicationName();
VYR_EXPORT void VyrSetApplicationName(const char* pName);
// Whether engine objects may be called from more than one thread: never, the engine runs on one
// (VyrKernel::IsMultiThreaded answers the same). Plug-ins that run threads of their own assert it.
VYR_EXPORT int VyrIsKernelMultiThreaded();

// The end of every owned service and engine object: Destroy(), delete, and the owner's pointer
// nulled. Returns what Destroy() answered (OK when there was nothing to destroy).
template <class T>
enumOK VyrDestroyAndDelete(T*& pObject)
{
    if (!pObject)
        return OK;
    enumOK result = pObject->Destroy();
    delete pObject;
    pObject = nullptr;
    return result;
}

#endif
