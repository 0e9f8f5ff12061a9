// kernelscript_test.cpp -- the kernel script: ONSTARTUP and ONSHUTDOWN, EXIT and EXITFLAG,
// CREATEWORLD's checks, the "invalid keyword" report, a script that does not load, and the X key
// handing a null engine to the attached script debugger.
#include "tests/support/support.h"
#include "vyrcore/display/event.h"
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/varlist/varlist.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

// A stand-in for the debugger plug-in, registered under the name the engine looks for. It
// passes script errors on to the engine's print output, as the engine does without a debugger,
// and counts the single steps it is asked for without an engine.
class VyrScriptDebugger : public VyrScriptTracer {
    VYR_DECLARE_CLASS(VyrScriptDebugger)
public:
    void Register(VyrScriptEngine*) override { m_Engines++; }
    void Unregister(VyrScriptEngine*) override { m_Engines--; }
    int IsUnused() override { return m_Engines == 0; }
    void SingleStep(VyrScriptEngine* pEngine) override
    {
        if (!pEngine)
            static_NullSteps++;
        else if (pEngine->GetErrorMessage())
            pEngine->Print(pEngine->GetErrorMessage());
    }
    static int static_NullSteps;

private:
    int m_Engines = 0;
};
VYR_IMPLEMENT_CLASS(VyrScriptDebugger, VyrScriptTracer, "ScrDebug")
int VyrScriptDebugger::static_NullSteps = 0;

namespace {

class KernelScriptTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";
    }
    // Starts the engine with the given kernel script (labels and commands between BEGIN and
    // END); no archive is anywhere, so a created world fails its startup.
    VyrKernel* Start(const std::string& body)
    {
        m_Script = "BEGIN TestKernel;\r\n" + body + "\r\nEND;";
        VyrKernel::m_staticKernelScript = m_Script.c_str();
        std::string ini = m_Dir.Write("game.ini", "LOGGINGPATH=" + m_Dir.Path() + "\n");
        m_Argv = {m_Dir.File("prog"), ini};
        m_Ptr.clear();
        for (std::string& s : m_Argv)
            m_Ptr.push_back(&s[0]);
        m_Ptr.push_back(nullptr);
        return VyrStartup(nullptr, int(m_Argv.size()), m_Ptr.data());
    }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    std::string m_Script;
    std::vector<std::string> m_Argv;
    std::vector<char*> m_Ptr;
};

}  // namespace

TEST_F(KernelScriptTest, StartupAndShutdownLabelsRunWithTheExitFlagAsVariable)
{
    VyrKernel* pKernel = Start("ONSTARTUP:\r\n  PRINT \"up\" EXITFLAG;\r\n  RETURN;\r\n"
                               "ONSHUTDOWN:\r\n  PRINT \"down\" EXITFLAG;\r\n  RETURN;\r\n");
    ASSERT_NE(pKernel, nullptr) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("\"up\" 0")) << m_Hook.All();
    pKernel->SetExitFlag(1);
    EXPECT_STREQ(pKernel->GetVariableList()->Search("EXITFLAG"), "1");
    pKernel->SetExitFlag(0);
    EXPECT_EQ(pKernel->GetExitFlag(), 0);
    EXPECT_EQ(VyrPlayloop(), OK);  // no world: "no more worlds" raises the flag
    EXPECT_FALSE(m_Hook.Has("\"down\""));
    EXPECT_EQ(VyrShutdown(), OK);
    EXPECT_TRUE(m_Hook.Has("\"down\" 1")) << m_Hook.All();
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(KernelScriptTest, ExitOrAssigningExitflagRaisesTheFlagAndTheLoopRunsNoCycle)
{
    for (const char* pCommand : {"EXIT;", "EXITFLAG = 1;"}) {
        m_Hook.Clear();
        VyrKernel* pKernel = Start(std::string("ONSTARTUP:\r\n  ") + pCommand + "\r\n  RETURN;\r\n");
        ASSERT_NE(pKernel, nullptr) << pCommand;
        EXPECT_EQ(pKernel->GetExitFlag(), 1) << pCommand;
        EXPECT_STREQ(pKernel->GetVariableList()->Search("EXITFLAG"), "1");
        EXPECT_EQ(VyrPlayloop(), OK);
        EXPECT_FALSE(m_Hook.Has("Note: no more worlds.")) << pCommand;  // Update never ran
        EXPECT_EQ(m_Hook.Assertions(), 0) << pCommand << "\n" << m_Hook.All();
        EXPECT_EQ(VyrShutdown(), OK);
    }
}

TEST_F(KernelScriptTest, CommandErrorsEndTheRun)
{
    struct Case {
        const char* pCommand;
        const char* pMessage;
        int Assertions;
    } const cases[] = {
        {"BOGUS 1;", "invalid keyword 'BOGUS'", 0},
        {"CREATEWORLD a b;", "invalid number of parameters (3 instead of 1)", 0},
        {"CREATEWORLD NoSuchWorld;", "The VyrWorld class name is invalid", 1},
        {"CREATEWORLD VyrKernel;", "The VyrWorld class name is invalid", 1},  // not a world
        {"CREATEWORLD;", "No archive files were found.", 0},
    };
    for (const Case& c : cases) {
        m_Hook.Clear();
        VyrKernel* pKernel =
            Start(std::string("ONSTARTUP:\r\n  ") + c.pCommand + "\r\n  PRINT \"after\";\r\n  RETURN;\r\n");
        ASSERT_NE(pKernel, nullptr) << c.pCommand;
        EXPECT_TRUE(m_Hook.Has(c.pMessage)) << c.pCommand << ": expected [" << c.pMessage << "] in\n" << m_Hook.All();
        EXPECT_EQ(pKernel->GetWorldList(), nullptr);
        // A failed CREATEWORLD is no script error: the run goes on.
        EXPECT_EQ(m_Hook.Has("\"after\""), std::string(c.pCommand) == "CREATEWORLD;" ||
                                               std::string(c.pCommand) == "CREATEWORLD NoSuchWorld;" ||
                                               std::string(c.pCommand) == "CREATEWORLD VyrKernel;")
            << c.pCommand;
        EXPECT_EQ(m_Hook.Assertions(), c.Assertions) << c.pCommand << "\n" << m_Hook.All();
        EXPECT_EQ(VyrShutdown(), OK);
    }
}

TEST_F(KernelScriptTest, AScriptThatDoesNotLoadFailsTheStart)
{
    VyrKernel::m_staticKernelScript = "no script here";
    std::string ini = m_Dir.Write("game.ini", "LOGGINGPATH=" + m_Dir.Path() + "\n");
    std::string prog = m_Dir.File("prog");
    char* argv[] = {&prog[0], &ini[0], nullptr};
    EXPECT_EQ(VyrStartup(nullptr, 2, argv), nullptr);
    EXPECT_TRUE(m_Hook.Has("kernel script invalid or unavailable")) << m_Hook.All();
    EXPECT_EQ(global_pKernel, nullptr);
    EXPECT_EQ(global_pErrorHandler, nullptr);
}

TEST_F(KernelScriptTest, KeyXSingleStepsTheDebuggerWithoutAnEngine)
{
    VyrKernel* pKernel = Start("ONSTARTUP:\r\n  RETURN;\r\n");
    ASSERT_NE(pKernel, nullptr);
    ASSERT_NE(VyrScriptEngine::GetDebugger(), nullptr);
    VyrScriptDebugger::static_NullSteps = 0;
    VyrInteractionEvent x = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_X, 0, 0};
    VyrInteractionEvent y = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_Y, 0, 0};
    EXPECT_EQ(pKernel->InputFilter(&y, nullptr), NOT_OK);
    EXPECT_EQ(VyrScriptDebugger::static_NullSteps, 0);
    EXPECT_EQ(pKernel->InputFilter(&x, nullptr), NOT_OK);  // never consumed
    EXPECT_EQ(VyrScriptDebugger::static_NullSteps, 1);
}
