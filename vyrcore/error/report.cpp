// report.cpp -- the shared reporting, trace, protocol and assertion functions behind the
// macros of report.h. Builds on the platform dialogs; the error handler and the debug center
// plug in as the report and trace sinks.
#include "vyrcore/error/report.h"

#include <stdarg.h>
#include <string.h>

namespace {
const char* (*static_pfnProtocolTime)() = nullptr;
VyrReportSink static_pfnReportSink = nullptr;
VyrTraceSink static_pfnTraceSink = nullptr;

FILE* TraceSinkFile(int* pLevel)
{
    *pLevel = 0;
    return static_pfnTraceSink ? static_pfnTraceSink(pLevel) : nullptr;
}

void WriteTrace(FILE* f, const char* pPretty, const char* pFormat, va_list args)
{
    fprintf(f, "%s ", VyrFunctionName(pPretty));
    vfprintf(f, pFormat, args);
    fflush(f);
}

// The report sink's answer, or VYR_REPORT_NOT_TAKEN while none is installed.
int ToReportSink(enumErrorSource Source, enumErrorLevel Level, const char* pText)
{
    return static_pfnReportSink ? static_pfnReportSink(Source, Level, pText) : VYR_REPORT_NOT_TAKEN;
}

// The platform layer's traces, at the threshold its callers state.
void PlatformTrace(int Above, const char* pPretty, const char* pFormat, va_list args)
{
    if (FILE* f = VyrTraceFile(Above))
        WriteTrace(f, pPretty, pFormat, args);
}
}  // namespace

const char* VyrErrorLevelName(int Level)
{
    static const char* const names[] = {"Fatal error", "Error", "Warning", "Notice", "Assertion"};
    return (Level >= 0 && Level <= 4) ? names[Level] : nullptr;
}

const char* VyrErrorSourceName(int Source)
{
    static const char* const names[] = {"Unknown source", "Programmer", "System",
                                        "Editor",         "User",       "Config"};
    return (Source >= 0 && Source <= 5) ? names[Source] : nullptr;
}

const char* VyrFunctionName(const char* pPretty)
{
    static char static_Ring[8][256];
    static int static_Next = 0;
    char* pOut = static_Ring[static_Next];
    static_Next = (static_Next + 1) & 7;
    if (!pPretty) {
        pOut[0] = 0;
        return pOut;
    }
    // Find the argument list: the '(' that matches the last ')'.
    int len = int(strlen(pPretty));
    int close = len - 1;
    while (close >= 0 && pPretty[close] != ')')
        close--;
    int open = close, depth = 0;
    while (open >= 0) {
        if (pPretty[open] == ')')
            depth++;
        else if (pPretty[open] == '(' && --depth == 0)
            break;
        open--;
    }
    if (open < 0) {
        snprintf(pOut, 256, "%s", pPretty);
        return pOut;
    }
    // The qualified name runs back from there to a blank outside template brackets.
    int start = open, angle = 0;
    while (start > 0) {
        char c = pPretty[start - 1];
        if (c == '>')
            angle++;
        else if (c == '<')
            angle--;
        else if ((c == ' ' || c == '*' || c == '&') && angle <= 0)
            break;
        start--;
    }
    // Helpers in an unnamed namespace are named plainly ("Append()"), as every other function.
    static const char* const anonymous[] = {"{anonymous}::", "(anonymous namespace)::"};
    for (const char* pPrefix : anonymous) {
        int len = int(strlen(pPrefix));
        while (open - start > len && strncmp(pPretty + start, pPrefix, size_t(len)) == 0)
            start += len;
    }
    snprintf(pOut, 256, "%.*s()", open - start, pPretty + start);
    return pOut;
}

void VyrSetReportSink(VyrReportSink pfnSink) { static_pfnReportSink = pfnSink; }

void VyrSetTraceSink(VyrTraceSink pfnSink)
{
    static_pfnTraceSink = pfnSink;
    VyrPlatformSetTraceSink(pfnSink ? &PlatformTrace : nullptr);
}

int VyrReport(const char* pFile, int Line, const char* pPretty, enumErrorSource Source,
              enumErrorLevel Level, const char* pFormat, ...)
{
    // Each report is formatted in a buffer of its own, so a report made while another is
    // being handled (a log directory that cannot be made) leaves the first text intact.
    char text[1024];
    const char* pFunction = VyrFunctionName(pPretty);
    va_list args;
    va_start(args, pFormat);
    if (static_pfnReportSink) {
        va_list longArgs;
        va_copy(longArgs, args);
        int n = snprintf(text, sizeof(text), "%s(%d) : %s - ", pFile, Line, pFunction);
        if (n < 0 || n >= int(sizeof(text)))
            n = 0;
        vsnprintf(text + n, sizeof(text) - size_t(n), pFormat, longArgs);
        va_end(longArgs);
        int result = ToReportSink(Source, Level, text);
        if (result != VYR_REPORT_NOT_TAKEN) {
            va_end(args);
            return result;
        }
    }
    int n = snprintf(text, sizeof(text), "%s ", pFunction);
    if (n < 0 || n >= int(sizeof(text)))
        n = 0;
    vsnprintf(text + n, sizeof(text) - size_t(n), pFormat, args);
    va_end(args);
    VyrPlatformDialog(VYR_DIALOG_STDERR, text);
    return 0;
}

int VyrReportText(enumErrorSource Source, enumErrorLevel Level, const char* pText)
{
    if (!pText)
        pText = "";
    int result = ToReportSink(Source, Level, pText);
    if (result != VYR_REPORT_NOT_TAKEN)
        return result;
    VyrPlatformDialog(VYR_DIALOG_STDERR, pText);
    return 0;
}

FILE* VyrTraceFile(int Above)
{
    int level;
    FILE* f = TraceSinkFile(&level);
    return f && level > Above ? f : nullptr;
}

int VyrTraceEnabled(int Above) { return VyrTraceFile(Above) != nullptr; }

void VyrTrace(const char* pPretty, const char* pFormat, ...)
{
    int level;
    FILE* f = TraceSinkFile(&level);
    if (!f)
        return;
    va_list args;
    va_start(args, pFormat);
    WriteTrace(f, pPretty, pFormat, args);
    va_end(args);
}

void VyrSetProtocolTimeSource(const char* (*pfnTimeText)()) { static_pfnProtocolTime = pfnTimeText; }

const char* VyrFormatProtocol(char* pBuffer, int BufferLen, const char* pPretty, const char* pFormat, ...)
{
    const char* pTime = static_pfnProtocolTime ? static_pfnProtocolTime() : "<time>";
    int n = snprintf(pBuffer, size_t(BufferLen), "%s %34s ", pTime, VyrFunctionName(pPretty));
    if (n < 0 || n >= BufferLen)
        return pBuffer;
    va_list args;
    va_start(args, pFormat);
    vsnprintf(pBuffer + n, size_t(BufferLen - n), pFormat, args);
    va_end(args);
    return pBuffer;
}

bool VyrAssertFailed(const char* pFile, int Line, const char* pPretty, const char* pExpression)
{
    char text[1024];
    snprintf(text, sizeof(text), "Assertion failed: %s, file %s, line %d (%s)", pExpression, pFile,
             Line, VyrFunctionName(pPretty));
    // While an error handler takes reports, the assertion goes through it: into the error log
    // (so a failed check is found after the game ended) and to the assertion dialog.
    int result = ToReportSink(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ASSERTION, text);
    if (result == VYR_REPORT_NOT_TAKEN)
        result = VyrPlatformDialog(VYR_DIALOG_ASSERTION, text);
    if (result)
        VyrPlatformDebugBreak();
    return false;
}
