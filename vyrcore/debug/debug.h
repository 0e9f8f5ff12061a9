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

#endif
