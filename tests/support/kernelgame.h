// kernelgame.h -- for the tests that start a game through the kernel: while alive, the
// kernel's script is one that creates the world at startup; at its end a kernel still running
// is shut down and the script before it comes back.
// Builds on the kernel and its startup functions.
#ifndef VYR_TESTS_KERNELGAME_H
#define VYR_TESTS_KERNELGAME_H

#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/startup/startup.h"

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
    KernelGameScope(const KernelGameScope&) = delete;
    KernelGameScope& operator=(const KernelGameScope&) = delete;

private:
    const char* m_pOldScript;
};

#endif
