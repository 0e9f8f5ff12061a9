// scrtest.h -- what the script engine tests share: a test owner with a run loop that collects
// PRINT output and script errors, and a stand-in debugger that tests can switch on.
#ifndef VYR_TESTS_SCRTEST_H
#define VYR_TESTS_SCRTEST_H

#include "vyrcore/screngin/screngin.h"
#include "vyrcore/varlist/varlist.h"

#include <string>
#include <vector>

// Wraps the body of a script in its frame.
std::string Script(const std::string& body);

// A script owner: knows the command T (records its tokens joined by '|') and reports every
// other unknown command as the last owner does.
class TestOwner : public VyrScriptOwner {
public:
    TestOwner();
    bool Load(const std::string& text);
    int Run(const char* label) { return Engine.RunLabel(label, this); }
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override;

    bool Printed(const std::string& text) const;  // some output line contains text
    std::string All() const;                       // every output line, for failure messages

    VyrVariableList Vars;
    VyrScriptEngine Engine;
    std::vector<std::string> Output;  // PRINT lines and script errors, in order
    std::vector<std::string> Commands;
};

// Stands in for the debugger plug-in under its class name. It is created only while
// static_bEnabled is set, so other tests run without a debugger.
class VyrScriptDebugger : public VyrScriptTracer {
public:
    static VyrObjectType* m_pClassType;
    static VyrObject* DynamicCreateFunc();
    VyrObjectType* GetVyrObjectType() const override { return m_pClassType; }

    void Register(VyrScriptEngine* pEngine) override { Engines.push_back(pEngine); }
    void Unregister(VyrScriptEngine* pEngine) override;
    int IsUnused() override { return Engines.empty(); }
    void SingleStep(VyrScriptEngine* pEngine) override;

    std::vector<VyrScriptEngine*> Engines;
    std::vector<std::string> Errors;
    int Steps = 0;
    // With bTrace: one line per step with what the debugger reads (positions as offsets into
    // the script, IF and call depth, the tokens, the error).
    bool bTrace = false;
    std::vector<std::string> Trace;

    static bool static_bEnabled;
    static int static_Deleted;
    ~VyrScriptDebugger() override { static_Deleted++; }
};

#endif
