// errlevel.h -- report levels and sources, with their display names.
#ifndef VYR_ERRLEVEL_H
#define VYR_ERRLEVEL_H

#include "vyrcore/vyrobj/vyrdefs.h"

enum enumErrorLevel {
    VYR_ERRORLEVEL_FATAL = 0,
    VYR_ERRORLEVEL_ERROR = 1,
    VYR_ERRORLEVEL_WARNING = 2,
    VYR_ERRORLEVEL_NOTICE = 3,
    VYR_ERRORLEVEL_ASSERTION = 4
};

enum enumErrorSource {
    VYR_ERRORSOURCE_UNKNOWN = 0,
    VYR_ERRORSOURCE_PROGRAMMER = 1,
    VYR_ERRORSOURCE_SYSTEM = 2,
    VYR_ERRORSOURCE_EDITOR = 3,
    VYR_ERRORSOURCE_USER = 4,
    VYR_ERRORSOURCE_CONFIG = 5
};

// "Fatal error", "Error", ... and "Unknown source", "Programmer", ...; null when out of range.
VYR_EXPORT const char* VyrErrorLevelName(int Level);
VYR_EXPORT const char* VyrErrorSourceName(int Source);

#endif
