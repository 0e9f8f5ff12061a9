// vyrrun.cpp -- the game host. It hands its command line to the engine (VyrStartup, console
// form), runs the play loop, shuts the engine down and tells where the logs were written.
// Options of its own come before "--"; everything after "--" goes to the engine unchanged:
//   vyrrun [--cycles N] [--ms N] [--architecture] [--help] [--] [engine arguments...]
// With --cycles or --ms the host runs the cycles itself and stops early, so a game can run
// headless in scripts and tests. Builds on the startup interface and the kernel.
#include "vyrcore/debug/debug.h"
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/platform/platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

void Usage(FILE* f)
{
    fprintf(f,
            "usage: vyrrun [options] [--] [engine arguments...]\n"
            "Starts the Vyr engine, runs its play loop until the exit flag rises, and shuts it down.\n"
            "\n"
            "options:\n"
            "  --cycles N      stop after at most N play-loop cycles\n"
            "  --ms N          stop after at most N milliseconds of play\n"
            "  --architecture  write the machine's type sizes and byte order to the logs\n"
            "  --help          show this text\n"
            "\n"
            "Engine arguments: a configuration file (name.ini) or \"-ini file\"; without one the\n"
            "engine tries vyrrun.ini next to the program, then server.ini and vyr.ini here.\n"
            "Arguments not starting with \"--\" go to the engine even without \"--\".\n");
}

// A whole non-negative decimal number that fits an unsigned 32-bit value.
bool ParseCount(const char* pText, unsigned long& value)
{
    if (!pText || !*pText || *pText == '-' || *pText == '+')
        return false;
    errno = 0;
    char* pEnd = nullptr;
    unsigned long long v = strtoull(pText, &pEnd, 10);
    if (errno || *pEnd || v > 0xFFFFFFFFull)
        return false;
    value = (unsigned long)v;
    return true;
}

// A log name as the user can open it from anywhere: relative names are completed with the
// directory the engine ran in.
std::string FullPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

void PrintLog(const char* pWhat, const std::string& path)
{
    if (path.empty()) {
        printf("vyrrun: %-13s standard error\n", pWhat);
        return;
    }
    const char* pState = VyrPlatformFileExists(path.c_str()) ? "" : " (not written: nothing to log)";
    printf("vyrrun: %-13s %s%s\n", pWhat, FullPath(path).c_str(), pState);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long maxCycles = 0, maxMs = 0;
    bool bCycles = false, bMs = false, bArchitecture = false;
    std::vector<char*> engineArgs;
    engineArgs.push_back(argv[0]);
    bool bEngineOnly = false;
    for (int i = 1; i < argc; i++) {
        const char* pArg = argv[i];
        if (bEngineOnly || strncmp(pArg, "--", 2) != 0) {
            engineArgs.push_back(argv[i]);
        } else if (strcmp(pArg, "--") == 0) {
            bEngineOnly = true;
        } else if (strcmp(pArg, "--help") == 0) {
            Usage(stdout);
            return 0;
        } else if (strcmp(pArg, "--architecture") == 0) {
            bArchitecture = true;
        } else if (strcmp(pArg, "--cycles") == 0 || strcmp(pArg, "--ms") == 0) {
            bool bIsCycles = pArg[2] == 'c';
            unsigned long value = 0;
            if (i + 1 >= argc || !ParseCount(argv[i + 1], value)) {
                fprintf(stderr, "vyrrun: %s needs a whole number, got '%s'\n", pArg, i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            i++;
            (bIsCycles ? maxCycles : maxMs) = value;
            (bIsCycles ? bCycles : bMs) = true;
        } else {
            fprintf(stderr, "vyrrun: unknown option '%s' (engine arguments go after \"--\")\n", pArg);
            Usage(stderr);
            return 2;
        }
    }
    engineArgs.push_back(nullptr);

    VyrKernel* pKernel = VyrStartup(nullptr, int(engineArgs.size() - 1), engineArgs.data());
    if (!pKernel) {
        fprintf(stderr, "vyrrun: the engine failed to start (see the messages above)\n");
        return 1;
    }
    // Shutdown frees the log names: keep them for the summary.
    std::string errorLog, configLog, debugLog;
    if (global_pErrorHandler) {
        errorLog = global_pErrorHandler->GetErrorFilename() ? global_pErrorHandler->GetErrorFilename() : "";
        configLog = global_pErrorHandler->GetConfigFilename() ? global_pErrorHandler->GetConfigFilename() : "";
    }
    int debugLevel = 0;
    if (global_pDebugCenter) {
        debugLevel = global_pDebugCenter->DebuggingLevel;
        if (debugLevel != 0 && global_pDebugCenter->pDebugFilename)
            debugLog = global_pDebugCenter->pDebugFilename;
    }
    if (bArchitecture)
        pKernel->TestArchitecture();

    unsigned long cycles = 0;
    enumOK result = OK;
    if (!bCycles && !bMs) {
        result = VyrPlayloop();
    } else {
        const uint32_t start = VyrPlatformGetMilliseconds();
        while (pKernel->GetExitFlag() == 0) {
            if (bCycles && cycles >= maxCycles)
                break;
            if (bMs && VyrPlatformGetMilliseconds() - start >= maxMs)
                break;
            pKernel->Update();
            cycles++;
        }
        printf("vyrrun: %lu cycle%s run, %s\n", cycles, cycles == 1 ? "" : "s",
               pKernel->GetExitFlag() ? "the engine raised its exit flag" : "stopped by the host");
    }
    enumOK shutdown = VyrShutdown();

    PrintLog("error log:", errorLog);
    PrintLog("config log:", configLog);
    if (debugLog.empty())
        printf("vyrrun: %-13s standard error (DEBUGLEVEL is 0)\n", "debug log:");
    else
        PrintLog("debug log:", debugLog);
    return (result == OK && shutdown == OK) ? 0 : 1;
}
