// scrptdbg.h -- the script debugger: it keeps a record of every script engine, stops execution
// at breakpoints, on DEBUGBREAK, on a user request and at every script error, and shows the
// stopped script in four windows (script list, script code, variables, messages).
// While execution is stopped, the calling engine waits inside SingleStep and the debugger runs
// its windows' message handling itself until the user continues. The windows are plain models
// (their text as lines, see dbgdlg.h); a front end (frontend.h) draws them and turns the user's
// clicks into the buttons below, so the debugger runs headless with a test front end.
// Builds on the script engine's tracer interface, the variable list, the message queue, the
// configuration environment and the kernel's keep-alive service.
#ifndef VYR_SCRPTDBG_H
#define VYR_SCRPTDBG_H

#include "vyrcore/screngin/screngin.h"

#include <string>
#include <vector>

class VyrDialogWin32;
class VyrDebugFrontEnd;

// The four windows, by index.
enum {
    VYR_DEBUGDLG_SCRIPTLIST = 0,
    VYR_DEBUGDLG_SCRIPTTEXT = 1,
    VYR_DEBUGDLG_VARIABLES = 2,
    VYR_DEBUGDLG_MESSAGES = 3,
    VYR_DEBUGDLG_COUNT = 4,
    VYR_DEBUGDLG_ALL = 5  // CloseDialog only
};

// A breakpoint: a text position in the engine's script (0 for a breakpoint set by file and
// line) and the line it stands on (1 is the first line of the script text).
struct VyrDebugBreakpoint {
    int m_Position;
    int m_Line;
};

// What the debugger knows of one script engine.
struct VyrDebugEngineRecord {
    VyrScriptEngine* m_pEngine;
    int m_bStopped;  // execution of this engine halts in its next SingleStep
    std::vector<VyrDebugBreakpoint> m_Breakpoints;
    // Step over / step out: the engine stops at its next command whose call depth is at most
    // this; 0 when no such step is pending.
    int m_RunToDepth;
    // The script text for which the configured file:line breakpoints were last placed.
    const char* m_pScriptSeen;
};

// A breakpoint from the configuration or the command line: SCRIPT:LINE, where SCRIPT is a
// script file (matched by its text), a script's name from its BEGIN header, or a resource ID.
struct VyrDebugLineBreakpoint {
    std::string m_Script;
    std::string m_FileText;  // the file's script text, when SCRIPT names a readable file
    int m_Line;
};

class VyrScriptDebugger : public VyrScriptTracer {
    VYR_DECLARE_CLASS(VyrScriptDebugger)
public:
    VyrScriptDebugger();
    ~VyrScriptDebugger() override;

    // Keep-alive service, every 50 ms or more: the open windows process their messages.
    void VyrCallback(void* pData) override;

    // --- called by the script engines (and SingleStep(null) by the kernel's debugger key) ---
    void Register(VyrScriptEngine* pEngine) override;
    void Unregister(VyrScriptEngine* pEngine) override;
    int IsUnused() override;
    void SingleStep(VyrScriptEngine* pEngine) override;

    // --- what the windows show ---
    const std::vector<VyrDebugEngineRecord*>& GetEngineList() const { return m_pList; }
    VyrScriptEngine* GetSelectedEngine() const { return m_pSelectedEngine; }
    VyrScriptEngine* GetCurrentEngine() const { return m_pCurrentEngine; }
    int GetUserCount() const { return m_UserCount; }
    VyrDebugEngineRecord* Find(VyrScriptEngine* pEngine) const;
    // The status field of the code window: "reason  [script name]".
    const std::string& GetStatus() const { return m_Status; }
    // "name = value" for each watched variable of the selected engine ("name = ?" when missing).
    void GetWatchLines(std::vector<std::string>& Lines) const;
    const std::vector<std::string>& GetWatchList() const { return m_WatchList; }

    // --- the windows' buttons ---
    void SelectEngine(int ListIndex);
    void SelectEngine(VyrScriptEngine* pEngine);
    void Step();
    void Go();
    void Stop();
    // Toggles a breakpoint of the selected engine at a text position of its script and its line.
    void ToggleBreakpoint(int Position, int Line);
    void StepOver();
    void StepOut();

    // --- the windows ---
    enumOK OpenDialog(int Index);
    enumOK CloseDialog(int Index);
    VyrDialogWin32* GetDialog(int Index) const;
    int IsDialogOpen(int Index) const;

    // --- configuration and command line ---
    // "SCRIPT:LINE" breakpoints and variable names, each list separated by commas or blanks.
    // NOT_OK (with a report naming the bad entry) when an entry is not SCRIPT:LINE.
    enumOK AddLineBreakpoints(const char* pList);
    void AddWatches(const char* pList);

    // Tests hand the debugger a front end of their own (null: the platform's front end).
    typedef VyrDebugFrontEnd* (*FrontEndFactory)();
    static void SetFrontEndFactory(FrontEndFactory pFactory);

private:
    int IsDebuggingActive();
    int HitsBreakpoint(VyrDebugEngineRecord* pRecord) const;
    void PlaceLineBreakpoints(VyrDebugEngineRecord* pRecord);
    void SetStatus(VyrScriptEngine* pEngine, const char* pReason);
    void UpdateDialogs();
    void StopLoop(VyrScriptEngine* pEngine);
    void ReleaseExecution();
    void RunFrontEnd(int bWait);
    void CloseFrontEnd();

    std::vector<VyrDebugEngineRecord*> m_pList;
    VyrScriptEngine* m_pSelectedEngine;
    VyrScriptEngine* m_pCurrentEngine;
    int m_UserCount;
    VyrDialogWin32* m_pDialog[VYR_DEBUGDLG_COUNT];
    int m_bStepFlag;
    int m_bStopRequest;

    std::string m_Status;
    std::vector<VyrDebugLineBreakpoint> m_LineBreakpoints;
    std::vector<std::string> m_WatchList;
    VyrDebugFrontEnd* m_pFrontEnd;
    unsigned m_KeepAliveTicket;     // of the kernel whose keep-alive service calls us; 0: none
    int m_bInFrontEnd;              // the front end's message handling is running
    int m_bCloseFrontEnd;           // the list window closed meanwhile: close the front end after it
    // The switch ScriptDebugging, read once per configuration environment.
    const void* m_pEnvironmentSeen;
    int m_bScriptDebugging;
    int m_StopDepth;  // nested stop loops (a window action that runs a script)

    static FrontEndFactory m_staticFrontEndFactory;
};

#endif
