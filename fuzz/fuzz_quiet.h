// fuzz_quiet.h -- fuzz targets keep the developer dialogs silent: bad input is expected to be
// reported, and printing every report would only slow the fuzzer down.
#ifndef VYR_FUZZ_QUIET_H
#define VYR_FUZZ_QUIET_H

#include "vyrcore/platform/platform.h"

inline enumVyrDialogChoice VyrFuzzQuietReport(enumVyrDialogKind, const char*, void*) { return VYR_DIALOG_CONTINUE; }
inline void VyrFuzzQuietBox(const char*, const char*, void*) {}

inline void VyrFuzzSilenceDialogs()
{
    static const VyrDialogHook hook = {VyrFuzzQuietReport, VyrFuzzQuietBox, nullptr};
    VyrPlatformSetDialogHook(&hook);
}

#endif
