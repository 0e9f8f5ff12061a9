// program_path_test.cpp -- what a running kernel hands down to the modules below it: relative
// directories are taken relative to the program named by argv[0] of its instance record, and
// the running flag, application name and keep-alive registry live exactly as long as the kernel.
#include "tests/support/support.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/utils/paths.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {
// A kernel that starts no script: only its services and its instance record matter here.
class QuietKernel : public VyrKernel {
public:
    enumOK OnStartup() override { return OK; }
};

// Starts a quiet kernel over the argument vector argv (kept alive by the caller).
VyrKernel* StartQuietKernel(char** argv)
{
    VyrInstanceInfo* pInfo = static_cast<VyrInstanceInfo*>(calloc(1, sizeof(VyrInstanceInfo)));
    pInfo->m_argv = argv;
    pInfo->m_argc = 1;
    VyrStartupInfo startup = {nullptr, nullptr, nullptr};
    return VyrStartupKernel(new QuietKernel, pInfo, &startup);
}

// An object the kernel's keep-alive passes call.
class KeepAliveProbe : public VyrObject {
public:
    int Calls = 0;
    void VyrCallback(void*) override { Calls++; }
};
}  // namespace

TEST(VyrMakeValidPathname, RelativeToTheKernelsProgramPath)
{
    RecordingHook hook;
    ManualClock clock;
    TempDir dir;
    std::string program = dir.Path() + "\\game\\run";
    char* argv[] = {&program[0], nullptr};
    ASSERT_NE(nullptr, StartQuietKernel(argv)) << hook.All();

    char* p = VyrMakeValidPathname(".", "debug.log", ".log");
    EXPECT_EQ(dir.Path() + "/game/./debug.log", std::string(p ? p : ""));
    free(p);
    EXPECT_EQ(OK, VyrShutdown());
}

TEST(VyrKernelFacts, LiveFromCreateToDestroy)
{
    RecordingHook hook;
    ManualClock clock;
    TempWorkDir dir;
    EXPECT_EQ(0, VyrIsKernelRunning());
    EXPECT_STREQ("", VyrGetApplicationName());

    std::string program = dir.Path() + "/my.game\\run.exe";
    char* argv[] = {&program[0], nullptr};
    ASSERT_NE(nullptr, StartQuietKernel(argv)) << hook.All();
    EXPECT_EQ(1, VyrIsKernelRunning());
    EXPECT_STREQ("run", VyrGetApplicationName());

    EXPECT_EQ(OK, VyrShutdown());
    EXPECT_EQ(0, VyrIsKernelRunning());
    EXPECT_STREQ("", VyrGetApplicationName());
}

// A ticket of the keep-alive registry reaches the kernel that issued it and no later one.
TEST(VyrKernelFacts, KeepAliveTicketsReachOnlyTheirOwnKernel)
{
    RecordingHook hook;
    ManualClock clock;
    TempWorkDir dir;
    KeepAliveProbe probe;
    EXPECT_EQ(0u, VyrKeepAliveRegister(&probe, 20)) << "no kernel runs";
    std::string program = dir.Path() + "/run";
    char* argv[] = {&program[0], nullptr};

    ASSERT_NE(nullptr, StartQuietKernel(argv)) << hook.All();
    const unsigned first = VyrKeepAliveRegister(&probe, 20);
    EXPECT_NE(0u, first);
    clock.Advance(25);
    VyrKeepAlive();
    EXPECT_EQ(1, probe.Calls);
    VyrKeepAliveUnregister(&probe, first);
    clock.Advance(25);
    VyrKeepAlive();
    EXPECT_EQ(1, probe.Calls);
    EXPECT_EQ(OK, VyrShutdown());

    ASSERT_NE(nullptr, StartQuietKernel(argv)) << hook.All();
    const unsigned second = VyrKeepAliveRegister(&probe, 20);
    EXPECT_NE(0u, second);
    EXPECT_NE(first, second);
    VyrKeepAliveUnregister(&probe, first);  // the earlier kernel's ticket: ignored
    clock.Advance(25);
    VyrKeepAlive();
    EXPECT_EQ(2, probe.Calls);
    VyrKeepAliveUnregister(&probe, second);
    EXPECT_EQ(OK, VyrShutdown());
    EXPECT_EQ(0u, VyrKeepAliveRegister(&probe, 20)) << "the kernel has ended";
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
    EXPECT_FALSE(hook.Has("did not call UpdateUnregister()")) << hook.All();
}
