// safewrite.cpp -- write to "<path>.tmp", flush, then rename over the old file.
// Builds on VyrOpenFile (creates missing directories) and the platform's atomic rename.
#include "vyrcore/utils/safewrite.h"
#include "vyrcore/utils/paths.h"

#include <errno.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

namespace {
std::string TempName(const char* pPath) { return std::string(pPath) + ".tmp"; }
}  // namespace

enumOK VyrWriteFileSafely(const char* pPath, const void* pData, size_t Size)
{
    // Null data is accepted only together with a zero size.
    if (!pPath || !*pPath || (!pData && Size)) {
        errno = EINVAL;
        return NOT_OK;
    }
    std::string temp = TempName(pPath);
    FILE* f = VyrOpenFile(temp.c_str(), "wb");
    if (!f)
        return NOT_OK;
    // fflush empties the C buffer and fsync puts the bytes on disk before the rename, so the
    // renamed file is complete. errno is saved before fclose can change it.
    int ok = (Size == 0 || fwrite(pData, 1, Size, f) == Size) && fflush(f) == 0 && fsync(fileno(f)) == 0;
    int savedErrno = errno;
    // A close failure counts only when everything before it succeeded, so the first error's errno
    // is kept.
    if (fclose(f) != 0 && ok) {
        ok = 0;
        savedErrno = errno;
    }
    if (ok && !VyrPlatformReplaceFile(temp.c_str(), pPath)) {
        ok = 0;
        savedErrno = errno;
    }
    if (!ok) {
        remove(temp.c_str());
        // EIO stands in when no step left an error number.
        errno = savedErrno ? savedErrno : EIO;
        return NOT_OK;
    }
    return OK;
}

int VyrRemoveStaleWriteFile(const char* pPath)
{
    if (!pPath || !*pPath)
        return 0;
    // remove returns 0 only when a file was actually deleted.
    return remove(TempName(pPath).c_str()) == 0;
}
