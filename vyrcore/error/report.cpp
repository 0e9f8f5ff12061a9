// report.cpp -- the shared reporting, trace, protocol and assertion functions behind the
// macros of report.h. Builds on the error handler, the debug center and the platform dialogs.
#include "vyrcore/error/report.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/error/errorhnd.h"

#include <stdarg.h>
#include <string.h>

namespace {
const char* (*static_pfnProtocolTime)() = nullptr;
}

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

int VyrReport(const char* pFile, int Line, const char* pPretty, enumErrorSource Source,
              enumErrorLevel Level, const char* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    int result = 0;
    if (!global_pErrorHandler) {
        char text[1024];
        int n = snprintf(text, sizeof(text), "%s ", VyrFunctionName(pPretty));
        if (n < 0 || n >= int(sizeof(text)))
            n = 0;
        vsnprintf(text + n, sizeof(text) - size_t(n), pFormat, args);
        VyrPlatformDialog(VYR_DIALOG_STDERR, text);
    } else {
        char* pBuf = global_pErrorHandler->m_MessageBuffer;
        int size = int(sizeof(global_pErrorHandler->m_MessageBuffer));
        int n = snprintf(pBuf, size_t(size), "%s(%d) : %s - ", pFile, Line, VyrFunctionName(pPretty));
        if (n < 0 || n >= size)
            n = 0;
        vsnprintf(pBuf + n, size_t(size - n), pFormat, args);
        result = global_pErrorHandler->Error(Source, Level, pBuf);
    }
    va_end(args);
    return result;
}

int VyrTraceEnabled(int Above)
{
    return global_pDebugCenter && global_pDebugCenter->DebugDumpFile &&
           global_pDebugCenter->DebuggingLevel > Above;
}

void VyrTrace(const char* pPretty, const char* pFormat, ...)
{
    if (!global_pDebugCenter || !global_pDebugCenter->DebugDumpFile)
        return;
    FILE* f = global_pDebugCenter->DebugDumpFile;
    fprintf(f, "%s ", VyrFunctionName(pPretty));
    va_list args;
    va_start(args, pFormat);
    vfprintf(f, pFormat, args);
    va_end(args);
    fflush(f);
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
    if (VyrPlatformDialog(VYR_DIALOG_ASSERTION, text))
        VyrPlatformDebugBreak();
    return false;
}
