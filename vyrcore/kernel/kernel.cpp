// kernel.cpp -- the kernel: creation of the services, the configuration search, the play loop,
// the keep-alive service, the every-second schedule, the kernel's input keys and the ordered
// teardown.
//
// The play loop. VyrPlayloop calls Update until the exit flag rises; one Update is one cycle:
//   start of cycle   keep-alive pass (at most one per m_KeepAliveInterval ms), the output
//                    handler (which updates its views), then every world;
//   playloop turn    every world;
//   end of cycle     the output handler and every world; worlds that raised their own exit
//                    flag are destroyed; one phase of the four-phase every-second schedule per
//                    256 ms that passed (a slow cycle runs several); the exit flag rises when
//                    no world or no open view is left.
// Between cycles the loop sleeps until the next frame of a view is due (the output handler's
// WaitForNextFrame), so a game with nothing to do does not take a whole processor.
// Update and the keep-alive pass each guard themselves with a process-wide busy flag, because
// a message pump or a callback inside a cycle could otherwise enter them a second time.
//
// The kernel script (m_staticKernelScript) runs its ONSTARTUP at startup, where CREATEWORLD makes
// the worlds, and its ONSHUTDOWN after the worlds are gone.
//
// Builds on the error handler, the debug center, the physical timer, the configuration
// environment, the output handler, the script engine, the worlds and the startup records.
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/display/event.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/error/report.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/utils/paths.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/world/world.h"

#include <atomic>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrKernel, VyrEngineObject, "Kernel")

VyrKernel* global_pKernel = nullptr;
VyrDataCenter* global_pDataCenter = nullptr;
VyrCPUTimer* global_pCPUTimer = nullptr;

volatile int VyrKernel::m_staticExitFlag = 0;
volatile unsigned VyrKernel::m_KeepAliveInterval = 20;
volatile unsigned VyrKernel::m_LastKeepAlive = 0;
const char* VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";

namespace {
// The busy flags of Update and the keep-alive pass. They catch re-entry on the play-loop thread;
// they are atomic rather than volatile so that a thread of a plug-in (the sound device's
// callback) that reads them sees a whole, current value.
std::atomic<int> static_bUpdateBusy(0);
std::atomic<int> static_bKeepAliveBusy(0);

const char* BoolText(int b) { return b ? "TRUE" : "FALSE"; }

// The build date as "Dec 12 2026" (the compiler pads a one-digit day with a blank).
void BuildDate(char* pOut, size_t Len)
{
    const char* pDate = __DATE__;  // "Mmm dd yyyy"
    int day = atoi(pDate + 4);
    snprintf(pOut, Len, "%.3s %d %s", pDate, day, pDate + 7);
}

const char* ArchitectureName()
{
#if defined(__x86_64__) || defined(_M_X64)
    const char* pCpu = "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
    const char* pCpu = "Intel x86";
#elif defined(__aarch64__)
    const char* pCpu = "ARM64";
#elif defined(__arm__)
    const char* pCpu = "ARM";
#else
    const char* pCpu = "unknown processor";
#endif
#if defined(_WIN32)
    static char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s / Windows Win32", pCpu);
#elif defined(__linux__)
    static char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s / Linux", pCpu);
#else
    static char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s / POSIX", pCpu);
#endif
    return buffer;
}

// The keep-alive registry of the running kernel, for the objects that may not include this
// header (VyrKeepAliveRegister in enginobj.h).
enumOK RegisterForKeepAlive(VyrObject* pObject, unsigned period)
{
    VyrKernel* pKernel = VyrGetKernel();
    return pKernel ? pKernel->UpdateRegister(pObject, period, nullptr) : NOT_OK;
}

enumOK UnregisterFromKeepAlive(VyrObject* pObject)
{
    VyrKernel* pKernel = VyrGetKernel();
    return pKernel ? pKernel->UpdateUnregister(pObject) : NOT_OK;
}

// Hands the facts of this kernel down to the modules below it (enginobj.h, paths.h): its
// keep-alive and registry, that it runs, the program's path and name from argv[0]. Null takes
// them back.
void PublishKernelFacts(const VyrInstanceInfo* pInfo)
{
    const char* pProgram = pInfo && pInfo->m_argc > 0 && pInfo->m_argv ? pInfo->m_argv[0] : nullptr;
    char name[256] = "";
    if (pProgram) {
        const char* pBase = pProgram;
        for (const char* p = pProgram; *p; p++)
            if (VyrIsPathSeparator(*p))
                pBase = p + 1;
        const char* pDot = strrchr(pBase, '.');
        size_t len = pDot && pDot != pBase ? size_t(pDot - pBase) : strlen(pBase);
        snprintf(name, sizeof(name), "%.*s", int(len < sizeof(name) ? len : sizeof(name) - 1), pBase);
    }
    VyrSetProgramPath(pProgram);
    VyrSetApplicationName(name);
    VyrSetKernelRunning(pInfo != nullptr);
    VyrSetKeepAliveHook(pInfo ? &VyrKernel::KeepAlive : nullptr);
    if (pInfo)
        VyrSetKeepAliveRegistry(&RegisterForKeepAlive, &UnregisterFromKeepAlive);
    else
        VyrSetKeepAliveRegistry(nullptr, nullptr);
}
}  // namespace

VyrKernel* VyrGetKernel() { return global_pKernel; }

VyrKernel::VyrKernel()
    : m_pVariableList(nullptr), m_pScriptEngine(nullptr), m_EverySecondPhase(0), m_EverySecondReference(0),
      m_pWorldList(nullptr), m_pInstanceInfo(nullptr), m_pOutputHandlerType(nullptr), m_pSoundManagerType(nullptr),
      m_pDisplayType(nullptr), m_bArchiveRequired(1), m_pUpdateList(nullptr), m_bViewSeen(0), m_bShuttingDown(0),
      m_CreateWorldDepth(0)
{
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
    // A new kernel starts with the flag down, also when an earlier kernel of this process
    // ended by raising it.
    m_staticExitFlag = 0;
    m_LastKeepAlive = 0;
}

VyrKernel::~VyrKernel()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    VYR_ASSERT_MSG(m_pWorldList == nullptr, "m_pWorldList==0");
    VYR_ASSERT_MSG(m_pScriptEngine == nullptr, "m_pScriptEngine==0");
    VYR_ASSERT_MSG(m_pVariableList == nullptr, "m_pVariableList==0");
    VYR_ASSERT_MSG(global_pEnvironment == nullptr, "global_pEnvironment==0");
    VYR_ASSERT_MSG(global_pDataCenter == nullptr, "global_pDataCenter==0");
    VYR_ASSERT_MSG(global_pErrorHandler == nullptr, "global_pErrorHandler==0");
    VYR_ASSERT_MSG(global_pPhysicalTimer == nullptr, "global_pPhysicalTimer==0");
    VYR_ASSERT_MSG(global_pCPUTimer == nullptr, "global_pCPUTimer==0");
    VYR_ASSERT_MSG(global_pOutputHandler == nullptr, "global_pOutputHandler==0");
    VYR_ASSERT_MSG(global_pDebugCenter == nullptr, "global_pDebugCenter==0");
    while (m_pUpdateList) {
        VyrUpdateEntry* pEntry = m_pUpdateList;
        m_pUpdateList = pEntry->m_pNext;
        if (pEntry->m_pObject)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "A \"%s\" at %p did not call UpdateUnregister()",
                       pEntry->m_pObject->GetTypeName(), static_cast<void*>(pEntry->m_pObject));
        else
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "an unknown object did not call UpdateUnregister()");
        delete pEntry;
    }
}

// --- creation ------------------------------------------------------------------------------

enumOK VyrKernel::Create(VyrInstanceInfo* pInstanceInfo, VyrStartupInfo* pStartupInfo)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (!VYR_ASSERT_MSG(pInstanceInfo != nullptr, "No VyrInstanceInfo in VyrKernel::Create()"))
        return NOT_OK;
    m_pInstanceInfo = pInstanceInfo;
    PublishKernelFacts(pInstanceInfo);
    if (VyrEngineObject::Create() != OK)
        return NOT_OK;
    // A save or log that meets the file-size limit fails with a report; the game goes on.
    VyrPlatformFailWritesPastSizeLimit();

    // The services, in this order; each is published at once so the next can report through it.
    global_pErrorHandler = new (std::nothrow) VyrErrorHandler;
    if (!global_pErrorHandler)
        return NOT_OK;
    global_pDebugCenter = new (std::nothrow) VyrDebugCenter;
    if (!global_pDebugCenter)
        return NOT_OK;
    global_pPhysicalTimer = new (std::nothrow) VyrPhysicalTimer;
    if (!global_pPhysicalTimer)
        return NOT_OK;
    global_pEnvironment = new (std::nothrow) VyrEnvironment;
    if (!global_pEnvironment)
        return NOT_OK;

    if (global_pEnvironment->Create() == OK && AttachEnvironment(nullptr) != OK)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "unable to open any config files");

    // The logs take their names and the debugging level from the configuration just loaded.
    global_pErrorHandler->Create();
    global_pDebugCenter->Create();
    global_pEnvironment->Dump();
    global_pPhysicalTimer->Dump();

    if (pStartupInfo) {
        if (pStartupInfo->m_pOutputHandlerClass) {
            m_pOutputHandlerType = VyrObjectType::GetType(pStartupInfo->m_pOutputHandlerClass, 1);
            // A class of another kind is no output handler either: creating it would make an
            // object that the kernel must never drive as one.
            if (m_pOutputHandlerType && !m_pOutputHandlerType->IsKindOf(VyrOutputHandler::m_pClassType))
                m_pOutputHandlerType = nullptr;
            if (!m_pOutputHandlerType) {
                VYR_ASSERT_MSG(m_pOutputHandlerType != nullptr, "VyrKernel cannot find desired VyrOutputHandler class");
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot find output handler '%s'",
                           pStartupInfo->m_pOutputHandlerClass);
                return NOT_OK;
            }
        }
        if (pStartupInfo->m_pSoundManagerClass) {
            m_pSoundManagerType = VyrObjectType::GetType(pStartupInfo->m_pSoundManagerClass, 1);
            if (!m_pSoundManagerType) {
                VYR_ASSERT_MSG(m_pSoundManagerType != nullptr, "VyrKernel cannot find desired VyrSoundManager class");
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot find preferred audio interface '%s'",
                           pStartupInfo->m_pSoundManagerClass);
            }
        }
        if (pStartupInfo->m_pDisplayClass) {
            m_pDisplayType = VyrObjectType::GetType(pStartupInfo->m_pDisplayClass, 1);
            if (!m_pDisplayType) {
                VYR_ASSERT_MSG(m_pDisplayType != nullptr, "VyrKernel cannot find desired VyrDisplay class");
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot find preferred display interface '%s'",
                           pStartupInfo->m_pDisplayClass);
            }
        }
    }

    VyrObject* pObject = m_pOutputHandlerType ? m_pOutputHandlerType->CreateObject()
                                              : new (std::nothrow) VyrOutputHandler;
    if (!pObject)
        return NOT_OK;
    // A factory that makes an object of another kind: never drive it as an output handler.
    if (!VYR_ASSERT_MSG(pObject->IsKindOf(VyrOutputHandler::m_pClassType),
                        "global_pOutputHandler->IsKindOf((VyrOutputHandler::m_pClassType))")) {
        delete pObject;
        return NOT_OK;
    }
    global_pOutputHandler = static_cast<VyrOutputHandler*>(pObject);
    return global_pOutputHandler->Create();
}

enumOK VyrKernel::AttachEnvironment(const char* /*pUnused*/)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    VyrEnvironment* pEnv = VyrGetEnvironment();
    if (!pEnv || !m_pInstanceInfo)
        return NOT_OK;
    int argc = m_pInstanceInfo->m_argc;
    char** argv = m_pInstanceInfo->m_argv;
    int count = 0;
    while (argv && count < argc && argv[count])
        count++;

    // 1. every ".ini" argument after the program name, until one loads
    for (int i = 1; i < count; i++) {
        if (!strstr(argv[i], ".ini"))
            continue;
        if (pEnv->Load(argv[i]) == OK)
            return OK;
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "cannot open config file '%s'", argv[i]);
    }
    // 2. the value of the option "-ini"
    if (const char* pName = VyrFindOption(count, argv, "-ini")) {
        if (pEnv->Load(pName) == OK)
            return OK;
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "cannot open config file '%s'", pName);
    }
    // 3. the file next to the program, named like it. The program's own extension (if any)
    // is replaced, so the program file itself is never read as configuration.
    if (VYR_ASSERT_MSG(count > 0 && argv[0], "m_pInstanceInfo->m_argv[0]")) {
        char name[1024];
        snprintf(name, sizeof(name), "%s", argv[0]);
        char* pDot = strrchr(name, '.');
        if (pDot) {
            for (const char* p = pDot; *p; p++)
                if (VyrIsPathSeparator(*p))
                    pDot = nullptr;
        }
        if (pDot)
            *pDot = 0;
        size_t len = strlen(name);
        if (len + 4 < sizeof(name))
            memcpy(name + len, ".ini", 5);
        if (pEnv->Load(name) == OK)
            return OK;
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "cannot open config file '%s'", name);
    }
    // 4. and 5. the fixed names in the current directory
    if (pEnv->Load("server.ini") == OK)
        return OK;
    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "cannot open config file '%s'", "server.ini");
    if (pEnv->Load("vyr.ini") == OK)
        return OK;
    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "cannot open config file '%s'", "vyr.ini");
    return NOT_OK;
}

enumOK VyrKernel::OnStartup()
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    VYR_PROTOCOL(this, "this=%p.\n", static_cast<void*>(this));
    VYR_ASSERT_MSG(m_pWorldList == nullptr, "m_pWorldList==0");
    m_EverySecondReference = VyrPhysicalTimer::GetTime();
    VyrWorld::m_bNoScriptNoted = 0;

    // The kernel script: its engine works on a copy of the text, which stays the game's.
    m_pScriptEngine = new (std::nothrow) VyrScriptEngine;
    if (!m_pScriptEngine || !m_staticKernelScript ||
        m_pScriptEngine->Create(const_cast<char*>(m_staticKernelScript), 0) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_FATAL, "kernel script invalid or unavailable");
        delete m_pScriptEngine;
        m_pScriptEngine = nullptr;
        return NOT_OK;
    }
    m_pVariableList = new (std::nothrow) VyrVariableList;
    if (!m_pVariableList)
        return NOT_OK;
    m_pVariableList->SetVariable("EXITFLAG", m_staticExitFlag);
    m_pScriptEngine->SetVariableList(m_pVariableList, 0);
    m_pScriptEngine->SetPrintFunc(&VyrScriptPrintToLog, static_cast<VyrObject*>(this));
    m_pVariableList->SetLogFile(GetLogFile());
    m_pScriptEngine->SetLogFile(GetLogFile());
    InterpretScript("ONSTARTUP");

    if (VyrOutputHandler* pHandler = VyrGetOutputHandler())
        pHandler->OnStartup(m_pInstanceInfo);
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "VyrKernel::OnStartup() succeeded");
    return OK;
}

// --- the kernel script and the worlds ----------------------------------------------------

int VyrKernel::InterpretScript(const char* pLabel)
{
    VYR_TRACE(0, "this=%p label=%s.\n", static_cast<void*>(this), pLabel ? pLabel : "");
    if (!VYR_ASSERT_MSG(m_pScriptEngine != nullptr, "m_pScriptEngine"))
        return 0;
    int result = m_pScriptEngine->RunLabel(pLabel, this);
    // The script sees the exit flag as EXITFLAG and may assign it: the kernel takes over what
    // the script left there, so the flag and the variable never disagree afterwards.
    int flag = 0;
    if (m_pVariableList && m_pVariableList->GetVariableInt("EXITFLAG", flag, 1) == OK && flag != m_staticExitFlag)
        SetExitFlag(flag);
    return result;
}

enumOK VyrKernel::InterpretCommand(VyrScriptEngine* pEngine)
{
    if (!pEngine)
        return NOT_OK;
    const char* pCommand = pEngine->GetToken(0);
    if (pCommand && strcmp(pCommand, "EXIT") == 0) {
        SetExitFlag(1);
        return OK;
    }
    if (pCommand && strcmp(pCommand, "CREATEWORLD") == 0) {
        int count = pEngine->GetTokenCount();
        if (count != 1 && count != 2) {
            pEngine->ReportParameterError(1);
            return NOT_OK;
        }
        CreateWorld(count == 2 ? pEngine->GetTokenString(1) : static_cast<const char*>(nullptr));
        return OK;
    }
    pEngine->ReportSyntaxError1("invalid keyword '%s'", pCommand ? pCommand : "");
    return NOT_OK;
}

VyrWorld* VyrKernel::CreateWorld(const char* pClassName)
{
    VYR_TRACE(0, "this=%p class=%s.\n", static_cast<void*>(this), pClassName ? pClassName : "(default)");
    VyrObjectType* pType = nullptr;
    if (pClassName && *pClassName) {
        pType = VyrObjectType::GetType(pClassName, 1);
        // A class of another kind is no world either.
        if (pType && !pType->IsKindOf(VyrWorld::m_pClassType))
            pType = nullptr;
        if (!VYR_ASSERT_MSG(pType != nullptr, "The VyrWorld class name is invalid"))
            return nullptr;
    }
    return CreateWorld(pType);
}

VyrWorld* VyrKernel::CreateWorld(VyrObjectType* pType)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    // A world's ONSHUTDOWN (or the kernel's) that creates a world while the kernel destroys
    // them all would keep the shutdown from ever ending, or leave a world behind.
    if (m_bShuttingDown) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "no world is created while the engine shuts down");
        return nullptr;
    }
    // A world whose ONSTARTUP creates a world (of its own class, from the same script) would
    // recurse until the stack runs out.
    if (m_CreateWorldDepth >= VYR_KERNEL_MAXWORLDNESTING) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR,
                   "CREATEWORLD nested more than %d deep (a world's ONSTARTUP creating worlds): no world created",
                   VYR_KERNEL_MAXWORLDNESTING);
        return nullptr;
    }
    m_CreateWorldDepth++;
    VyrWorld* pWorld = CreateWorldNow(pType);
    m_CreateWorldDepth--;
    return pWorld;
}

VyrWorld* VyrKernel::CreateWorldNow(VyrObjectType* pType)
{
    if (!pType)
        pType = VyrWorld::m_pClassType;
    VyrObject* pObject = pType->CreateObject();
    if (pObject && !VYR_ASSERT_MSG(pObject->IsKindOf(VyrWorld::m_pClassType),
                                   "pWorld==0 || pWorld->IsKindOf((VyrWorld::m_pClassType))")) {
        delete pObject;
        return nullptr;
    }
    VyrWorld* pWorld = static_cast<VyrWorld*>(pObject);
    if (!pWorld)
        return nullptr;
    if (pWorld->Create() != OK) {
        pWorld->Destroy();
        delete pWorld;
        return nullptr;
    }
    const int bRaisedBefore = m_staticExitFlag;
    if (pWorld->OnStartup(m_pInstanceInfo) != OK) {
        pWorld->OnShutdown();
        pWorld->Destroy();
        delete pWorld;
        return nullptr;
    }
    pWorld->InsertAtHead(m_pWorldList);
    if (m_staticExitFlag) {
        // The world's own ONSTARTUP raised it: tell the game's author that it has no effect.
        if (!bRaisedBefore)
            VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                       "EXIT in a world's ONSTARTUP is ignored: the exit flag is cleared once the world has been "
                       "created (raise it from ONPLAYLOOPTURN)");
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "Note: clearing raised exit flag");
        SetExitFlag(0);
    }
    return pWorld;
}

enumOK VyrKernel::DestroyWorld(VyrWorld* pWorld)
{
    VYR_TRACE(0, "this=%p world=%p.\n", static_cast<void*>(this), static_cast<void*>(pWorld));
    VYR_ASSERT_MSG(m_pWorldList != nullptr, "m_pWorldList");
    if (!VYR_ASSERT_MSG(pWorld != nullptr, "pWorld"))
        return NOT_OK;
    VYR_ASSERT_MSG(pWorld->IsKindOf(VyrWorld::m_pClassType), "pWorld->IsKindOf((VyrWorld::m_pClassType))");
    VYR_ASSERT_MSG(pWorld->IsValid(), "pWorld->IsValid()");
    enumOK result = OK;
    if (pWorld->OnShutdown() != OK)
        result = NOT_OK;
    if (pWorld->Destroy() != OK)
        result = NOT_OK;
    pWorld->RemoveFrom(m_pWorldList);
    delete pWorld;
    return result;
}

// --- the play loop -------------------------------------------------------------------------

enumOK VyrKernel::Playloop()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    while (GetExitFlag() == 0) {
        Update();
        // Until the next frame is due nothing is: the processor is given away meanwhile.
        if (GetExitFlag() == 0 && global_pOutputHandler)
            global_pOutputHandler->WaitForNextFrame();
    }
    return OK;
}

enumOK VyrKernel::Update()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    if (static_bUpdateBusy) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "is re-entrant, but should not be entered twice for design reasons");
        return NOT_OK;
    }
    static_bUpdateBusy = 1;
    VyrPhysicalTimer::StartCycle();
    OnStartOfCycle();
    OnPlayloopTurn();
    OnEndOfCycle();
    VyrPhysicalTimer::EndCycle();
    static_bUpdateBusy = 0;
    return OK;
}

enumOK VyrKernel::OnStartOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    KeepAlive();
    enumOK result = OK;
    if (VyrOutputHandler* pHandler = VyrGetOutputHandler()) {
        VYR_ASSERT_MSG(pHandler->IsValid(), "VyrGetOutputHandler()->IsValid()");
        if (pHandler->OnStartOfCycle() != OK)
            result = NOT_OK;
    }
    for (VyrWorld* pWorld = m_pWorldList; pWorld; pWorld = pWorld->GetNext()) {
        VYR_ASSERT_MSG(pWorld->IsKindOf(VyrWorld::m_pClassType), "pWorld->IsKindOf((VyrWorld::m_pClassType))");
        VYR_ASSERT_MSG(pWorld->IsValid(), "pWorld->IsValid()");
        if (pWorld->OnStartOfCycle() != OK)
            result = NOT_OK;
    }
    return result;
}

enumOK VyrKernel::OnPlayloopTurn()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    for (VyrWorld* pWorld = m_pWorldList; pWorld; pWorld = pWorld->GetNext()) {
        VYR_ASSERT_MSG(pWorld->IsKindOf(VyrWorld::m_pClassType), "pWorld->IsKindOf((VyrWorld::m_pClassType))");
        VYR_ASSERT_MSG(pWorld->IsValid(), "pWorld->IsValid()");
        pWorld->OnPlayloopTurn();
    }
    return OK;
}

enumOK VyrKernel::OnEndOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (pHandler && pHandler->OnEndOfCycle() != OK)
        result = NOT_OK;
    for (VyrWorld* pWorld = m_pWorldList; pWorld; pWorld = pWorld->GetNext())
        if (pWorld->OnEndOfCycle() != OK)
            result = NOT_OK;
    // Worlds that raised their own exit flag go; the walk starts again after each removal. It
    // removes at most as many worlds as there were when it began: worlds made on the way (by
    // the ONSHUTDOWN of one that goes) wait for the next cycle, so a game that restarts itself
    // and ends at once cannot keep this walk going for ever.
    int removable = 0;
    for (VyrWorld* pWorld = m_pWorldList; pWorld; pWorld = pWorld->GetNext())
        removable++;
    for (VyrWorld* pWorld = m_pWorldList; pWorld && removable > 0;) {
        if (pWorld->GetExitFlag()) {
            DestroyWorld(pWorld);
            removable--;
            pWorld = m_pWorldList;
        } else {
            pWorld = pWorld->GetNext();
        }
    }

    // One phase of the every-second schedule per 256 ms since the last phase ran.
    unsigned now = VyrPhysicalTimer::GetTime();
    unsigned calls = ((now - m_EverySecondReference) & 0x3FFFFFFFu) / 256u;
    while (calls > 0) {
        m_EverySecondReference = now;
        if (RunEverySecondPhase() != OK)
            result = NOT_OK;
        m_EverySecondPhase = (m_EverySecondPhase + 1) & 3;
        calls--;
    }

    if (m_pWorldList == nullptr && GetExitFlag() == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE, "Note: no more worlds.");
        VYR_ASSERT_MSG(VyrGetOutputHandler() == nullptr || VyrGetOutputHandler()->GetViewCount() == 0,
                       "VyrGetOutputHandler()==0 || VyrGetOutputHandler()->GetViewCount()==0");
        SetExitFlag(1);
    }
    // The game ends when its last view was closed. A game that has not opened a view (one
    // running headless, or one whose views are still to come) is not ended by this rule.
    pHandler = VyrGetOutputHandler();
    if (pHandler && pHandler->GetViewCount() > 0)
        m_bViewSeen = 1;
    if (pHandler && m_bViewSeen && pHandler->GetViewCount() == 0 && GetExitFlag() == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE, "Note: no open views.");
        SetExitFlag(1);
    }
    return result;
}

enumOK VyrKernel::RunEverySecondPhase()
{
    switch (m_EverySecondPhase) {
    case 0:
        return OK;
    case 1:
    {
        VYR_TRACE(0, "calling VyrWorld::EverySecond()\n");
        enumOK result = OK;
        for (VyrWorld* pWorld = m_pWorldList; pWorld; pWorld = pWorld->GetNext())
            if (pWorld->EverySecond() != OK)
                result = NOT_OK;
        return result;
    }
    case 2:
        VYR_TRACE(0, "calling VyrDataCenter::EverySecond()\n");
        return OK;
    case 3:
        VYR_TRACE(0, "calling VyrCPUTimer::EverySecond()\n");
        return OK;
    default:
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "invalid number of calls-to-make in VyrKernel::EverySecond()");
        return NOT_OK;
    }
}

int VyrKernel::GetExitFlag()
{
    if (m_pVariableList) {
        int flag = 0;
        m_pVariableList->GetVariableInt("EXITFLAG", flag, 1);
        VYR_ASSERT_MSG(flag == m_staticExitFlag, "Flag==m_staticExitFlag");
    }
    return m_staticExitFlag;
}

void VyrKernel::SetExitFlag(int bFlag)
{
    VYR_TRACE(0, "this=%p ExitFlag set from %s to %s.\n", static_cast<void*>(this), BoolText(m_staticExitFlag),
              BoolText(bFlag));
    m_staticExitFlag = bFlag;
    if (m_pVariableList)
        m_pVariableList->SetVariable("EXITFLAG", bFlag);
}

// --- keep-alive service --------------------------------------------------------------------

enumOK VyrKernel::UpdateRegister(VyrObject* pObject, unsigned Period, void* pData)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (!pObject) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "NULL object pointer in VyrKernel::UpdateRegister()");
        return NOT_OK;
    }
    VyrUpdateEntry* pEntry = new (std::nothrow) VyrUpdateEntry;
    if (!pEntry)
        return NOT_OK;
    pEntry->m_pPrev = nullptr;
    pEntry->m_pNext = m_pUpdateList;
    pEntry->m_pObject = pObject;
    pEntry->m_Period = Period;
    pEntry->m_LastCall = VyrPhysicalTimer::GetTime();
    pEntry->m_pData = pData;
    if (m_pUpdateList)
        m_pUpdateList->m_pPrev = pEntry;
    m_pUpdateList = pEntry;
    if (Period < m_KeepAliveInterval)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "Warning: a \"%s\" requested keep-alive calls with %d ms (will only get %d ms)", pObject->GetTypeName(),
                   int(Period), int(m_KeepAliveInterval));
    return OK;
}

enumOK VyrKernel::UpdateUnregister(VyrObject* pObject)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    for (VyrUpdateEntry* pEntry = m_pUpdateList; pEntry; pEntry = pEntry->m_pNext) {
        if (pEntry->m_pObject != pObject || !pObject)
            continue;
        if (static_bKeepAliveBusy) {
            // A callback unregisters during a pass: the pass still holds a pointer to the
            // record, so it is only emptied now and unlinked when the pass ends.
            pEntry->m_pObject = nullptr;
            return OK;
        }
        if (pEntry->m_pPrev)
            pEntry->m_pPrev->m_pNext = pEntry->m_pNext;
        else
            m_pUpdateList = pEntry->m_pNext;
        if (pEntry->m_pNext)
            pEntry->m_pNext->m_pPrev = pEntry->m_pPrev;
        delete pEntry;
        return OK;
    }
    VYR_ASSERT_MSG(false, "unknown object in VyrKernel::UpdateUnregister()");
    return NOT_OK;
}

void VyrKernel::KeepAlive()
{
    VyrKernel* pKernel = VyrGetKernel();
    if (!pKernel)
        return;
    unsigned now = VyrPhysicalTimer::GetTime();
    if (now - m_LastKeepAlive >= m_KeepAliveInterval)
        pKernel->KeepAliveInternal();
}

void VyrKernel::KeepAliveInternal()
{
    if (static_bKeepAliveBusy) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "is re-entrant, but should not be entered twice for design reasons");
        return;
    }
    static_bKeepAliveBusy = 1;
    unsigned now = VyrPhysicalTimer::GetTime();
    m_LastKeepAlive = now;
    bool bEmptied = false;
    for (VyrUpdateEntry* pEntry = m_pUpdateList; pEntry; pEntry = pEntry->m_pNext) {
        if (!pEntry->m_pObject) {
            bEmptied = true;  // unregistered by an earlier callback of this pass
            continue;
        }
        if (now - pEntry->m_LastCall > pEntry->m_Period) {
            pEntry->m_pObject->VyrCallback(pEntry->m_pData);
            pEntry->m_LastCall = now;
            if (!pEntry->m_pObject)
                bEmptied = true;
        }
    }
    static_bKeepAliveBusy = 0;
    if (bEmptied) {
        VyrUpdateEntry* pEntry = m_pUpdateList;
        while (pEntry) {
            VyrUpdateEntry* pNext = pEntry->m_pNext;
            if (!pEntry->m_pObject) {
                if (pEntry->m_pPrev)
                    pEntry->m_pPrev->m_pNext = pNext;
                else
                    m_pUpdateList = pNext;
                if (pNext)
                    pNext->m_pPrev = pEntry->m_pPrev;
                delete pEntry;
            }
            pEntry = pNext;
        }
    }
}

// --- input ---------------------------------------------------------------------------------

enumOK VyrKernel::InputFilter(VyrInteractionEvent* pEvent, VyrView* pView)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    if (!pEvent || pEvent->m_Type != VYR_EVENT_KEYDOWN)
        return NOT_OK;
    int key = pEvent->m_Data1;
    if (key >= VYR_KEYCODE_F1 && key <= VYR_KEYCODE_F5) {
        VYR_TRACE(0, "VYR_KEYCODE_F1 to F5\n");
        VYR_PROTOCOL(this, "VYR_KEYCODE_F1 to F5: engine information\n");
        char date[32];
        BuildDate(date, sizeof(date));
        char text[256];
        snprintf(text, sizeof(text), "Vyr framework engine 0.7.1 (Debug)\r\n (compiled %s at %s)\r\n", date,
                 __TIME__);
        VyrPlatformMessageBox("Engine info", text);
    } else if (key == VYR_KEYCODE_X) {
        VYR_TRACE(0, "VYR_KEYCODE_X\n");
        VYR_PROTOCOL(this, "VYR_KEYCODE_X: single step\n");
        if (m_pScriptEngine && VyrScriptEngine::GetDebugger())
            VyrScriptEngine::GetDebugger()->SingleStep(nullptr);
    }
    return NOT_OK;
}

// --- shutdown ------------------------------------------------------------------------------

enumOK VyrKernel::OnShutdown()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    m_bShuttingDown = 1;
    while (m_pWorldList)
        if (DestroyWorld(m_pWorldList) != OK)
            result = NOT_OK;
    if (m_pScriptEngine)
        InterpretScript("ONSHUTDOWN");
    m_bShuttingDown = 0;
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
    delete m_pVariableList;
    m_pVariableList = nullptr;
    if (VyrOutputHandler* pHandler = VyrGetOutputHandler())
        if (pHandler->OnShutdown() != OK)
            result = NOT_OK;
    return result;
}

enumOK VyrKernel::Destroy()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    if (global_pOutputHandler) {
        VYR_ASSERT_MSG(global_pOutputHandler->IsKindOf(VyrOutputHandler::m_pClassType),
                       "global_pOutputHandler->IsKindOf((VyrOutputHandler::m_pClassType))");
        if (VyrDestroyAndDelete(global_pOutputHandler) != OK)
            result = NOT_OK;
    }
    VyrDestroyAndDelete(global_pEnvironment);
    VyrDestroyAndDelete(global_pErrorHandler);
    delete global_pPhysicalTimer;
    global_pPhysicalTimer = nullptr;
    VyrDestroyAndDelete(global_pDebugCenter);
    VyrFreeInstanceInfo(m_pInstanceInfo);
    m_pInstanceInfo = nullptr;
    PublishKernelFacts(nullptr);
    return result;
}

// --- diagnostics ---------------------------------------------------------------------------

enumOK VyrKernel::TestArchitecture()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_NOTICE, "System architecture is: %s", ArchitectureName());
    VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_NOTICE, "sizeof(int)   = %d bit", int(sizeof(int) * 8));
    VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_NOTICE, "sizeof(void*) = %d bit", int(sizeof(void*) * 8));
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1)
        VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_NOTICE, "Machine has Intel bit order");
    else
        VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_NOTICE, "Machine has non-Intel bit order");

    if (global_pDebugCenter && global_pDebugCenter->DebuggingLevel > 0 && global_pDebugCenter->DebugDumpFile) {
        FILE* f = global_pDebugCenter->DebugDumpFile;
        struct {
            const char* pName;
            size_t Size;
        } const types[] = {{"sizeof(char)", sizeof(char)},         {"sizeof(short int)", sizeof(short int)},
                           {"sizeof(int)", sizeof(int)},           {"sizeof(long int)", sizeof(long int)},
                           {"sizeof(int32u)", sizeof(uint32_t)},   {"sizeof(int16u)", sizeof(uint16_t)},
                           {"sizeof(int*)", sizeof(int*)},         {"sizeof(char*)", sizeof(char*)}};
        fprintf(f, "\nVYR_DUMP of Architecture information follows:-------------------\n");
        fprintf(f, "Information about the type sizes used on this machine:\n");
        for (const auto& t : types)
            fprintf(f, "%-17s=%d byte = %2d-bit\n", t.pName, int(t.Size), int(t.Size * 8));
        fprintf(f, "END OF VYR_DUMP of Architecture information --------------------\n\n");
        fflush(f);
    }
    return OK;
}
