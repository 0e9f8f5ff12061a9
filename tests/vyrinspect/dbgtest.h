// dbgtest.h -- what the debugger tests share: a test front end that records every stop (the
// windows' text at that moment) and answers it with the next scripted button, and a script
// owner that runs a script and keeps its PRINT lines.
#ifndef VYR_TESTS_DBGTEST_H
#define VYR_TESTS_DBGTEST_H

#include "vyrcore/screngin/screngin.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrinspect/scrptdbg/dbgdlg.h"
#include "vyrinspect/scrptdbg/frontend.h"
#include "vyrinspect/scrptdbg/scrptdbg.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The windows' text at one stop.
struct StopShot {
    std::string Status;
    int Line = 0;  // the current line of the code window
    std::vector<std::string> LineNumbers, Variables, Messages, Watches, Engines;
};

// Everything the test front ends did, across the front ends the debugger opened.
struct TestDesk {
    // One answer per stop (a button press); a stop with none left presses Go and is noted.
    std::deque<std::function<void(VyrScriptDebugger&)>> Answers;
    std::vector<StopShot> Stops;
    int Opens = 0, Closes = 0, Pumps = 0;
    bool RanDry = false;
    std::vector<int> StopLines() const;
    std::vector<std::string> Statuses() const;
};
extern TestDesk g_Desk;

// Installs the test front end for the debugger (and clears the desk) while alive.
class UseTestFrontEnd {
public:
    UseTestFrontEnd();
    ~UseTestFrontEnd();
};

// Answers for the desk.
void PressGo(VyrScriptDebugger& d);
void PressStep(VyrScriptDebugger& d);
void PressStepOver(VyrScriptDebugger& d);
void PressStepOut(VyrScriptDebugger& d);

// Runs labels of a script; every command the engine does not know is accepted (and noted).
class ScriptRunner : public VyrScriptOwner {
public:
    ScriptRunner();
    bool Load(const std::string& text);
    int Run(const char* label) { return Engine.RunLabel(label, this); }
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override;
    std::string Output() const;  // PRINT lines and printed errors, one per line

    VyrVariableList Vars;
    VyrScriptMessageQueue Queue;
    VyrScriptEngine Engine;
    std::vector<std::string> Lines;
};

VyrScriptDebugger* Debugger();

#endif
