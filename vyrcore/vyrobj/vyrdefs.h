// vyrdefs.h -- the few definitions every engine file shares: the result type and exports.
#ifndef VYR_VYRDEFS_H
#define VYR_VYRDEFS_H

#include "vyrcore/platform/platform.h"

// Result of most operations. An input filter that returns OK has consumed the event.
enum enumOK {
    OK = 0,
    NOT_OK = 1
};

#endif
