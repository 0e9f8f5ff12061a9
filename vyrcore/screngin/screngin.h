// screngin.h -- the script engine: reads a script straight from its text and interprets it
// command by command, handing every command it does not know to its owner.
// Builds on: the variable list (values), the message queue (SENDMESSAGE), the run-time class
// system (the debugger is found by class name), the label index and the pointer arrays.
//
// How a script runs: the text starts with "BEGIN [name];" and ends at the first "END;". Every
// "word:" is a label. An owner (kernel, world, overlay) runs a label with GosubLabel(label, 1)
// and calls NextCommand() until it returns 0; a non-zero result is the token count of a command
// the engine does not know, which the owner interprets (VyrScriptOwner::InterpretCommand) with
// GetToken/GetTokenInt/GetTokenString. VyrScriptEngine::RunLabel() is that loop.
#ifndef VYR_SCRENGIN_H
#define VYR_SCRENGIN_H

#include "vyrcore/vyrobj/vyrobj.h"
#include "vyrcore/screngin/ptrarray/ptrarray.h"

#include <stdio.h>

class VyrVariableList;
class VyrScriptMessageQueue;
class VyrResourceManager;
class VyrScriptEngine;
class VyrScriptLabelList;
class VyrPreparedCommands;
struct VyrPreparedCommand;

// Size of each of the 8 return buffers of the engine.
#define VYR_SCRIPT_RETURNBUFFER_LEN 256
// Longest line a PRINT command builds; longer output is cut.
#define VYR_SCRIPT_PRINTLINE_LEN 1024
// Longest message text of a script error; longer quoted tokens are cut.
#define VYR_SCRIPT_MESSAGE_LEN 512
// Call depth at which the engine warns (an assertion) that GOSUBs nest suspiciously deep.
#define VYR_SCRIPT_CALLDEPTH_WARNING 16
// Call depth at which a GOSUB is refused and the run ends: runaway recursion stops here.
#define VYR_SCRIPT_CALLDEPTH_LIMIT 64
// Rounds of '*' substitution on one token before the engine gives up (a variable that refers
// to itself would otherwise loop forever).
#define VYR_SCRIPT_SUBSTITUTION_LIMIT 32
// Value stored by a division by zero.
#define VYR_SCRIPT_DIVISION_BY_ZERO 268435455

// The interface of the script debugger: it sees every engine and is called before every
// command and at every script error. The debugger plug-in implements it.
class VYR_EXPORT VyrScriptTracer : public VyrObject {
    VYR_DECLARE_CLASS(VyrScriptTracer)
public:
    ~VyrScriptTracer() override {}
    virtual void Register(VyrScriptEngine* pEngine) = 0;
    virtual void Unregister(VyrScriptEngine* pEngine) = 0;
    // Non-zero when no engine is registered any more.
    virtual int IsUnused() = 0;
    // Before every command, at every script error (the engine's ErrorMessage is set then), and
    // with a null engine when the user asks the debugger to stop.
    virtual void SingleStep(VyrScriptEngine* pEngine) = 0;
};

// Whoever runs scripts: gets every command the engine does not know.
class VYR_EXPORT VyrScriptOwner {
public:
    virtual ~VyrScriptOwner() {}
    // OK: the command was handled, the run goes on; NOT_OK: the run ends. The last owner in a
    // chain reports ReportSyntaxError1("invalid keyword '%s'", GetToken(0)).
    virtual enumOK InterpretCommand(VyrScriptEngine* pEngine) = 0;
};

typedef void (*VyrScriptPrintFunc)(const char* pText, void* pContext);
// The print function of the kernel and the worlds: the line goes to the error log as a notice
// and, when the owner's class protocol is on, to that protocol. pOwner is a VyrObject*.
VYR_EXPORT void VyrScriptPrintToLog(const char* pText, void* pOwner);

class VYR_EXPORT VyrScriptEngine {
public:
    VyrScriptEngine();
    virtual ~VyrScriptEngine();
    VyrScriptEngine(const VyrScriptEngine&) = delete;
    VyrScriptEngine& operator=(const VyrScriptEngine&) = delete;

    // --- set-up ---
    enumOK SetVariableList(VyrVariableList* pVL, int Own);
    enumOK SetMessageQueue(VyrScriptMessageQueue* pMSQ, int Own);
    void SetLogFile(FILE* pFile) { LogFile = pFile; }
    void SetPrintFunc(VyrScriptPrintFunc pFunc, void* pContext) { PrintFunc = pFunc; PrintContext = pContext; }
    // Receiver of script errors (the bare message text) while no debugger takes them. Without
    // one, an error is reported to the error log as a warning with its place (see
    // FormatErrorLine) and written to the engine's log file.
    void SetErrorFunc(VyrScriptPrintFunc pFunc, void* pContext) { ErrorFunc = pFunc; ErrorContext = pContext; }
    void SetBreakFlag(int Flag) { BreakFlag = Flag; }
    void SetNeverBreakFlag(int Flag) { NeverBreakFlag = Flag; }
    static void SetGlobalBreakFlag(int Flag) { m_staticBreakFlag = Flag; }
    static int GetGlobalBreakFlag() { return m_staticBreakFlag; }
    static VyrScriptTracer* GetDebugger() { return m_pDebugger; }

    // --- loading: a file, a text, or a script resource ---
    enumOK Create(const char* FileName);
    // Takes a text. With OwnScript 1 the engine frees it (C heap) later; with 0 the engine works
    // on its own copy, so the caller's text is never changed and may be prepared again.
    enumOK Create(char* pScript, int OwnScript);
    enumOK Create(unsigned int ScriptID, VyrResourceManager* pResMan);
    void Clear();
    // "BEGIN; START: <Command> ; RETURN; END;" on the C heap, owned by the caller.
    static char* CreateScript(const char* Command);
    // Brings a script text, in place, to what an engine holds of it once prepared: without the
    // byte-order mark an editor may put in front of BEGIN, and cut behind its first "END". 1
    // when the text is ready, 0 when it does not start with BEGIN, -1 when it has no "END;".
    static int CutScriptText(char* pText);

    // --- running ---
    enumOK GosubLabel(const char* Label, int Flag);
    // 0 when the run has ended (normally or by an error); otherwise the token count of a
    // command the engine does not know, readable with GetToken until the next call.
    int NextCommand();
    // The owner's run loop: GosubLabel(Label, 1), then NextCommand() with every unknown command
    // handed to pOwner. Returns the RETURN code, or 0 when the label is missing or a command of
    // the owner fails.
    int RunLabel(const char* Label, VyrScriptOwner* pOwner);
    // Reads every command of the prepared script once, from the header to END, without running
    // anything: reading errors are reported as during a run (IFELSE does not skip its part, so
    // every branch is read), and reading goes on behind the next ';'. Also reports GOTO, GOSUB,
    // MULTIGOTO and MULTIGOSUB targets that are no label, and warns about '-' and '*' that the
    // reader joins to the word behind them in an assignment ("c = 10-3;", "b = -a;"). Needs a
    // variable list. Returns the number of commands that could not be read.
    int CheckCommands();

    const char* GetToken(int i) const;
    int GetTokenCount() const { return TokenCount(); }
    int GetTokenInt(int i);
    const char* GetTokenString(int i);
    int GetReturnCode() const { return ReturnCode; }
    int GetCallStackDepth() const { return CallStackDepth; }
    VyrVariableList* GetVariableList() const { return pVariableList; }
    VyrScriptMessageQueue* GetMessageQueue() const { return pMessageQueue; }

    // --- what the debugger reads ---
    // The debugger relies on these, at each SingleStep: one call per command, made after the
    // command was read and before it runs (or at a script error, with ErrorMessage set);
    // GetCurrent() is then the reading position just behind the command's ';' (breakpoints are
    // text positions and lines); GetCallStackDepth() is the depth the command runs at (1 at the
    // outermost level of a run; step over and step out compare it); GetScript() is the text
    // the positions count in, unchanged while the script is loaded.
    const char* GetScript() const { return pScript; }
    const char* GetCurrent() const { return pCurrent; }
    // Where the token read last begins (its first character), null before the first token.
    const char* GetTokenPosition() const { return m_pTokenPosition; }
    unsigned int GetScriptID() const { return ScriptID; }
    const char* GetScriptName() const { return ScriptName; }
    // The file the script was loaded from, as given to Create; null for a text or a resource.
    const char* GetFileName() const { return m_pFileName; }
    // Line (from 1) of the command being read or run; 0 without a script.
    int GetLineOfCommand() const;
    // The label that the command being read or run stands under (null when none precedes it);
    // its name is written into pName (cut to NameLen - 1 characters).
    const char* GetLabelOfCommand(char* pName, int NameLen) const;
    // "SCRIPT:LINE: Text (label LABEL)": SCRIPT is the file name, "resource N", or
    // "script NAME" for a text with a BEGIN name ("script" without one).
    void FormatErrorLine(char* pBuffer, int BufferLen, const char* Text) const;
    const char* GetErrorMessage() const { return ErrorMessage; }
    int GetIfDepth() const { return IfDepth; }
    const VyrScriptLabelList* GetLabelList() const { return m_pLabelList; }

    // --- reporting ---
    void ReportSyntaxError(const char* Text);
    // What becomes of a script error that no active debugger takes: the error function gets
    // it, or it is reported as a warning with its place (FormatErrorLine). The debugger calls
    // it for the errors it lets pass.
    void ReportWithoutDebugger(const char* Text);
    void ReportSyntaxError1(const char* Format, const char* Arg);
    void ReportParameterError(int RequiredCount);
    enumOK Print(const char* Text);
    void Log(const char* Text);
    int WeShouldBreak() const;

    // Text of the last script error; set only while the debugger's SingleStep runs.
    const char* ErrorMessage;

    // Reads a 32-bit integer the way script values are read: white space, a sign, decimal
    // digits, anything after them ignored. Values beyond the 32-bit range are clamped to it.
    // 1 when a number was read.
    static int ReadInt(const char* pText, int& Value);

private:
    struct CallFrame {
        const char* pReturn;
        int Flag;
        int IfDepth;
    };

    // reader
    enumOK CreateFromText(char* pText, int Own, const char* pFileName);
    enumOK PrepareScript();
    int BuildLabelList();
    enumOK DebugCheckScript();
    int NextToken();
    int GatherCommand();
    void CheckCommandAsWritten();
    // The reading part of GatherCommand; bSubstituted is set when a '*' or '#' token was
    // replaced by a variable's value.
    int GatherTokens(int& bSubstituted);
    // IFELSE and IFEND stand alone and need an open IF; reports and empties the command if not.
    int IfKeywordStandsRight(const char* Keyword);
    enumOK GotoIfElse();
    enumOK GotoIfEnd();
    enumOK SkipIfBlock(int ToElse);
    enumOK GotoLabel(const char* Label);
    char* GetReturnBuffer();

    // The tokens of the command being run: a prepared command's, or those the reader gathered.
    const char* TokenAt(int i) const;
    int TokenCount() const;
    // Operand values as GetVariableInt(token, Value, 1) and GetTokenInt(i) give them, and the
    // store of an integer into the variable a token names; a prepared command's tokens take the
    // short way (literal read once, remembered variable look-up).
    enumOK ReadOperand(int i, int& Value);
    int ReadIntToken(int i);
    void StoreInt(int i, int Value);

    // interpreter
    int InterpretCommand();
    enumOK PushFrame(int Flag);
    enumOK PopFrame(CallFrame& Frame);
    void UnwindRun();
    int DoCmpVars(int a, int op, int b);
    int DoCmpVarArgs();
    void DoArithmetic(char op);
    void DoThreeOperand(char op);
    void DoRandom();
    int DoMultiJump(int Gosub);
    int DoReturn();
    void DoSendMessage();
    void DoPrint();
    int CallDepthExceeded();

    // reader state
    unsigned int ScriptID;
    char* ScriptName;
    char* pScript;
    int OwnScript;
    const char* pCurrent;
    int IfDepth;
    VyrStringArray Tokens;
    VyrStringArray m_RawTokens;  // while CheckCommands reads: the tokens as written
    VyrScriptLabelList* m_pLabelList;

    // interpreter state
    int ReturnCode;
    VyrVariableList* pVariableList;
    int OwnVariableList;
    VyrScriptMessageQueue* pMessageQueue;
    int OwnMessageQueue;
    CallFrame* pCallStack;
    int CallStackDepth;
    int CallStackSlots;
    char ReturnBuffers[8][VYR_SCRIPT_RETURNBUFFER_LEN];
    int ReturnBufferIndex;
    VyrScriptPrintFunc PrintFunc;
    void* PrintContext;
    VyrScriptPrintFunc ErrorFunc;
    void* ErrorContext;
    char* m_pFileName;  // owned; set by Create(FileName)
    FILE* LogFile;
    int BreakFlag;
    int NeverBreakFlag;
    int m_bCheckingOnly;  // set while CheckCommands reads the whole text
    int m_bTokenError;    // the last failed command stopped inside a token
    const char* m_pTokenPosition;
    const char* m_pCommandPosition;  // where the first token of the command being read begins
    // Commands prepared once per reading position, and the one being run (null when Tokens
    // holds the command being run).
    VyrPreparedCommands* m_pPrepared;
    VyrPreparedCommand* m_pCommand;
    // The command read before the current one (its link names the likely next one).
    VyrPreparedCommand* m_pPrevious;
    // Script errors reported so far: a command whose reading reported one is not prepared.
    unsigned m_ReportCount;

    static VyrScriptTracer* m_pDebugger;
    static int m_staticBreakFlag;
};

#endif
