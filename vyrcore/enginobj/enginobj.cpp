// enginobj.cpp -- engine objects, the built-in object table and the facts of the running kernel
// that the kernel hands down (keep-alive hook and registry, running flag, application name).
#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/error/report.h"

#include <stdio.h>

// Indexed by object ID, so entry n carries ObjectID n; the entry with two null names ends the walk
// in CheckBuiltinTable.
const VyrBuiltinObjectInfo BuiltinObjectInfo[] = {
    {0, "Unknown Object", "unknown"},
    {1, "VyrKernel", "kernel"},
    {2, "VyrOutputHandler", "outputhd"},
    {3, "VyrPhysicalTimer", "phystime"},
    {4, "VyrNetworkHandler", "nethandl"},
    {5, "VyrDataCenter", "datacntr"},
    {6, "VyrErrorHandler", "errors"},
    {7, "VyrDebugCenter", "debug"},
    {8, "VyrSoundManager", "soundman"},
    {9, "VyrCPUTimer", "cputimer"},
    {10, "VyrWorld", "world"},
    {11, "VyrSubjectiveTimer", "subjtime"},
    {12, "VyrDiskArchive", "diskarch"},
    {13, "VyrResourceManager", "resmanag"},
    {14, "VyrDisplay", "display"},
    {15, "ObjectManager", "objmanag"},
    {16, "MessageQueue", "msgqueue"},
    {17, "CollisionEngine", "collider"},
    {18, "AutoAnimator", "animator"},
    {19, "InputHandler", "inputhdl"},
    {20, "CriticalDeviceManager", "cdman"},
    {0, nullptr, nullptr},
};

VYR_IMPLEMENT_CLASS(VyrEngineObject, VyrObject, "EnginObj.cpp")

const char* VyrGetObjectDisplayName(int ObjectID)
{
    // IDs 0 to 20 name an entry; any other ID, including 21 where the null terminator sits, falls
    // back to entry 0: 10 gives "VyrWorld", while 21 or -1 give "Unknown Object".
    if (ObjectID < 0 || ObjectID > 20)
        return BuiltinObjectInfo[0].pDisplayName;
    return BuiltinObjectInfo[ObjectID].pDisplayName;
}

namespace {
// Walked at every construction: a damaged table is a fatal error.
void CheckBuiltinTable()
{
    // Stops at the first entry whose names are both null; a named entry beyond index 20 is
    // reported as fatal and ends the walk.
    for (int i = 0; BuiltinObjectInfo[i].pDisplayName || BuiltinObjectInfo[i].pShortName; i++) {
        if (i > 20) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_FATAL,
                       "BuiltinObjectInfo table has too many (more than %d) entries", 20);
            return;
        }
        // Lookups index by ID, so an entry whose ObjectID differs from its position is reported as
        // fatal; the walk still goes on to the later entries.
        if (BuiltinObjectInfo[i].ObjectID != i)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_FATAL,
                       "BuiltinObjectInfo table is inconsistent at entry %d: ObjectID=%d", i,
                       BuiltinObjectInfo[i].ObjectID);
    }
}
}  // namespace

VyrEngineObject::VyrEngineObject()
{
    VYR_TRACE(0, "DEFAULT Constructor this=%p.\n", static_cast<void*>(this));
    CheckBuiltinTable();
}

VyrEngineObject::VyrEngineObject(const VyrEngineObject& other) : VyrObject(other) { CheckBuiltinTable(); }

VyrEngineObject::~VyrEngineObject() { VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this)); }

enumOK VyrEngineObject::Create()
{
    // Asked here rather than in the constructor, where the virtual call would reach only this base
    // and answer 0; from Create a derived object's own ID is used.
    int id = int(GetObjectID());
    VYR_TRACE(0, "for derived class '%s'.\n", VyrGetObjectDisplayName(id));
    // The base answer 0 lands here, so a class that does not override GetObjectID fails Create.
    if (id < 1 || id > 20) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "VyrEngineObject constructor was called for object with invalid ObjectID %d", id);
        return NOT_OK;
    }
    const VyrBuiltinObjectInfo& info = BuiltinObjectInfo[id];
    if (!info.pDisplayName || !info.pShortName || info.ObjectID != id) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "BuiltinObjectInfo table is invalid at entry %d", id);
        return NOT_OK;
    }
    return OK;
}

void VyrEngineObject::Dump()
{
    const char* pName = VyrGetObjectDisplayName(int(GetObjectID()));
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    VYR_TRACE(4, "%s dumping is not implemented", pName);
    VYR_PROTOCOL(this, "%s dumping is not implemented", pName);
}

// --- the running kernel ---------------------------------------------------------------------

namespace {
void (*static_pfnKeepAlive)() = nullptr;
enumOK (*static_pfnRegister)(VyrObject*, unsigned) = nullptr;
enumOK (*static_pfnUnregister)(VyrObject*) = nullptr;
unsigned static_RegistryTicket = 0;  // of the registry installed now; 0 while none is
// Advances with every complete install, so a ticket handed out by an earlier registry does not
// match the current one, short of the counter wrapping all the way round.
unsigned static_LastTicket = 0;
int static_bKernelRunning = 0;
char static_ApplicationName[256] = "";
}  // namespace

void VyrKeepAlive()
{
    if (static_pfnKeepAlive)
        static_pfnKeepAlive();
}

void VyrSetKeepAliveHook(void (*pfnKeepAlive)()) { static_pfnKeepAlive = pfnKeepAlive; }

unsigned VyrKeepAliveRegister(VyrObject* pObject, unsigned period)
{
    // The ticket is nonzero only while both hooks are installed, so static_pfnRegister is never
    // null here; a refusal by the registry also answers 0.
    if (!static_RegistryTicket || static_pfnRegister(pObject, period) != OK)
        return 0;
    return static_RegistryTicket;
}

void VyrKeepAliveUnregister(VyrObject* pObject, unsigned ticket)
{
    // A nonzero match implies both hooks are installed; tickets of a replaced or withdrawn
    // registry are dropped.
    if (ticket && ticket == static_RegistryTicket)
        static_pfnUnregister(pObject);
}

void VyrSetKeepAliveRegistry(enumOK (*pfnRegister)(VyrObject*, unsigned), enumOK (*pfnUnregister)(VyrObject*))
{
    static_pfnRegister = pfnRegister;
    static_pfnUnregister = pfnUnregister;
    // A null for either hook leaves the ticket at 0, so Register answers 0 and Unregister does
    // nothing.
    static_RegistryTicket = 0;
    if (pfnRegister && pfnUnregister) {
        if (++static_LastTicket == 0)
            ++static_LastTicket;  // 0 stays "not registered"
        static_RegistryTicket = static_LastTicket;
    }
}

int VyrIsKernelRunning() { return static_bKernelRunning; }

void VyrSetKernelRunning(int bRunning) { static_bKernelRunning = bRunning ? 1 : 0; }

const char* VyrGetApplicationName() { return static_ApplicationName; }

int VyrIsKernelMultiThreaded() { return 0; }

void VyrSetApplicationName(const char* pName)
{
    // The name goes in as an argument to "%s", not as the format, so a '%' in it is copied
    // literally.
    snprintf(static_ApplicationName, sizeof(static_ApplicationName), "%s", pName ? pName : "");
}
