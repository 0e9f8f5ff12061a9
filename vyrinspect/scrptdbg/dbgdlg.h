// dbgdlg.h -- the debugger's four windows as models: each is created by class name from a
// window template of the plug-in (title, buttons, initial position) and holds its content as
// text lines, refilled from the debugger's selected engine. A front end draws them and calls
// OnCommand/OnSelect/SetCaret for the user's clicks; nothing here draws or knows SDL.
// Builds on scrptdbg.h, the run-time class system, the variable list and the message queue.
#ifndef VYR_DBGDLG_H
#define VYR_DBGDLG_H

#include "vyrcore/vyrobj/vyrobj.h"

#include <string>
#include <vector>

class VyrScriptDebugger;
class VyrScriptEngine;

#define VYR_DIALOG_MAXBUTTONS 6
// Lines shown by the line-number pane of the code window, and how far below the top of the
// pane the current line stands.
#define VYR_DEBUG_CODE_PANELINES 40
#define VYR_DEBUG_CODE_LINESABOVE 7

// A window template of the plug-in: what the window looks like when it is made.
struct VyrDialogTemplate {
    int m_ResourceID;
    const char* m_pTitle;
    const char* m_pButtons[VYR_DIALOG_MAXBUTTONS];  // null-terminated when fewer
    int m_Width;
    int m_Height;
};

struct VyrDialogCreateStruct {
    int m_ResourceID;
    int m_X;
    int m_Y;
    VyrScriptDebugger* m_pDebugger;
    class VyrDialogWin32* m_pParent;  // the list window owns the others; null for the list
};

// Base of the debugger's windows: a modeless window made from a template (the engine's dialog
// layer keeps its name; here the front end draws it).
class VyrDialogWin32 : public VyrObject {
    VYR_DECLARE_CLASS(VyrDialogWin32)
public:
    VyrDialogWin32();
    ~VyrDialogWin32() override;

    // Finds the template; NOT_OK with a report when it is missing.
    enumOK Create(const VyrDialogCreateStruct* pCreateStruct);
    virtual void Destroy();
    // Marks the content for refilling from the selected engine (done when it is next read).
    virtual void Update() { m_bDirty = 1; }
    // Marks an engine in the window's list (the script list only).
    virtual void Select(VyrScriptEngine* pEngine) {}
    // A button of the template was pressed (index into its buttons).
    virtual void OnCommand(int Button) {}
    // An entry of the window's list was chosen.
    virtual void OnSelect(int Index) {}

    const VyrDialogTemplate* GetTemplate() const { return m_pTemplate; }
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    int IsOpen() const { return m_pTemplate != nullptr; }
    // The window's list as lines (refilled when marked).
    const std::vector<std::string>& GetLines();

protected:
    virtual void Refill() {}

    const VyrDialogTemplate* m_pTemplate;
    VyrScriptDebugger* m_pDebugger;
    int m_X;
    int m_Y;
    int m_bDirty;
    std::vector<std::string> m_Lines;
};

// "Script List": one line per engine, "%s [ID=%d]"; buttons open the other windows.
class VyrDlgDebugScriptList : public VyrDialogWin32 {
    VYR_DECLARE_CLASS(VyrDlgDebugScriptList)
public:
    void Select(VyrScriptEngine* pEngine) override;
    void OnCommand(int Button) override;
    void OnSelect(int Index) override;
    // Index of the marked line, -1 for none.
    int GetSelection();

protected:
    void Refill() override;
    int m_Selection = -1;
};

// "Script code": the script text with the current line selected, the line-number pane with
// breakpoint marks, the status field, the watch list; Step, Go, Stop, Break, Step over and
// Step out.
class VyrDlgDebugScriptText : public VyrDialogWin32 {
    VYR_DECLARE_CLASS(VyrDlgDebugScriptText)
public:
    void OnCommand(int Button) override;

    // Text position of the caret in the script pane; Break sets a breakpoint there.
    void SetCaret(int Position);
    int GetCaret() { Refresh(); return m_Caret; }
    // Puts the caret at the end of the first command on a line (1 is the first line), where a
    // breakpoint of that line hits; the line's start when no command ends on it.
    void SetCaretLine(int Line);

    const std::string& GetText() { Refresh(); return m_Text; }
    int GetLineCount() { Refresh(); return int(m_LineStarts.size()); }
    // Offset of the first character of a line (1-based), -1 past the end.
    int GetLineStart(int Line);
    // The line (1-based) holding a text position.
    int GetLineOfPosition(int Position);
    // A line's text (1-based) without its line break and a carriage return before it; "" past
    // the end.
    std::string GetLineText(int Line);
    // The selection: from the start of the current line to the current position; both 0
    // when the engine has no current position in its text.
    int GetSelectionStart() { Refresh(); return m_SelectionStart; }
    int GetSelectionEnd() { Refresh(); return m_SelectionEnd; }
    int GetCurrentLine() { Refresh(); return m_CurrentLine; }
    int GetFirstVisibleLine() { Refresh(); return m_FirstVisibleLine; }
    // The line-number pane: VYR_DEBUG_CODE_PANELINES lines "%03d", "(b)" behind a line with a
    // breakpoint. GetLines() gives the same.
    const std::vector<std::string>& GetLineNumbers() { return GetLines(); }
    // One line of the pane: "%03d", with "(b)" behind when a breakpoint is on the line.
    std::string GetLineNumberText(int Line);
    const std::string& GetStatus();
    const std::vector<std::string>& GetWatchLines() { Refresh(); return m_WatchLines; }

protected:
    void Refill() override;
    void Refresh() { GetLines(); }

    const VyrScriptEngine* m_pLoadedEngine = nullptr;
    const char* m_pLoadedScript = nullptr;
    std::string m_Text;
    std::vector<int> m_LineStarts;
    int m_Caret = 0;
    int m_bCaretSet = 0;  // the user placed the caret since the last stop
    int m_SelectionStart = 0;
    int m_SelectionEnd = 0;
    int m_CurrentLine = 0;
    int m_FirstVisibleLine = 1;
    std::vector<std::string> m_WatchLines;
};

// "Script variables": "%s = %s" per variable, buckets in order.
class VyrDlgDebugVariables : public VyrDialogWin32 {
    VYR_DECLARE_CLASS(VyrDlgDebugVariables)
protected:
    void Refill() override;
};

// "Script messages": "%s <-- %s (%d msec)" per waiting message, in queue order.
class VyrDlgDebugMessages : public VyrDialogWin32 {
    VYR_DECLARE_CLASS(VyrDlgDebugMessages)
protected:
    void Refill() override;
};

// Buttons of the code window, by index in its template.
enum {
    VYR_DEBUGBUTTON_STEP = 0,
    VYR_DEBUGBUTTON_GO = 1,
    VYR_DEBUGBUTTON_STOP = 2,
    VYR_DEBUGBUTTON_BREAK = 3,
    VYR_DEBUGBUTTON_STEPOVER = 4,
    VYR_DEBUGBUTTON_STEPOUT = 5
};
// Buttons of the list window.
enum {
    VYR_DEBUGBUTTON_SCRIPT = 0,
    VYR_DEBUGBUTTON_VARIABLES = 1,
    VYR_DEBUGBUTTON_MESSAGES = 2
};

#endif
