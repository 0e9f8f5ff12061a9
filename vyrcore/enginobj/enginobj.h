// enginobj.h -- engine objects: the lifecycle and per-cycle operations the kernel drives, and
// the fixed table of built-in object kinds (object IDs with display and short names).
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

    virtual enumOK Create();
    virtual enumOK Destroy() { return OK; }
    virtual enumOK OnStartup() { return OK; }
    virtual enumOK OnShutdown() { return OK; }
    virtual enumOK OnStartOfCycle() { return OK; }
    virtual enumOK OnPlayloopTurn() { return OK; }
    virtual enumOK OnEndOfCycle() { return OK; }
    virtual enumOK EverySecond() { return OK; }
    virtual enumOK InputFilter(VyrInteractionEvent*) { return NOT_OK; }
    virtual VyrDataCenterRegistration* GetDataCenterRegistration() { return nullptr; }
    virtual int GetDataCenterItemCount() { return 0; }
    virtual enumVyrObjectID GetObjectID() { return VYR_OBJECTID_UNKNOWN; }
    virtual void Dump();
    virtual int IsValid() { return 1; }
};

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
