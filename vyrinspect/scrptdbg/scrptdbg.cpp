// scrptdbg.cpp -- the script debugger: engine records, the single step with its stop loop, the
// buttons, breakpoints (set in the code window, or by SCRIPT:LINE from the configuration and
// the command line), step over and out, the watch list, and opening and closing the windows.
// Builds on scrptdbg.h, dbgdlg.h, frontend.h, the environment and the kernel's keep-alive
// registry (enginobj.h).
#include "vyrinspect/scrptdbg/scrptdbg.h"

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrinspect/scrptdbg/dbgdlg.h"
#include "vyrinspect/scrptdbg/frontend.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

VYR_IMPLEMENT_CLASS(VyrScriptDebugger, VyrScriptTracer, nullptr)

VyrScriptDebugger::FrontEndFactory VyrScriptDebugger::m_staticFrontEndFactory = nullptr;

// The keep-alive period of the windows' message handling.
#define VYR_DEBUGGER_KEEPALIVE_MS 50
// A breakpoint set at a text position hits a command whose reading position lies closer than
// this (the reading position is just behind the command's ';').
#define VYR_DEBUGGER_BREAK_DISTANCE 10

// The windows: class, template and initial position.
static const struct {
    const char* m_pClassName;
    int m_ResourceID;
    int m_X;
    int m_Y;
} static_DialogTable[VYR_DEBUGDLG_COUNT] = {
    {"VyrDlgDebugScriptList", 11111, 640, 0},
    {"VyrDlgDebugScriptText", 11113, 640, 200},
    {"VyrDlgDebugVariables", 11114, 495, 200},
    {"VyrDlgDebugMessages", 11115, 255, 480},
};

VyrScriptDebugger::VyrScriptDebugger()
    : m_pSelectedEngine(nullptr), m_pCurrentEngine(nullptr), m_UserCount(0), m_pDialog(), m_bStepFlag(0),
      m_bStopRequest(0), m_pFrontEnd(nullptr), m_KeepAliveTicket(0), m_bInFrontEnd(0),
      m_bCloseFrontEnd(0), m_pEnvironmentSeen(nullptr), m_bScriptDebugging(0), m_StopDepth(0)
{
    m_KeepAliveTicket = VyrKeepAliveRegister(this, VYR_DEBUGGER_KEEPALIVE_MS);
    // The configuration's breakpoints and watches, then those of the host's command line.
    VyrEnvironment* pEnvironment = VyrGetEnvironment();
    if (pEnvironment) {
        AddLineBreakpoints(pEnvironment->Search("ScriptBreakpoints", ""));
        AddWatches(pEnvironment->Search("ScriptWatch", ""));
    }
    AddLineBreakpoints(VyrPlatformGetEnv("VYR_SCRIPT_BREAKPOINTS"));
    AddWatches(VyrPlatformGetEnv("VYR_SCRIPT_WATCH"));
}

VyrScriptDebugger::~VyrScriptDebugger()
{
    VYR_ASSERT_MSG(m_pList.empty(), "m_pList==0");
    VYR_ASSERT_MSG(m_UserCount == 0, "m_UserCount==0");
    for (int i = 0; i < VYR_DEBUGDLG_COUNT; i++)
        VYR_ASSERT_MSG(m_pDialog[i] == 0, "m_pDialog[ i ] == 0");
    // Whatever the assertions found is freed all the same.
    CloseDialog(VYR_DEBUGDLG_ALL);
    for (VyrDebugEngineRecord* pRecord : m_pList)
        delete pRecord;
    m_pList.clear();
    VyrKeepAliveUnregister(this, m_KeepAliveTicket);
}

void VyrScriptDebugger::SetFrontEndFactory(FrontEndFactory pFactory) { m_staticFrontEndFactory = pFactory; }

// --- engine records ------------------------------------------------------------------------

VyrDebugEngineRecord* VyrScriptDebugger::Find(VyrScriptEngine* pEngine) const
{
    for (VyrDebugEngineRecord* pRecord : m_pList)
        if (pRecord->m_pEngine == pEngine)
            return pRecord;
    return nullptr;
}

void VyrScriptDebugger::Register(VyrScriptEngine* pEngine)
{
    if (!VYR_ASSERT_MSG(pEngine && Find(pEngine) == 0, "Find(pEngine)==0"))
        return;
    VyrDebugEngineRecord* pRecord = new VyrDebugEngineRecord;
    pRecord->m_pEngine = pEngine;
    pRecord->m_bStopped = 0;
    pRecord->m_RunToDepth = 0;
    pRecord->m_pScriptSeen = nullptr;
    m_pList.push_back(pRecord);
    m_UserCount++;
    if (m_pDialog[VYR_DEBUGDLG_SCRIPTLIST])
        m_pDialog[VYR_DEBUGDLG_SCRIPTLIST]->Update();
}

void VyrScriptDebugger::Unregister(VyrScriptEngine* pEngine)
{
    size_t Index = 0;
    while (Index < m_pList.size() && m_pList[Index]->m_pEngine != pEngine)
        Index++;
    if (Index == m_pList.size()) {
        VYR_ASSERT_MSG(false, "Trying to unregister an unknown VyrScriptEngine");
        return;
    }
    VyrDebugEngineRecord* pRecord = m_pList[Index];
    if (m_pSelectedEngine == pEngine) {
        if (Index + 1 < m_pList.size())
            m_pSelectedEngine = m_pList[Index + 1]->m_pEngine;
        else if (Index > 0)
            m_pSelectedEngine = m_pList[Index - 1]->m_pEngine;
        else
            m_pSelectedEngine = nullptr;
    }
    if (pRecord->m_bStopped)
        m_bStopRequest = 1;
    if (m_pCurrentEngine == pEngine)
        m_pCurrentEngine = nullptr;
    m_pList.erase(m_pList.begin() + long(Index));
    delete pRecord;
    m_UserCount--;
    VYR_ASSERT_MSG(m_UserCount >= 0, "m_UserCount >= 0");
    if (m_UserCount == 0) {
        CloseDialog(VYR_DEBUGDLG_ALL);
        return;
    }
    SelectEngine(m_pSelectedEngine);
    UpdateDialogs();
}

int VyrScriptDebugger::IsUnused()
{
    if (m_pList.empty()) {
        VYR_ASSERT_MSG(m_UserCount == 0, "m_UserCount==0");
        return 1;
    }
    VYR_ASSERT_MSG(m_UserCount > 0, "m_UserCount>0");
    return 0;
}

// --- the single step -----------------------------------------------------------------------

// The switch ScriptDebugging is read once per configuration environment (the configuration does
// not change while it exists), so a command costs no look-up.
int VyrScriptDebugger::IsDebuggingActive()
{
    VyrEnvironment* pEnvironment = VyrGetEnvironment();
    if (pEnvironment != m_pEnvironmentSeen) {
        m_pEnvironmentSeen = pEnvironment;
        m_bScriptDebugging = pEnvironment ? pEnvironment->SearchSwitch("ScriptDebugging", 0) : 0;
    }
    return m_bScriptDebugging || !m_LineBreakpoints.empty() || m_bStopRequest ||
           IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT);
}

// The engine's reading position as an offset into its script, 0 when it has none there.
static int CurrentPosition(VyrScriptEngine* pEngine)
{
    const char* pScript = pEngine->GetScript();
    const char* pCurrent = pEngine->GetCurrent();
    if (!pScript || !pCurrent || pCurrent <= pScript || pCurrent > pScript + strlen(pScript))
        return 0;
    return int(pCurrent - pScript);
}

static int LineOfPosition(const char* pText, int Position)
{
    int Line = 1;
    for (int i = 0; i < Position && pText[i]; i++)
        if (pText[i] == '\n')
            Line++;
    return Line;
}

int VyrScriptDebugger::HitsBreakpoint(VyrDebugEngineRecord* pRecord) const
{
    const int p = CurrentPosition(pRecord->m_pEngine);
    if (p == 0)
        return 0;
    int CommandLine = 0;  // the line of the command's ';', found only when needed
    for (const VyrDebugBreakpoint& Breakpoint : pRecord->m_Breakpoints) {
        if (Breakpoint.m_Position != 0) {
            if (Breakpoint.m_Position - VYR_DEBUGGER_BREAK_DISTANCE < p &&
                p < Breakpoint.m_Position + VYR_DEBUGGER_BREAK_DISTANCE)
                return 1;
            continue;
        }
        if (CommandLine == 0)
            CommandLine = LineOfPosition(pRecord->m_pEngine->GetScript(), p - 1);
        if (Breakpoint.m_Line == CommandLine)
            return 1;
    }
    return 0;
}

void VyrScriptDebugger::SingleStep(VyrScriptEngine* pEngine)
{
    if (!pEngine) {
        // The kernel's debugger key.
        if (OpenDialog(VYR_DEBUGDLG_SCRIPTLIST) != OK)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot open script debugger window");
        m_bStopRequest = 1;
        return;
    }
    if (!IsDebuggingActive()) {
        // Without the debugger the engine reports its errors: so it does while nobody debugs.
        if (pEngine->ErrorMessage)
            pEngine->ReportWithoutDebugger(pEngine->ErrorMessage);
        pEngine->ErrorMessage = nullptr;
        return;
    }
    VyrDebugEngineRecord* pRecord = Find(pEngine);
    if (!VYR_ASSERT_MSG(pRecord != 0, "SingleStep() with unregistered VyrScriptEngine"))
        return;
    // A step inside another engine's stop gives the current engine back afterwards.
    VyrScriptEngine* pOuterEngine = m_StopDepth > 0 ? m_pCurrentEngine : nullptr;
    m_pCurrentEngine = pEngine;
    PlaceLineBreakpoints(pRecord);

    const char* pError = pEngine->ErrorMessage;
    int bCannotShow = 0;  // the code window failed to open in this step (reported)
    if (pError) {
        pRecord->m_bStopped = 1;
        SelectEngine(pEngine);
        if (OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT) != OK) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot open script debugger window");
            bCannotShow = 1;
        }
    }
    // Step over and step out end at the first command back at their call depth.
    if (pRecord->m_RunToDepth > 0 && pEngine->GetCallStackDepth() <= pRecord->m_RunToDepth)
        pRecord->m_bStopped = 1;

    const char* pReason = nullptr;
    int bAnyStopped = 0;
    for (VyrDebugEngineRecord* p : m_pList)
        bAnyStopped |= p->m_bStopped;
    if (bAnyStopped) {
        if (m_pSelectedEngine != pEngine)
            SelectEngine(pEngine);
        pReason = "Single-stepping";
        pRecord->m_bStopped = 1;
    }
    if (m_pSelectedEngine == pEngine)
        UpdateDialogs();

    if (HitsBreakpoint(pRecord)) {
        pReason = "User breakpoint";
        pRecord->m_bStopped = 1;
    }
    if (m_bStopRequest) {
        pReason = "Execution stopped by user";
        pRecord->m_bStopped = 1;
        m_bStopRequest = 0;
    }
    if (pError)
        pReason = pError;

    SetStatus(pEngine, pReason);
    if (pRecord->m_bStopped) {
        pRecord->m_RunToDepth = 0;
        if (m_pSelectedEngine != pEngine)
            SelectEngine(pEngine);
        // A stop shows where it is: without the code window it would not stop at all, or
        // hold execution unseen behind the list window.
        if (!bCannotShow && !IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT) && OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT) != OK) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot open script debugger window");
            bCannotShow = 1;
        }
        if (bCannotShow) {
            // No window can show the stop: execution goes on as after Go (else every later
            // command would stop unseen and try the window again), and an error takes the way
            // it takes without the debugger, so it is not lost.
            ReleaseExecution();
            if (pError)
                pEngine->ReportWithoutDebugger(pError);
        } else {
            m_bStepFlag = 0;
            StopLoop(pEngine);
        }
    }
    pEngine->ErrorMessage = nullptr;
    if (m_StopDepth > 0)
        m_pCurrentEngine = Find(pOuterEngine) ? pOuterEngine : nullptr;
}

// The engine, and with it the whole play loop, waits here until the user lets it go on.
void VyrScriptDebugger::StopLoop(VyrScriptEngine* pEngine)
{
    m_StopDepth++;
    for (;;) {
        VyrDebugEngineRecord* pRecord = Find(pEngine);
        if (!pRecord || !pRecord->m_bStopped || m_bStepFlag || !m_pFrontEnd || m_bInFrontEnd ||
            !IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST) || !IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT))
            break;
        RunFrontEnd(1);
    }
    m_StopDepth--;
}

void VyrScriptDebugger::VyrCallback(void*)
{
    if (IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST))
        RunFrontEnd(0);
}

// Runs the front end's message handling; a window action that closes the list window cannot
// delete the front end under its own feet, so that is done once it has returned.
void VyrScriptDebugger::RunFrontEnd(int bWait)
{
    if (!m_pFrontEnd || m_bInFrontEnd)
        return;
    m_bInFrontEnd = 1;
    m_pFrontEnd->ProcessMessages(bWait);
    m_bInFrontEnd = 0;
    if (m_bCloseFrontEnd)
        CloseFrontEnd();
}

void VyrScriptDebugger::CloseFrontEnd()
{
    if (m_bInFrontEnd) {
        m_bCloseFrontEnd = 1;
        return;
    }
    m_bCloseFrontEnd = 0;
    if (m_pFrontEnd) {
        m_pFrontEnd->Close();
        delete m_pFrontEnd;
        m_pFrontEnd = nullptr;
    }
}

void VyrScriptDebugger::SetStatus(VyrScriptEngine* pEngine, const char* pReason)
{
    const char* pName = "unknown script";
    if (pEngine)
        pName = pEngine->GetScriptName() ? pEngine->GetScriptName() : "unnamed";
    char Text[VYR_SCRIPT_MESSAGE_LEN + 128];
    snprintf(Text, sizeof(Text), "%s  [%s]", pReason ? pReason : "Running...", pName);
    m_Status = Text;
}

void VyrScriptDebugger::UpdateDialogs()
{
    for (int i = VYR_DEBUGDLG_SCRIPTTEXT; i < VYR_DEBUGDLG_COUNT; i++)
        if (m_pDialog[i])
            m_pDialog[i]->Update();
}

// --- buttons -------------------------------------------------------------------------------

void VyrScriptDebugger::SelectEngine(int ListIndex)
{
    if (ListIndex >= 0 && ListIndex < int(m_pList.size()))
        SelectEngine(m_pList[size_t(ListIndex)]->m_pEngine);
}

void VyrScriptDebugger::SelectEngine(VyrScriptEngine* pEngine)
{
    m_pSelectedEngine = pEngine;
    if (m_pDialog[VYR_DEBUGDLG_SCRIPTLIST]) {
        m_pDialog[VYR_DEBUGDLG_SCRIPTLIST]->Select(pEngine);
        m_pDialog[VYR_DEBUGDLG_SCRIPTLIST]->Update();
    }
    UpdateDialogs();
}

void VyrScriptDebugger::Step()
{
    m_bStepFlag = 1;
    VyrDebugEngineRecord* pRecord = Find(m_pSelectedEngine);
    if (pRecord)
        pRecord->m_bStopped = 1;
}

void VyrScriptDebugger::Go()
{
    for (VyrDebugEngineRecord* pRecord : m_pList) {
        pRecord->m_bStopped = 0;
        pRecord->m_RunToDepth = 0;
    }
    m_bStopRequest = 0;
    m_bStepFlag = 1;
}

void VyrScriptDebugger::Stop()
{
    m_bStepFlag = 0;
    m_bStopRequest = 1;
    VyrDebugEngineRecord* pRecord = Find(m_pSelectedEngine);
    if (pRecord)
        pRecord->m_bStopped = 1;
}

// Runs the selected engine freely until it runs a command at a call depth of at most Depth.
static void RunTo(std::vector<VyrDebugEngineRecord*>& List, VyrDebugEngineRecord* pRecord, int Depth)
{
    for (VyrDebugEngineRecord* p : List) {
        p->m_bStopped = 0;
        p->m_RunToDepth = 0;
    }
    pRecord->m_RunToDepth = Depth > 0 ? Depth : 1;
}

void VyrScriptDebugger::StepOver()
{
    VyrDebugEngineRecord* pRecord = Find(m_pSelectedEngine);
    if (!pRecord) {
        Step();
        return;
    }
    RunTo(m_pList, pRecord, m_pSelectedEngine->GetCallStackDepth());
    m_bStopRequest = 0;
    m_bStepFlag = 1;
}

void VyrScriptDebugger::StepOut()
{
    VyrDebugEngineRecord* pRecord = Find(m_pSelectedEngine);
    if (!pRecord) {
        Step();
        return;
    }
    // At the outermost level of a run there is no GOSUB to leave: it steps like Step over.
    RunTo(m_pList, pRecord, m_pSelectedEngine->GetCallStackDepth() - 1);
    m_bStopRequest = 0;
    m_bStepFlag = 1;
}

void VyrScriptDebugger::ToggleBreakpoint(int Position, int Line)
{
    VyrDebugEngineRecord* pRecord = Find(m_pSelectedEngine);
    if (!pRecord)
        return;
    std::vector<VyrDebugBreakpoint>& List = pRecord->m_Breakpoints;
    for (size_t i = 0; i < List.size(); i++) {
        if ((Position != 0 && List[i].m_Position == Position) || List[i].m_Line == Line) {
            List.erase(List.begin() + long(i));
            if (m_pDialog[VYR_DEBUGDLG_SCRIPTTEXT])
                m_pDialog[VYR_DEBUGDLG_SCRIPTTEXT]->Update();
            return;
        }
    }
    List.push_back({Position, Line});
    if (m_pDialog[VYR_DEBUGDLG_SCRIPTTEXT])
        m_pDialog[VYR_DEBUGDLG_SCRIPTTEXT]->Update();
}

void VyrScriptDebugger::ReleaseExecution()
{
    m_bStopRequest = 0;
    m_bStepFlag = 1;
    for (VyrDebugEngineRecord* pRecord : m_pList) {
        pRecord->m_bStopped = 0;
        pRecord->m_RunToDepth = 0;
    }
}

// --- windows -------------------------------------------------------------------------------

VyrDialogWin32* VyrScriptDebugger::GetDialog(int Index) const
{
    return Index >= 0 && Index < VYR_DEBUGDLG_COUNT ? m_pDialog[Index] : nullptr;
}

int VyrScriptDebugger::IsDialogOpen(int Index) const
{
    VyrDialogWin32* pDialog = GetDialog(Index);
    return pDialog && pDialog->IsOpen();
}

enumOK VyrScriptDebugger::OpenDialog(int Index)
{
    if (Index < 0 || Index >= VYR_DEBUGDLG_COUNT) {
        VYR_ASSERT_MSG(false, "Invalid dialog index");
        return NOT_OK;
    }
    if (Index != VYR_DEBUGDLG_SCRIPTLIST && OpenDialog(VYR_DEBUGDLG_SCRIPTLIST) != OK)
        return NOT_OK;
    if (m_pDialog[Index]) {
        m_pDialog[Index]->Update();
        return OK;
    }
    if (Index == VYR_DEBUGDLG_SCRIPTLIST && !m_pFrontEnd) {
        m_pFrontEnd = m_staticFrontEndFactory ? m_staticFrontEndFactory() : VyrCreatePlatformFrontEnd();
        if (!m_pFrontEnd || m_pFrontEnd->Open(this) != OK) {
            CloseFrontEnd();
            return NOT_OK;
        }
    }
    VyrObject* pObject = VyrCreateObject(static_DialogTable[Index].m_pClassName);
    VyrDialogWin32* pDialog = nullptr;
    if (pObject && pObject->IsKindOf(VyrDialogWin32::m_pClassType))
        pDialog = static_cast<VyrDialogWin32*>(pObject);
    else
        delete pObject;
    VyrDialogCreateStruct CreateStruct = {static_DialogTable[Index].m_ResourceID, static_DialogTable[Index].m_X,
                                          static_DialogTable[Index].m_Y, this, m_pDialog[VYR_DEBUGDLG_SCRIPTLIST]};
    if (!pDialog || pDialog->Create(&CreateStruct) != OK) {
        delete pDialog;
        if (Index == VYR_DEBUGDLG_SCRIPTLIST)
            CloseFrontEnd();
        return NOT_OK;
    }
    m_pDialog[Index] = pDialog;
    if (Index == VYR_DEBUGDLG_SCRIPTLIST)
        pDialog->Select(m_pSelectedEngine);
    pDialog->Update();
    return OK;
}

enumOK VyrScriptDebugger::CloseDialog(int Index)
{
    if (Index == VYR_DEBUGDLG_ALL)
        Index = VYR_DEBUGDLG_SCRIPTLIST;
    if (Index < 0 || Index >= VYR_DEBUGDLG_COUNT) {
        VYR_ASSERT_MSG(false, "Invalid dialog index");
        return NOT_OK;
    }
    // The list window owns the others: closing it closes all.
    int Last = Index == VYR_DEBUGDLG_SCRIPTLIST ? VYR_DEBUGDLG_COUNT - 1 : Index;
    for (int i = Last; i >= Index; i--) {
        if (!m_pDialog[i])
            continue;
        m_pDialog[i]->Destroy();
        delete m_pDialog[i];
        m_pDialog[i] = nullptr;
        if (i == VYR_DEBUGDLG_SCRIPTTEXT)
            ReleaseExecution();
    }
    if (Index == VYR_DEBUGDLG_SCRIPTLIST)
        CloseFrontEnd();
    return OK;
}

// --- configured breakpoints and watches ----------------------------------------------------

// Splits a list at commas, semicolons and blanks.
static std::vector<std::string> SplitList(const char* pList)
{
    std::vector<std::string> Items;
    std::string Item;
    for (const char* p = pList ? pList : ""; ; p++) {
        if (*p == 0 || *p == ',' || *p == ';' || isspace((unsigned char)*p)) {
            if (!Item.empty())
                Items.push_back(Item);
            Item.clear();
            if (*p == 0)
                break;
        } else {
            Item += *p;
        }
    }
    return Items;
}

// A script file's text as an engine holds it once prepared (the engine's own CutScriptText):
// without a byte-order mark, cut behind its "END".
static int ReadScriptFile(const std::string& Name, std::string& Text)
{
    char Path[1024];
    if (Name.size() >= sizeof(Path) || !VyrPlatformResolveFileName(Name.c_str(), Path, int(sizeof(Path))))
        return 0;
    FILE* f = fopen(Path, "rb");
    if (!f)
        return 0;
    std::vector<char> Script;
    char Buffer[4096];
    size_t n;
    while ((n = fread(Buffer, 1, sizeof(Buffer), f)) > 0)
        Script.insert(Script.end(), Buffer, Buffer + n);
    fclose(f);
    Script.push_back(0);
    if (VyrScriptEngine::CutScriptText(Script.data()) != 1)
        return 0;
    Text = Script.data();
    return 1;
}

enumOK VyrScriptDebugger::AddLineBreakpoints(const char* pList)
{
    enumOK Result = OK;
    for (const std::string& Item : SplitList(pList)) {
        size_t Colon = Item.rfind(':');
        char* pEnd = nullptr;
        long Line = Colon == std::string::npos ? 0 : strtol(Item.c_str() + Colon + 1, &pEnd, 10);
        if (Colon == std::string::npos || Colon == 0 || !pEnd || *pEnd || Line < 1 || Line > 0x7FFFFFFF) {
            VYR_REPORT(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_ERROR,
                       "Invalid script breakpoint '%s' (SCRIPT:LINE expected, LINE from 1 on)", Item.c_str());
            Result = NOT_OK;
            continue;
        }
        VyrDebugLineBreakpoint Breakpoint;
        Breakpoint.m_Script = Item.substr(0, Colon);
        Breakpoint.m_Line = int(Line);
        ReadScriptFile(Breakpoint.m_Script, Breakpoint.m_FileText);
        m_LineBreakpoints.push_back(Breakpoint);
    }
    return Result;
}

void VyrScriptDebugger::AddWatches(const char* pList)
{
    for (const std::string& Name : SplitList(pList))
        m_WatchList.push_back(Name);
}

// SCRIPT names a file with the same text, the script's name, or its resource ID.
static int ScriptMatches(const VyrDebugLineBreakpoint& Breakpoint, VyrScriptEngine* pEngine)
{
    const char* pScript = pEngine->GetScript();
    if (!Breakpoint.m_FileText.empty())
        return Breakpoint.m_FileText == pScript;
    const char* pName = pEngine->GetScriptName();
    if (pName && strcasecmp(pName, Breakpoint.m_Script.c_str()) == 0)
        return 1;
    const char* pID = Breakpoint.m_Script.c_str();
    char* pEnd = nullptr;
    unsigned long ID = *pID == '$' ? strtoul(pID + 1, &pEnd, 16) : strtoul(pID, &pEnd, 10);
    return pEnd && !*pEnd && *pID && pEngine->GetScriptID() != 0 && ID == pEngine->GetScriptID();
}

void VyrScriptDebugger::PlaceLineBreakpoints(VyrDebugEngineRecord* pRecord)
{
    const char* pScript = pRecord->m_pEngine->GetScript();
    if (!pScript || pScript == pRecord->m_pScriptSeen || m_LineBreakpoints.empty())
        return;
    pRecord->m_pScriptSeen = pScript;
    for (const VyrDebugLineBreakpoint& Line : m_LineBreakpoints) {
        if (!ScriptMatches(Line, pRecord->m_pEngine))
            continue;
        int bKnown = 0;
        for (const VyrDebugBreakpoint& Breakpoint : pRecord->m_Breakpoints)
            bKnown |= Breakpoint.m_Position == 0 && Breakpoint.m_Line == Line.m_Line;
        if (!bKnown)
            pRecord->m_Breakpoints.push_back({0, Line.m_Line});
    }
}

void VyrScriptDebugger::GetWatchLines(std::vector<std::string>& Lines) const
{
    Lines.clear();
    VyrVariableList* pList = m_pSelectedEngine ? m_pSelectedEngine->GetVariableList() : nullptr;
    for (const std::string& Name : m_WatchList) {
        const VyrVariableBucketEntry* pEntry = pList ? pList->FindVariable(Name.c_str()) : nullptr;
        const char* pValue = pEntry ? pEntry->Value : nullptr;
        Lines.push_back(Name + " = " + (pValue ? pValue : "?"));
    }
}
