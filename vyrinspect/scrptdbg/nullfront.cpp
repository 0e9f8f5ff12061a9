// nullfront.cpp -- the headless front end, for runs without a screen (SDL's dummy video driver,
// no display): every stop is written to the error log as a notice -- reason, script, line, the
// line's text and the watch list -- and execution goes on as after "Go".
// Implemented: stops reported, execution released. Missing: everything a user clicks.
// Builds on frontend.h, scrptdbg.h and dbgdlg.h.
#include "vyrinspect/scrptdbg/frontend.h"

#include "vyrcore/error/report.h"
#include "vyrinspect/scrptdbg/dbgdlg.h"
#include "vyrinspect/scrptdbg/scrptdbg.h"

#include <string>

namespace {

class VyrNullFrontEnd : public VyrDebugFrontEnd {
public:
    enumOK Open(VyrScriptDebugger* pDebugger) override
    {
        m_pDebugger = pDebugger;
        return OK;
    }
    void Close() override { m_pDebugger = nullptr; }
    void ProcessMessages(int bWait) override;

private:
    VyrScriptDebugger* m_pDebugger = nullptr;
};

void VyrNullFrontEnd::ProcessMessages(int bWait)
{
    if (!bWait || !m_pDebugger)
        return;
    VyrDlgDebugScriptText* pCode = static_cast<VyrDlgDebugScriptText*>(m_pDebugger->GetDialog(VYR_DEBUGDLG_SCRIPTTEXT));
    std::string Where;
    if (pCode && pCode->GetCurrentLine() > 0) {
        const int Line = pCode->GetCurrentLine();
        std::string Code = pCode->GetLineText(Line);
        size_t First = Code.find_first_not_of(" \t");
        size_t Last = Code.find_last_not_of(" \t\r");
        Code = First == std::string::npos ? std::string() : Code.substr(First, Last - First + 1);
        Where = " at line " + std::to_string(Line) + ": " + Code;
    }
    std::vector<std::string> Watches;
    m_pDebugger->GetWatchLines(Watches);
    std::string WatchText;
    for (const std::string& Watch : Watches)
        WatchText += (WatchText.empty() ? "  watch: " : ", ") + Watch;
    VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE, "Script debugger stop: %s%s%s",
               m_pDebugger->GetStatus().c_str(), Where.c_str(), WatchText.c_str());
    m_pDebugger->Go();
}

}  // namespace

VyrDebugFrontEnd* VyrCreateNullFrontEnd() { return new VyrNullFrontEnd; }
