// report.h -- the reporting, trace, protocol and assertion conventions of every module.
//
// VYR_REPORT(source, level, fmt, ...)   a report: long form "file(line) : Class::Method() - text"
//                                        to the error handler, or the short form
//                                        "Class::Method() text" to standard error when there is
//                                        none; breaks into the debugger when the developer asks.
// VYR_TRACE(above, fmt, ...)            "Class::Method() text" to the debug log when the debug
//                                        center exists and its level is above `above`
//                                        (-1 for the always-on notes).
// VYR_PROTOCOL(pObject, fmt, ...)       "time Class::Method() text" (function right-aligned in 34
//                                        columns) to the object's class protocol.
// VYR_ASSERT(expr), VYR_ASSERT_MSG(expr, "text")
//                                        always compiled in; on failure the expression text (or
//                                        the message) goes to the error log (while an error
//                                        handler exists) and the assertion dialog; both evaluate
//                                        to the condition so the caller goes on with its failure
//                                        result.
// The text passed never carries the function-name prefix: the macros add it.
//
// The report code knows no service. Reports go to the report sink, which the error handler's
// module installs, and traces to the trace sink, which the debug center's module installs;
// each answers for the service published at the moment of the call. With no error handler a
// report goes to standard error in the short form, with no debug center a trace is dropped.
#ifndef VYR_REPORT_H
#define VYR_REPORT_H

#include "vyrcore/vyrobj/vyrdefs.h"
#include "vyrcore/error/errlevel.h"

#include <stdio.h>

// "VyrKernel::Create()" from a compiler's pretty function text. The result lives in a ring of
// eight buffers.
VYR_EXPORT const char* VyrFunctionName(const char* pPrettyFunction);

VYR_EXPORT int VyrReport(const char* pFile, int Line, const char* pPrettyFunction,
                         enumErrorSource Source, enumErrorLevel Level, const char* pFormat, ...)
    __attribute__((format(printf, 6, 7)));
// A report about something other than the engine's code (a script error that names its own
// place): the text goes to the error handler as it stands, or to standard error without one.
// Non-zero when the developer asked to break into the debugger.
VYR_EXPORT int VyrReportText(enumErrorSource Source, enumErrorLevel Level, const char* pText);
VYR_EXPORT int VyrTraceEnabled(int Above);
// The debug log when a debug center exists, has a log and its level is above `Above`; else
// null. Dumps that write many lines at once write straight into it.
VYR_EXPORT FILE* VyrTraceFile(int Above);
VYR_EXPORT void VyrTrace(const char* pPrettyFunction, const char* pFormat, ...)
    __attribute__((format(printf, 2, 3)));
// Formats a protocol line into pBuffer ("%s %34s " + text).
VYR_EXPORT const char* VyrFormatProtocol(char* pBuffer, int BufferLen, const char* pPrettyFunction,
                                         const char* pFormat, ...)
    __attribute__((format(printf, 4, 5)));
// The time text of protocol lines: set by the physical timer while it exists.
VYR_EXPORT void VyrSetProtocolTimeSource(const char* (*pfnTimeText)());
VYR_EXPORT bool VyrAssertFailed(const char* pFile, int Line, const char* pPrettyFunction,
                                const char* pExpression);

// --- sinks --------------------------------------------------------------------------------
// The report sink takes the long-form text of a report and answers the developer's choice
// (non-zero: break into the debugger), or VYR_REPORT_NOT_TAKEN while no error handler is
// published; the report then goes to standard error in the short form.
#define VYR_REPORT_NOT_TAKEN (-1)
typedef int (*VyrReportSink)(enumErrorSource Source, enumErrorLevel Level, const char* pText);
VYR_EXPORT void VyrSetReportSink(VyrReportSink pfnSink);
// The trace sink answers the debug log and stores the debugging level in *pLevel, or answers
// null while no debug center (or no log) exists. The platform layer's traces follow it.
typedef FILE* (*VyrTraceSink)(int* pLevel);
VYR_EXPORT void VyrSetTraceSink(VyrTraceSink pfnSink);

#define VYR_REPORT(source, level, ...)                                                        \
    do {                                                                                      \
        if (VyrReport(__FILE__, __LINE__, __PRETTY_FUNCTION__, source, level, __VA_ARGS__))   \
            VyrPlatformDebugBreak();                                                          \
    } while (0)

#define VYR_TRACE(above, ...)                                                                 \
    do {                                                                                      \
        if (VyrTraceEnabled(above))                                                           \
            VyrTrace(__PRETTY_FUNCTION__, __VA_ARGS__);                                       \
    } while (0)

#define VYR_PROTOCOL(pObject, ...)                                                            \
    do {                                                                                      \
        char vyrProtocolLine_[1024];                                                          \
        (pObject)->Log(VyrFormatProtocol(vyrProtocolLine_, int(sizeof(vyrProtocolLine_)),     \
                                         __PRETTY_FUNCTION__, __VA_ARGS__));                  \
    } while (0)

#define VYR_ASSERT(expr) \
    ((expr) ? true : VyrAssertFailed(__FILE__, __LINE__, __PRETTY_FUNCTION__, #expr))
#define VYR_ASSERT_MSG(expr, text) \
    ((expr) ? true : VyrAssertFailed(__FILE__, __LINE__, __PRETTY_FUNCTION__, text))

#endif
