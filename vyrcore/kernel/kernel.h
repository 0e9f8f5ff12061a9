// kernel.h -- the kernel: the one engine object a game program drives. It creates the services
// (error handler, debug center, physical timer, configuration environment, output handler),
// runs the play loop over the output handler and the worlds, serves the keep-alive list and
// the every-second schedule, and tears everything down in a fixed order.
// Builds on engine objects (enginobj.h) and the startup interface (startup/startup.h).
#ifndef VYR_KERNEL_H
#define VYR_KERNEL_H

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/kernel/startup/startup.h"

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

// One object registered for keep-alive calls.
struct VyrUpdateEntry {
    VyrUpdateEntry* m_pPrev;
    VyrUpdateEntry* m_pNext;
    VyrObject* m_pObject;
    unsigned m_Period;    // milliseconds
    unsigned m_LastCall;  // physical milliseconds
    void* m_pData;
};

class VYR_EXPORT VyrKernel : public VyrEngineObject {
    VYR_DECLARE_CLASS(VyrKernel)
public:
    VyrKernel();
    ~VyrKernel() override;

    using VyrEngineObject::Create;
    using VyrEngineObject::InputFilter;
    enumOK Create(VyrInstanceInfo* pInstanceInfo, VyrStartupInfo* pStartupInfo);
    enumOK AttachEnvironment(const char* pUnused);

    // The kernel's script commands (EXIT, CREATEWORLD) are interpreted by a virtual
    // InterpretCommand(VyrScriptEngine*) placed here, ahead of InputFilter, with the script
    // module.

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
    static int IsMultiThreaded() { return 0; }

    // Head of the world list. Worlds are created by the kernel script's CREATEWORLD and
    // linked in at the head; CreateWorld and DestroyWorld join with the world module.
    VyrWorld* GetWorldList() const { return m_pWorldList; }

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

    static const char* GetDefaultScript() { return m_staticKernelScript; }
    // A diagnostic outside the startup path: type sizes and byte order to the logs.
    enumOK TestArchitecture();

    static volatile int m_staticExitFlag;
    static volatile unsigned m_KeepAliveInterval;
    static volatile unsigned m_LastKeepAlive;
    static const char* m_staticKernelScript;

private:
    void KeepAliveInternal();
    enumOK RunEverySecondPhase();
    void ReleaseServices();

    // The kernel script's variables (holding EXITFLAG) and its script engine. Both stay null
    // until the script module is part of the engine: OnStartup then creates them, runs
    // ONSTARTUP, and GetExitFlag/SetExitFlag mirror the flag into EXITFLAG.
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
};

extern VYR_EXPORT VyrKernel* global_pKernel;
VYR_EXPORT VyrKernel* VyrGetKernel();

// Slots of services that this engine does not build; they stay null and every use tolerates it.
class VyrDataCenter;
class VyrCPUTimer;
extern VYR_EXPORT VyrDataCenter* global_pDataCenter;
extern VYR_EXPORT VyrCPUTimer* global_pCPUTimer;

#endif
