// debugger_test.cpp -- the script debugger driven headless through the test front end: when
// it stops (errors, DEBUGBREAK, breakpoints, the user's stop), what the windows show then, the
// buttons (Go, Step, Step over, Step out, Break, closing the code window), engine bookkeeping and
// every refusal.
#include "tests/vyrinspect/dbgtest.h"

#include "tests/support/support.h"
#include "vyrcore/environ/environ.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

TEST(ScriptDebugger, ErrorWithDebuggingOffIsPrintedAndNothingStops)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_NE(Debugger(), nullptr);
    ASSERT_TRUE(runner.Load("BEGIN Err;\nA: a = 1;\n b = 7 / 0;\n c = 3;\n RETURN 1;\nEND;"));
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.Opens, 0);
    EXPECT_TRUE(g_Desk.Stops.empty());
    // The error reaches the script's output as it would without a debugger.
    EXPECT_EQ(runner.Output(), "division by zero\n");
    EXPECT_STREQ(runner.Vars.GetVariableValue("c", 0), "3");
}

TEST(ScriptDebugger, ErrorStopsWithItsTextWhileTheCodeWindowIsOpenAndGoResumes)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT), OK);
    EXPECT_TRUE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));  // the code window opens the list first
    ASSERT_TRUE(runner.Load("BEGIN Err;\nA: a = 1;\n b = 7 / 0;\n c = 3;\n RETURN 1;\nEND;"));
    g_Desk.Answers = {PressGo};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.Statuses(), Lines{"division by zero  [Err]"});
    EXPECT_EQ(g_Desk.StopLines(), std::vector<int>{3});
    EXPECT_EQ(runner.Output(), "");  // shown by the debugger, not printed
    EXPECT_STREQ(runner.Vars.GetVariableValue("c", 0), "3");
    EXPECT_EQ(Debugger()->GetStatus(), "Running...  [Err]");
    EXPECT_FALSE(g_Desk.RanDry);
}

TEST(ScriptDebugger, DebugBreakStopsEveryLaterCommandOnce)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({"ScriptDebugging=On"});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Brk;\nA: a = 1;\n DEBUGBREAK;\n b = 2;\n c = 3;\n RETURN 1;\nEND;"));
    g_Desk.Answers = {PressGo, PressStep, PressGo};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.StopLines(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(g_Desk.Statuses(), Lines(3, "single stepping breakpoint  [Brk]"));
    // The flag stays: the next run (of the commands prepared by the first) stops at each once.
    g_Desk.Stops.clear();
    g_Desk.Answers.assign(5, PressGo);
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.StopLines(), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(g_Desk.RanDry);
}

// Breakpoints at text positions hit commands whose reading position (behind the ';') lies
// within 10 characters, also at the very start of the text.
TEST(ScriptDebugger, BreakpointsAtTextPositions)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({"ScriptDebugging=On"});
    ScriptRunner runner;
    const std::string text = "BEGIN; A:X;\n"
                             "    PRINT \"first line of output\";\n"
                             "    PRINT \"second line of output\";\n"
                             "    PRINT \"third line of output\";\n"
                             "    RETURN 1;\n"
                             "END;";
    ASSERT_TRUE(runner.Load(text));
    Debugger()->SelectEngine(&runner.Engine);
    const int third = int(text.find("third line of output\";")) + 21;
    ASSERT_EQ(text[size_t(third)], ';');
    const struct {
        int Position;
        std::vector<int> Stops;
    } cases[] = {
        {5, {1}},           // within the first ten characters: the X command
        {third, {4}},       // at the ';' of a command: that command
        {third - 15, {}},   // 15 characters before it: none
    };
    for (const auto& c : cases) {
        Debugger()->ToggleBreakpoint(c.Position, 1);
        // The second run goes through the commands the first one prepared.
        for (int run = 0; run < 2; run++) {
            g_Desk.Stops.clear();
            g_Desk.Answers.assign(c.Stops.size(), PressGo);
            EXPECT_EQ(runner.Run("A"), 1);
            EXPECT_EQ(g_Desk.StopLines(), c.Stops) << "breakpoint at " << c.Position << ", run " << run;
        }
        for (const std::string& s : g_Desk.Statuses())
            EXPECT_EQ(s, "User breakpoint  [unnamed]");
        Debugger()->ToggleBreakpoint(c.Position, 1);  // the same position removes it
        EXPECT_TRUE(Debugger()->Find(&runner.Engine)->m_Breakpoints.empty());
    }
    EXPECT_FALSE(g_Desk.RanDry);
}

// The Break button toggles a breakpoint at the caret; a click on a line puts the caret at the
// end of its first command. The line-number pane marks the line.
TEST(ScriptDebugger, BreakButtonAtTheCaretLine)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Caret;\nA: alphabet = 1;\n beta = 2;        gamma = 3;\n RETURN 1;\nEND;"));
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT), OK);
    Debugger()->SelectEngine(&runner.Engine);
    auto* pCode = static_cast<VyrDlgDebugScriptText*>(Debugger()->GetDialog(VYR_DEBUGDLG_SCRIPTTEXT));
    pCode->SetCaretLine(3);
    pCode->OnCommand(VYR_DEBUGBUTTON_BREAK);
    EXPECT_EQ(pCode->GetLineNumbers(), (Lines{"001", "002", "003(b)", "004", "005"}));
    g_Desk.Answers = {PressGo};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.StopLines(), std::vector<int>{3});  // beta = 2 only: its neighbours end 10 and more away
    pCode->SetCaretLine(3);
    pCode->OnCommand(VYR_DEBUGBUTTON_BREAK);
    EXPECT_EQ(pCode->GetLineNumbers()[2], "003");
}

// An IF command ends behind its THEN and the line break after it: it stops on its own line, and a
// click on that line with Break stops there (in every run).
TEST(ScriptDebugger, IfCommandStopsOnItsOwnLine)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Cond;\nA: a = 1;\n IF a == 1 THEN\n bee = 222222222;\n IFEND\n RETURN 1;\nEND;"));
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT), OK);
    Debugger()->SelectEngine(&runner.Engine);
    auto* pCode = static_cast<VyrDlgDebugScriptText*>(Debugger()->GetDialog(VYR_DEBUGDLG_SCRIPTTEXT));
    pCode->SetCaretLine(3);
    pCode->OnCommand(VYR_DEBUGBUTTON_BREAK);
    for (int run = 0; run < 2; run++) {
        g_Desk.Stops.clear();
        g_Desk.Answers = {PressStep, PressGo};
        EXPECT_EQ(runner.Run("A"), 1);
        EXPECT_EQ(g_Desk.StopLines(), (std::vector<int>{3, 4})) << "run " << run;
    }
    EXPECT_EQ(g_Desk.Stops[0].LineNumbers[2], "003(b)");
    // Break at the stop itself (no click) marks the IF's line as well.
    pCode->OnCommand(VYR_DEBUGBUTTON_BREAK);  // the caret's line: removes it
    EXPECT_TRUE(Debugger()->Find(&runner.Engine)->m_Breakpoints.empty());
    Debugger()->Stop();
    g_Desk.Stops.clear();
    g_Desk.Answers = {PressStep, [](VyrScriptDebugger& d) {
                          d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_BREAK);
                          d.Go();
                      }};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.StopLines(), (std::vector<int>{2, 3}));
    EXPECT_EQ(pCode->GetLineNumbers()[2], "003(b)");
    EXPECT_FALSE(g_Desk.RanDry);
}

TEST(ScriptDebugger, StepOverAndStepOutFromConfiguredLineBreakpoint)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({"ScriptBreakpoints=Steps:3"});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Steps;\n"
                            "A:  a = 1;\n"
                            "    GOSUB SUB;\n"
                            "    b = 2;\n"
                            "    RETURN 1;\n"
                            "SUB: c = 3;\n"
                            "    d = 4;\n"
                            "    RETURN;\n"
                            "END;"));
    const struct {
        std::vector<std::function<void(VyrScriptDebugger&)>> Answers;
        int Runs;
        std::vector<int> Stops;
    } cases[] = {
        {{PressStepOver, PressGo}, 1, {3, 4}},               // the GOSUB runs to its RETURN
        {{PressStep, PressStepOut, PressGo}, 1, {3, 6, 4}},  // into SUB, then out of it
        // At the outermost level Step out steps like Step over: past the run's end it stops at
        // the next run's first command.
        {{PressStepOver, PressStepOver, PressStepOut, PressGo, PressGo}, 2, {3, 4, 5, 2, 3}},
    };
    for (const auto& c : cases) {
        g_Desk.Stops.clear();
        g_Desk.Answers.assign(c.Answers.begin(), c.Answers.end());
        for (int run = 0; run < c.Runs; run++)
            EXPECT_EQ(runner.Run("A"), 1);
        EXPECT_EQ(g_Desk.StopLines(), c.Stops);
        EXPECT_TRUE(g_Desk.Answers.empty());
    }
    EXPECT_EQ(g_Desk.Stops[0].LineNumbers[2], "003(b)");
    EXPECT_EQ(g_Desk.Stops[0].Status, "User breakpoint  [Steps]");
    EXPECT_EQ(g_Desk.Stops[1].Status, "Single-stepping  [Steps]");
}

// A SCRIPT:LINE breakpoint names a file: it matches the script loaded from it, also when an editor
// saved the file with a byte-order mark (which the engine drops).
TEST(ScriptDebugger, FileBreakpointMatchesTheFilesScript)
{
    TempDir dir;
    const std::string text = "BEGIN;\nA: a = 1;\n b = 2;\n RETURN 1;\nEND;";
    for (const std::string& file : {text, "\xEF\xBB\xBF" + text}) {
        UseTestFrontEnd frontEnd;
        const std::string path = dir.Write("game.scr", file + "\n");
        ScopedEnvironment env({"ScriptBreakpoints=" + path + ":3"});
        ScriptRunner runner;
        ASSERT_TRUE(runner.Load(file));
        g_Desk.Answers = {PressGo};
        EXPECT_EQ(runner.Run("A"), 1);
        EXPECT_EQ(g_Desk.StopLines(), std::vector<int>{3}) << (file == text ? "plain" : "byte-order mark");
    }
}

TEST(ScriptDebugger, DebuggerKeyOpensTheListAndStopsTheNextCommand)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Key;\nA: a = 1;\n b = 2;\n RETURN 1;\nEND;"));
    Debugger()->SingleStep(nullptr);  // what the kernel does for the X key
    EXPECT_EQ(g_Desk.Opens, 1);
    EXPECT_TRUE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));
    EXPECT_FALSE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT));
    g_Desk.Answers = {PressGo};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.Statuses(), Lines{"Execution stopped by user  [Key]"});
    EXPECT_EQ(g_Desk.StopLines(), std::vector<int>{2});
    EXPECT_TRUE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT));  // a stop shows its code
    EXPECT_STREQ(runner.Vars.GetVariableValue("b", 0), "2");
}

TEST(ScriptDebugger, ClosingTheCodeWindowReleasesTheEngine)
{
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Rel;\nA: a = 1;\n b = 2;\n c = 3;\n RETURN 1;\nEND;"));
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT), OK);
    Debugger()->SelectEngine(&runner.Engine);
    Debugger()->GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_STOP);
    g_Desk.Answers = {[](VyrScriptDebugger& d) { d.CloseDialog(VYR_DEBUGDLG_SCRIPTTEXT); }};
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(g_Desk.StopLines(), std::vector<int>{2});
    EXPECT_STREQ(runner.Vars.GetVariableValue("c", 0), "3");
    EXPECT_FALSE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTTEXT));
    EXPECT_TRUE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));
    // Closing the list closes every window and the front end.
    EXPECT_EQ(Debugger()->CloseDialog(VYR_DEBUGDLG_SCRIPTLIST), OK);
    EXPECT_EQ(g_Desk.Closes, 1);
}

TEST(ScriptDebugger, WindowsShowEnginesVariablesMessagesAndWatches)
{
    ManualClock clock;
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({"ScriptBreakpoints=Content:5", "ScriptWatch=n, missing"});
    ScriptRunner runner;
    VyrScriptEngine other;
    ASSERT_TRUE(runner.Load("BEGIN Content;\n"
                            "A: s = \"hi\";\n"
                            " n = 5;\n"
                            " SENDMESSAGE obj \"msg\" 500;\n"
                            " n += 1;\n"
                            " RETURN 1;\n"
                            "END;"));
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_VARIABLES), OK);
    ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_MESSAGES), OK);
    g_Desk.Answers = {PressGo};
    EXPECT_EQ(runner.Run("A"), 1);
    ASSERT_EQ(g_Desk.Stops.size(), 1u);
    const StopShot& shot = g_Desk.Stops[0];
    EXPECT_EQ(shot.Line, 5);
    EXPECT_EQ(shot.Engines, (Lines{"Content [ID=0]", "unnamed [ID=0]"}));
    EXPECT_EQ(shot.Variables, (Lines{"s = \"hi\"", "n = 5"}));  // buckets in order, quotes kept
    EXPECT_EQ(shot.Messages, Lines{"obj <-- \"msg\" (500 msec)"});
    EXPECT_EQ(shot.Watches, (Lines{"n = 5", "missing = ?"}));
    EXPECT_EQ(shot.LineNumbers, (Lines{"001", "002", "003", "004", "005(b)", "006", "007"}));
    EXPECT_EQ(static_cast<VyrDlgDebugScriptList*>(Debugger()->GetDialog(VYR_DEBUGDLG_SCRIPTLIST))->GetSelection(), 0);

    // An overdue message counts negative; the keep-alive service pumps the open windows.
    clock.Advance(700);
    Debugger()->GetDialog(VYR_DEBUGDLG_MESSAGES)->Update();
    EXPECT_EQ(Debugger()->GetDialog(VYR_DEBUGDLG_MESSAGES)->GetLines(), Lines{"obj <-- \"msg\" (-200 msec)"});
    Debugger()->VyrCallback(nullptr);
    EXPECT_EQ(g_Desk.Pumps, 1);
}

// The code window selects the current line up to the reading position and scrolls so that it
// stands 7 lines below the top.
TEST(ScriptDebugger, CodeWindowSelectsAndScrollsToTheCurrentLine)
{
    UseTestFrontEnd frontEnd;
    std::string body;
    for (int i = 2; i <= 11; i++)
        body += " v" + std::to_string(i) + " = 1;\n";
    ScopedEnvironment env({"ScriptBreakpoints=Scroll:11"});
    ScriptRunner runner;
    const std::string text = "BEGIN Scroll;\nA:" + body + " RETURN 1;\nEND;";
    ASSERT_TRUE(runner.Load(text));
    int start = -1, end = -1, first = -1;
    g_Desk.Answers = {[&](VyrScriptDebugger& d) {
        auto* pCode = static_cast<VyrDlgDebugScriptText*>(d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT));
        start = pCode->GetSelectionStart();
        end = pCode->GetSelectionEnd();
        first = pCode->GetFirstVisibleLine();
        d.Go();
    }};
    EXPECT_EQ(runner.Run("A"), 1);
    const size_t line11 = text.find(" v11 = 1;");
    EXPECT_EQ(start, int(line11));
    EXPECT_EQ(end, int(line11 + 9));  // behind the ';'
    EXPECT_EQ(first, 4);
}

TEST(ScriptDebugger, EngineRecordsAndSelection)
{
    RecordingHook hook;
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    auto* pFirst = new VyrScriptEngine;
    VyrScriptDebugger* pDebugger = Debugger();
    auto* pSecond = new VyrScriptEngine;
    auto* pThird = new VyrScriptEngine;
    EXPECT_EQ(pDebugger->GetUserCount(), 3);
    EXPECT_EQ(pDebugger->IsUnused(), 0);
    pDebugger->SelectEngine(1);
    EXPECT_EQ(pDebugger->GetSelectedEngine(), pSecond);
    delete pSecond;  // the selection moves on to a neighbour
    EXPECT_EQ(pDebugger->GetSelectedEngine(), pThird);
    delete pThird;
    EXPECT_EQ(pDebugger->GetSelectedEngine(), pFirst);

    int stranger = 0;
    pDebugger->Unregister(reinterpret_cast<VyrScriptEngine*>(&stranger));
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "Trying to unregister an unknown VyrScriptEngine"), 1) << hook.All();
    hook.Clear();
    ASSERT_EQ(pDebugger->OpenDialog(VYR_DEBUGDLG_MESSAGES), OK);
    delete pFirst;  // the last engine closes the windows and takes the debugger with it
    EXPECT_EQ(VyrScriptEngine::GetDebugger(), nullptr);
    EXPECT_EQ(g_Desk.Closes, 1);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

VyrDebugFrontEnd* NoFrontEnd() { return nullptr; }

TEST(ScriptDebugger, Refusals)
{
    RecordingHook hook;
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({});
    VyrScriptEngine engine;
    VyrScriptDebugger* pDebugger = Debugger();
    EXPECT_EQ(pDebugger->OpenDialog(4), NOT_OK);
    EXPECT_EQ(pDebugger->CloseDialog(-1), NOT_OK);
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "Invalid dialog index"), 2) << hook.All();

    EXPECT_EQ(pDebugger->AddLineBreakpoints("world.scr:x, nocolon :3 a:0 ok.scr:12"), NOT_OK);
    EXPECT_EQ(hook.Count("Invalid script breakpoint"), 4) << hook.All();
    for (const char* pBad : {"'world.scr:x'", "'nocolon'", "':3'", "'a:0'"})
        EXPECT_EQ(hook.Count(pBad), 1) << pBad << "\n" << hook.All();

    VyrDlgDebugMessages window;
    EXPECT_EQ(window.Create(nullptr), NOT_OK);
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "NULL VyrDialogCreateStruct in VyrDialogWin32::Create()"), 1);
    VyrDialogCreateStruct cs = {4711, 0, 0, pDebugger, nullptr};
    EXPECT_EQ(window.Create(&cs), NOT_OK);
    EXPECT_EQ(hook.Count("Unable to find dialog resource 4711"), 1) << hook.All();

    // No window can be shown: the debugger key says so, and nothing stops.
    VyrScriptDebugger::SetFrontEndFactory(&NoFrontEnd);
    hook.Clear();
    pDebugger->SingleStep(nullptr);
    EXPECT_EQ(hook.Count("Cannot open script debugger window"), 1) << hook.All();
    EXPECT_FALSE(pDebugger->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));
}

// Without a screen the platform's front end writes each stop to the log and goes on.
TEST(ScriptDebugger, HeadlessStopsAreWrittenToTheLog)
{
    RecordingHook hook;
    ScopedEnvironment env({"ScriptDebugging=On", "ScriptWatch=a"});
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load("BEGIN Err;\nA: a = 1;\n b = 7 / 0;\n c = 3;\n RETURN 1;\nEND;"));
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_STREQ(runner.Vars.GetVariableValue("c", 0), "3");
    EXPECT_EQ(hook.Count("Script debugger: no screen (SDL video driver \"dummy\")"), 1) << hook.All();
    EXPECT_EQ(hook.Count("Script debugger stop: division by zero  [Err] at line 3: b = 7 / 0;  watch: a = 1"), 1)
        << hook.All();
}

// A stop that no window can show is reported once, the execution goes on as after Go and the
// error takes the way it takes without a debugger: no report and no new window per command.
TEST(ScriptDebugger, AStopThatCannotBeShownLetsExecutionGoOn)
{
    RecordingHook hook;
    UseTestFrontEnd frontEnd;
    ScopedEnvironment env({"ScriptDebugging=On"});
    ScriptRunner runner;
    VyrScriptDebugger::SetFrontEndFactory(&NoFrontEnd);
    ASSERT_TRUE(runner.Load("BEGIN Err;\nA: a = 1;\n b = 7 / 0;\n c = 3;\n d = 4;\n RETURN 1;\nEND;"));
    for (int run = 1; run <= 2; run++) {
        EXPECT_EQ(runner.Run("A"), 1);
        EXPECT_EQ(hook.Count("Cannot open script debugger window"), run) << hook.All();
    }
    EXPECT_EQ(runner.Output(), "division by zero\ndivision by zero\n");
    EXPECT_STREQ(runner.Vars.GetVariableValue("d", 0), "4");
    // The debugger key: one report for the key, one for the stop it asks for, one for the error.
    hook.Clear();
    Debugger()->SingleStep(nullptr);
    EXPECT_EQ(runner.Run("A"), 1);
    EXPECT_EQ(hook.Count("Cannot open script debugger window"), 3) << hook.All();
}
