// kernelgame.h -- for the tests that start a game through the kernel: while alive, the
// kernel's script is one that creates the world at startup, and the command line a game was
// started with is kept (the kernel reads it to its shutdown); at its end a kernel still running
// is shut down and the script before it comes back.
// Builds on the kernel and its startup functions.
#ifndef VYR_TESTS_KERNELGAME_H
#define VYR_TESTS_KERNELGAME_H

#include "tests/support/game.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/startup/startup.h"

#include <string>
#include <vector>

class KernelGameScope {
public:
    KernelGameScope() : m_pOldScript(VyrKernel::m_staticKernelScript)
    {
        VyrKernel::m_staticKernelScript = "BEGIN K;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";
    }
    ~KernelGameScope()
    {
        if (global_pKernel)
            VyrShutdown();
        VyrKernel::m_staticKernelScript = m_pOldScript;
    }
    // VyrStartup with the startup record (null: none) and the command line `args`.
    VyrKernel* Start(VyrStartupInfo* pStartup, const std::vector<std::string>& args)
    {
        return m_Game.Start(pStartup, args);
    }
    KernelGameScope(const KernelGameScope&) = delete;
    KernelGameScope& operator=(const KernelGameScope&) = delete;

private:
    const char* m_pOldScript;
    TestGameStart m_Game;
};

#endif
