// kernel.h -- the kernel: the one engine object a game program drives. It creates the services
// (error handler, debug center, physical timer, configuration environment, output handler),
// runs the play loop over the output handler and the worlds, serves the keep-alive list and
// the every-second schedule, and tears everything down in a fixed order.
// Builds on engine objects (enginobj.h) and the startup interface (startup/startup.h).
#ifndef VYR_KERNEL_H
#define VYR_KERNEL_H

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/kernel/startup/startup.h"
#include "vyrcore/screngin/screngin.h"

class VyrWorld;
class VyrView;
class VyrScriptEngine;
class VyrVariableList;
class VyrOutputHandler;
class VyrPhysicalTimer;
class VyrErrorHandler;
class VyrDebugCenter;
class VyrEnvironment;
struct VyrInteractionEvent;

// How deep CREATEWORLD may nest: worlds whose ONSTARTUP create further worlds.
#define VYR_KERNEL_MAXWORLDNESTING 8

// One object registered for keep-alive calls.
struct VyrUpdateEntry {
    VyrUpdateEntry* m_pPrev;
    VyrUpdateEntry* m_pNext;
    VyrObject* m_pObject;
    unsigned m_Period;    // milliseconds
    unsigned m_LastCall;  // physical milliseconds
    void* m_pData;
};

class VYR_EXPORT VyrKernel : public VyrEngineObject, public VyrScriptOwner {
    VYR_DECLARE_CLASS(VyrKernel)
public:
    VyrKernel();
    ~VyrKernel() override;

    using VyrEngineObject::Create;
    using VyrEngineObject::InputFilter;
    enumOK Create(VyrInstanceInfo* pInstanceInfo, VyrStartupInfo* pStartupInfo);
    enumOK AttachEnvironment(const char* pUnused);

    // The kernel's script commands: EXIT and CREATEWORLD; anything else is reported as
    // "invalid keyword". The last owner of every command chain (overlay, world, kernel).
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override;

    // Looks at key events only (F1..F5 engine banner, X single step); never consumes.
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView);
    virtual enumOK Playloop();
    virtual enumOK Update();

    enumOK Destroy() override;
    enumOK OnStartup() override;
    enumOK OnShutdown() override;
    enumOK OnStartOfCycle() override;
    enumOK OnPlayloopTurn() override;
    enumOK OnEndOfCycle() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_KERNEL; }

    VyrInstanceInfo* GetInstanceInfo() const { return m_pInstanceInfo; }
    int GetExitFlag();
    void SetExitFlag(int bFlag);
    static int IsMultiThreaded() { return VyrIsKernelMultiThreaded(); }

    // Head of the world list. Worlds are created by the kernel script's CREATEWORLD (or by
    // the game) and linked in at the head.
    VyrWorld* GetWorldList() const { return m_pWorldList; }
    // A null or empty name means the default class VyrWorld. Null when the class is unknown or
    // the world fails its Create or OnStartup.
    VyrWorld* CreateWorld(const char* pClassName);
    VyrWorld* CreateWorld(VyrObjectType* pType);
    enumOK DestroyWorld(VyrWorld* pWorld);

    enumOK UpdateRegister(VyrObject* pObject, unsigned Period, void* pData);
    enumOK UpdateUnregister(VyrObject* pObject);
    // Callable from anywhere (long operations call it): runs a keep-alive pass when at least
    // m_KeepAliveInterval ms have passed since the last one.
    static void KeepAlive();

    VyrObjectType* GetOutputHandlerType() const { return m_pOutputHandlerType; }
    VyrObjectType* GetSoundManagerType() const { return m_pSoundManagerType; }
    VyrObjectType* GetDisplayType() const { return m_pDisplayType; }
    int GetArchiveRequirement() const { return m_bArchiveRequired; }
    VyrScriptEngine* GetScriptEngine() const { return m_pScriptEngine; }
    VyrVariableList* GetVariableList() const { return m_pVariableList; }
    int GetEverySecondPhase() const { return m_EverySecondPhase; }

    // The kernel script. A game may point m_staticKernelScript at a script text of its own
    // before startup; the engine reads it from its own copy.
    static const char* GetDefaultScript() { return m_staticKernelScript; }
    // A diagnostic outside the startup path: type sizes and byte order to the logs.
    enumOK TestArchitecture();

    static volatile int m_staticExitFlag;
    static volatile unsigned m_KeepAliveInterval;
    static volatile unsigned m_LastKeepAlive;
    static const char* m_staticKernelScript;

private:
    // Receives the kernel script's PRINT lines and script errors: the error log (a notice)
    // and the kernel's protocol.
    // Runs a label of the kernel script: the RETURN code, or 0.
    int InterpretScript(const char* pLabel);
    void KeepAliveInternal();
    enumOK RunEverySecondPhase();
    void ReleaseServices();
    VyrWorld* CreateWorldNow(VyrObjectType* pType);

    // The kernel script's variables (holding EXITFLAG, kept in step with the exit flag) and
    // its script engine, from OnStartup to OnShutdown.
    VyrVariableList* m_pVariableList;
    VyrScriptEngine* m_pScriptEngine;
    int m_EverySecondPhase;
    unsigned m_EverySecondReference;
    VyrWorld* m_pWorldList;
    VyrInstanceInfo* m_pInstanceInfo;
    VyrObjectType* m_pOutputHandlerType;
    VyrObjectType* m_pSoundManagerType;
    VyrObjectType* m_pDisplayType;
    int m_bArchiveRequired;
    VyrUpdateEntry* m_pUpdateList;
    int m_bViewSeen;  // a view was open at the end of some cycle
    int m_bShuttingDown;  // OnShutdown is destroying the worlds: CreateWorld refuses
    int m_CreateWorldDepth;  // CreateWorld calls in progress (a world's ONSTARTUP may create worlds)
};

extern VYR_EXPORT VyrKernel* global_pKernel;
VYR_EXPORT VyrKernel* VyrGetKernel();

// Slots of services that this engine does not build; they stay null and every use tolerates it.
class VyrDataCenter;
class VyrCPUTimer;
extern VYR_EXPORT VyrDataCenter* global_pDataCenter;
extern VYR_EXPORT VyrCPUTimer* global_pCPUTimer;

#endif
