// debug.cpp -- the debug center: opens the debug log when DEBUGLEVEL is set; it is the trace
// sink of report.h. Builds on the environment (level and file name) and the path helpers.
#include "vyrcore/debug/debug.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/utils/paths.h"

#include <stdlib.h>

VyrDebugCenter* global_pDebugCenter = nullptr;

namespace {
// Traces go to the log of the published debug center, as long as it has one.
FILE* DebugLog(int* pLevel)
{
    if (!global_pDebugCenter)
        return nullptr;
    *pLevel = global_pDebugCenter->DebuggingLevel;
    return global_pDebugCenter->DebugDumpFile;
}

// Installed once, when the library is loaded.
struct TraceSinkInstaller {
    TraceSinkInstaller() { VyrSetTraceSink(&DebugLog); }
} static_TraceSinkInstaller;
}  // namespace

VyrDebugCenter::VyrDebugCenter() : DebuggingLevel(0), pDebugFilename(nullptr), DebugDumpFile(stderr) {}

VyrDebugCenter::~VyrDebugCenter()
{
    VYR_ASSERT_MSG(DebuggingLevel == 0, "DebuggingLevel==0");
    VYR_ASSERT_MSG(DebugDumpFile == nullptr, "DebugDumpFile==0");
    VYR_ASSERT_MSG(pDebugFilename == nullptr, "pDebugFilename==0");
    // Reported above; the log is closed and the name freed all the same.
    if (DebugDumpFile && DebugDumpFile != stderr)
        fclose(DebugDumpFile);
    free(pDebugFilename);
}

enumOK VyrDebugCenter::Create()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    VyrEnvironment* pEnv = VyrGetEnvironment();
    DebuggingLevel = pEnv ? pEnv->Search("DEBUGLEVEL", 0) : 0;
    VYR_ASSERT_MSG(pEnv != nullptr, "VyrGetEnvironment()!=0");
    free(pDebugFilename);
    pDebugFilename = VyrMakeValidPathname(pEnv ? pEnv->Search("LOGGINGPATH", "") : "",
                                          pEnv ? pEnv->Search("DEBUGLOGFILE", "debug.log") : "debug.log", ".log");
    if (DebuggingLevel != 0 && pDebugFilename) {
        FILE* f = VyrOpenFile(pDebugFilename, "w");
        if (!f) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Server cannot open file '%s' for access logging",
                       pDebugFilename);
        } else {
            if (DebugDumpFile && DebugDumpFile != stderr)
                fclose(DebugDumpFile);
            DebugDumpFile = f;
            fprintf(f, "%s logging debugging output in '%s'.\n", "VyrDebugCenter::Create()", pDebugFilename);
            fprintf(f, "%s debugging level = '%d'\n", "VyrDebugCenter::Create()", DebuggingLevel);
            fflush(f);
        }
        VYR_TRACE(0, "Starting debugging log...\n\n");
    }
    return OK;
}

enumOK VyrDebugCenter::Destroy()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    DebuggingLevel = 0;
    if (DebugDumpFile && DebugDumpFile != stderr) {
        fprintf(DebugDumpFile, "END of debugging log------------------\n");
        fclose(DebugDumpFile);
    }
    DebugDumpFile = nullptr;
    free(pDebugFilename);
    pDebugFilename = nullptr;
    return OK;
}
