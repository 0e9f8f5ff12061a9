// safewrite.h -- writing a whole file without ever leaving a half-written one in its place.
#ifndef VYR_SAFEWRITE_H
#define VYR_SAFEWRITE_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stddef.h>

// Writes the bytes to a temporary file in the same directory, flushes it to disk and renames
// it over pPath. On failure the previous file is left as it was, the temporary file is
// removed, and the C library's error number describes the failure (errno); NOT_OK.
VYR_EXPORT enumOK VyrWriteFileSafely(const char* pPath, const void* pData, size_t Size);
// Removes the temporary file that an interrupted VyrWriteFileSafely of pPath left behind (a
// process killed while writing); pPath itself is never touched. 1 when one was removed.
VYR_EXPORT int VyrRemoveStaleWriteFile(const char* pPath);

#endif
