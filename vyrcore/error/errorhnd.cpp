// errorhnd.cpp -- the error handler: error log, configuration log, report dialogs, counters.
// It is the report sink of report.h. Builds on the environment (log names), the path helpers,
// the trace file and the platform dialogs.
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/utils/paths.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

// Read by TakeReport on every report; while it is null, reports are handed back as not taken.
VyrErrorHandler* global_pErrorHandler = nullptr;

namespace {
// The C library's ctime text of now (ends in a newline).
const char* NowText()
{
    time_t now = time(nullptr);
    const char* p = ctime(&now);
    // ctime may answer null; the lone newline keeps callers' lines ending as they would with a
    // real time.
    return p ? p : "\n";
}

// Every report goes to the published error handler; without one, to standard error.
int TakeReport(enumErrorSource Source, enumErrorLevel Level, const char* pText)
{
    return global_pErrorHandler ? global_pErrorHandler->Error(Source, Level, pText) : VYR_REPORT_NOT_TAKEN;
}

// Installed once, when the library is loaded.
struct ReportSinkInstaller {
    ReportSinkInstaller() { VyrSetReportSink(&TakeReport); }
} static_ReportSinkInstaller;
}  // namespace

// Both streams start as standard error and both flags start enabled with nesting 0, so reports
// made before Create, or before a log opens, still have somewhere to go.
VyrErrorHandler::VyrErrorHandler()
    : m_pErrorFilename(nullptr), m_pConfigFilename(nullptr), m_pErrorFile(stderr),
      m_pConfigFile(stderr), m_bDisplayEnabled(1), m_DisplayNesting(0), m_bLoggingEnabled(1),
      m_LoggingNesting(0), m_bOpeningErrorFile(0), m_bOpeningConfigFile(0)
{
    m_MessageBuffer[0] = 0;
    memset(m_ErrorCount, 0, sizeof(m_ErrorCount));
}

VyrErrorHandler::~VyrErrorHandler()
{
    VYR_ASSERT_MSG(m_pErrorFilename == nullptr, "m_pErrorFilename==0");
    VYR_ASSERT_MSG(m_pConfigFilename == nullptr, "m_pConfigFilename==0");
    // Reported above; the logs are closed and the names freed all the same.
    if (m_pErrorFilename || m_pConfigFilename || m_pErrorFile != stderr || m_pConfigFile != stderr)
        Destroy();
}

enumOK VyrErrorHandler::Create()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    FILE* pDebugLog = VyrTraceFile(-1);
    // A name already set or a log already open means Create has run before; it only warns and
    // proceeds.
    if ((m_pErrorFilename || m_pErrorFile != stderr) && pDebugLog) {
        fprintf(pDebugLog, "%s Warning: double initialization of VyrErrorHandler!\n", "VyrErrorHandler::Create()");
        fflush(pDebugLog);
    }
    VyrEnvironment* pEnv = VyrGetEnvironment();
    VYR_ASSERT_MSG(pEnv != nullptr, "VyrGetEnvironment()!=0");
    const char* pDir = pEnv ? pEnv->Search("LOGGINGPATH", "") : "";
    const char* pErrorName = pEnv ? pEnv->Search("ERRORLOGFILE", "errors.log") : "errors.log";
    const char* pConfigName = pEnv ? pEnv->Search("CONFIGLOGFILE", "config.log") : "config.log";
    // The names of an earlier Create are freed before being replaced. The logs are not opened
    // here: OpenErrorFile and OpenConfigFile open them at the first report that needs them.
    free(m_pErrorFilename);
    free(m_pConfigFilename);
    m_pErrorFilename = VyrMakeValidPathname(pDir, pErrorName, ".log");
    m_pConfigFilename = VyrMakeValidPathname(pDir, pConfigName, ".log");
    memset(m_ErrorCount, 0, sizeof(m_ErrorCount));
    return OK;
}

enumOK VyrErrorHandler::Destroy()
{
    // Only a real file gets the closing footer and fclose; the stream returns to standard error,
    // so reports after Destroy still print, and only a later Create lets a log open again.
    if (m_pErrorFile && m_pErrorFile != stderr) {
        fprintf(m_pErrorFile, "--------------------------end of error log\n%s", NowText());
        fclose(m_pErrorFile);
        m_pErrorFile = stderr;
    }
    free(m_pErrorFilename);
    m_pErrorFilename = nullptr;
    if (m_pConfigFile && m_pConfigFile != stderr) {
        fprintf(m_pConfigFile, "--------------------------end of config log\n%s", NowText());
        fclose(m_pConfigFile);
        m_pConfigFile = stderr;
    }
    free(m_pConfigFilename);
    m_pConfigFilename = nullptr;
    return OK;
}

int VyrErrorHandler::Error(enumErrorSource Source, enumErrorLevel Level, const char* pText)
{
    if (!pText) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "ErrorText=NULL");
        return 0;
    }
    // Only the five enumErrorLevel values 0 to 4 pass, which also bounds the m_ErrorCount index
    // used below.
    if (int(Level) < 0 || int(Level) > 4) {
        // The text may be the shared message buffer itself: report from a copy.
        char copy[1024];
        snprintf(copy, sizeof(copy), "%s", pText);
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "illegal errorlevel %d for text '%s'",
                   int(Level), copy);
        return 0;
    }
    // Opening a log may report (a directory it cannot make), and every report is formatted in
    // the shared message buffer: keep this text apart first.
    char text[sizeof(m_MessageBuffer)];
    if (pText == m_MessageBuffer) {
        memcpy(text, m_MessageBuffer, sizeof(text));
        text[sizeof(text) - 1] = 0;
        pText = text;
    }
    // Configuration reports bypass the counters and both flags; if the config log cannot be
    // opened, m_pConfigFile is still standard error and the line goes there.
    if (Source == VYR_ERRORSOURCE_CONFIG) {
        OpenConfigFile();
        fprintf(m_pConfigFile, "%s: %s\n", VyrErrorLevelName(Level), pText);
        fflush(m_pConfigFile);
        return 0;
    }
    // Only reports made while logging is enabled are counted; a failed open leaves the line on
    // standard error.
    if (m_bLoggingEnabled) {
        m_ErrorCount[Level]++;
        OpenErrorFile();
        time_t now = time(nullptr);
        const char* pNow = ctime(&now);
        // ctime's text is 24 characters and a newline; %.24s keeps the date and drops the newline.
        fprintf(m_pErrorFile, "[%.24s] %s: (%s) %s\n", pNow ? pNow : "", VyrErrorLevelName(Level),
                VyrErrorSourceName(Source) ? VyrErrorSourceName(Source) : "Unknown source", pText);
        fflush(m_pErrorFile);
    }
    if (m_bDisplayEnabled) {
        char line[1100];
        snprintf(line, sizeof(line), "%s\n", pText);
        // Fatal and error reports show the text as a message and then as an error dialog,
        // answering what that dialog answers; assertions show only the assertion dialog; warnings
        // and notices only the message, answering 0.
        switch (Level) {
        case VYR_ERRORLEVEL_FATAL:
        case VYR_ERRORLEVEL_ERROR:
            VyrPlatformDialog(VYR_DIALOG_MESSAGE, line);
            return VyrPlatformDialog(VYR_DIALOG_ERROR, pText);
        case VYR_ERRORLEVEL_ASSERTION:
            return VyrPlatformDialog(VYR_DIALOG_ASSERTION, pText);
        default:
            VyrPlatformDialog(VYR_DIALOG_MESSAGE, line);
            return 0;
        }
    }
    // Reached only while the display is disabled; the text then goes to the trace file, if there
    // is one.
    if (FILE* pDebugLog = VyrTraceFile(-1)) {
        fprintf(pDebugLog, "%s display is locked! ErrorLevel=%d, ErrorText='%s'\n", "VyrErrorHandler::Error()",
                int(Level), pText);
        fflush(pDebugLog);
    }
    // The process ends here only with the display disabled; with it enabled, a fatal report has
    // already returned from the switch above.
    if (Level == VYR_ERRORLEVEL_FATAL)
        exit(-1);
    return 0;
}

void VyrErrorHandler::AssertionError(const char* pFile, int Line, const char* pExpression, const char* pMessage)
{
    if (!pFile || !pExpression || !pMessage) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Assertion with invalid strings");
        return;
    }
    // With the display enabled, the dialog decides: a nonzero answer breaks into the debugger, and
    // the call returns either way. Otherwise, with logging enabled, the assertion is logged and
    // the process ends; with both disabled nothing happens.
    if (m_bDisplayEnabled) {
        char text[1024];
        snprintf(text, sizeof(text), "Assertion failed: %s, file %s, line %d: %s", pExpression, pFile, Line, pMessage);
        if (VyrPlatformDialog(VYR_DIALOG_ASSERTION, text))
            VyrPlatformDebugBreak();
        return;
    }
    if (m_bLoggingEnabled) {
        OpenErrorFile();
        fprintf(m_pErrorFile, "Assertion failed in %s(%d) '%s': %s", pFile, Line, pExpression, pMessage);
        fflush(m_pErrorFile);
        exit(-123);
    }
}

namespace {
// Disabling nests: n disables need n enables before the flag is set again.
int SetNestedFlag(int& bEnabled, int& Nesting, int bFlag, const char* pDisableCheck, const char* pEnableCheck)
{
    // Each disable adds one level and each enable removes one, and only the return to level 0 sets
    // the flag: disable, disable, enable leaves it 0 at nesting 1, and a second enable sets it to
    // 1. An unmatched enable asserts and clamps the nesting at 0.
    if (!bFlag) {
        VYR_ASSERT_MSG(bEnabled == 1 || Nesting > 0, pDisableCheck);
        bEnabled = 0;
        Nesting++;
    } else {
        VYR_ASSERT_MSG(bEnabled == 0, pEnableCheck);
        if (--Nesting < 0) {
            VYR_ASSERT_MSG(false, "Invalid nesting of enable/disable calls");
            Nesting = 0;
        }
        if (Nesting == 0)
            bEnabled = 1;
    }
    return bEnabled;
}
}  // namespace

int VyrErrorHandler::SetDisplayEnabled(int bFlag)
{
    return SetNestedFlag(m_bDisplayEnabled, m_DisplayNesting, bFlag, "m_bDisplayEnabled==(!0) || m_DisplayNesting>0",
                         "m_bDisplayEnabled==0");
}

int VyrErrorHandler::SetLoggingEnabled(int bFlag)
{
    return SetNestedFlag(m_bLoggingEnabled, m_LoggingNesting, bFlag, "m_bLoggingEnabled==(!0) || m_LoggingNesting>0",
                         "m_bLoggingEnabled==0");
}

enumOK VyrErrorHandler::OpenErrorFile()
{
    if (m_pErrorFile && m_pErrorFile != stderr)
        return OK;
    if (!m_pErrorFilename)
        return NOT_OK;
    if (!VYR_ASSERT_MSG(m_pErrorFilename[0] != 0, "m_pErrorFilename[0]!=0"))
        return NOT_OK;
    // VyrOpenFile may itself report, which comes back here through Error; the flag makes that
    // inner call fail, so its line goes to standard error instead of reopening the log.
    if (m_bOpeningErrorFile)
        return NOT_OK;
    m_bOpeningErrorFile = 1;
    // Mode "w" empties any earlier file of that name, so each open starts a fresh log.
    FILE* f = VyrOpenFile(m_pErrorFilename, "w");
    m_bOpeningErrorFile = 0;
    if (!f)
        return NOT_OK;
    m_pErrorFile = f;
    fprintf(f, "%s error output now redirected to '%s'.\n%s\n", "Vyr framework engine", m_pErrorFilename, NowText());
    fflush(f);
    VYR_TRACE(0, "logging error output in '%s'.\n", m_pErrorFilename);
    VYR_TRACE(0, "Starting error log...\n\n");
    return OK;
}

enumOK VyrErrorHandler::OpenConfigFile()
{
    if (m_pConfigFile && m_pConfigFile != stderr)
        return OK;
    // Unlike the error log, where a missing name is a quiet NOT_OK, a missing config name is
    // asserted.
    if (!VYR_ASSERT_MSG(m_pConfigFilename != nullptr, "m_pConfigFilename"))
        return NOT_OK;
    if (!VYR_ASSERT_MSG(m_pConfigFilename[0] != 0, "m_pConfigFilename[0]!=0"))
        return NOT_OK;
    if (m_bOpeningConfigFile)
        return NOT_OK;
    m_bOpeningConfigFile = 1;
    FILE* f = VyrOpenFile(m_pConfigFilename, "w");
    m_bOpeningConfigFile = 0;
    if (!f)
        return NOT_OK;
    m_pConfigFile = f;
    fprintf(f, "%s configuration output now redirected to '%s'.\n%s\n", "Vyr framework engine", m_pConfigFilename,
            NowText());
    fflush(f);
    VYR_TRACE(0, "logging configuration output in '%s'.\n", m_pConfigFilename);
    VYR_TRACE(0, "Starting configuration log...\n\n");
    return OK;
}
