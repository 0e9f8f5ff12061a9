// program_path_test.cpp -- while a kernel runs, relative directories are taken relative to the
// program named by argv[0] of its instance record.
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
}  // namespace

TEST(VyrMakeValidPathname, RelativeToTheKernelsProgramPath)
{
    RecordingHook hook;
    ManualClock clock;
    TempDir dir;
    std::string program = dir.Path() + "\\game\\run";
    char* argv[] = {&program[0], nullptr};
    VyrInstanceInfo* pInfo = static_cast<VyrInstanceInfo*>(calloc(1, sizeof(VyrInstanceInfo)));
    pInfo->m_argv = argv;
    pInfo->m_argc = 1;
    VyrStartupInfo startup = {nullptr, nullptr, nullptr};
    ASSERT_NE(nullptr, VyrStartupKernel(new QuietKernel, pInfo, &startup)) << hook.All();

    char* p = VyrMakeValidPathname(".", "debug.log", ".log");
    EXPECT_EQ(dir.Path() + "/game/./debug.log", std::string(p ? p : ""));
    free(p);
    EXPECT_EQ(OK, VyrShutdown());
}
