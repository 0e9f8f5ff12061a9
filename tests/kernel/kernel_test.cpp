// kernel_test.cpp -- the kernel's lifecycle: startup forms and command-line splitting, option
// look-up, the configuration search, the play loop and its exit rule, the every-second
// schedule, the keep-alive service, the engine-information keys and the ordered teardown.
#include "tests/support/support.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/display/event.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/timer/timer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every process global of the kernel and its services.
void ExpectNoGlobals()
{
    // Called after every shutdown so that a service left behind by one start cannot be mistaken
    // for a fresh one in the next; the previous-instance global is set by the Windows form but is
    // not among these checks.
    EXPECT_EQ(global_pKernel, nullptr);
    EXPECT_EQ(global_pErrorHandler, nullptr);
    EXPECT_EQ(global_pDebugCenter, nullptr);
    EXPECT_EQ(global_pPhysicalTimer, nullptr);
    EXPECT_EQ(global_pEnvironment, nullptr);
    EXPECT_EQ(global_pOutputHandler, nullptr);
    EXPECT_EQ(global_pDataCenter, nullptr);
    EXPECT_EQ(global_pCPUTimer, nullptr);
    EXPECT_EQ(global_hWinMainInstance, nullptr);
    EXPECT_EQ(global_lpszWinMainCmdLine, nullptr);
}

// An argument vector that outlives the kernel it is given to.
struct Args {
    // The pointers are taken only after the strings have been moved into Text, so they point into
    // this object's own buffers; Text must not grow or be copied afterwards or Ptr would dangle,
    // and the trailing null matches the argv convention.
    explicit Args(std::vector<std::string> a) : Text(std::move(a))
    {
        for (std::string& s : Text)
            Ptr.push_back(&s[0]);
        Ptr.push_back(nullptr);
    }
    // The count excludes the trailing null pointer, so it is the argc that goes with Vector().
    int Count() const { return int(Text.size()); }
    char** Vector() { return Ptr.data(); }
    std::vector<std::string> Text;
    std::vector<char*> Ptr;
};

// Runs each test in a fresh temporary directory (the fixed configuration names are looked for
// in the current directory) with every dialog recorded.
class KernelTest : public ::testing::Test {
protected:
    // Shuts down only when a test left the kernel running, because VyrShutdown without a kernel
    // returns NOT_OK and would add noise.
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
    }
    // Starts the console form with a configuration file of the given content.
    VyrKernel* StartWith(const std::string& ini, VyrStartupInfo* pStartup = nullptr)
    {
        // The file path becomes argv[1], the first place the configuration search looks; the Args
        // object is kept in m_pArgs because the kernel keeps the caller's vector pointer rather
        // than a copy.
        std::string path = m_Dir.Write("game.ini", ini);
        m_pArgs.reset(new Args({m_Dir.File("prog"), path}));
        return VyrStartup(pStartup, m_pArgs->Count(), m_pArgs->Vector());
    }
    // Sends errors.log, config.log and debug.log into the temporary directory, where the tests
    // read them back after shutdown.
    std::string LogConfig() const { return "LOGGINGPATH=" + m_Dir.Path() + "\n"; }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    std::unique_ptr<Args> m_pArgs;
};

// An output handler that notes which services were still alive when the kernel shut it down.
class ProbeOutputHandler : public VyrOutputHandler {
    VYR_DECLARE_CLASS(ProbeOutputHandler)
public:
    static std::vector<std::string> static_Calls;
    // True only while all four core services are still set, so each recorded call shows whether
    // teardown reached it before those services were released.
    static bool ServicesAlive()
    {
        return global_pErrorHandler && global_pDebugCenter && global_pPhysicalTimer && global_pEnvironment;
    }
    enumOK OnStartup(VyrInstanceInfo* pInfo) override
    {
        // The "(null)" form would show that the kernel started the handler without an instance
        // record.
        static_Calls.push_back(pInfo ? "OnStartup" : "OnStartup(null)");
        return VyrOutputHandler::OnStartup(pInfo);
    }
    enumOK OnShutdown() override
    {
        static_Calls.push_back(ServicesAlive() ? "OnShutdown" : "OnShutdown(services gone)");
        return VyrOutputHandler::OnShutdown();
    }
    enumOK Destroy() override
    {
        // Destroy also requires that the global still points at this handler, so a correct order
        // clears global_pOutputHandler only after Destroy has run.
        static_Calls.push_back(ServicesAlive() && global_pOutputHandler == this ? "Destroy"
                                                                                : "Destroy(services gone)");
        return VyrOutputHandler::Destroy();
    }
};
// Registration under this name is what lets VyrStartupInfo choose the probe by its class name
// string.
VYR_IMPLEMENT_CLASS(ProbeOutputHandler, VyrOutputHandler, nullptr)
std::vector<std::string> ProbeOutputHandler::static_Calls;

// A kernel whose start fails after Create has made every service.
class FailingKernel : public VyrKernel {
public:
    // Runs the real start so that every service exists and the handler has started, then reports
    // failure, which drives VyrStartupKernel into its failed-start teardown.
    enumOK OnStartup() override
    {
        VyrKernel::OnStartup();
        return NOT_OK;
    }
};

// Counts keep-alive calls; optionally unregisters itself or re-enters the play loop.
class KeepAliveProbe : public VyrObject {
public:
    int Calls = 0;
    bool bUnregisterInCallback = false;
    bool bUpdateInCallback = false;
    void VyrCallback(void*) override
    {
        Calls++;
        // Removing itself while the kernel is walking the keep-alive list checks that the walk
        // survives the removal of its current entry.
        if (bUnregisterInCallback)
            VyrGetKernel()->UpdateUnregister(this);
        if (bUpdateInCallback) {
            // A nested Update from inside a callback must be refused, because the outer Update is
            // still running.
            EXPECT_EQ(VyrGetKernel()->Update(), NOT_OK);
        }
    }
};

// Builds an event from a type and a code, with its last two fields zero.
VyrInteractionEvent Key(int type, int code) { return VyrInteractionEvent{type, code, 0, 0}; }

}  // namespace

// --- command line ------------------------------------------------------------------------

TEST(CommandLine, WindowsCommandLineSplitsIntoArguments)
{
    // The splitter puts the module file name in argv[0], so each case compares against it instead
    // of a fixed string.
    const std::string program = VyrPlatformGetModuleFileName();  // test binaries have no extension
    // The cases trace the quoting rules: a closing quote ends an argument even with no space after
    // it ("a b" then "c"), spaces just inside a quote are dropped, an empty pair of quotes yields
    // no argument, and an unclosed quote runs to the end of the line.
    struct Case {
        const char* pCmdLine;
        std::vector<std::string> Expected;  // after the program name
    } const cases[] = {
        {"", {}},
        {"a b c", {"a", "b", "c"}},  // every argument is kept, also when all are one character
        {"  a   b  ", {"a", "b"}},
        {"game.ini -ini other.ini", {"game.ini", "-ini", "other.ini"}},
        {"\"my game.ini\" x", {"my game.ini", "x"}},
        {"\"a b\"c", {"a b", "c"}},
        {"\"  padded\"", {"padded"}},
        {"\"\"", {}},
        {"\"open to the end", {"open to the end"}},
    };
    for (const Case& c : cases) {
        VyrInstanceInfo* pInfo = VyrBuildWinMainInstanceInfo(c.pCmdLine);
        ASSERT_NE(pInfo, nullptr);
        // argc counts the program name as well, so the empty command line gives 1 and "a b c"
        // gives 4.
        ASSERT_EQ(pInfo->m_argc, int(c.Expected.size()) + 1) << "command line [" << c.pCmdLine << "]";
        EXPECT_EQ(pInfo->m_bWinMain, 1);
        EXPECT_EQ(program, pInfo->m_argv[0]);
        for (size_t i = 0; i < c.Expected.size(); i++)
            EXPECT_EQ(c.Expected[i], pInfo->m_argv[i + 1]) << "command line [" << c.pCmdLine << "]";
        // The vector is null-terminated at argc, as a C main would receive it.
        EXPECT_EQ(pInfo->m_argv[pInfo->m_argc], nullptr);
        // Each record is built on the heap and must be released with the matching free call before
        // the next case.
        VyrFreeInstanceInfo(pInfo);
    }
}

TEST(CommandLine, FindOption)
{
    // A value is the argument after the option unless it starts with a dash or is missing; a
    // trailing space marks a flag, which matches only the exact word and returns that argument, so
    // "-debugger" does not match; an empty option yields argv[0].
    struct Case {
        std::vector<std::string> Argv;
        const char* pOption;
        const char* pExpected;  // null: not found
    } const cases[] = {
        {{"prog", "-ini", "game.ini"}, "-ini", "game.ini"},
        {{"prog", "-ini", "-x"}, "-ini", nullptr},      // a following option is no value
        {{"prog", "a", "-ini"}, "-ini", nullptr},       // the last argument has no value
        {{"prog", "-INI", "game.ini"}, "-ini", nullptr},  // case matters
        {{"prog", "x", "-debug"}, "-debug ", "-debug"},   // a flag yields itself
        {{"prog", "-debugger"}, "-debug ", nullptr},
        {{"prog", "a"}, "", "prog"},
    };
    for (const Case& c : cases) {
        Args args(c.Argv);
        const char* pFound = VyrFindOption(args.Count(), args.Vector(), c.pOption);
        if (c.pExpected)
            EXPECT_STREQ(pFound, c.pExpected) << "option [" << c.pOption << "]";
        else
            EXPECT_EQ(pFound, nullptr) << "option [" << c.pOption << "]";
    }
    Args args({"prog", "-ini", "x"});
    // A zero count or a null vector finds nothing, whatever the option.
    EXPECT_EQ(VyrFindOption(0, args.Vector(), "-ini"), nullptr);
    EXPECT_EQ(VyrFindOption(3, nullptr, "-ini"), nullptr);
}

// --- startup forms -------------------------------------------------------------------------

TEST_F(KernelTest, StartupFormsBuildTheirInstanceRecords)
{
    // Console form: the game's own vector.
    Args args({m_Dir.File("prog"), "x"});
    VyrKernel* pKernel = VyrStartup(nullptr, args.Count(), args.Vector());
    ASSERT_NE(pKernel, nullptr);
    EXPECT_EQ(pKernel, VyrGetKernel());
    // Pointer equality proves that the console form keeps the game's own vector, which must
    // therefore outlive the kernel.
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_argv, args.Vector());
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_bWinMain, 0);
    EXPECT_EQ(VyrShutdown(), OK);
    ExpectNoGlobals();

    // Windows form: the split command line and the Windows-start globals.
    int instance = 0, previous = 0;
    char cmdLine[] = "one \"two words\"";
    // "one" plus the quoted pair give argc 3 with the program name; the instance,
    // previous-instance and command-line pointers are stored as they are passed, as the identity
    // checks below show.
    pKernel = VyrStartup(nullptr, &instance, &previous, cmdLine, 3);
    ASSERT_NE(pKernel, nullptr);
    VyrInstanceInfo* pInfo = pKernel->GetInstanceInfo();
    EXPECT_EQ(pInfo->m_bWinMain, 1);
    ASSERT_EQ(pInfo->m_argc, 3);
    EXPECT_STREQ(pInfo->m_argv[2], "two words");
    EXPECT_EQ(pInfo->m_nCmdShow, 3);
    EXPECT_EQ(global_hWinMainInstance, &instance);
    EXPECT_EQ(global_hWinMainPrevInstance, &previous);
    EXPECT_EQ(global_lpszWinMainCmdLine, cmdLine);
    EXPECT_EQ(global_nWinMainCmdShow, 3);
    EXPECT_EQ(VyrShutdown(), OK);
    ExpectNoGlobals();

    // Windows form without a command line.
    pKernel = VyrStartup(nullptr);
    // With no command line at all the record holds only the program name, a show value of 5 and no
    // instance handle.
    ASSERT_NE(pKernel, nullptr);
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_argc, 1);
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_nCmdShow, 5);
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_hInstance, nullptr);
    EXPECT_EQ(VyrShutdown(), OK);
    ExpectNoGlobals();
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(KernelTest, SecondStartupReturnsTheRunningKernelWithOneAssertion)
{
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    // The second call starts nothing new and returns the running kernel; the single assertion is
    // the only report of the mistake.
    EXPECT_EQ(VyrStartup(nullptr), pKernel);
    EXPECT_EQ(m_Hook.Assertions(), 1);
    EXPECT_TRUE(m_Hook.Has("Don't start the engine twice, once is enough :-)"));
    EXPECT_EQ(pKernel->GetInstanceInfo()->m_bWinMain, 0);  // the first record stays
}

TEST_F(KernelTest, StartsAndStopsTwiceLeavingNoGlobals)
{
    for (int run = 0; run < 2; run++) {
        VyrKernel* pKernel = StartWith(LogConfig() + "DEBUGLEVEL=1\n");
        ASSERT_NE(pKernel, nullptr) << "run " << run;
        // With no world created, the loop ends at once and still returns OK.
        EXPECT_EQ(VyrPlayloop(), OK);
        EXPECT_EQ(VyrShutdown(), OK);
        ExpectNoGlobals();
    }
    // The "no more worlds" note appears once per run, so the second start really ran its own loop.
    EXPECT_EQ(m_Hook.Count("Note: no more worlds."), 2);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
    // With no kernel running, both calls report failure instead of acting.
    EXPECT_EQ(VyrPlayloop(), NOT_OK);
    EXPECT_EQ(VyrShutdown(), NOT_OK);
}

TEST_F(KernelTest, OutputHandlerClassMustExistAndBeAnOutputHandler)
{
    // An unknown class, and a known class of another kind.
    for (const char* pClass : {"NoSuchOutputHandler", "VyrKernel"}) {
        m_Hook.Clear();
        // The three fields name the output handler, sound and display classes, in that order.
        VyrStartupInfo startup = {pClass, nullptr, nullptr};
        // An unusable output handler class makes the whole start fail and undoes it, so no global
        // survives the failed start.
        EXPECT_EQ(StartWith("", &startup), nullptr) << pClass;
        EXPECT_EQ(m_Hook.Assertions(), 1) << m_Hook.All();
        EXPECT_TRUE(m_Hook.Has("VyrKernel cannot find desired VyrOutputHandler class")) << m_Hook.All();
        EXPECT_TRUE(m_Hook.Has("Cannot find output handler '" + std::string(pClass) + "'")) << m_Hook.All();
        ExpectNoGlobals();
    }
}

TEST_F(KernelTest, MissingPreferredSoundAndDisplayClassesOnlyReport)
{
    VyrStartupInfo startup = {"ProbeOutputHandler", "NoSuchSound", "NoSuchDisplay"};
    VyrKernel* pKernel = StartWith("", &startup);
    ASSERT_NE(pKernel, nullptr);
    EXPECT_TRUE(VyrGetOutputHandler()->IsInstanceOf("ProbeOutputHandler"));
    // A preferred sound or display class that cannot be found is only reported, once each; the
    // start goes on with neither type chosen.
    EXPECT_EQ(pKernel->GetSoundManagerType(), nullptr);
    EXPECT_EQ(pKernel->GetDisplayType(), nullptr);
    EXPECT_TRUE(m_Hook.Has("Cannot find preferred audio interface 'NoSuchSound'"));
    EXPECT_TRUE(m_Hook.Has("Cannot find preferred display interface 'NoSuchDisplay'"));
    EXPECT_EQ(m_Hook.Assertions(), 2);
}

// --- configuration search ------------------------------------------------------------------

TEST_F(KernelTest, ConfigurationSearchTakesTheFirstSourceThatLoads)
{
    // Every created file holds SOURCE set to its own name, so looking up SOURCE afterwards tells
    // which source the search loaded.
    struct Case {
        const char* pName;
        std::vector<std::string> Files;  // created in the directory
        std::vector<std::string> Argv;   // after the program; "@" is replaced by the directory
        const char* pProgram;            // argv[0], relative to the directory
        const char* pLoaded;             // relative to the directory; null: none
        std::vector<std::string> Messages;
        std::vector<std::string> Absent;
    } const cases[] = {
        {"ini argument", {"a.ini", "game.ini"}, {"@/a.ini"}, "game", "a.ini", {}, {}},
        {"failed ini argument goes on", {"b.ini"}, {"@/missing.ini", "@/b.ini"}, "game", "b.ini",
         {"cannot open config file '" }, {}},
        {"-ini option", {"c.cfg", "game.ini"}, {"-ini", "@/c.cfg"}, "game", "c.cfg", {}, {}},
        {"named like the program", {"game.ini", "server.ini"}, {}, "game", "game.ini", {}, {}},
        {"program extension replaced", {"game.ini"}, {}, "game.bin", "game.ini", {}, {}},
        {"server.ini before vyr.ini", {"server.ini", "vyr.ini"}, {}, "game", "server.ini",
         {"game.ini'"}, {"cannot open config file 'vyr.ini'"}},
        {"vyr.ini last", {"vyr.ini"}, {}, "game", "vyr.ini", {"'server.ini'"}, {}},
        {"nothing at all", {}, {}, "game", nullptr, {"'vyr.ini'", "unable to open any config files"}, {}},
    };
    // Each case gets its own directory, so files from one case cannot satisfy the search in
    // another.
    for (const Case& c : cases) {
        TempWorkDir dir;
        for (const std::string& f : c.Files)
            dir.Write(f, "SOURCE=" + f + "\n");
        // For "game.bin" the search replaces the extension and looks for game.ini, and for "game"
        // it adds one; both land on the same file.
        std::vector<std::string> argv = {dir.File(c.pProgram)};
        // The argument is taken by value so that the "@" replacement leaves the case table as it
        // was.
        for (std::string a : c.Argv) {
            // "@/a.ini" becomes the directory path followed by "/a.ini".
            if (a[0] == '@')
                a = dir.Path() + a.substr(1);
            argv.push_back(a);
        }
        Args args(argv);
        m_Hook.Clear();
        // Even when no configuration loads, startup succeeds; the "nothing at all" case only
        // checks that SOURCE stays unset and that each failure was reported.
        VyrKernel* pKernel = VyrStartup(nullptr, args.Count(), args.Vector());
        ASSERT_NE(pKernel, nullptr) << c.pName;
        const char* pSource = VyrGetEnvironment()->Search("SOURCE");
        if (c.pLoaded)
            EXPECT_STREQ(pSource, c.pLoaded) << c.pName << "\n" << m_Hook.All();
        else
            EXPECT_EQ(pSource, nullptr) << c.pName;
        for (const std::string& m : c.Messages)
            EXPECT_TRUE(m_Hook.Has(m)) << c.pName << ": expected [" << m << "] in\n" << m_Hook.All();
        for (const std::string& m : c.Absent)
            EXPECT_FALSE(m_Hook.Has(m)) << c.pName << ": unexpected [" << m << "]";
        EXPECT_EQ(VyrShutdown(), OK);
    }
}

TEST_F(KernelTest, LogsFollowTheConfigurationAndCloseAtShutdown)
{
    VyrKernel* pKernel = StartWith(LogConfig() + "DEBUGLEVEL=1\n");
    ASSERT_NE(pKernel, nullptr);
    // The architecture report goes to config.log and the debug dump, and never to errors.log, as
    // the checks below confirm.
    EXPECT_EQ(pKernel->TestArchitecture(), OK);
    EXPECT_EQ(VyrPlayloop(), OK);
    EXPECT_EQ(VyrShutdown(), OK);

    // Reading after shutdown also shows that each log was closed with its closing line.
    std::string errors = ReadFileText(m_Dir.File("errors.log"));
    EXPECT_NE(errors.find("VyrKernel::OnStartup() succeeded"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Note: no more worlds."), std::string::npos) << errors;
    EXPECT_NE(errors.find("end of error log"), std::string::npos);
    std::string config = ReadFileText(m_Dir.File("config.log"));
    EXPECT_NE(config.find("System architecture is: "), std::string::npos) << config;
    EXPECT_NE(config.find(sizeof(void*) == 8 ? "sizeof(void*) = 64 bit" : "sizeof(void*) = 32 bit"),
              std::string::npos);
    EXPECT_EQ(errors.find("System architecture"), std::string::npos);  // Config reports stay apart
    std::string debug = ReadFileText(m_Dir.File("debug.log"));
    EXPECT_NE(debug.find("VYR_DUMP of Architecture information follows"), std::string::npos);
    EXPECT_NE(debug.find("sizeof(short int)=2 byte = 16-bit\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("END of debugging log"), std::string::npos);
}

// --- play loop -----------------------------------------------------------------------------

TEST_F(KernelTest, PlayloopEndsWhenNoWorldIsLeft)
{
    // The manual clock keeps time still, so no schedule or keep-alive work is triggered by real
    // elapsed time.
    ManualClock clock;
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    EXPECT_EQ(pKernel->GetExitFlag(), 0);
    EXPECT_EQ(VyrPlayloop(), OK);
    EXPECT_EQ(pKernel->GetExitFlag(), 1);
    EXPECT_EQ(m_Hook.Count("Note: no more worlds."), 1);
    // The world check runs first and raises the exit flag, so the open-views check never reports.
    EXPECT_FALSE(m_Hook.Has("Note: no open views."));  // the flag is already up
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(KernelTest, UpdateRefusesReentry)
{
    ManualClock clock;
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    KeepAliveProbe probe;
    probe.bUpdateInCallback = true;
    // With a period of 100 ms and 200 ms passed, exactly one keep-alive call is due in this
    // Update.
    ASSERT_EQ(pKernel->UpdateRegister(&probe, 100, nullptr), OK);
    clock.Advance(200);
    EXPECT_EQ(pKernel->Update(), OK);
    EXPECT_EQ(probe.Calls, 1);
    // The nested Update is refused with a single report, and the outer call still returns OK.
    EXPECT_EQ(m_Hook.Count("is re-entrant, but should not be entered twice for design reasons"), 1);
    EXPECT_EQ(pKernel->UpdateUnregister(&probe), OK);
}

TEST_F(KernelTest, EverySecondScheduleRunsOnePhasePer256Milliseconds)
{
    ManualClock clock;
    VyrKernel* pKernel = StartWith(LogConfig() + "DEBUGLEVEL=1\n");
    ASSERT_NE(pKernel, nullptr);
    // A cycle of 800 ms runs three phases: 0, 1 (worlds) and 2 (data center).
    clock.Advance(800);
    // 800 ms hold three whole steps of 256 ms (768), so phases 0, 1 and 2 run and phase 3 is next.
    pKernel->Update();
    EXPECT_EQ(pKernel->GetEverySecondPhase(), 3);
    // The 32 ms left over are not carried: 255 ms later nothing runs; 256 ms after that
    // (511 since the last phase) exactly one phase, 3, runs.
    clock.Advance(255);
    // Only 255 ms have passed since the last phase; the 32 ms left over earlier were not kept, so
    // no phase runs.
    pKernel->Update();
    EXPECT_EQ(pKernel->GetEverySecondPhase(), 3);
    clock.Advance(256);
    // 511 ms since the last phase hold one step, so only phase 3 runs and the index wraps back to
    // 0, which gives four phases per cycle.
    pKernel->Update();
    EXPECT_EQ(pKernel->GetEverySecondPhase(), 0);
    EXPECT_EQ(VyrShutdown(), OK);

    std::string debug = ReadFileText(m_Dir.File("debug.log"));
    // The debug log shows the phase order: worlds, then data center, then CPU timer.
    size_t world = debug.find("calling VyrWorld::EverySecond()");
    size_t data = debug.find("calling VyrDataCenter::EverySecond()");
    size_t cpu = debug.find("calling VyrCPUTimer::EverySecond()");
    ASSERT_NE(world, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(cpu, std::string::npos);
    EXPECT_LT(world, data);
    EXPECT_LT(data, cpu);
}

// --- keep-alive service --------------------------------------------------------------------

TEST_F(KernelTest, KeepAlivePassesAreSpacedAndEntriesHonourTheirPeriod)
{
    ManualClock clock;
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    // This pass at time zero is the point from which the 20 ms spacing of later passes is
    // measured.
    VyrKernel::KeepAlive();  // a pass now, so the spacing below starts here
    KeepAliveProbe fast, slow;
    ASSERT_EQ(pKernel->UpdateRegister(&fast, 5, nullptr), OK);
    // A period below 20 ms is raised to 20 and reported once; registering still succeeds.
    EXPECT_EQ(m_Hook.Count("requested keep-alive calls with 5 ms (will only get 20 ms)"), 1) << m_Hook.All();
    ASSERT_EQ(pKernel->UpdateRegister(&slow, 50, nullptr), OK);

    clock.Advance(19);
    // At 19 ms the spacing forbids a pass, so the fast entry, whose period is now 20, is not
    // called.
    VyrKernel::KeepAlive();  // passes are at least 20 ms apart
    EXPECT_EQ(fast.Calls, 0);
    clock.Advance(1);
    VyrKernel::KeepAlive();
    EXPECT_EQ(fast.Calls, 1);
    // A second call at the same time is refused by the spacing rule, so nothing is called twice.
    VyrKernel::KeepAlive();  // no second pass in the same millisecond
    EXPECT_EQ(fast.Calls, 1);
    clock.Advance(30);  // 50 ms since registering: not more than the period
    // At 50 ms the fast entry is due again; the slow entry, registered at 0 with a period of 50,
    // is not called yet.
    VyrKernel::KeepAlive();
    EXPECT_EQ(fast.Calls, 2);
    EXPECT_EQ(slow.Calls, 0);
    clock.Advance(20);
    // At 70 ms both are called, the slow entry for the first time.
    VyrKernel::KeepAlive();
    EXPECT_EQ(fast.Calls, 3);
    EXPECT_EQ(slow.Calls, 1);

    EXPECT_EQ(pKernel->UpdateUnregister(&fast), OK);
    EXPECT_EQ(pKernel->UpdateUnregister(&slow), OK);
    // A second unregister of the same object fails with a report instead of removing anything.
    EXPECT_EQ(pKernel->UpdateUnregister(&slow), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("unknown object in VyrKernel::UpdateUnregister()"));
    // A null object is refused at registration.
    EXPECT_EQ(pKernel->UpdateRegister(nullptr, 100, nullptr), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("NULL object pointer in VyrKernel::UpdateRegister()"));
}

TEST_F(KernelTest, KeepAliveCallbackMayUnregisterItself)
{
    ManualClock clock;
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    KeepAliveProbe first, leaving, last;
    leaving.bUnregisterInCallback = true;
    ASSERT_EQ(pKernel->UpdateRegister(&first, 20, nullptr), OK);
    ASSERT_EQ(pKernel->UpdateRegister(&leaving, 20, nullptr), OK);
    ASSERT_EQ(pKernel->UpdateRegister(&last, 20, nullptr), OK);
    // Each 25 ms step is longer than both the pass spacing and the 20 ms period, so every entry
    // still registered is called on each pass.
    for (int i = 0; i < 3; i++) {
        clock.Advance(25);
        VyrKernel::KeepAlive();
    }
    EXPECT_EQ(first.Calls, 3);
    // The leaving entry is called once, and its neighbours are called on every pass, so removal
    // during the walk skips neither.
    EXPECT_EQ(leaving.Calls, 1);
    EXPECT_EQ(last.Calls, 3);
    EXPECT_EQ(pKernel->UpdateUnregister(&first), OK);
    EXPECT_EQ(pKernel->UpdateUnregister(&last), OK);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(KernelTest, ShutdownNamesObjectsThatStayedRegistered)
{
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    KeepAliveProbe forgotten;
    ASSERT_EQ(pKernel->UpdateRegister(&forgotten, 100, nullptr), OK);
    // Shutdown still succeeds with an object left registered; it only names that object.
    EXPECT_EQ(VyrShutdown(), OK);
    // By then the error handler is gone: the short form.
    EXPECT_EQ(m_Hook.Count(VYR_DIALOG_STDERR, " did not call UpdateUnregister()"), 1) << m_Hook.All();
}

// --- input ---------------------------------------------------------------------------------

TEST_F(KernelTest, FunctionKeysShowTheEngineBannerAndNothingIsConsumed)
{
    VyrKernel* pKernel = StartWith("");
    ASSERT_NE(pKernel, nullptr);
    // F1 to F5 each open a box, and InputFilter returns NOT_OK for each key, meaning the key is
    // not consumed and stays with later filters.
    for (int key = VYR_KEYCODE_F1; key <= VYR_KEYCODE_F5; key++) {
        VyrInteractionEvent event = Key(VYR_EVENT_KEYDOWN, key);
        EXPECT_EQ(pKernel->InputFilter(&event, nullptr), NOT_OK);
    }
    ASSERT_EQ(m_Hook.Boxes.size(), 5u);
    const std::string& box = m_Hook.Boxes[0];
    // rfind at position 0 checks that the banner begins with this text.
    EXPECT_EQ(box.rfind("Engine info: Vyr framework engine 0.7.1 (Debug)\r\n (compiled ", 0), 0u) << box;
    EXPECT_EQ(box.substr(box.size() - 3), ")\r\n");
    EXPECT_NE(box.find(" at "), std::string::npos);

    // Other keys, key releases and other events show nothing; the X key has no debugger to step.
    const VyrInteractionEvent quiet[] = {Key(VYR_EVENT_KEYDOWN, VYR_KEYCODE_F6), Key(VYR_EVENT_KEYUP, VYR_KEYCODE_F1),
                                         Key(VYR_EVENT_KEYDOWN, VYR_KEYCODE_X), Key(VYR_EVENT_MOUSEMOVE, 22)};
    // A key that is not F1 to F5, a key release, X with no debugger attached and a mouse move open
    // no box, and neither the kernel nor the output handler consumes them.
    for (VyrInteractionEvent event : quiet) {
        EXPECT_EQ(pKernel->InputFilter(&event, nullptr), NOT_OK);
        EXPECT_EQ(VyrGetOutputHandler()->InputFilter(&event, nullptr), NOT_OK);
    }
    // A null event is not consumed either.
    EXPECT_EQ(pKernel->InputFilter(nullptr, nullptr), NOT_OK);
    EXPECT_EQ(m_Hook.Boxes.size(), 5u);
}

// --- teardown ------------------------------------------------------------------------------

TEST_F(KernelTest, ShutdownReleasesOutputHandlerBeforeTheServices)
{
    // The call record is static and would otherwise still hold entries from an earlier test.
    ProbeOutputHandler::static_Calls.clear();
    VyrStartupInfo startup = {"ProbeOutputHandler", nullptr, nullptr};
    VyrKernel* pKernel = StartWith(LogConfig() + "DEBUGLEVEL=1\n", &startup);
    ASSERT_NE(pKernel, nullptr);
    EXPECT_EQ(VyrShutdown(), OK);
    // The handler is started with its record, then shut down and destroyed while all four services
    // still exist.
    EXPECT_EQ(ProbeOutputHandler::static_Calls, (std::vector<std::string>{"OnStartup", "OnShutdown", "Destroy"}));
    ExpectNoGlobals();
    // The debug center goes last: the timer's and the error handler's teardown happen while
    // its log is still open, and it closes it.
    std::string debug = ReadFileText(m_Dir.File("debug.log"));
    // The closing line of debug.log shows that the debug center was still running when the later
    // teardown steps logged, and closed its log last.
    EXPECT_NE(debug.find("END of debugging log"), std::string::npos);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(KernelTest, FailedStartReleasesEverythingInShutdownOrder)
{
    ProbeOutputHandler::static_Calls.clear();
    std::string path = m_Dir.Write("game.ini", LogConfig() + "DEBUGLEVEL=1\n");
    Args args({m_Dir.File("prog"), path});
    // calloc leaves every field of the record zero except argv and argc, which are set below.
    VyrInstanceInfo* pInfo = static_cast<VyrInstanceInfo*>(calloc(1, sizeof(VyrInstanceInfo)));
    pInfo->m_argv = args.Vector();
    pInfo->m_argc = args.Count();
    VyrStartupInfo startup = {"ProbeOutputHandler", nullptr, nullptr};
    // The start fails after every service was made, returns null, and tears down in the same order
    // that VyrShutdown uses.
    EXPECT_EQ(VyrStartupKernel(new FailingKernel, pInfo, &startup), nullptr);
    EXPECT_EQ(ProbeOutputHandler::static_Calls, (std::vector<std::string>{"OnStartup", "OnShutdown", "Destroy"}));
    ExpectNoGlobals();
    // The destructor's checks found every service released.
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
    EXPECT_NE(ReadFileText(m_Dir.File("debug.log")).find("END of debugging log"), std::string::npos);
}
