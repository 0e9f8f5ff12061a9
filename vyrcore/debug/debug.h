// debug.h -- the debug center: the debug log and the debugging level every trace tests.
#ifndef VYR_DEBUG_H
#define VYR_DEBUG_H

#include "vyrcore/error/report.h"

#include <stdio.h>

class VYR_EXPORT VyrDebugCenter {
public:
    VyrDebugCenter();
    ~VyrDebugCenter();

    enumOK Create();
    enumOK Destroy();

    int DebuggingLevel;
    char* pDebugFilename;
    FILE* DebugDumpFile;
};

extern VYR_EXPORT VyrDebugCenter* global_pDebugCenter;

// VyrTraceEnabled(Above) answered inline, for hot paths that cannot afford a call: the debug
// center is the trace sink (it installs itself when the library is loaded).
inline int VyrDebugTraceOn(int Above)
{
    const VyrDebugCenter* pCenter = global_pDebugCenter;
    return pCenter && pCenter->DebuggingLevel > Above && pCenter->DebugDumpFile;
}

#endif
