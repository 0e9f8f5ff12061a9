// paths.cpp -- building paths from a configured directory and a file name, taking paths apart,
// creating directory chains and opening files (making their directory first when writing).
// Both '\' and '/' separate directories on input; built paths use this platform's separator.
// Builds on the platform layer (directories, file-name resolution, program path), the program
// path the kernel hands down and the report macros.
#include "vyrcore/utils/paths.h"
#include "vyrcore/error/report.h"

#include <stdlib.h>
#include <string.h>

namespace {
// The work buffer of VyrMakeValidPathname, terminator included: Append refuses any text that would
// make the path 512 characters or longer, so a built path has at most 511 characters.
const int VYR_WORK_PATH_LENGTH = 512;
const char* static_pProgramPath = nullptr;

// The running program's path: argv[0] of the kernel's instance record while a kernel runs,
// else the module file name the platform reports.
const char* ProgramPath()
{
    // The kernel's text is used as it is and not copied, so it is read afresh on every call.
    return static_pProgramPath ? static_pProgramPath : VyrPlatformGetModuleFileName();
}

// Appends text to a work path of VYR_WORK_PATH_LENGTH; 0 when it does not fit.
int Append(char* pPath, const char* pText)
{
    // Counts both lengths first so nothing is written on refusal. With 500 characters used, a text
    // of 11 fits (511 < 512) and one of 12 is refused, leaving the path unchanged.
    size_t used = strlen(pPath);
    size_t add = strlen(pText);
    if (used + add >= size_t(VYR_WORK_PATH_LENGTH))
        return 0;
    // Copies add+1 bytes so the terminator comes along.
    memcpy(pPath + used, pText, add + 1);
    return 1;
}

void ToPlatformSeparators(char* pPath)
{
    for (char* p = pPath; *p; p++)
        if (VyrIsPathSeparator(*p))
            *p = VYR_PATH_SEPARATOR;
}

// Copies at most OutLen-1 characters and always terminates. A null or zero-length output is
// skipped, which lets VyrSplitPath callers pass null for parts they do not want.
void CopyCut(char* pOut, unsigned OutLen, const char* pText, size_t Length)
{
    if (!pOut || OutLen == 0)
        return;
    if (Length > OutLen - 1)
        Length = OutLen - 1;
    memcpy(pOut, pText, Length);
    pOut[Length] = 0;
}
}  // namespace

void VyrSetProgramPath(const char* pPath) { static_pProgramPath = pPath; }

char* VyrMakeValidPathname(const char* pDir, const char* pName, const char* pDefaultExt, char* pBuffer, int BufferLen)
{
    if (!pName)
        return nullptr;
    char path[VYR_WORK_PATH_LENGTH];
    path[0] = 0;
    int fits = 1;
    // A directory starting with '.', or no directory and a name starting with '.', is placed after
    // the program's directory. With program "/opt/game/run" and pDir "./data" the path starts
    // "/opt/game/./data".
    if ((pDir && pDir[0] == '.') || (!pDir && pName[0] == '.')) {
        // A relative directory is taken relative to the program's directory.
        const char* pProgram = ProgramPath();
        const char* pCut = pProgram;
        // Keeps everything up to and including the last separator of the program path; with no
        // separator at all the prefix is empty.
        for (const char* p = pProgram; *p; p++)
            if (VyrIsPathSeparator(*p))
                pCut = p + 1;
        size_t len = size_t(pCut - pProgram);
        // Too long a prefix only clears fits; every later Append is skipped through the
        // short-circuit, and the report follows below.
        if (len >= sizeof(path))
            fits = 0;
        else {
            memcpy(path, pProgram, len);
            path[len] = 0;
        }
        if (pDir)
            fits = fits && Append(path, pDir);
    } else if (pDir) {
        fits = Append(path, pDir);
    }
    size_t used = strlen(path);
    // A separator is inserted only when the name starts with '.' or contains none, and the path is
    // non-empty and does not already end in one. With dir "save" and name "slot1" the result is
    // "save/slot1".
    if ((pName[0] == '.' || !strpbrk(pName, "\\/")) && used > 0 && !VyrIsPathSeparator(path[used - 1]))
        fits = fits && Append(path, "/");
    fits = fits && Append(path, pName);
    size_t nameLen = strlen(pName);
    // The default extension is added only when the last four characters of the name hold no dot,
    // or the name is shorter than four. "map.dat" stays as it is, "readme" with "txt" becomes
    // "readme.txt", and "a.b" (length 3) becomes "a.b.txt".
    if (pDefaultExt && (nameLen < 4 || !memchr(pName + nameLen - 4, '.', 4))) {
        if (pDefaultExt[0] != '.')
            fits = fits && Append(path, ".");
        fits = fits && Append(path, pDefaultExt);
    }
    if (!fits) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "path for '%s' in '%s' is too long", pName,
                   pDir ? pDir : "");
        return nullptr;
    }
    // Conversion happens after building, so a '\' coming from pDir, pName or the program path also
    // becomes the platform separator.
    ToPlatformSeparators(path);

    if (!pBuffer) {
        char* pCopy = static_cast<char*>(malloc(strlen(path) + 1));
        if (pCopy)
            strcpy(pCopy, path);
        return pCopy;
    }
    if (!VYR_ASSERT_MSG(BufferLen > 0, "BufferLen>0"))
        return nullptr;
    // The buffer must hold the path plus its terminator, so strlen must be below BufferLen.
    if (strlen(path) < size_t(BufferLen)) {
        strcpy(pBuffer, path);
        return pBuffer;
    }
    VYR_ASSERT_MSG(false, "buffer passed in is too short!");
    return nullptr;
}

// Scans from the end. The first dot met (the last dot of the path) marks the extension, and the
// first separator ends the scan. For "data/map.dat" the extension starts at index 8 and the file
// name at index 5.
enumOK VyrAnalyzePath(const char* pPath, const char*& pFilenameStart, const char*& pExtensionStart)
{
    pFilenameStart = nullptr;
    pExtensionStart = nullptr;
    if (!pPath) {
        VYR_ASSERT_MSG(false, "NULL filename in VyrAnalyzePath()");
        return NOT_OK;
    }
    // From the last character back to the second: the first character is never a separator
    // of interest nor the dot of an extension.
    size_t len = strlen(pPath);
    // Runs i from len-1 down to 1; for a length of 0 or 1 nothing is scanned. Index 0 is never
    // looked at, so ".profile" has no extension.
    for (size_t i = len; i-- > 1;) {
        char c = pPath[i];
        if (c == '.' && !pExtensionStart) {
            pExtensionStart = pPath + i;
        } else if (VyrIsPathSeparator(c)) {
            // A path ending in a separator leaves the file-name start null, which VyrSplitPath
            // treats as a directory alone.
            if (i + 1 < len)
                pFilenameStart = pPath + i + 1;
            return OK;
        }
    }
    pFilenameStart = pPath;
    return OK;
}

enumOK VyrSplitPath(const char* pPath, char* pDir, unsigned DirLen, char* pFile, unsigned FileLen, char* pExt,
                    unsigned ExtLen)
{
    // Every requested output is cleared first, so it holds a terminated string even when splitting
    // fails.
    if (pDir && DirLen)
        pDir[0] = 0;
    if (pFile && FileLen)
        pFile[0] = 0;
    if (pExt && ExtLen)
        pExt[0] = 0;
    if (!pPath) {
        VYR_ASSERT_MSG(false, "NULL filename in VyrSplitPath()");
        return NOT_OK;
    }
    const char* pFilenameStart;
    const char* pExtensionStart;
    if (VyrAnalyzePath(pPath, pFilenameStart, pExtensionStart) != OK)
        return NOT_OK;
    size_t fullLen = strlen(pPath);
    if (!pFilenameStart) {
        CopyCut(pDir, DirLen, pPath, fullLen);
        return OK;
    }
    long dirToFile = long(pFilenameStart - pPath);
    VYR_ASSERT_MSG(dirToFile >= 0, "DirNameToFile>=0");
    VYR_ASSERT_MSG(size_t(dirToFile) <= fullLen, "DirNameCopyLen<=FullNameLen");
    // The directory keeps its trailing separator and the extension keeps its dot: "data/map.dat"
    // gives "data/", "map" and ".dat".
    CopyCut(pDir, DirLen, pPath, size_t(dirToFile));
    const char* pFileEnd = pPath + fullLen;
    if (pExtensionStart) {
        VYR_ASSERT_MSG(pExtensionStart >= pFilenameStart, "pExtensionStart>=pFilenameStart");
        VYR_ASSERT_MSG(pExtensionStart[0] == '.', "pExtensionStart[0]=='.'");
        pFileEnd = pExtensionStart;
    }
    size_t fileLen = size_t(pFileEnd - pFilenameStart);
    VYR_ASSERT_MSG(fileLen <= fullLen, "FileNameCopyLen<=FullNameLen");
    CopyCut(pFile, FileLen, pFilenameStart, fileLen);
    if (pExtensionStart) {
        size_t extLen = strlen(pExtensionStart);
        VYR_ASSERT_MSG(extLen <= fullLen, "ExtensionCopyLen<=(unsigned int)FullNameLen");
        CopyCut(pExt, ExtLen, pExtensionStart, extLen);
    }
    return OK;
}

enumOK VyrCreateDirectory(const char* pPath)
{
    if (!pPath || !*pPath)
        return NOT_OK;
    size_t len = strlen(pPath);
    char* pCopy = static_cast<char*>(malloc(len + 1));
    if (!pCopy)
        return NOT_OK;
    memcpy(pCopy, pPath, len + 1);
    ToPlatformSeparators(pCopy);
    // One trailing separator goes (but the root stays the root).
    if (len > 1 && VyrIsPathSeparator(pCopy[len - 1]))
        pCopy[--len] = 0;

    enumOK result = NOT_OK;
    switch (VyrPlatformMakeDirectory(pCopy)) {
    case VYR_MKDIR_CREATED:
    case VYR_MKDIR_EXISTS:
        result = OK;
        break;
    // The missing parent is created recursively, then this directory is tried once more. The
    // parent is a prefix of pCopy, so len+1 bytes hold it.
    case VYR_MKDIR_PARENT_MISSING: {
        char* pParent = static_cast<char*>(malloc(len + 1));
        if (!pParent)
            break;
        VyrSplitPath(pCopy, pParent, unsigned(len + 1), nullptr, 0, nullptr, 0);
        // An empty parent (a name without separator such as "x") ends the recursion, so the chain
        // cannot loop.
        if (!*pParent || strcmp(pParent, pCopy) == 0) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "cannot create directory '%s'", pCopy);
        } else if (VyrCreateDirectory(pParent) == OK) {
            enumVyrMakeDirectory again = VyrPlatformMakeDirectory(pCopy);
            if (again == VYR_MKDIR_CREATED || again == VYR_MKDIR_EXISTS)
                result = OK;
            else
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "cannot create directory '%s'", pCopy);
        }
        free(pParent);
        break;
    }
    default:
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "cannot create directory '%s'", pPath);
        break;
    }
    free(pCopy);
    return result;
}

FILE* VyrOpenFile(const char* pName, const char* pMode)
{
    int bNameOk = VYR_ASSERT_MSG(pName != nullptr, "pFilename!=0");
    int bModeOk = VYR_ASSERT_MSG(pMode != nullptr, "pStyle!=0");
    if (!bNameOk || !bModeOk)
        return nullptr;
    // Only a mode starting with 'w' or with '+' as its second character ("r+", "a+") prepares the
    // directory first.
    if (pMode[0] == 'w' || (pMode[0] && pMode[1] == '+')) {
        // The whole directory part: a cut one would create a directory nobody asked for.
        size_t len = strlen(pName);
        char* pDir = static_cast<char*>(malloc(len + 1));
        if (pDir) {
            VyrSplitPath(pName, pDir, unsigned(len + 1), nullptr, 0, nullptr, 0);
            if (pDir[0])
                VyrCreateDirectory(pDir);
            free(pDir);
        }
    }
    // Games name their files with '\' and with any letter case.
    char resolved[1024];
    // When the resolver leaves a non-empty name, that name is opened; otherwise the given name is
    // opened with platform separators.
    VyrPlatformResolveFileName(pName, resolved, int(sizeof(resolved)));
    if (resolved[0])
        return fopen(resolved, pMode);
    size_t len = strlen(pName);
    char* pCopy = static_cast<char*>(malloc(len + 1));
    if (!pCopy)
        return nullptr;
    memcpy(pCopy, pName, len + 1);
    ToPlatformSeparators(pCopy);
    FILE* f = fopen(pCopy, pMode);
    free(pCopy);
    return f;
}

void VyrHexDump(const void* pAddress, int Count)
{
    const unsigned char* p = static_cast<const unsigned char*>(pAddress);
    printf("\nHEXDUMP %d bytes at address %p ---------------------------\n", Count, pAddress);
    // Prints 16 bytes per line, with "- " after the eighth byte and an extra space after the
    // fourth and twelfth. A null address prints only the two frame lines.
    for (int i = 0; p && i < Count; i++) {
        printf("%02X ", p[i]);
        int n = i + 1;
        if (n % 16 == 0)
            printf("\n");
        else if (n % 8 == 0)
            printf("- ");
        else if (n % 4 == 0)
            printf(" ");
    }
    printf("END OF HEXDUMP ----------------------------------------------\n\n");
    fflush(stdout);
}
