// dbgtest.cpp -- the test front end and the script runner of the debugger tests.
#include "tests/vyrinspect/dbgtest.h"

// Shared between the test front end, which writes it, and the tests, which read it;
// UseTestFrontEnd resets it.
TestDesk g_Desk;

std::vector<int> TestDesk::StopLines() const
{
    std::vector<int> Lines;
    for (const StopShot& s : Stops)
        Lines.push_back(s.Line);
    return Lines;
}

std::vector<std::string> TestDesk::Statuses() const
{
    std::vector<std::string> Texts;
    for (const StopShot& s : Stops)
        Texts.push_back(s.Status);
    return Texts;
}

namespace {

class TestFrontEnd : public VyrDebugFrontEnd {
public:
    enumOK Open(VyrScriptDebugger* pDebugger) override
    {
        // The debugger is kept so that stops can read its dialogs and answer it.
        m_pDebugger = pDebugger;
        g_Desk.Opens++;
        return OK;
    }
    void Close() override
    {
        // Only a Close that follows an Open is counted, so repeated closes count once.
        if (m_pDebugger)
            g_Desk.Closes++;
        m_pDebugger = nullptr;
    }
    void ProcessMessages(int bWait) override
    {
        // A call with bWait zero is a pump, which is only counted; any other call is a stop, which
        // is recorded and answered.
        if (!bWait) {
            g_Desk.Pumps++;
            return;
        }
        StopShot Shot;
        auto* pCode = static_cast<VyrDlgDebugScriptText*>(m_pDebugger->GetDialog(VYR_DEBUGDLG_SCRIPTTEXT));
        Shot.Status = pCode->GetStatus();
        Shot.Line = pCode->GetCurrentLine();
        Shot.LineNumbers = pCode->GetLineNumbers();
        Shot.Watches = pCode->GetWatchLines();
        Shot.Engines = m_pDebugger->GetDialog(VYR_DEBUGDLG_SCRIPTLIST)->GetLines();
        // The variables and messages windows are only read when open; otherwise the shot keeps
        // those lists empty.
        if (m_pDebugger->GetDialog(VYR_DEBUGDLG_VARIABLES))
            Shot.Variables = m_pDebugger->GetDialog(VYR_DEBUGDLG_VARIABLES)->GetLines();
        if (m_pDebugger->GetDialog(VYR_DEBUGDLG_MESSAGES))
            Shot.Messages = m_pDebugger->GetDialog(VYR_DEBUGDLG_MESSAGES)->GetLines();
        g_Desk.Stops.push_back(Shot);
        // With no answer left, the stop is marked and Go lets the run finish instead of waiting.
        if (g_Desk.Answers.empty()) {
            g_Desk.RanDry = true;
            m_pDebugger->Go();
            return;
        }
        // Answers are taken in order, one per stop.
        auto Answer = g_Desk.Answers.front();
        g_Desk.Answers.pop_front();
        Answer(*m_pDebugger);
    }

private:
    VyrScriptDebugger* m_pDebugger = nullptr;
};

// Handed to the debugger as its factory; each call makes a new front end.
VyrDebugFrontEnd* MakeTestFrontEnd() { return new TestFrontEnd; }

// Print and error callback; pRunner is the ScriptRunner that registered itself in its constructor.
void Record(const char* pText, void* pRunner) { static_cast<ScriptRunner*>(pRunner)->Lines.push_back(pText); }

}  // namespace

UseTestFrontEnd::UseTestFrontEnd()
{
    // The desk is reset before the factory is installed, so counts from earlier tests are not
    // carried over.
    g_Desk = TestDesk();
    VyrScriptDebugger::SetFrontEndFactory(&MakeTestFrontEnd);
}

UseTestFrontEnd::~UseTestFrontEnd() { VyrScriptDebugger::SetFrontEndFactory(nullptr); }

void PressGo(VyrScriptDebugger& d) { d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_GO); }
void PressStep(VyrScriptDebugger& d) { d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_STEP); }
void PressStepOver(VyrScriptDebugger& d) { d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_STEPOVER); }
void PressStepOut(VyrScriptDebugger& d) { d.GetDialog(VYR_DEBUGDLG_SCRIPTTEXT)->OnCommand(VYR_DEBUGBUTTON_STEPOUT); }

ScriptRunner::ScriptRunner()
{
    // The engine's variables, messages, PRINT output and errors all go to this runner; both text
    // callbacks append to Lines.
    Engine.SetVariableList(&Vars, 0);
    Engine.SetMessageQueue(&Queue, 0);
    Engine.SetPrintFunc(&Record, this);
    Engine.SetErrorFunc(&Record, this);
}

bool ScriptRunner::Load(const std::string& text)
{
    std::string copy = text;
    // Create takes a writable char*, so a copy of the text is passed.
    return Engine.Create(&copy[0], 0) == OK;
}

enumOK ScriptRunner::InterpretCommand(VyrScriptEngine* pEngine)
{
    // Any command the engine does not know is noted by its first token and accepted.
    Lines.push_back(std::string("command ") + pEngine->GetToken(0));
    return OK;
}

std::string ScriptRunner::Output() const
{
    std::string s;
    for (const std::string& l : Lines)
        s += l + "\n";
    return s;
}

// The engine's debugger is read as a VyrScriptDebugger; the tests expect null once the last engine
// is gone.
VyrScriptDebugger* Debugger() { return static_cast<VyrScriptDebugger*>(VyrScriptEngine::GetDebugger()); }
