// dbgdlg.cpp -- the window templates and the four debugger windows' content and buttons.
// Builds on dbgdlg.h, scrptdbg.h, the variable list, the message queue and the physical timer.
#include "vyrinspect/scrptdbg/dbgdlg.h"

#include "vyrcore/error/report.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrinspect/scrptdbg/scrptdbg.h"

#include <stdio.h>
#include <string.h>

VYR_IMPLEMENT_CLASS_NOFACTORY(VyrDialogWin32, VyrObject, nullptr)
VYR_IMPLEMENT_CLASS(VyrDlgDebugScriptList, VyrDialogWin32, nullptr)
VYR_IMPLEMENT_CLASS(VyrDlgDebugScriptText, VyrDialogWin32, nullptr)
VYR_IMPLEMENT_CLASS(VyrDlgDebugVariables, VyrDialogWin32, nullptr)
VYR_IMPLEMENT_CLASS(VyrDlgDebugMessages, VyrDialogWin32, nullptr)

// The plug-in's window templates.
static const VyrDialogTemplate static_Templates[] = {
    {11111, "Script List", {"Script", "Variables", "Messages", nullptr}, 460, 195},
    {11113, "Script code", {"Step", "Go", "Stop", "Break", "Step over", "Step out"}, 460, 560},
    {11114, "Script variables", {nullptr}, 140, 275},
    {11115, "Script messages", {nullptr}, 380, 280},
};

// --- the base ------------------------------------------------------------------------------

VyrDialogWin32::VyrDialogWin32() : m_pTemplate(nullptr), m_pDebugger(nullptr), m_X(0), m_Y(0), m_bDirty(1) {}

VyrDialogWin32::~VyrDialogWin32() {}

// Takes the first template whose resource ID matches. Setting m_bDirty ensures the first GetLines
// after creation refills the content, even for a window that was created, destroyed and created
// again.
enumOK VyrDialogWin32::Create(const VyrDialogCreateStruct* pCreateStruct)
{
    if (!VYR_ASSERT_MSG(pCreateStruct != 0, "NULL VyrDialogCreateStruct in VyrDialogWin32::Create()"))
        return NOT_OK;
    for (const VyrDialogTemplate& Template : static_Templates) {
        if (Template.m_ResourceID == pCreateStruct->m_ResourceID) {
            m_pTemplate = &Template;
            m_pDebugger = pCreateStruct->m_pDebugger;
            m_X = pCreateStruct->m_X;
            m_Y = pCreateStruct->m_Y;
            m_bDirty = 1;
            return OK;
        }
    }
    // When no template matches, m_pTemplate is left as it was, so IsOpen still reflects any
    // earlier Create.
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Unable to find dialog resource %d",
               pCreateStruct->m_ResourceID);
    return NOT_OK;
}

// Clearing the template makes IsOpen return 0. m_bDirty is left alone, so GetLines returns an
// empty list until the next Update marks the window for refilling.
void VyrDialogWin32::Destroy()
{
    m_pTemplate = nullptr;
    m_Lines.clear();
}

const std::vector<std::string>& VyrDialogWin32::GetLines()
{
    // The flag is cleared only when a debugger is present; without one the window stays marked and
    // returns its lines unchanged.
    if (m_bDirty && m_pDebugger) {
        m_bDirty = 0;
        Refill();
    }
    return m_Lines;
}

// Formats into a 1024-byte buffer, so longer lines are cut short by snprintf; every call hands
// over a, b and n, and a format that uses fewer of them simply ignores the rest.
static std::string Format(const char* pFormat, const char* a, const char* b, int n)
{
    char Line[1024];
    snprintf(Line, sizeof(Line), pFormat, a, b, n);
    return Line;
}

// --- the script list -----------------------------------------------------------------------

void VyrDlgDebugScriptList::Refill()
{
    // One line per record, in the debugger's engine-list order, so line indices match the indices
    // OnSelect passes to SelectEngine. For example, a script named main with ID 3 gives "main
    // [ID=3]".
    m_Lines.clear();
    for (const VyrDebugEngineRecord* pRecord : m_pDebugger->GetEngineList()) {
        const char* pName = pRecord->m_pEngine->GetScriptName();
        char Line[512];
        snprintf(Line, sizeof(Line), "%s [ID=%d]", pName ? pName : "unnamed", int(pRecord->m_pEngine->GetScriptID()));
        m_Lines.push_back(Line);
    }
}

void VyrDlgDebugScriptList::Select(VyrScriptEngine* pEngine)
{
    // Scans the whole list, so the last matching record wins. An engine that is absent, or having
    // no debugger, leaves -1.
    m_Selection = -1;
    if (!m_pDebugger)
        return;
    const std::vector<VyrDebugEngineRecord*>& List = m_pDebugger->GetEngineList();
    for (size_t i = 0; i < List.size(); i++)
        if (List[i]->m_pEngine == pEngine)
            m_Selection = int(i);
}

int VyrDlgDebugScriptList::GetSelection()
{
    // Refills first so the index is found against the same engine list the lines were built from.
    GetLines();
    Select(m_pDebugger ? m_pDebugger->GetSelectedEngine() : nullptr);
    return m_Selection;
}

void VyrDlgDebugScriptList::OnCommand(int Button)
{
    // The window numbers are taken as consecutive from the code window's, in button order: Script
    // opens VYR_DEBUGDLG_SCRIPTTEXT and Variables opens the next one. Other buttons are ignored.
    if (Button >= VYR_DEBUGBUTTON_SCRIPT && Button <= VYR_DEBUGBUTTON_MESSAGES)
        m_pDebugger->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT + Button);
}

void VyrDlgDebugScriptList::OnSelect(int Index) { m_pDebugger->SelectEngine(Index); }

// --- the script code -----------------------------------------------------------------------

int VyrDlgDebugScriptText::GetLineStart(int Line)
{
    Refresh();
    return Line >= 1 && Line <= int(m_LineStarts.size()) ? m_LineStarts[size_t(Line - 1)] : -1;
}

int VyrDlgDebugScriptText::GetLineOfPosition(int Position)
{
    Refresh();
    int Line = 1;
    while (Line < int(m_LineStarts.size()) && m_LineStarts[size_t(Line)] <= Position)
        Line++;
    return Line;
}

std::string VyrDlgDebugScriptText::GetLineText(int Line)
{
    const int Start = GetLineStart(Line);
    if (Start < 0)
        return std::string();
    size_t End = m_Text.find('\n', size_t(Start));
    if (End == std::string::npos)
        End = m_Text.size();
    // A line stored as "a;\r\n" comes back as "a;".
    if (End > size_t(Start) && m_Text[End - 1] == '\r')
        End--;
    return m_Text.substr(size_t(Start), End - size_t(Start));
}

void VyrDlgDebugScriptText::SetCaret(int Position)
{
    Refresh();
    m_Caret = Position < 0 ? 0 : Position > int(m_Text.size()) ? int(m_Text.size()) : Position;
    // The flag keeps Refill from moving the caret back to the current position. It is cleared only
    // when the engine or the script text changes.
    m_bCaretSet = 1;
}

void VyrDlgDebugScriptText::SetCaretLine(int Line)
{
    int Start = GetLineStart(Line);
    if (Start < 0)
        return;
    // End is the next line's start, so the search covers the line break too. For "x=1;\n" starting
    // at 0, the caret goes on the ';' at 3; for an empty last line, where Start equals End, it
    // stays at Start.
    int End = Line < int(m_LineStarts.size()) ? m_LineStarts[size_t(Line)] : int(m_Text.size());
    const void* pSemicolon = memchr(m_Text.data() + Start, ';', size_t(End - Start));
    // A line without one (an IF ... THEN) ends its command with the line break: its last
    // character.
    SetCaret(pSemicolon ? int(static_cast<const char*>(pSemicolon) - m_Text.data()) : End > Start ? End - 1 : Start);
}

const std::string& VyrDlgDebugScriptText::GetStatus() { return m_pDebugger->GetStatus(); }

void VyrDlgDebugScriptText::Refill()
{
    VyrScriptEngine* pEngine = m_pDebugger->GetSelectedEngine();
    const char* pScript = pEngine ? pEngine->GetScript() : nullptr;
    // The text and line starts are rebuilt only when the engine or its script pointer changes.
    // m_LineStarts always holds at least the entry 0, which keeps the lookup at m_CurrentLine - 1
    // in range.
    if (pEngine != m_pLoadedEngine || pScript != m_pLoadedScript) {
        m_pLoadedEngine = pEngine;
        m_pLoadedScript = pScript;
        m_Text = pScript ? pScript : "";
        m_LineStarts.assign(1, 0);
        for (size_t i = 0; i < m_Text.size(); i++)
            if (m_Text[i] == '\n')
                m_LineStarts.push_back(int(i + 1));
        m_Caret = 0;
        m_bCaretSet = 0;
    }
    // The current position: behind the ';' of the command about to run.
    const char* pCurrent = pEngine ? pEngine->GetCurrent() : nullptr;
    int Position = 0;
    // Requiring pCurrent to be past pScript makes Position 0 mean that there is no current
    // position, which is why the selection and current line are zeroed below.
    if (pScript && pCurrent && pCurrent > pScript && pCurrent <= pScript + m_Text.size())
        Position = int(pCurrent - pScript);
    // The line of the command's last character: an IF ... THEN is read up to and with the line
    // break behind it, so its reading position stands on the next line already.
    m_CurrentLine = Position ? GetLineOfPosition(Position - 1) : 0;
    m_SelectionStart = Position ? m_LineStarts[size_t(m_CurrentLine - 1)] : 0;
    m_SelectionEnd = Position;
    m_FirstVisibleLine = m_CurrentLine > VYR_DEBUG_CODE_LINESABOVE ? m_CurrentLine - VYR_DEBUG_CODE_LINESABOVE : 1;
    if (!m_bCaretSet)
        m_Caret = Position;

    m_Lines.clear();
    const int LineCount = int(m_LineStarts.size());
    for (int Line = m_FirstVisibleLine; Line < m_FirstVisibleLine + VYR_DEBUG_CODE_PANELINES && Line <= LineCount;
         Line++)
        m_Lines.push_back(GetLineNumberText(Line));
    m_pDebugger->GetWatchLines(m_WatchLines);
}

std::string VyrDlgDebugScriptText::GetLineNumberText(int Line)
{
    char Number[16];
    // Numbers are padded to three digits; 7 gives "007" and 1234 stays "1234". Several breakpoints
    // on one line still add a single "(b)".
    snprintf(Number, sizeof(Number), "%03d", Line);
    std::string Text = Number;
    const VyrDebugEngineRecord* pRecord = m_pDebugger ? m_pDebugger->Find(m_pDebugger->GetSelectedEngine()) : nullptr;
    for (size_t b = 0; pRecord && b < pRecord->m_Breakpoints.size(); b++)
        if (pRecord->m_Breakpoints[b].m_Line == Line)
            return Text + "(b)";
    return Text;
}

void VyrDlgDebugScriptText::OnCommand(int Button)
{
    switch (Button) {
    case VYR_DEBUGBUTTON_STEP:
        m_pDebugger->Step();
        break;
    case VYR_DEBUGBUTTON_GO:
        m_pDebugger->Go();
        break;
    case VYR_DEBUGBUTTON_STOP:
        m_pDebugger->Stop();
        break;
    case VYR_DEBUGBUTTON_BREAK: {
        // The caret the user placed, or the current position (the current line's).
        int Caret = GetCaret();
        // An unset caret equals the reading position, which for an IF ... THEN already stands on
        // the next line. So the current line is used unless the user placed the caret or there is
        // no current line.
        m_pDebugger->ToggleBreakpoint(Caret, m_bCaretSet || !m_CurrentLine ? GetLineOfPosition(Caret) : m_CurrentLine);
        break;
    }
    case VYR_DEBUGBUTTON_STEPOVER:
        m_pDebugger->StepOver();
        break;
    case VYR_DEBUGBUTTON_STEPOUT:
        m_pDebugger->StepOut();
        break;
    default:
        break;
    }
}

// --- variables and messages ----------------------------------------------------------------

void VyrDlgDebugVariables::Refill()
{
    m_Lines.clear();
    VyrScriptEngine* pEngine = m_pDebugger->GetSelectedEngine();
    VyrVariableList* pList = pEngine ? pEngine->GetVariableList() : nullptr;
    // Buckets are read in order and entries within each bucket. A variable with no value shows as
    // "name = ?".
    for (unsigned b = 0; pList && b < pList->GetBucketCount(); b++) {
        VyrVariableBucket* pBucket = pList->GetBucket(b);
        for (unsigned e = 0; e < pBucket->GetEntryCount(); e++) {
            const VyrVariableBucketEntry* pEntry = pBucket->GetEntry(e);
            if (pEntry->Value)
                m_Lines.push_back(Format("%s = %s", pEntry->Name, pEntry->Value, 0));
            else
                m_Lines.push_back(Format("%s = ?", pEntry->Name, nullptr, 0));
        }
    }
}

void VyrDlgDebugMessages::Refill()
{
    m_Lines.clear();
    VyrScriptEngine* pEngine = m_pDebugger->GetSelectedEngine();
    VyrScriptMessageQueue* pQueue = pEngine ? pEngine->GetMessageQueue() : nullptr;
    // The difference is taken in unsigned arithmetic and read back as int, so an overdue message
    // shows a negative count: due 1000 at now 1250 gives -250. Null message structs are skipped.
    const unsigned Now = VyrPhysicalTimer::GetTime();
    for (int i = 0; pQueue && i < pQueue->GetMessageCount(); i++) {
        const VyrScriptMessage* pMessage = pQueue->GetMessageStruct(unsigned(i));
        if (pMessage)
            m_Lines.push_back(Format("%s <-- %s (%d msec)", pMessage->m_pTargetName, pMessage->m_pMessage,
                                     int(pMessage->m_DueTime - Now)));
    }
}
