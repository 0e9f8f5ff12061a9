// program_path_test.cpp -- what a running kernel hands down to the modules below it: relative
// directories are taken relative to the program named by argv[0] of its instance record, and
// the running flag and application name live exactly as long as the kernel.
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
