// paths.h -- building, splitting and creating paths, and opening files.
#ifndef VYR_PATHS_H
#define VYR_PATHS_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdio.h>

// The program path relative directories are taken from: the kernel sets argv[0] of its
// instance record in its Create and null at the end of its Destroy (the text must live that
// long). Null: the module file name the platform reports.
VYR_EXPORT void VyrSetProgramPath(const char* pPath);

// Directory + file name (+ default extension when the name has none). Into pBuffer when given,
// else a new string the caller frees with free(). Null on failure.
VYR_EXPORT char* VyrMakeValidPathname(const char* pDir, const char* pName, const char* pDefaultExt,
                                      char* pBuffer = 0, int BufferLen = 0);
VYR_EXPORT enumOK VyrAnalyzePath(const char* pPath, const char*& pFilenameStart,
                                 const char*& pExtensionStart);
VYR_EXPORT enumOK VyrSplitPath(const char* pPath, char* pDir, unsigned DirLen, char* pFile,
                               unsigned FileLen, char* pExt, unsigned ExtLen);
VYR_EXPORT enumOK VyrCreateDirectory(const char* pPath);
VYR_EXPORT FILE* VyrOpenFile(const char* pName, const char* pMode);
VYR_EXPORT void VyrHexDump(const void* pAddress, int Count);

#endif
