// startup.h -- the startup interface a game program calls: the startup and instance records,
// the three VyrStartup forms, VyrPlayloop, VyrShutdown and the command-line option look-up.
// Builds on the kernel (kernel.h), which these functions create, drive and delete.
#ifndef VYR_STARTUP_H
#define VYR_STARTUP_H

#include "vyrcore/vyrobj/vyrdefs.h"

class VyrKernel;

// Supplied by the game; read only. Each class name may be null.
struct VyrStartupInfo {
    const char* m_pOutputHandlerClass;
    const char* m_pSoundManagerClass;
    const char* m_pDisplayClass;
};

// The process record built by the startup functions and owned by the kernel from Create on.
struct VyrInstanceInfo {
    char** m_argv;        // m_argv[m_argc] is null
    int m_argc;
    int m_bWinMain;       // 0: console form (vector owned by the game); 1: built by the kernel
    void* m_hInstance;    // the Windows forms only
    void* m_hPrevInstance;
    char* m_lpCmdLine;
    int m_nCmdShow;
    char* m_pArgBuffer;   // the Windows forms: the command-line copy the vector points into
};

// The Windows-start globals, set by the form that receives instance data and a command line.
extern VYR_EXPORT void* global_hWinMainInstance;
extern VYR_EXPORT void* global_hWinMainPrevInstance;
extern VYR_EXPORT char* global_lpszWinMainCmdLine;
extern VYR_EXPORT int global_nWinMainCmdShow;

// Windows form without a command line.
VYR_EXPORT VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo);
// Console form: the game's argument count and vector.
VYR_EXPORT VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo, int argc, char** argv);
// Windows form: instance handle, previous instance handle, command line, show command.
VYR_EXPORT VyrKernel* VyrStartup(VyrStartupInfo* pStartupInfo, void* hInstance,
                                 void* hPrevInstance, char* lpCmdLine, int nCmdShow);
// Shared tail of the three forms; takes ownership of pInstanceInfo (freed on every failure).
VYR_EXPORT VyrKernel* VyrStartupUnified(VyrInstanceInfo* pInstanceInfo,
                                        VyrStartupInfo* pStartupInfo);
// The same for a kernel object the caller constructed (VyrStartupUnified passes a plain
// VyrKernel): publishes it as global_pKernel, runs Create and OnStartup, and on failure
// releases everything, deletes the kernel and returns null. While another kernel runs, the
// assertion of a second start is raised, pKernel stays the caller's and the running kernel is
// returned.
VYR_EXPORT VyrKernel* VyrStartupKernel(VyrKernel* pKernel, VyrInstanceInfo* pInstanceInfo,
                                       VyrStartupInfo* pStartupInfo);
VYR_EXPORT enumOK VyrPlayloop();
VYR_EXPORT enumOK VyrShutdown();

// Looks up a command-line option. An option ending in a blank is a flag ("-debug ") and yields
// the matching argument; any other option yields the argument after it, null when that starts
// with '-'. An empty option yields the first argument.
VYR_EXPORT char* VyrFindOption(int argc, char** argv, const char* pOption);

// Splits a Windows command line into a new instance record (m_bWinMain 1): m_argv[0] is the
// program's module file name without extension, followed by the blank-separated arguments of
// the command line; a '"' toggles quoting, inside quotes blanks belong to the argument.
// Null on allocation failure. Freed by VyrFreeInstanceInfo.
VYR_EXPORT VyrInstanceInfo* VyrBuildWinMainInstanceInfo(const char* pCmdLine);
// Frees a record and, for the Windows forms, the vector and command-line copy it owns.
VYR_EXPORT void VyrFreeInstanceInfo(VyrInstanceInfo* pInstanceInfo);

#endif
