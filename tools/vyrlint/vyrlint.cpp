// vyrlint.cpp -- the script checker: loads each script file with the engine's own preparation
// and lint checks, reads every command once through the engine's reader, and prints each
// finding as "file:line: message".
// Builds on: the script engine and the variable list. Findings arrive through the two ways the
// engine reports: script errors go to the engine's error function (no debugger is attached),
// load and preparation reports go through the developer dialog hook.
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/vyrobj/vyrobj.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Finding {
    int Line;  // 0: the file as a whole
    std::string Message;
};

struct Checker {
    VyrScriptEngine* pEngine = nullptr;
    bool bReading = false;  // commands are being read (else: loading and preparing)
    std::vector<Finding> Findings;

    // Line (1-based) of the engine's reading position, 0 when there is no text. While commands
    // are read, the position is where the token read last begins: a word is read together with
    // the line break behind it, and the finding belongs to the word's line.
    int CurrentLine() const
    {
        const char* pText = pEngine ? pEngine->GetScript() : nullptr;
        const char* pPos = pEngine ? pEngine->GetCurrent() : nullptr;
        if (bReading && pEngine && pEngine->GetTokenPosition())
            pPos = pEngine->GetTokenPosition();
        if (!pText)
            return 0;
        if (!pPos)
            return 1;
        // Findings come in reading order: count on from the last one, so a script with a
        // finding on every line costs one pass, not one pass per finding.
        if (pText != pCountedText || pPos < pCounted) {
            pCountedText = pCounted = pText;
            CountedLine = 1;
        }
        for (; pCounted < pPos && *pCounted; pCounted++)
            CountedLine += *pCounted == '\n';
        return CountedLine;
    }
    mutable const char* pCountedText = nullptr;  // the text and position counted up to
    mutable const char* pCounted = nullptr;
    mutable int CountedLine = 1;
    void Add(const char* pMessage) { Findings.push_back({CurrentLine(), pMessage ? pMessage : ""}); }
};

void CollectScriptError(const char* pText, void* pContext) { static_cast<Checker*>(pContext)->Add(pText); }

// Reports without an error handler come as "Class::Method() message": keep the message.
const char* StripFunctionName(const char* pText)
{
    const char* p = strstr(pText, "() ");
    return p ? p + 3 : pText;
}

enumVyrDialogChoice CollectReport(enumVyrDialogKind Kind, const char* pText, void* pUser)
{
    Checker* pChecker = static_cast<Checker*>(pUser);
    if (pChecker && pText)
        pChecker->Add(Kind == VYR_DIALOG_ASSERTION ? pText : StripFunctionName(pText));
    return VYR_DIALOG_CONTINUE;
}

void IgnoreBox(const char*, const char*, void*) {}

int IsWarning(const std::string& Message)
{
    return Message.compare(0, 7, "Warning") == 0 || Message.find("contains label '") != std::string::npos;
}

void Usage(FILE* f)
{
    fprintf(f,
            "usage: vyrlint [--help] SCRIPT...\n"
            "\n"
            "Checks script files the way the engine loads them: the BEGIN/END frame, the label\n"
            "index (duplicate labels), the lint checks, and every command read once (strings,\n"
            "operators, labels, IF/IFELSE/IFEND nesting). Nothing is run.\n"
            "\n"
            "Each finding is printed as FILE:LINE: MESSAGE. Messages that start with 'Warning'\n"
            "and duplicate labels are warnings; everything else is an error.\n"
            "\n"
            "Exit status: 0 when no file has an error, 1 when any has, 2 on bad usage.\n");
}

// Checks one file; returns the number of errors.
int CheckFile(const char* pFileName, int& Warnings)
{
    Checker checker;
    VyrDialogHook Hook = {CollectReport, IgnoreBox, &checker};
    const VyrDialogHook* pPrevious = VyrPlatformSetDialogHook(&Hook);
    {
        VyrScriptEngine Engine;
        checker.pEngine = &Engine;
        Engine.SetErrorFunc(CollectScriptError, &checker);
        // Loading clears the engine (and a variable list it owns): the list comes after.
        if (Engine.Create(pFileName) == OK) {
            Engine.SetVariableList(new VyrVariableList, 1);
            checker.bReading = true;
            Engine.CheckCommands();
        } else if (checker.Findings.empty()) {
            // Some load failures (memory) are told only on standard error.
            checker.Add("the script could not be loaded");
        }
        checker.pEngine = nullptr;
    }
    VyrPlatformSetDialogHook(pPrevious);

    int Errors = 0;
    for (const Finding& f : checker.Findings) {
        if (f.Line > 0)
            printf("%s:%d: %s\n", pFileName, f.Line, f.Message.c_str());
        else
            printf("%s: %s\n", pFileName, f.Message.c_str());
        if (IsWarning(f.Message))
            Warnings++;
        else
            Errors++;
    }
    return Errors;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> Files;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1]) {
            fprintf(stderr, "vyrlint: unknown option '%s'\n", argv[i]);
            Usage(stderr);
            return 2;
        }
        Files.push_back(argv[i]);
    }
    if (Files.empty()) {
        fprintf(stderr, "vyrlint: no script file given\n");
        Usage(stderr);
        return 2;
    }
    // The checker wants the engine's messages, never a debugger window: the debugger plug-in
    // is not to be loaded.
    if (VyrObjectLib* pLib = VyrObjectLib::GetObjectLib("VyrScriptDebugger"))
        if (pLib->GetLibState() == VYR_OBJECTLIB_NOTLOADED)
            pLib->SetLibState(VYR_OBJECTLIB_NOTFOUND);

    int Errors = 0, Warnings = 0, FilesWithErrors = 0;
    for (const char* pFile : Files) {
        int e = CheckFile(pFile, Warnings);
        Errors += e;
        FilesWithErrors += e > 0;
    }
    fprintf(stderr, "vyrlint: %d file(s) checked, %d error(s), %d warning(s)\n", int(Files.size()), Errors, Warnings);
    return FilesWithErrors ? 1 : 0;
}
