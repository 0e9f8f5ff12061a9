// errorhnd_test.cpp -- the error handler (levels, sources, logs, display and logging switches,
// the fatal paths), the debug center, and the report, trace and protocol conventions.
#include "tests/support/support.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/errorhnd.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// The configuration the services read in their Create, removed again at the end.
// An error handler made as the kernel makes it, published while the test runs.
struct ScopedErrorHandler {
    // The handler is published before Create and unpublished after Destroy, so reports made while
    // it starts or ends can reach it through global_pErrorHandler.
    ScopedErrorHandler()
    {
        global_pErrorHandler = &m_Handler;
        m_Handler.Create();
    }
    ~ScopedErrorHandler()
    {
        m_Handler.Destroy();
        global_pErrorHandler = nullptr;
    }
    VyrErrorHandler m_Handler;
};

// The error log without its header and its time stamps: "[Sat Dec 12 13:00:00 2026] " goes.
std::string LoggedLines(const std::string& path)
{
    std::string text = ReadFileText(path);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without '\n' still counts; pos then passes the end and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (line.size() > 27 && line[0] == '[' && line[25] == ']')
            out += line.substr(27) + "\n";
        pos = end + 1;
    }
    return out;
}
}  // namespace

namespace {
// Defined in an unnamed namespace so the short form's function name can be checked without a class
// prefix.
void ReportFromHelper() { VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_NOTICE, "from a helper"); }
}  // namespace

static int static_ReportLine = 0;
static void ReportFromHere()
{
    // __LINE__ + 1 is the line of VYR_REPORT, which the long form must show; the two lines must
    // stay adjacent.
    static_ReportLine = __LINE__ + 1;
    VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_WARNING, "the %s is %d", "answer", 42);
}

TEST(VyrErrorHandler, ReportsGoToTheErrorLogWithLevelAndSource)
{
    RecordingHook hook;
    TempDir dir;
    // ERRORLOGFILE names the error log without extension; ".log" is added, and the config log
    // keeps the name "config".
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path() + "/logs", "ERRORLOGFILE=problems"});
    {
        ScopedErrorHandler handler;
        EXPECT_EQ(dir.Path() + "/logs/problems.log", handler.m_Handler.GetErrorFilename());
        EXPECT_EQ(dir.Path() + "/logs/config.log", handler.m_Handler.GetConfigFilename());
        ReportFromHere();
        EXPECT_EQ(0, global_pErrorHandler->Error(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "plain"));
        EXPECT_EQ(1, handler.m_Handler.GetErrorCount(VYR_ERRORLEVEL_WARNING));
        EXPECT_EQ(1, handler.m_Handler.GetErrorCount(VYR_ERRORLEVEL_NOTICE));

        // The long form: source file, line, function, then the text.
        std::string longForm = std::string(__FILE__) + "(" + std::to_string(static_ReportLine) +
                               ") : ReportFromHere() - the answer is 42";
        // The display shows only the long form, with no level or source; the log adds "Warning:
        // (User)" or "Notice: (System)" in front.
        ASSERT_EQ(2u, hook.Entries.size()) << hook.All();
        EXPECT_EQ(VYR_DIALOG_MESSAGE, hook.Entries[0].Kind);
        EXPECT_EQ(longForm + "\n", hook.Entries[0].Text);
        EXPECT_EQ("plain\n", hook.Entries[1].Text);
        EXPECT_EQ("Warning: (User) " + longForm + "\nNotice: (System) plain\n",
                  LoggedLines(dir.Path() + "/logs/problems.log"));
    }
    std::string text = ReadFileText(dir.Path() + "/logs/problems.log");
    std::string head = "Vyr framework engine error output now redirected to '" + dir.Path() + "/logs/problems.log'.\n";
    EXPECT_EQ(0u, text.find(head)) << text;
    EXPECT_NE(std::string::npos, text.find("--------------------------end of error log\n")) << text;
    // The config log is named at Create but never written, so no file appears without a config
    // report.
    EXPECT_FALSE(FileExists(dir.Path() + "/logs/config.log"));
}

TEST(VyrErrorHandler, ConfigReportsGoOnlyToTheConfigLog)
{
    RecordingHook hook;
    TempDir dir;
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
    {
        ScopedErrorHandler handler;
        // A config report is not counted, shown or written to the error log; it goes only to
        // config.log.
        EXPECT_EQ(0, handler.m_Handler.Error(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_ERROR, "bad key"));
        EXPECT_EQ(0, handler.m_Handler.GetErrorCount(VYR_ERRORLEVEL_ERROR));
    }
    EXPECT_FALSE(FileExists(dir.File("errors.log")));
    std::string text = ReadFileText(dir.File("config.log"));
    EXPECT_NE(std::string::npos, text.find("configuration output now redirected to '" + dir.File("config.log") + "'"));
    EXPECT_NE(std::string::npos, text.find("\nError: bad key\n")) << text;
    EXPECT_NE(std::string::npos, text.find("--------------------------end of config log\n")) << text;
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrErrorHandler, BadArgumentsAreReportedInstead)
{
    RecordingHook hook;
    TempDir dir;
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
    ScopedErrorHandler handler;
    // Level 5 is out of range and the text is null. Neither is counted as itself; each causes an
    // error report about the bad argument, giving the count of 2.
    EXPECT_EQ(0, handler.m_Handler.Error(VYR_ERRORSOURCE_USER, enumErrorLevel(5), "text"));
    EXPECT_EQ(0, handler.m_Handler.Error(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, nullptr));
    EXPECT_EQ(1, hook.Count("VyrErrorHandler::Error() - illegal errorlevel 5 for text 'text'")) << hook.All();
    EXPECT_EQ(1, hook.Count("VyrErrorHandler::Error() - ErrorText=NULL")) << hook.All();
    EXPECT_EQ(2, handler.m_Handler.GetErrorCount(VYR_ERRORLEVEL_ERROR));  // only the two reports about them
    // A null file name is reported instead of being formatted.
    handler.m_Handler.AssertionError(nullptr, 3, "x", "y");
    EXPECT_EQ(1, hook.Count("Assertion with invalid strings")) << hook.All();
}

// Without Create there is no log file, so the stamped line goes to standard error. The report is
// still counted.
TEST(VyrErrorHandler, ReportBeforeCreateStaysOnStandardError)
{
    RecordingHook hook;
    VyrErrorHandler handler;
    CaptureStderr();
    handler.Error(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "early");
    std::string err = GetCapturedStderr();
    ASSERT_GT(err.size(), 27u);
    EXPECT_EQ('[', err[0]);
    EXPECT_EQ("] Error: (Programmer) early\n", err.substr(25)) << err;
    EXPECT_EQ(1, handler.GetErrorCount(VYR_ERRORLEVEL_ERROR));
}

TEST(VyrErrorHandler, DisplayAndLoggingSwitchesNest)
{
    RecordingHook hook;
    VyrErrorHandler handler;
    // The switches count nesting, and the return is the state after the call. Two disables give 0
    // and 0, the first enable still gives 0, and the second gives 1. A third enable asserts.
    EXPECT_EQ(0, handler.SetDisplayEnabled(0));
    EXPECT_EQ(0, handler.SetDisplayEnabled(0));
    EXPECT_EQ(0, handler.SetDisplayEnabled(1));
    EXPECT_EQ(1, handler.SetDisplayEnabled(1));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    EXPECT_EQ(1, handler.SetDisplayEnabled(1));  // one enable too many
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "Invalid nesting of enable/disable calls")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_bDisplayEnabled==0")) << hook.All();

    hook.Clear();
    EXPECT_EQ(0, handler.SetLoggingEnabled(0));
    EXPECT_EQ(1, handler.SetLoggingEnabled(1));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    EXPECT_EQ(1, handler.SetLoggingEnabled(1));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_bLoggingEnabled==0")) << hook.All();

    // With display and logging off a report leaves no trace but the debug log's note.
    hook.Clear();
    VyrDebugCenter debug;
    debug.DebugDumpFile = tmpfile();
    global_pDebugCenter = &debug;
    handler.SetDisplayEnabled(0);
    handler.SetLoggingEnabled(0);
    CaptureStderr();
    // With both switches off the report is neither shown, written nor counted; only the debug log
    // notes it.
    EXPECT_EQ(0, handler.Error(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "quiet"));
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_EQ(0, handler.GetErrorCount(VYR_ERRORLEVEL_ERROR));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    global_pDebugCenter = nullptr;
    char line[200] = "";
    rewind(debug.DebugDumpFile);
    ASSERT_NE(nullptr, fgets(line, sizeof(line), debug.DebugDumpFile));
    EXPECT_STREQ("VyrErrorHandler::Error() display is locked! ErrorLevel=1, ErrorText='quiet'\n", line);
    fclose(debug.DebugDumpFile);
    debug.DebugDumpFile = nullptr;
}

TEST(VyrErrorHandlerDeathTest, FatalErrorEndsTheProcessOnlyWhileDisplayIsOff)
{
    {
        RecordingHook hook;
        VyrErrorHandler handler;
        CaptureStderr();
        // With display on, a fatal report goes to the dialog hook, whose answer lets the process
        // continue.
        handler.Error(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_FATAL, "shown");  // the dialog decides: continue
        GetCapturedStderr();
        EXPECT_EQ(1, hook.Count("shown"));
    }
    // With display off nothing can ask, so the process exits with code 255 and the text on
    // standard error.
    EXPECT_EXIT(
        {
            VyrErrorHandler handler;
            handler.SetDisplayEnabled(0);
            handler.Error(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_FATAL, "the end");
        },
        testing::ExitedWithCode(255), "the end");
}

TEST(VyrErrorHandlerDeathTest, AssertionWithDisplayOffIsLoggedAndEndsTheProcess)
{
    TempDir dir;
    std::string log = dir.File("errors.log");
    // The child writes errors.log in the shared temp directory before exiting with 133; the parent
    // reads it afterwards.
    EXPECT_EXIT(
        {
            ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
            VyrErrorHandler handler;
            handler.Create();
            handler.SetDisplayEnabled(0);
            handler.AssertionError("world.cpp", 12, "p!=0", "no world");
        },
        testing::ExitedWithCode(256 - 123), "");
    EXPECT_NE(std::string::npos, ReadFileText(log).find("Assertion failed in world.cpp(12) 'p!=0': no world"));

    // With logging off too, nothing happens at all.
    RecordingHook hook;
    VyrErrorHandler handler;
    handler.SetDisplayEnabled(0);
    handler.SetLoggingEnabled(0);
    // With logging also off the assertion is dropped and the process continues; re-enabling
    // display brings back the dialog.
    handler.AssertionError("world.cpp", 12, "p!=0", "no world");
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    handler.SetDisplayEnabled(1);
    handler.AssertionError("world.cpp", 12, "p!=0", "no world");
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "p!=0")) << hook.All();
}

TEST(VyrErrorHandler, DoubleCreateIsNotedInTheDebugLog)
{
    RecordingHook hook;
    TempDir dir;
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
    VyrDebugCenter debug;
    debug.DebugDumpFile = tmpfile();
    global_pDebugCenter = &debug;
    {
        ScopedErrorHandler handler;
        // A second Create is only noted in the debug log, and no dialog is raised.
        handler.m_Handler.Create();
    }
    global_pDebugCenter = nullptr;
    char line[200] = "";
    rewind(debug.DebugDumpFile);
    ASSERT_NE(nullptr, fgets(line, sizeof(line), debug.DebugDumpFile));
    EXPECT_STREQ("VyrErrorHandler::Create() Warning: double initialization of VyrErrorHandler!\n", line);
    fclose(debug.DebugDumpFile);
    debug.DebugDumpFile = nullptr;
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrErrorHandler, DestructorChecksThatDestroyRan)
{
    RecordingHook hook;
    TempDir dir;
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
    {
        VyrErrorHandler handler;
        handler.Create();
    }
    // Create set both file names; without Destroy, the destructor asserts on each of them.
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pErrorFilename==0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pConfigFilename==0")) << hook.All();
}

// --- debug center -----------------------------------------------------------------------------

TEST(VyrDebugCenter, OpensItsLogOnlyForANonZeroLevel)
{
    RecordingHook hook;
    TempDir dir;
    {
        ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
        VyrDebugCenter debug;
        // At level 0 the file name is still worked out, but output stays on stderr and no file is
        // created.
        EXPECT_EQ(OK, debug.Create());
        EXPECT_EQ(0, debug.DebuggingLevel);
        EXPECT_EQ(stderr, debug.DebugDumpFile);
        EXPECT_EQ(dir.File("debug.log"), debug.pDebugFilename);
        debug.Destroy();
        EXPECT_FALSE(FileExists(dir.File("debug.log")));
    }
    ScopedEnvironment env({"LOGGINGPATH=" + dir.Path(), "DEBUGLEVEL=2", "DEBUGLOGFILE=trace"});
    VyrDebugCenter debug;
    global_pDebugCenter = &debug;
    EXPECT_EQ(OK, debug.Create());
    // With DEBUGLEVEL=2 a trace at level 1 is written and one at level 2 is not. Each trace line
    // begins with the calling function's name, here the gtest body.
    VYR_TRACE(1, "seen %d\n", 1);
    VYR_TRACE(2, "not seen\n");
    debug.Destroy();
    global_pDebugCenter = nullptr;
    EXPECT_EQ(nullptr, debug.DebugDumpFile);
    EXPECT_EQ(nullptr, debug.pDebugFilename);
    std::string path = dir.File("trace.log");
    std::string text = ReadFileText(path);
    EXPECT_EQ(0u, text.find("VyrDebugCenter::Create() logging debugging output in '" + path +
                            "'.\n"
                            "VyrDebugCenter::Create() debugging level = '2'\n"
                            "VyrDebugCenter::Create() Starting debugging log...\n\n"
                            "VyrDebugCenter_OpensItsLogOnlyForANonZeroLevel_Test::TestBody() seen 1\n"
                            "VyrDebugCenter::Destroy() this="))
        << text;
    EXPECT_EQ(std::string::npos, text.find("not seen")) << text;
    const std::string end = "END of debugging log------------------\n";
    // The end marker must be the file's last text.
    EXPECT_EQ(text.size() - end.size(), text.find(end)) << text;
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrDebugCenter, UnwritableLogStaysOnStandardError)
{
    RecordingHook hook;
    TempDir dir;
    std::string blocker = dir.Write("blocker", "x");
    // LOGGINGPATH names a plain file, so debug.log cannot be opened there; Create still returns OK
    // and keeps stderr.
    ScopedEnvironment env({"LOGGINGPATH=" + blocker, "DEBUGLEVEL=1"});
    VyrDebugCenter debug;
    EXPECT_EQ(OK, debug.Create());
    EXPECT_EQ(stderr, debug.DebugDumpFile);
    EXPECT_EQ(1, hook.Count("Server cannot open file '" + blocker + "/debug.log' for access logging")) << hook.All();
    debug.Destroy();
}

TEST(VyrReport, ShortFormOnStandardErrorWithoutHandler)
{
    RecordingHook hook;
    ReportFromHere();
    ASSERT_EQ(1u, hook.Entries.size());
    EXPECT_EQ(VYR_DIALOG_STDERR, hook.Entries[0].Kind);
    EXPECT_EQ("ReportFromHere() the answer is 42", hook.Entries[0].Text);
    ReportFromHelper();
    ASSERT_EQ(2u, hook.Entries.size());
    EXPECT_EQ("ReportFromHelper() from a helper", hook.Entries[1].Text);
    // The assert macros return whether the condition held, and only the failing one reaches the
    // hook.
    EXPECT_FALSE(VYR_ASSERT_MSG(1 == 2, "one is two"));
    EXPECT_TRUE(VYR_ASSERT(2 == 2));
    EXPECT_EQ(1, hook.Assertions());
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "one is two"));
}

TEST(VyrErrorHandler, LogDirectoryThatCannotBeMadeKeepsReportsOnStandardError)
{
    // Opening the log reports the directory it cannot make; that report must not try to open
    // the log again, and must not overwrite the report being logged.
    RecordingHook hook;
    TempDir dir;
    std::string blocker = dir.Write("blocker", "x");
    // The log directory would have to be made under a plain file, which fails; reports must then
    // stay on standard error.
    ScopedEnvironment env({"LOGGINGPATH=" + blocker + "/logs"});
    ScopedErrorHandler handler;
    CaptureStderr();
    ReportFromHere();
    handler.m_Handler.Error(VYR_ERRORSOURCE_CONFIG, VYR_ERRORLEVEL_WARNING, "config line");
    std::string err = GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("] Warning: (User) " + std::string(__FILE__))) << err;
    EXPECT_NE(std::string::npos, err.find("ReportFromHere() - the answer is 42\n")) << err;
    EXPECT_NE(std::string::npos, err.find("\nWarning: config line\n")) << err;
    // At least one directory error is required; the exact number is not fixed.
    EXPECT_LE(1, hook.Count(VYR_DIALOG_ERROR, "cannot create directory '" + blocker + "/logs")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_MESSAGE, "the answer is 42")) << hook.All();
    // The failed attempt leaves nothing behind.
    EXPECT_FALSE(FileExists(blocker + "/logs"));
}
