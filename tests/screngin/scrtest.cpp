// scrtest.cpp -- the test owner and the stand-in debugger of the script engine tests.
#include "tests/screngin/scrtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <string.h>

// The frame has no name after BEGIN, so scripts wrapped by this function load with no script name.
std::string Script(const std::string& body) { return "BEGIN;\n" + body + "\nEND;"; }

// The context is the owner that registered the callback, so each owner collects only its own
// engine's text.
static void CollectOutput(const char* pText, void* pContext)
{
    static_cast<TestOwner*>(pContext)->Output.push_back(pText);
}

TestOwner::TestOwner()
{
    // Print and error output go to the same vector, so PRINT lines and errors stay in the order
    // they happened.
    Engine.SetPrintFunc(CollectOutput, this);
    Engine.SetErrorFunc(CollectOutput, this);
    Engine.SetVariableList(&Vars, 0);
}

// The engine gets a strdup copy, not the string's own buffer. The result is true only for OK.
bool TestOwner::Load(const std::string& text) { return Engine.Create(strdup(text.c_str()), 1) == OK; }

enumOK TestOwner::InterpretCommand(VyrScriptEngine* pEngine)
{
    // Only T is understood here. Its tokens, the keyword included, are joined with '|', so "T a"
    // becomes "T|a".
    if (strcmp(pEngine->GetToken(0), "T") == 0) {
        std::string joined;
        for (int i = 0; i < pEngine->GetTokenCount(); i++)
            joined += (i ? "|" : "") + std::string(pEngine->GetToken(i));
        Commands.push_back(joined);
        return OK;
    }
    // Any other keyword becomes a syntax error, and NOT_OK makes the engine end the run.
    pEngine->ReportSyntaxError1("invalid keyword '%s'", pEngine->GetToken(0));
    return NOT_OK;
}

bool TestOwner::Printed(const std::string& text) const
{
    return std::any_of(Output.begin(), Output.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string TestOwner::All() const
{
    std::string s;
    for (const std::string& line : Output)
        s += "[" + line + "]\n";
    return s;
}

bool VyrScriptDebugger::static_bEnabled = false;
int VyrScriptDebugger::static_Deleted = 0;

// While static_bEnabled is false this returns no object, so engines created then run without a
// debugger.
VyrObject* VyrScriptDebugger::DynamicCreateFunc() { return static_bEnabled ? new VyrScriptDebugger : nullptr; }
static VyrObjectType static_TestDebuggerType("VyrScriptDebugger", VyrScriptTracer::m_pClassType,
                                             &VyrScriptDebugger::DynamicCreateFunc, nullptr);
VyrObjectType* VyrScriptDebugger::m_pClassType = &static_TestDebuggerType;

void VyrScriptDebugger::Unregister(VyrScriptEngine* pEngine)
{
    // Erase-remove drops every occurrence of the engine, not just the first.
    Engines.erase(std::remove(Engines.begin(), Engines.end(), pEngine), Engines.end());
}

void VyrScriptDebugger::SingleStep(VyrScriptEngine* pEngine)
{
    Steps++;
    if (pEngine && pEngine->ErrorMessage)
        Errors.push_back(pEngine->ErrorMessage);
    if (bTrace && pEngine) {
        // Positions are shown as offsets from the script start, and a null position as "-", so the
        // trace does not depend on where the text sits in memory.
        auto Offset = [pEngine](const char* p) { return p ? std::to_string(p - pEngine->GetScript()) : "-"; };
        std::string line = Offset(pEngine->GetCurrent()) + " " + Offset(pEngine->GetTokenPosition()) + " if " +
                           std::to_string(pEngine->GetIfDepth()) + " call " +
                           std::to_string(pEngine->GetCallStackDepth()) + " :";
        for (int i = 0; i < pEngine->GetTokenCount(); i++)
            line += std::string(" ") + pEngine->GetToken(i);
        if (pEngine->ErrorMessage)
            line += std::string(" ! ") + pEngine->ErrorMessage;
        Trace.push_back(line);
    }
}
