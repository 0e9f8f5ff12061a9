// kernelgame.h -- for the tests that start a game through the kernel: while alive, the
// kernel's script is one that creates the world at startup, and the command line a game was
// started with is kept (the kernel reads it to its shutdown); at its end a kernel still running
// is shut down and the script before it comes back.
// Builds on the kernel and its startup functions.
#ifndef VYR_TESTS_KERNELGAME_H
#define VYR_TESTS_KERNELGAME_H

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
        m_Args = args;
        m_Argv.clear();
        for (std::string& a : m_Args)
            m_Argv.push_back(&a[0]);
        m_Argv.push_back(nullptr);
        return VyrStartup(pStartup, int(m_Args.size()), m_Argv.data());
    }
    KernelGameScope(const KernelGameScope&) = delete;
    KernelGameScope& operator=(const KernelGameScope&) = delete;

private:
    const char* m_pOldScript;
    std::vector<std::string> m_Args;
    std::vector<char*> m_Argv;
};

#endif
