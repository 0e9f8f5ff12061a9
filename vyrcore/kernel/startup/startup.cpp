// startup.cpp -- the startup interface: building the instance record from a console argument
// vector or a Windows command line, creating and starting the kernel, the play loop entry and
// the shutdown. Builds on the kernel (kernel.h) and the platform's module file name.
#include "vyrcore/kernel/startup/startup.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/error/report.h"

#include <new>
#include <stdlib.h>
#include <string.h>

void* global_hWinMainInstance = nullptr;
void* global_hWinMainPrevInstance = nullptr;
char* global_lpszWinMainCmdLine = nullptr;
int global_nWinMainCmdShow = 0;

namespace {

VyrInstanceInfo* NewInstanceInfo()
{
    VyrInstanceInfo* pInfo = static_cast<VyrInstanceInfo*>(calloc(1, sizeof(VyrInstanceInfo)));
    return pInfo;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void ClearWinMainGlobals()
{
    global_hWinMainInstance = nullptr;
    global_hWinMainPrevInstance = nullptr;
    global_lpszWinMainCmdLine = nullptr;
    global_nWinMainCmdShow = 0;
}

}  // namespace

VyrInstanceInfo* VyrBuildWinMainInstanceInfo(const char* pCmdLine)
{
    if (!pCmdLine)
        pCmdLine = "";
    // The program's file name without its extension. Only a '.' in the last path component
    // starts an extension: a dot in a directory name must not cut the path.
    char module[512];
    snprintf(module, sizeof(module), "%s", VyrPlatformGetModuleFileName());
    char* pDot = strrchr(module, '.');
    if (pDot) {
        bool bInLastComponent = true;
        for (const char* p = pDot; *p; p++)
            if (VyrIsPathSeparator(*p))
                bInLastComponent = false;
        if (bInLastComponent)
            *pDot = 0;
    }
    size_t moduleLen = strlen(module);
    size_t cmdLen = strlen(pCmdLine);

    VyrInstanceInfo* pInfo = NewInstanceInfo();
    if (!pInfo)
        return nullptr;
    // Module name and command line share one buffer; the module name stays whole even when it
    // holds blanks, so that m_argv[0] is always the program path.
    char* pBuffer = static_cast<char*>(malloc(moduleLen + 1 + cmdLen + 1));
    // Every argument takes at least one character and one separator: (cmdLen + 1) / 2 arguments
    // at most, plus the program name and the closing null.
    size_t capacity = (cmdLen + 1) / 2 + 2;
    char** argv = static_cast<char**>(malloc(capacity * sizeof(char*)));
    if (!pBuffer || !argv) {
        free(pBuffer);
        free(argv);
        free(pInfo);
        return nullptr;
    }
    memcpy(pBuffer, module, moduleLen + 1);
    char* pArgs = pBuffer + moduleLen + 1;
    memcpy(pArgs, pCmdLine, cmdLen + 1);

    int argc = 0;
    argv[argc++] = pBuffer;
    bool bInArgument = false, bQuoted = false;
    for (char* p = pArgs; *p; p++) {
        if (*p == '"') {
            *p = 0;
            bQuoted = !bQuoted;
            bInArgument = false;
        } else if (IsBlank(*p) && !bQuoted) {
            *p = 0;
            bInArgument = false;
        } else if (!bInArgument && !IsBlank(*p)) {
            if (size_t(argc) + 1 >= capacity)
                break;  // cannot happen by the bound above; kept as a guard
            argv[argc++] = p;
            bInArgument = true;
        }
    }
    argv[argc] = nullptr;
    char** pShrunk = static_cast<char**>(realloc(argv, (size_t(argc) + 1) * sizeof(char*)));
    if (pShrunk)
        argv = pShrunk;

    pInfo->m_argv = argv;
    pInfo->m_argc = argc;
    pInfo->m_bWinMain = 1;
    pInfo->m_pArgBuffer = pBuffer;
    return pInfo;
}

void VyrFreeInstanceInfo(VyrInstanceInfo* pInfo)
{
    if (!pInfo)
        return;
    if (pInfo->m_bWinMain) {
        free(pInfo->m_argv);
        free(pInfo->m_pArgBuffer);
    }
    free(pInfo);
}

VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo)
{
    VyrInstanceInfo* pInfo = VyrBuildWinMainInstanceInfo("");
    if (!pInfo)
        return nullptr;
    pInfo->m_nCmdShow = 5;
    return VyrStartupUnified(pInfo, pStartupInfo);
}

VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo, int argc, char** argv)
{
    VyrInstanceInfo* pInfo = NewInstanceInfo();
    if (!pInfo)
        return nullptr;
    pInfo->m_argv = argv;
    pInfo->m_argc = argc;
    pInfo->m_bWinMain = 0;
    return VyrStartupUnified(pInfo, pStartupInfo);
}

VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo, void* hInstance, void* hPrevInstance,
                      char* lpCmdLine, int nCmdShow)
{
    VyrInstanceInfo* pInfo = VyrBuildWinMainInstanceInfo(lpCmdLine);
    if (!pInfo)
        return nullptr;
    pInfo->m_hInstance = hInstance;
    pInfo->m_hPrevInstance = hPrevInstance;
    pInfo->m_lpCmdLine = lpCmdLine;
    pInfo->m_nCmdShow = nCmdShow;
    if (!global_pKernel) {  // a running kernel keeps the globals of its own start
        global_hWinMainInstance = hInstance;
        global_hWinMainPrevInstance = hPrevInstance;
        global_lpszWinMainCmdLine = lpCmdLine;
        global_nWinMainCmdShow = nCmdShow;
    }
    return VyrStartupUnified(pInfo, pStartupInfo);
}

VyrKernel* VyrStartupUnified(VyrInstanceInfo* pInstanceInfo, VyrStartupInfo* pStartupInfo)
{
    if (global_pKernel) {
        VYR_ASSERT_MSG(global_pKernel == nullptr, "Don't start the engine twice, once is enough :-)");
        VyrFreeInstanceInfo(pInstanceInfo);  // the running kernel keeps its own record
        return global_pKernel;
    }
    VyrKernel* pKernel = new (std::nothrow) VyrKernel;
    if (!pKernel) {
        VyrFreeInstanceInfo(pInstanceInfo);
        return nullptr;
    }
    return VyrStartupKernel(pKernel, pInstanceInfo, pStartupInfo);
}

VyrKernel* VyrStartupKernel(VyrKernel* pKernel, VyrInstanceInfo* pInstanceInfo,
                            VyrStartupInfo* pStartupInfo)
{
    if (!pKernel) {
        VyrFreeInstanceInfo(pInstanceInfo);
        return nullptr;
    }
    if (global_pKernel) {
        // The caller's kernel was never started; it stays the caller's.
        VYR_ASSERT_MSG(global_pKernel == nullptr, "Don't start the engine twice, once is enough :-)");
        VyrFreeInstanceInfo(pInstanceInfo);
        return global_pKernel;
    }
    global_pKernel = pKernel;
    if (pKernel->Create(pInstanceInfo, pStartupInfo) != OK) {
        // Create keeps the record as soon as it has one; without a record nothing was kept.
        if (pKernel->GetInstanceInfo() != pInstanceInfo)
            VyrFreeInstanceInfo(pInstanceInfo);
        pKernel->Destroy();
        delete pKernel;
        global_pKernel = nullptr;
        ClearWinMainGlobals();
        return nullptr;
    }
    if (pKernel->OnStartup() == OK) {
        VYR_TRACE(0, "VyrKernel::OnStartup() reported OK.\n");
        return pKernel;
    }
    VYR_TRACE(0, "VyrKernel::OnStartup() reported NOT_OK.\n");
    // Whatever OnStartup made, and every service Create made, goes in shutdown order, so that
    // a failed start leaves the process as clean as a finished run.
    pKernel->OnShutdown();
    pKernel->Destroy();
    delete pKernel;
    global_pKernel = nullptr;
    ClearWinMainGlobals();
    return nullptr;
}

enumOK VyrPlayloop()
{
    VyrKernel* pKernel = VyrGetKernel();
    if (!pKernel)
        return NOT_OK;
    enumOK result = pKernel->Playloop();
    VYR_TRACE(0, "the Playloop() ended reporting %s.\n", result == OK ? "OK" : "NOT_OK");
    return result;
}

enumOK VyrShutdown()
{
    VyrKernel* pKernel = VyrGetKernel();
    if (!pKernel)
        return NOT_OK;
    enumOK shutdown = pKernel->OnShutdown();
    VYR_TRACE(0, "VyrKernel::OnShutdown() reported %s.\n", shutdown == OK ? "OK" : "NOT_OK");
    enumOK result = pKernel->Destroy();
    VYR_TRACE(0, "VyrKernel::Destroy() reported %s.\n", result == OK ? "OK" : "NOT_OK");
    delete pKernel;
    global_pKernel = nullptr;
    ClearWinMainGlobals();
    VyrObjectType::CloseLogFiles();
    return result;
}

char* VyrFindOption(int argc, char** argv, const char* pOption)
{
    if (argc <= 0 || !argv || !pOption)
        return nullptr;
    // The vector ends at argc or at a null entry, whichever comes first.
    int count = 0;
    while (count < argc && argv[count])
        count++;
    if (count == 0)
        return nullptr;
    size_t len = strlen(pOption);
    if (len == 0)
        return argv[0];
    if (pOption[len - 1] == ' ') {
        for (int i = 1; i < count; i++)
            if (strlen(argv[i]) == len - 1 && strncmp(argv[i], pOption, len - 1) == 0)
                return argv[i];
        return nullptr;
    }
    for (int i = 1; i < count - 1; i++)
        if (strcmp(argv[i], pOption) == 0)
            return argv[i + 1][0] == '-' ? nullptr : argv[i + 1];
    return nullptr;
}
