// scrinterp.cpp -- the interpreting half of the script engine: construction with the debugger
// look-up, the run loop, the built-in commands, the call stack, token values and reporting.
// Builds on: screngin.h, the variable list, the message queue, the keep-alive hook (enginobj)
// and the run-time class system (the debugger plug-in is found by class name).
#include "vyrcore/screngin/screngin.h"

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/error/report.h"
#include "vyrcore/screngin/scrlabel.h"
#include "vyrcore/screngin/scrprep.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/varlist/varlist.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS_NOFACTORY(VyrScriptTracer, VyrObject, nullptr)

// The debugger lives in a plug-in: the first engine asks for it by class name.
static VyrObjectLib static_ScriptDebuggerLib("VyrScriptDebugger", "vyrinspect.dll", nullptr);

// Shared by all engines: created by the first engine constructed while it is null, and deleted by
// the destructor of the last engine it still has registered.
VyrScriptTracer* VyrScriptEngine::m_pDebugger = nullptr;
// One break flag for every engine; WeShouldBreak honours it unless the engine has set its
// NeverBreakFlag.
int VyrScriptEngine::m_staticBreakFlag = 0;

namespace {
// A variable list hands errors in script text to its registered engine through this hook.
void ReportListError(VyrScriptEngine* pEngine, const char* pText) { pEngine->ReportSyntaxError(pText); }

// Installed once, when the library is loaded.
struct ListErrorHookInstaller {
    // Runs during static initialisation of this library; from then on ReportListError passes a
    // list's text errors to the engine's ReportSyntaxError, so they are counted and reach the
    // debugger like the engine's own.
    ListErrorHookInstaller() { VyrVariableListSetErrorHook(&ReportListError); }
} static_ListErrorHookInstaller;
}  // namespace

// Results of InterpretCommand.
enum {
    // ERROR makes NextCommand drop the run's frames; DONE lets it read the next command itself;
    // UNKNOWN hands the token count to the owner; ENDOFRUN ends the run without unwinding, because
    // the final RETURN has already popped the run's frame.
    VYR_CMD_ERROR = 0,
    VYR_CMD_DONE = 1,
    VYR_CMD_UNKNOWN = 2,
    VYR_CMD_ENDOFRUN = 3
};

// --- construction ------------------------------------------------------------------------

VyrScriptEngine::VyrScriptEngine()
    : ErrorMessage(nullptr), ScriptID(0), ScriptName(nullptr), pScript(nullptr), OwnScript(0), pCurrent(nullptr),
      IfDepth(0), m_pLabelList(nullptr), ReturnCode(0), pVariableList(nullptr), OwnVariableList(0),
      pMessageQueue(nullptr), OwnMessageQueue(0), pCallStack(nullptr), CallStackDepth(0), CallStackSlots(0),
      ReturnBufferIndex(0), PrintFunc(nullptr), PrintContext(nullptr), ErrorFunc(nullptr), ErrorContext(nullptr),
      m_pFileName(nullptr), LogFile(nullptr), BreakFlag(0),
      NeverBreakFlag(0), m_bCheckingOnly(0), m_bTokenError(0), m_pTokenPosition(nullptr),
      m_pCommandPosition(nullptr), m_pPrepared(new VyrPreparedCommands), m_pCommand(nullptr), m_pPrevious(nullptr),
      m_ReportCount(0)
{
    // Every return buffer starts as an empty string.
    memset(ReturnBuffers, 0, sizeof(ReturnBuffers));
    // The debugger is looked up only while none exists, so at most one is created for all engines.
    if (!m_pDebugger) {
        VyrObjectType* pType = VyrObjectType::GetType("VyrScriptDebugger", 1);
        VyrObject* pObject = pType ? pType->CreateObject() : nullptr;
        if (pObject) {
            // An object of that class name that is not a VyrScriptTracer is deleted, and the
            // engine runs without a debugger; the assertion reports the mismatch.
            if (VYR_ASSERT_MSG(pObject->IsKindOf(VyrScriptTracer::m_pClassType),
                               "m_pDebugger->IsKindOf((VyrScriptTracer::m_pClassType))"))
                m_pDebugger = static_cast<VyrScriptTracer*>(pObject);
            else
                delete pObject;
        }
    }
    // Every engine registers, the creating one included, so that IsUnused can tell when the last
    // one has gone.
    if (m_pDebugger)
        m_pDebugger->Register(this);
}

VyrScriptEngine::~VyrScriptEngine()
{
    // Deleting the debugger with its last engine lets a later engine load a fresh one through the
    // constructor's look-up.
    if (m_pDebugger) {
        m_pDebugger->Unregister(this);
        if (m_pDebugger->IsUnused()) {
            delete m_pDebugger;
            m_pDebugger = nullptr;
        }
    }
    // A list the engine does not own outlives it: it must not report to a deleted engine.
    if (pVariableList && !OwnVariableList && pVariableList->GetScriptEngine() == this)
        pVariableList->SetScriptEngine(nullptr);
    // Clear frees the script, owned list and queue, call stack and labels; the prepared-command
    // store survives it and is deleted only here.
    Clear();
    delete m_pPrepared;
    VYR_ASSERT_MSG(m_pLabelList == 0, "m_pLabelList==0");
}

void VyrScriptEngine::Clear()
{
    // Returns the engine to its unloaded state. A caller's script text, a borrowed variable list
    // and a borrowed queue stay alive, and the list and queue stay set; the print, error and log
    // targets and the break flags are untouched.
    ScriptID = 0;
    // Names and file names live on the C heap, hence free rather than delete.
    free(ScriptName);
    ScriptName = nullptr;
    free(m_pFileName);
    m_pFileName = nullptr;
    if (OwnScript)
        free(pScript);
    pScript = nullptr;
    OwnScript = 0;
    pCurrent = nullptr;
    m_pTokenPosition = nullptr;
    m_pCommandPosition = nullptr;
    IfDepth = 0;
    if (OwnVariableList) {
        // An owned list is detached before it is deleted, as everywhere else where the engine lets
        // go of a list that still names it.
        if (pVariableList && pVariableList->GetScriptEngine() == this)
            pVariableList->SetScriptEngine(nullptr);
        delete pVariableList;
        pVariableList = nullptr;
        OwnVariableList = 0;
    }
    if (OwnMessageQueue) {
        delete pMessageQueue;
        pMessageQueue = nullptr;
        OwnMessageQueue = 0;
    }
    // The whole call stack goes, so a run interrupted by Clear cannot resume.
    free(pCallStack);
    pCallStack = nullptr;
    CallStackDepth = 0;
    CallStackSlots = 0;
    delete m_pLabelList;
    m_pLabelList = nullptr;
    Tokens.RemoveAll();
    m_pCommand = nullptr;
    m_pPrevious = nullptr;
    // Prepared commands hold reading positions in the old text as their jump targets, so they must
    // go with it.
    m_pPrepared->Clear();
}

// A different list replaces the old one: the old list is deleted when owned, otherwise only
// detached. Passing the current list again just re-sets ownership. Ownership needs Own to be
// exactly 1; 2 or -1 leave the list borrowed.
enumOK VyrScriptEngine::SetVariableList(VyrVariableList* pVL, int Own)
{
    if (!VYR_ASSERT_MSG(pVL != 0, "pVL!=0"))
        return NOT_OK;
    if (pVariableList && pVariableList != pVL) {
        if (OwnVariableList)
            delete pVariableList;
        else if (pVariableList->GetScriptEngine() == this)
            pVariableList->SetScriptEngine(nullptr);
    }
    pVariableList = pVL;
    // The list names this engine, so its errors reach this engine through the hook.
    pVariableList->SetScriptEngine(this);
    OwnVariableList = Own == 1;
    return OK;
}

enumOK VyrScriptEngine::SetMessageQueue(VyrScriptMessageQueue* pMSQ, int Own)
{
    if (!VYR_ASSERT_MSG(pMSQ != 0, "pMSQ!=0"))
        return NOT_OK;
    // The old queue is deleted only when it is owned and different, so passing the current queue
    // again never frees it.
    if (OwnMessageQueue && pMessageQueue != pMSQ)
        delete pMessageQueue;
    pMessageQueue = pMSQ;
    OwnMessageQueue = Own == 1;
    return OK;
}

// --- small helpers -----------------------------------------------------------------------

// The line is the script's own text: a notice of the error log that names no function of the
// engine, and a protocol line whose function column reads PRINT.
void VyrScriptPrintToLog(const char* pText, void* pOwner)
{
    // A null text prints as an empty line rather than being passed on.
    if (!pText)
        pText = "";
    // When the report call returns non-zero, the program stops in the platform debugger, as the
    // ERROR command also does.
    if (VyrReportText(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_NOTICE, pText))
        VyrPlatformDebugBreak();
    if (pOwner) {
        char line[1024];
        static_cast<VyrObject*>(pOwner)->Log(VyrFormatProtocol(line, int(sizeof(line)), "PRINT", "%s\n", pText));
    }
}

// Delegates entirely to VyrReadInt; the rules described at the declaration are that function's.
int VyrScriptEngine::ReadInt(const char* pText, int& Value) { return VyrReadInt(pText, Value); }

char* VyrScriptEngine::GetReturnBuffer()
{
    // The eight buffers are used in turn, and the index advances before use, so the first call
    // hands out buffer 1. A returned string stays intact until the eighth call after it reuses the
    // same buffer.
    ReturnBufferIndex = (ReturnBufferIndex + 1) & 7;
    return ReturnBuffers[ReturnBufferIndex];
}

// 32-bit arithmetic that wraps like the machine does, without undefined behaviour.
static int Wrap(int64_t v) { return int(int32_t(uint32_t(uint64_t(v)))); }

// --- reporting ---------------------------------------------------------------------------

void VyrScriptEngine::ReportSyntaxError(const char* Text)
{
    // The count rises even when the debugger takes the error, so the reader can tell that reading
    // a command reported something.
    m_ReportCount++;
    if (!Text)
        Text = "";
    // With a debugger, the error arrives as a SingleStep with ErrorMessage pointing at Text. The
    // pointer is cleared right after, so a debugger that keeps the message must copy it.
    if (m_pDebugger) {
        ErrorMessage = Text;
        m_pDebugger->SingleStep(this);
        ErrorMessage = nullptr;
    } else {
        ReportWithoutDebugger(Text);
    }
}

void VyrScriptEngine::ReportWithoutDebugger(const char* Text)
{
    if (!Text)
        Text = "";
    // An error function gets only the bare text; the place (file, line, label) is added only on
    // the logging path.
    if (ErrorFunc) {
        ErrorFunc(Text, ErrorContext);
    } else {
        // A warning, so the log tells script errors apart from PRINT output (notices); the
        // place is the script's, never the engine's source.
        char Line[VYR_SCRIPT_MESSAGE_LEN + 256];
        FormatErrorLine(Line, int(sizeof(Line)), Text);
        // The 16 extra bytes hold the "Script error: " prefix and its terminator.
        char Report[sizeof(Line) + 16];
        snprintf(Report, sizeof(Report), "Script error: %s", Line);
        VyrReportText(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, Report);
        if (LogFile) {
            Log(Report);
            Log("\n");
        }
    }
}

int VyrScriptEngine::GetLineOfCommand() const
{
    // The place is the first token of the command being read, else the last token read, else the
    // reading position.
    const char* pPos = m_pCommandPosition ? m_pCommandPosition : m_pTokenPosition ? m_pTokenPosition : pCurrent;
    if (!pScript)
        return 0;
    int Line = 1;
    for (const char* p = pScript; pPos && p < pPos && *p; p++)
        Line += *p == '\n';
    return Line;
}

const char* VyrScriptEngine::GetLabelOfCommand(char* pName, int NameLen) const
{
    const char* pPos = m_pCommandPosition ? m_pCommandPosition : m_pTokenPosition ? m_pTokenPosition : pCurrent;
    if (!pName || NameLen <= 0)
        return nullptr;
    pName[0] = 0;
    if (!pScript || !pPos || !m_pLabelList)
        return nullptr;
    // The nearest label whose colon stands before the command.
    const VyrScriptLabel* pBest = nullptr;
    for (unsigned i = 0; i < m_pLabelList->GetEntryCount(); i++) {
        const VyrScriptLabel* p = m_pLabelList->GetEntry(i);
        // A label counts only when its name ends before the place. Of those, the one that starts
        // latest in the text wins, so a command directly under "LOOP:" names LOOP and not an
        // earlier label.
        if (p->m_pName + p->m_NameLen < pPos && (!pBest || p->m_pName > pBest->m_pName))
            pBest = p;
    }
    if (!pBest)
        return nullptr;
    // The name is a span of the script text, so only m_NameLen characters are taken, further cut
    // to NameLen - 1 by snprintf.
    snprintf(pName, size_t(NameLen), "%.*s", int(pBest->m_NameLen), pBest->m_pName);
    return pName;
}

void VyrScriptEngine::FormatErrorLine(char* pBuffer, int BufferLen, const char* Text) const
{
    if (!pBuffer || BufferLen <= 0)
        return;
    char Script[300];
    // The precision limits keep a file name or script name inside the 300-byte Script buffer.
    if (m_pFileName)
        snprintf(Script, sizeof(Script), "%.290s", m_pFileName);
    else if (ScriptID)
        snprintf(Script, sizeof(Script), "resource %u", ScriptID);
    else if (ScriptName && *ScriptName)
        snprintf(Script, sizeof(Script), "script %.280s", ScriptName);
    else
        snprintf(Script, sizeof(Script), "script");
    char Label[128];
    // The label part is added only when the command stands under a label.
    if (GetLabelOfCommand(Label, int(sizeof(Label))))
        snprintf(pBuffer, size_t(BufferLen), "%s:%d: %s (label %s)", Script, GetLineOfCommand(), Text ? Text : "",
                 Label);
    else
        snprintf(pBuffer, size_t(BufferLen), "%s:%d: %s", Script, GetLineOfCommand(), Text ? Text : "");
}

void VyrScriptEngine::ReportSyntaxError1(const char* Format, const char* Arg)
{
    char Text[VYR_SCRIPT_MESSAGE_LEN];
    // A null format prints the argument alone; a null argument counts as empty.
    snprintf(Text, sizeof(Text), Format ? Format : "%s", Arg ? Arg : "");
    ReportSyntaxError(Text);
}

void VyrScriptEngine::ReportParameterError(int RequiredCount)
{
    // The assertion flags a call made when the token count actually matches.
    VYR_ASSERT(GetTokenCount() != RequiredCount);
    char Text[VYR_SCRIPT_MESSAGE_LEN];
    // For example, a SENDMESSAGE of 5 tokens reports "(5 instead of 4)".
    snprintf(Text, sizeof(Text), "invalid number of parameters (%d instead of %d)", GetTokenCount(), RequiredCount);
    ReportSyntaxError(Text);
}

enumOK VyrScriptEngine::Print(const char* Text)
{
    if (PrintFunc) {
        PrintFunc(Text ? Text : "", PrintContext);
        return OK;
    }
    // Without a print function, the text goes out as a programmer notice, and NOT_OK tells the
    // caller that nobody printed it. DoPrint never gets here, since it returns early without a
    // print function.
    VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_NOTICE, "\"%s\"", Text ? Text : "");
    return NOT_OK;
}

void VyrScriptEngine::Log(const char* Text)
{
    if (LogFile && Text) {
        fputs(Text, LogFile);
        // Flushed after every write, so the file holds each line as soon as it is logged.
        fflush(LogFile);
    }
}

// An engine's own BreakFlag breaks regardless of anything else; the global flag breaks only
// engines that have not set NeverBreakFlag.
int VyrScriptEngine::WeShouldBreak() const { return BreakFlag || (m_staticBreakFlag && !NeverBreakFlag); }

// --- token values ------------------------------------------------------------------------

int VyrScriptEngine::GetTokenInt(int i)
{
    const char* pToken = GetToken(i);
    if (!pToken)
        return 0;
    int Value = 0;
    // A literal number is tried before a variable, so the token "12" is always 12, even if a
    // variable of that name exists. A token that is neither is reported and yields 0, which
    // callers cannot tell apart from a real 0.
    if (ReadInt(pToken, Value))
        return Value;
    if (pVariableList && pVariableList->GetVariableInt(pToken, Value, 1) == OK)
        return Value;
    ReportSyntaxError1("invalid integer parameter '%s'", pToken);
    return 0;
}

const char* VyrScriptEngine::GetTokenString(int i)
{
    const char* pToken = GetToken(i);
    if (!pToken)
        return nullptr;
    // Unquoted tokens are returned as they stand, pointing at the engine's token storage rather
    // than at a return buffer.
    if (pToken[0] != '"')
        return pToken;
    char* pBuffer = GetReturnBuffer();
    size_t Len = strlen(pToken);
    // The first and last characters are taken as the quotes: "\"abc\"" gives abc, a lone '"' gives
    // an empty string, and the inner text is cut to 255 characters.
    size_t Inner = Len >= 2 ? Len - 2 : 0;
    if (Inner > VYR_SCRIPT_RETURNBUFFER_LEN - 1)
        Inner = VYR_SCRIPT_RETURNBUFFER_LEN - 1;
    memcpy(pBuffer, pToken + 1, Inner);
    pBuffer[Inner] = 0;
    return pBuffer;
}

const char* VyrScriptEngine::TokenAt(int i) const
{
    // m_pCommand is set while a prepared command runs; otherwise the tokens gathered in Tokens are
    // read.
    return m_pCommand ? m_pCommand->Texts[size_t(i)] : Tokens.GetAt(i);
}

int VyrScriptEngine::TokenCount() const
{
    return m_pCommand ? int(m_pCommand->Texts.size()) : Tokens.GetCount();
}

enumOK VyrScriptEngine::ReadOperand(int i, int& Value)
{
    if (m_pCommand) {
        VyrPreparedToken& t = m_pCommand->Tokens[size_t(i)];
        // A literal stored when the command was prepared is used without reading its text again.
        if (t.bNumber) {
            Value = t.IntValue;
            return OK;
        }
        if (t.bPlainName) {
            // As the list reads a variable: empty is 0, a number is itself; a string constant
            // or anything else takes the full way below (which reports it).
            VyrVariableBucketEntry* pEntry = pVariableList->GetVariableEntry(m_pCommand->Texts[size_t(i)], t.Ref);
            // The variable is found through its remembered Ref, and VyrReadEntryInt decides
            // whether its content counts as an integer.
            if (pEntry && VyrReadEntryInt(pEntry, Value))
                return OK;
        }
    }
    // Needs a variable list; every caller checks pVariableList before calling.
    return pVariableList->GetVariableInt(TokenAt(i), Value, 1);
}

int VyrScriptEngine::ReadIntToken(int i)
{
    if (!m_pCommand)
        return GetTokenInt(i);
    // GetTokenInt's steps: the token as a number, else as a variable, else reported.
    if (m_pCommand->Tokens[size_t(i)].bInt)
        return m_pCommand->Tokens[size_t(i)].IntValue;
    // Without a list the token cannot be a variable, so it is reported.
    int Value = 0;
    if (pVariableList && ReadOperand(i, Value) == OK)
        return Value;
    ReportSyntaxError1("invalid integer parameter '%s'", TokenAt(i));
    return 0;
}

void VyrScriptEngine::StoreInt(int i, int Value)
{
    if (!pVariableList)
        return;
    // When the entry for a prepared name cannot be found, nothing is stored and no error is
    // reported.
    if (m_pCommand && m_pCommand->Tokens[size_t(i)].bPlainName) {
        VyrVariableBucketEntry* pEntry =
            pVariableList->GetVariableEntry(m_pCommand->Texts[size_t(i)], m_pCommand->Tokens[size_t(i)].Ref);
        if (pEntry)
            pVariableList->SetEntryInt(pEntry, Value);
        return;
    }
    // Tokens the reader gathered are stored by name through the list.
    pVariableList->SetVariable(TokenAt(i), Value);
}

// --- the call stack ----------------------------------------------------------------------

int VyrScriptEngine::CallDepthExceeded()
{
    // Refuses once 64 frames are open: at depth 63 one more GOSUB is allowed, and the next one is
    // reported and refused.
    if (CallStackDepth < VYR_SCRIPT_CALLDEPTH_LIMIT)
        return 0;
    char Text[VYR_SCRIPT_MESSAGE_LEN];
    snprintf(Text, sizeof(Text), "call-stack overflow: more than %d nested GOSUBs", VYR_SCRIPT_CALLDEPTH_LIMIT);
    ReportSyntaxError(Text);
    return 1;
}

enumOK VyrScriptEngine::PushFrame(int Flag)
{
    // The stack grows four frames at a time. If realloc fails, the old stack and its depth stay as
    // they were and the push is refused.
    if (CallStackDepth >= CallStackSlots) {
        int NewSlots = CallStackSlots + 4;
        CallFrame* pNew = static_cast<CallFrame*>(realloc(pCallStack, sizeof(CallFrame) * size_t(NewSlots)));
        if (!pNew)
            return NOT_OK;
        pCallStack = pNew;
        CallStackSlots = NewSlots;
    }
    // The reading position is saved before GotoLabel moves it, so RETURN resumes right behind the
    // GOSUB. Saving IfDepth restores the caller's IF nesting.
    pCallStack[CallStackDepth].pReturn = pCurrent;
    pCallStack[CallStackDepth].Flag = Flag;
    pCallStack[CallStackDepth].IfDepth = IfDepth;
    CallStackDepth++;
    // Only an assertion: from 16 frames on a warning is raised, but the push still succeeds.
    VYR_ASSERT_MSG(CallStackDepth < VYR_SCRIPT_CALLDEPTH_WARNING, "CallStackDepth<16");
    return OK;
}

enumOK VyrScriptEngine::PopFrame(CallFrame& Frame)
{
    // An empty stack is left alone; the caller decides how to report it.
    if (CallStackDepth <= 0)
        return NOT_OK;
    Frame = pCallStack[--CallStackDepth];
    pCurrent = Frame.pReturn;
    IfDepth = Frame.IfDepth;
    return OK;
}

// A run that ended by an error leaves its GOSUB frames behind; drop them up to and including
// the run's own outermost frame, so that repeated failing runs cannot pile up frames. The
// reading position stays at the error, and the run's result is 0 (not the code of some inner
// RETURN before the error).
void VyrScriptEngine::UnwindRun()
{
    ReturnCode = 0;
    while (CallStackDepth > 0) {
        // Flag 1 marks the frame GosubLabel pushes to start a run, and frames of script GOSUBs
        // carry 0. Popping stops after the run's frame, so frames below it are kept. Without such
        // a frame the stack is emptied.
        int Flag = pCallStack[--CallStackDepth].Flag;
        if (Flag == 1)
            break;
    }
}

enumOK VyrScriptEngine::GosubLabel(const char* Label, int Flag)
{
    if (!pScript)
        return NOT_OK;
    if (!VYR_ASSERT(Label != nullptr))
        return NOT_OK;
    // The depth check comes before the push, so a refused call leaves the stack untouched.
    if (CallDepthExceeded())
        return NOT_OK;
    if (PushFrame(Flag) != OK)
        return NOT_OK;
    if (Flag == 1)
        ReturnCode = 0;  // a run that ends without RETURN (or by an error) gives 0
    // When the label cannot be found, the frame just pushed is popped again, restoring the reading
    // position and IfDepth. The failed call then changes only a run's ReturnCode, which is already
    // 0.
    if (GotoLabel(Label) != OK) {
        CallFrame Frame;
        PopFrame(Frame);
        return NOT_OK;
    }
    return OK;
}

// --- the run loop ------------------------------------------------------------------------

int VyrScriptEngine::NextCommand()
{
    // Each call first writes a protocol line to the log file, if one is set.
    if (LogFile) {
        char Line[1024];
        Log(VyrFormatProtocol(Line, int(sizeof(Line)), __PRETTY_FUNCTION__, "ScriptID=$%X (%d) pScript=%p\n", ScriptID,
                              int(ScriptID), static_cast<void*>(pScript)));
    }
    VYR_TRACE(4, "ScriptID=$%X pScript=%p\n", ScriptID, static_cast<void*>(pScript));
    if (!pScript)
        return 0;
    // VyrKeepAlive is called once per NextCommand, not once for each command run inside it.
    VyrKeepAlive();
    // Re-attached on every call because the same list may have been set on another engine in
    // between; its errors must reach the engine that runs now.
    if (pVariableList)
        pVariableList->SetScriptEngine(this);
    for (;;) {
        Tokens.RemoveAll();
        // A negative result from GatherCommand ends the run: its frames are dropped and 0 is
        // returned.
        if (GatherCommand() < 0) {
            UnwindRun();
            return 0;
        }
        // The debugger sees each command once: a break flag hands it over as the breakpoint
        // report, otherwise as a plain step.
        if (WeShouldBreak())
            ReportSyntaxError("single stepping breakpoint");
        else if (m_pDebugger)
            m_pDebugger->SingleStep(this);
        // Built-in commands loop here without returning to the owner. Only an unknown command, the
        // end of the run or an error leaves the loop.
        switch (InterpretCommand()) {
        case VYR_CMD_DONE:
            continue;
        case VYR_CMD_UNKNOWN:
            return TokenCount();
        // RETURN has already popped the run's frame, so nothing is unwound and ReturnCode keeps
        // the RETURN value.
        case VYR_CMD_ENDOFRUN:
            return 0;
        default:
            UnwindRun();
            return 0;
        }
    }
}

int VyrScriptEngine::RunLabel(const char* Label, VyrScriptOwner* pOwner)
{
    // A label that cannot be found leaves the stack as it was (GosubLabel pops its frame), and the
    // run yields 0.
    if (GosubLabel(Label, 1) != OK)
        return 0;
    for (;;) {
        // 0 from NextCommand means the run is over. After an error, UnwindRun has already set
        // ReturnCode to 0, so only a RETURN can give a non-zero result.
        if (NextCommand() == 0)
            return GetReturnCode();
        // Without an owner the unknown command cannot be handled either, so the run's frames are
        // dropped and 0 is returned.
        if (!pOwner || pOwner->InterpretCommand(this) != OK) {
            UnwindRun();
            return 0;
        }
    }
}

// --- the built-in commands ---------------------------------------------------------------

static int Is(const char* pToken, const char* pWord) { return pToken && strcmp(pToken, pWord) == 0; }

int VyrScriptEngine::InterpretCommand()
{
    if (!pScript)
        return VYR_CMD_ERROR;
    if (pVariableList)
        pVariableList->SetScriptEngine(this);
    const int n = TokenCount();
    // A prepared command carries its kind. Otherwise the kind comes from the count and tokens 0, 1
    // and 3; "c = a + b", for example, has its operator at 3.
    const enumVyrCommandKind Kind =
        m_pCommand ? m_pCommand->Kind
                   : VyrClassifyCommand(n, n > 0 ? TokenAt(0) : nullptr, n > 1 ? TokenAt(1) : nullptr,
                                        n > 3 ? TokenAt(3) : nullptr);
    switch (Kind) {
    case VYR_COMMAND_NONE:
        return VYR_CMD_DONE;
    case VYR_COMMAND_PRINT:
        DoPrint();
        return VYR_CMD_DONE;
    case VYR_COMMAND_IF:
        // IfDepth counts this IF before either branch is taken, both when the condition holds and
        // when GotoIfElse skips ahead.
        IfDepth++;
        // Five tokens are the single form: IF a op b THEN.
        if (n == 5) {
            if (DoCmpVars(1, 2, 3))
                return VYR_CMD_DONE;
            return GotoIfElse() == OK ? VYR_CMD_DONE : VYR_CMD_ERROR;
        }
        // The joined form needs 9, 13, 17 and so on tokens: IF, a first condition of three tokens,
        // then a connector plus three tokens for each further condition, and THEN.
        if (n >= 9 && (n - 1) % 4 == 0)
            return DoCmpVarArgs() ? VYR_CMD_DONE : VYR_CMD_ERROR;
        ReportSyntaxError("invalid number of arguments");
        return VYR_CMD_ERROR;
    case VYR_COMMAND_MULTIGOTO:
        return DoMultiJump(0);
    case VYR_COMMAND_MULTIGOSUB:
        return DoMultiJump(1);
    case VYR_COMMAND_RETURN:
        return DoReturn();
    case VYR_COMMAND_SENDMESSAGE:
        DoSendMessage();
        return VYR_CMD_DONE;
    case VYR_COMMAND_DEBUGBREAK:
        BreakFlag = 1;
        return VYR_CMD_DONE;
    case VYR_COMMAND_NEVERBREAK:
        NeverBreakFlag = 1;
        return VYR_CMD_DONE;
    case VYR_COMMAND_GOTO:
        // A prepared GOTO remembers where its label led the first time and later jumps there
        // directly, without searching for the label.
        if (m_pCommand && m_pCommand->pJump) {
            IfDepth = 0;  // as GotoLabel does
            pCurrent = m_pCommand->pJump;
            return VYR_CMD_DONE;
        }
        if (GotoLabel(TokenAt(1)) == OK) {
            // The position is kept only for a prepared command; gathered tokens have nowhere to
            // remember it.
            if (m_pCommand)
                m_pCommand->pJump = pCurrent;
            return VYR_CMD_DONE;
        }
        ReportSyntaxError1("label '%s' not found", TokenAt(1));
        return VYR_CMD_ERROR;
    case VYR_COMMAND_GOSUB:
        if (CallDepthExceeded())
            return VYR_CMD_ERROR;
        if (GosubLabel(TokenAt(1), 0) == OK)
            return VYR_CMD_DONE;
        ReportSyntaxError1("label '%s' not found", TokenAt(1));
        return VYR_CMD_ERROR;
    case VYR_COMMAND_ERROR: {
        // The script's own words, without a function of the engine in front of them.
        char Report[VYR_SCRIPT_MESSAGE_LEN + 32];
        // Token 1 is used as written, quotes included when it has them, and is cut to fit the
        // report buffer.
        snprintf(Report, sizeof(Report), "Script reports error: %s", TokenAt(1));
        if (VyrReportText(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, Report))
            VyrPlatformDebugBreak();
        return VYR_CMD_DONE;
    }
    case VYR_COMMAND_SET:
        // SET name value: token 1 names the variable and token 2 is the text stored.
        if (pVariableList)
            pVariableList->SetVariable(TokenAt(1), TokenAt(2));
        return VYR_CMD_DONE;
    case VYR_COMMAND_ASSIGN:
        // name = value: token 0 names the variable and token 2 is the value.
        if (pVariableList)
            pVariableList->SetVariable(TokenAt(0), TokenAt(2));
        return VYR_CMD_DONE;
    case VYR_COMMAND_ARITHMETIC:
        // Only the first character of token 1 picks the operation; the operator token's other
        // characters are not looked at here.
        DoArithmetic(TokenAt(1)[0]);
        return VYR_CMD_DONE;
    case VYR_COMMAND_RANDOM:
        DoRandom();
        return VYR_CMD_DONE;
    case VYR_COMMAND_THREEOPERAND:
        // The operator stands at token 3, as in "c = a + b"; tokens 2 and 4 are the operands and
        // token 0 receives the result.
        DoThreeOperand(TokenAt(3)[0]);
        return VYR_CMD_DONE;
    case VYR_COMMAND_OTHER:
        break;
    }
    // Unknown to the engine: NextCommand hands the token count to the owner.
    return VYR_CMD_UNKNOWN;
}

// --- comparisons -------------------------------------------------------------------------

// 1 when the comparison holds; every error makes it false.
int VyrScriptEngine::DoCmpVars(int ia, int iop, int ib)
{
    if (!pVariableList)
        return 0;
    const char* a = TokenAt(ia);
    const char* op = TokenAt(iop);
    const char* b = TokenAt(ib);
    int vb = 0, va = 0;
    // The right-hand operand is checked and read first, so when both sides are bad, only the
    // right-hand error is reported.
    if (b[0] == '"') {
        ReportSyntaxError("string comparison is not yet implemented");
        return 0;
    }
    if (ReadOperand(ib, vb) != OK) {
        ReportSyntaxError1("right-hand value '%s' is not numeric", b);
        return 0;
    }
    if (a[0] == '"') {
        ReportSyntaxError("string comparison is not yet implemented");
        return 0;
    }
    if (ReadOperand(ia, va) != OK) {
        ReportSyntaxError1("left-hand value '%s' is not numeric", a);
        return 0;
    }
    // "=" is accepted as another spelling of "==".
    if (Is(op, "==") || Is(op, "="))
        return va == vb;
    if (Is(op, "<"))
        return va < vb;
    if (Is(op, ">"))
        return va > vb;
    if (Is(op, "!="))
        return va != vb;
    if (Is(op, ">="))
        return va >= vb;
    if (Is(op, "<="))
        return va <= vb;
    ReportSyntaxError1("Invalid numeric comparison operator '%s'", op);
    // For any other operator, the report is followed by an assertion, and the comparison is false.
    VYR_ASSERT_MSG(false, "Invalid numeric comparison operator");
    return 0;
}

// IF c1 conn c2 conn c3 ... THEN: every condition is evaluated, left to right, no precedence.
// 1 when the command succeeded (either branch taken), 0 on an error.
int VyrScriptEngine::DoCmpVarArgs()
{
    // Example: "IF a < b AND c > d THEN" has 9 tokens, so k = 2. The first condition is tokens 1
    // to 3, the connector of condition 2 is token 4, and its operands are tokens 5 to 7.
    const int k = (TokenCount() - 1) / 4;
    int Value = DoCmpVars(1, 2, 3);
    for (int i = 2; i <= k; i++) {
        const char* pConn = TokenAt(4 * i - 4);
        // Every condition is evaluated, even once the result is settled, so each reports its own
        // errors. "a OR b AND c" reads as (a OR b) AND c.
        int Condition = DoCmpVars(4 * i - 3, 4 * i - 2, 4 * i - 1);
        if (Is(pConn, "AND") || Is(pConn, "&&")) {
            Value = Value && Condition;
        } else if (Is(pConn, "OR") || Is(pConn, "||")) {
            Value = Value || Condition;
        } else {
            ReportSyntaxError1("invalid boolean operator '%s'", pConn);
            // A bad connector skips the whole IF block, and the command fails, which ends the run.
            GotoIfEnd();
            return 0;
        }
    }
    if (Value)
        return 1;
    // A false result skips ahead through GotoIfElse, and the command succeeds when that skip does.
    return GotoIfElse() == OK;
}

// --- arithmetic --------------------------------------------------------------------------

// a op b on 32-bit integers, wrapping. Division truncates toward zero; the smallest integer
// divided by -1 wraps to itself like every other overflow; a zero divisor gives 268435455.
static int Compute(int a, char op, int b, int& DivisionByZero)
{
    DivisionByZero = 0;
    switch (op) {
    case '+':
        // The operands are widened to 64 bits, so the sum cannot overflow there, and Wrap brings
        // it back: 2147483647 + 1 gives -2147483648.
        return Wrap(int64_t(a) + b);
    case '-':
        return Wrap(int64_t(a) - b);
    case '*':
        return Wrap(int64_t(a) * b);
    // Every operator other than '+', '-' and '*' divides.
    default:
        if (b == 0) {
            DivisionByZero = 1;
            return VYR_SCRIPT_DIVISION_BY_ZERO;
        }
        return Wrap(int64_t(a) / b);
    }
}

void VyrScriptEngine::DoArithmetic(char op)
{
    if (!pVariableList)
        return;
    const char* a = TokenAt(0);
    const char* b = TokenAt(2);
    // A quoted operand on either side is refused before any value is read.
    if (a[0] == '"' || b[0] == '"') {
        ReportSyntaxError("cannot operate on strings yet");
        return;
    }
    int va = 0, vb = 0;
    // The left token is the target, so it must not be a literal: a prepared command asks its bInt
    // flag, and gathered tokens try ReadInt, so "3abc" counts as a literal. What ReadInt puts into
    // va is read again below.
    if (m_pCommand ? m_pCommand->Tokens[0].bInt : ReadInt(a, va)) {
        ReportSyntaxError("l-value must be a variable");
        return;
    }
    // Right before left, as in comparisons; any failure leaves the variable unchanged.
    if (ReadOperand(2, vb) != OK) {
        ReportSyntaxError1("invalid right-hand value '%s'", b);
        return;
    }
    if (ReadOperand(0, va) != OK) {
        ReportSyntaxError1("invalid left-hand value '%s'", a);
        return;
    }
    int DivisionByZero = 0;
    int Result = Compute(va, op, vb, DivisionByZero);
    // After the report, 268435455 is still stored, so the variable changes even though an error
    // was raised.
    if (DivisionByZero)
        ReportSyntaxError("division by zero");
    StoreInt(0, Result);
}

void VyrScriptEngine::DoThreeOperand(char op)
{
    // Operands that are neither numbers nor variables are reported and read as 0, and the result
    // is stored anyway. For example, "c = a / 0" stores 268435455 into c and then reports the
    // division.
    int vb = ReadIntToken(2);
    int vc = ReadIntToken(4);
    int DivisionByZero = 0;
    int Result = Compute(vb, op, vc, DivisionByZero);
    StoreInt(0, Result);
    if (DivisionByZero)
        ReportSyntaxError("division by zero");
}

// RANDOM var min max: min + (r * (max-min+1)) / 32767 with r = rand() & 0x7FFF, on unsigned
// 32-bit numbers; max+1 comes out only for r = 32767.
void VyrScriptEngine::DoRandom()
{
    // Example: RANDOM d 1 6 gives Range 6; r = 16384 gives Offset 98304 / 32767 = 3, so d becomes
    // 4.
    int Min = GetTokenInt(2);
    int Max = GetTokenInt(3);
    uint32_t r = uint32_t(rand() & 0x7FFF);
    // Computed as unsigned, so Max - Min + 1 wraps instead of overflowing. With Min equal to Max,
    // Range is 1 and the value is Min except at r = 32767.
    uint32_t Range = uint32_t(Max) - uint32_t(Min) + 1u;
    uint32_t Offset = (r * Range) / 32767u;
    int Value = int(int32_t(uint32_t(Min) + Offset));
    // Without a variable list, rand is still called but the number is stored nowhere.
    if (pVariableList)
        pVariableList->SetVariable(TokenAt(1), Value);
}

// --- jumps -------------------------------------------------------------------------------

int VyrScriptEngine::DoMultiJump(int Gosub)
{
    const int n = TokenCount();
    // Example: "MULTIGOTO 2 A B C" has 5 tokens, allowing indices 1 to 3; index 2 picks token 3,
    // which is B.
    int Index = n >= 2 ? GetTokenInt(1) : 0;
    // An index out of range is reported, but the command still counts as done, so the run goes on
    // with the next command.
    if (Index < 1 || Index > n - 2) {
        ReportSyntaxError("invalid number of arguments");
        return VYR_CMD_DONE;
    }
    const char* pTarget = TokenAt(Index + 1);
    if (Gosub) {
        if (CallDepthExceeded())
            return VYR_CMD_ERROR;
        // As with a bad index, a label that cannot be found is reported without ending the run.
        if (GosubLabel(pTarget, 0) != OK)
            ReportSyntaxError1("Label '%s' not found", pTarget);
    } else if (GotoLabel(pTarget) != OK) {
        ReportSyntaxError1("Label '%s' not found", pTarget);
    }
    return VYR_CMD_DONE;
}

int VyrScriptEngine::DoReturn()
{
    // The code is set before the pop, so even a RETURN on an empty stack leaves its value in
    // ReturnCode.
    ReturnCode = TokenCount() >= 2 ? GetTokenInt(1) : 0;
    CallFrame Frame;
    if (PopFrame(Frame) != OK) {
        ReportSyntaxError("pop with empty call-stack");
        return VYR_CMD_ERROR;
    }
    // Returning from a script GOSUB (Flag 0) goes on behind that GOSUB. Returning from the frame
    // the run started with, or emptying the stack, ends the run with this code.
    if (Frame.Flag == 1 || CallStackDepth == 0)
        return VYR_CMD_ENDOFRUN;
    return VYR_CMD_DONE;
}

// --- messages and printing ---------------------------------------------------------------

void VyrScriptEngine::DoSendMessage()
{
    const int n = TokenCount();
    // Three or four tokens are accepted: SENDMESSAGE, two texts passed to the queue as they stand,
    // and an optional delay. The error text names 4 as the count expected.
    if (n != 3 && n != 4) {
        ReportParameterError(4);
        return;
    }
    // The delay goes through GetTokenInt, so it may be a variable; it reaches the queue converted
    // to unsigned.
    int Delay = n == 4 ? GetTokenInt(3) : 0;
    // Without a queue the message is dropped without a report.
    if (pMessageQueue)
        pMessageQueue->QueueMessage(TokenAt(1), TokenAt(2), unsigned(Delay));
}

void VyrScriptEngine::DoPrint()
{
    // Without a print function nothing is built or printed, and no error is reported.
    if (!PrintFunc)
        return;
    char Line[VYR_SCRIPT_PRINTLINE_LEN];
    size_t Used = 0;
    Line[0] = 0;
    auto Append = [&](const char* pText, int Space) {
        size_t Len = strlen(pText);
        // Room keeps one byte for the terminator: text beyond 1023 characters is cut, and the
        // separating space is dropped when there is no room left for it.
        size_t Room = sizeof(Line) - 1 - Used;
        if (Len > Room)
            Len = Room;
        memcpy(Line + Used, pText, Len);
        Used += Len;
        if (Space && Used < sizeof(Line) - 1)
            Line[Used++] = ' ';
        Line[Used] = 0;
    };
    for (int i = 1; i < TokenCount(); i++) {
        const char* pToken = TokenAt(i);
        int Value = 0;
        // Quoted tokens are printed with their quotes.
        if (pToken[0] == '"') {
            Append(pToken, 1);
        } else if (ReadInt(pToken, Value)) {
            char Number[16];
            snprintf(Number, sizeof(Number), "%d", Value);
            Append(Number, 1);
        } else {
            // A variable's value is appended without a space after it, and a name with no value or
            // an empty one prints as the name itself. PRINT "x=" 5 x, with x holding 3, gives the
            // line "x=" 5 3, quotes included.
            const char* pValue = pVariableList ? pVariableList->GetVariableValue(pToken, 0) : nullptr;
            Append(pValue && *pValue ? pValue : pToken, 0);
        }
    }
    // The finished line goes to Print, which hands it to the print function checked above.
    Print(Line);
}
