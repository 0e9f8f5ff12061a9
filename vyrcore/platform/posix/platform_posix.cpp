// platform_posix.cpp -- the platform layer for Linux and other POSIX systems.
//
// Builds on dlopen/dladdr, clock_gettime, mkdir, rename and the C library. The engine's table
// names libraries the Windows way ("vyrwindisp.dll"); here they become "libvyrwindisp.so".
#include "vyrcore/platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Holds the error code recorded by this layer's failing calls; VyrPlatformGetLastError prefers it
// over errno while it is nonzero, and only VyrPlatformReadAt resets it to 0.
int static_LastError = 0;
// Stays null until the report code installs a sink, and PlatformTrace drops every trace while it
// is null.
VyrPlatformTraceSink static_pfnTraceSink = nullptr;

// The layer's traces, written as the engine's VYR_TRACE(0, ...) writes them.
void PlatformTrace(const char* pPretty, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
void PlatformTrace(const char* pPretty, const char* pFormat, ...)
{
    if (!static_pfnTraceSink)
        return;
    va_list args;
    va_start(args, pFormat);
    // Passes 0 as Above, so the sink writes the layer's traces at any debugging level above 0.
    static_pfnTraceSink(0, pPretty, pFormat, args);
    va_end(args);
}
// Captures the caller's __PRETTY_FUNCTION__, so each trace names the function that made it rather
// than PlatformTrace.
#define VYR_PLATFORM_TRACE(...) PlatformTrace(__PRETTY_FUNCTION__, __VA_ARGS__)

// Required system libraries of the library table and what stands for them here. A name that
// maps to null has no equivalent: its classes are unavailable on this platform.
struct SystemLibraryMap {
    const char* pWindowsName;
    const char* pHereName;
};
// Names are compared case-insensitively. "dsound.dll" and "winmm.dll" both map to the SDL2
// library, while the three names with null make MapLibraryName return 0.
const SystemLibraryMap static_SystemLibraries[] = {
    {"dsound.dll", "libSDL2-2.0.so.0"},
    {"winmm.dll", "libSDL2-2.0.so.0"},
    {"wing32.dll", nullptr},
    {"ddraw.dll", nullptr},
    {"mss32.dll", nullptr},
};

// Cuts at the last '/': "/usr/bin/game" gives "/usr/bin", and both "game" and "/game" give "",
// which the search loop skips as an empty directory.
std::string DirectoryOf(const std::string& path)
{
    size_t pos = path.find_last_of('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

// Maps a table name to this platform's file name; returns 0 when it has no equivalent and 1
// when the name is a system library that the loader finds on its own search path.
int MapLibraryName(const char* pName, std::string& out, int& bSystem)
{
    bSystem = 0;
    for (const SystemLibraryMap& m : static_SystemLibraries) {
        if (strcasecmp(m.pWindowsName, pName) == 0) {
            if (!m.pHereName)
                return 0;
            out = m.pHereName;
            bSystem = 1;
            return 1;
        }
    }
    std::string name = pName;
    size_t len = name.size();
    // A ".dll" suffix in any case is stripped, the base is lowercased and wrapped:
    // "VyrWinDisp.DLL" becomes "libvyrwindisp.so". Names without the suffix pass through
    // unchanged.
    if (len > 4 && strcasecmp(name.c_str() + len - 4, ".dll") == 0) {
        std::string base = name.substr(0, len - 4);
        for (char& c : base)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        out = "lib" + base + ".so";
    } else {
        out = name;
    }
    return 1;
}

std::string CoreLibraryDirectory()
{
    Dl_info info;
    // Asks the loader which file holds this exported function, which gives the directory of the
    // library this code was linked into.
    if (dladdr(reinterpret_cast<void*>(&VyrPlatformSearchLibrary), &info) && info.dli_fname)
        return DirectoryOf(info.dli_fname);
    return std::string();
}

// --- clocks ---
class SystemClock : public VyrPlatformClock {
public:
    // Truncates microseconds to 32 bits of milliseconds: 5,000,123 us gives 5000 ms, and the value
    // wraps once the monotonic counter passes 2^32 ms.
    uint32_t GetMilliseconds() override { return uint32_t(GetMicroseconds() / 1000u); }
    uint64_t GetMicroseconds() override
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Seconds scaled to microseconds plus nanoseconds divided down: 3 s and 250,000 ns give
        // 3,000,250 us.
        return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
    }
};
SystemClock static_SystemClock;
VyrPlatformClock* static_pClock = &static_SystemClock;

// --- dialogs ---
enumVyrDialogChoice DefaultReport(enumVyrDialogKind Kind, const char* pText, void*)
{
    // An error report follows the debugger message that already printed its text.
    if (Kind != VYR_DIALOG_ERROR) {
        // Error reports are not printed here. Every other kind is written and ends with exactly
        // one newline.
        fputs(pText, stderr);
        size_t len = strlen(pText);
        if (len == 0 || pText[len - 1] != '\n')
            fputc('\n', stderr);
        fflush(stderr);
    }
    if (Kind == VYR_DIALOG_ERROR || Kind == VYR_DIALOG_ASSERTION) {
        // Read on each report, so changing VYR_ASSERT while the process runs takes effect at the
        // next report.
        const char* pMode = getenv("VYR_ASSERT");
        if (pMode && strcasecmp(pMode, "abort") == 0)
            return VYR_DIALOG_ABORT;
        if (pMode && strcasecmp(pMode, "break") == 0)
            return VYR_DIALOG_BREAK;
    }
    return VYR_DIALOG_CONTINUE;
}

void DefaultMessageBox(const char* pTitle, const char* pText, void*)
{
    fprintf(stderr, "[%s]\n%s\n", pTitle ? pTitle : "", pText ? pText : "");
    fflush(stderr);
}

const VyrDialogHook static_DefaultHook = {DefaultReport, DefaultMessageBox, nullptr};
const VyrDialogHook* static_pHook = &static_DefaultHook;

}  // namespace

int VyrPlatformSearchLibrary(const char* pName, char* pPath, int PathLen)
{
    if (!pName || !*pName || !pPath || PathLen <= 0)
        return 0;
    std::string file;
    int bSystem = 0;
    // On failure pPath tells what was tried, for the caller's message.
    std::string tried;
    // Writes the list of attempts into pPath, truncated by snprintf to PathLen, and returns 0, so
    // every failure path leaves a readable message.
    auto fail = [&]() {
        snprintf(pPath, size_t(PathLen), "%s", tried.c_str());
        return 0;
    };
    if (!MapLibraryName(pName, file, bSystem)) {
        VYR_PLATFORM_TRACE("library '%s' has no equivalent on this platform\n", pName);
        tried = "no equivalent on this platform";
        return fail();
    }
    std::vector<std::string> dirs;
    // System libraries skip the directory search and go straight to the loader's own path.
    if (!bSystem) {
        dirs.push_back(DirectoryOf(VyrPlatformGetModuleFileName()));
        dirs.push_back(CoreLibraryDirectory());
        if (const char* pEnv = getenv("VYR_PLUGIN_PATH")) {
            std::string list = pEnv;
            size_t start = 0;
            // Splits on ':' and drops empty fields: "a::b:" adds "a" and "b". The loop ends once
            // start passes the end of the string.
            while (start <= list.size()) {
                size_t end = list.find(':', start);
                if (end == std::string::npos)
                    end = list.size();
                if (end > start)
                    dirs.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    std::vector<std::string> seen;
    for (const std::string& dir : dirs) {
        // The program's directory and libvyrcore's directory are often the same, so duplicates and
        // empty entries are tried once or not at all.
        if (dir.empty() || std::find(seen.begin(), seen.end(), dir) != seen.end())
            continue;
        seen.push_back(dir);
        std::string candidate = dir + "/" + file;
        VYR_PLATFORM_TRACE("trying '%s'\n", candidate.c_str());
        // Each attempt is followed by ", ", and the system-path entry at the end closes the list,
        // for example "/opt/game/libx.so, libx.so on the system's library path".
        tried += candidate + ", ";
        // Only checks that the file is readable. Whether it actually loads is decided later by
        // VyrPlatformLoadLibrary.
        if (access(candidate.c_str(), R_OK) == 0) {
            if (int(candidate.size()) >= PathLen)
                return 0;
            memcpy(pPath, candidate.c_str(), candidate.size() + 1);
            return 1;
        }
    }
    tried += file + " on the system's library path";
    // The system's default search: ask the loader whether it knows the name, without keeping
    // the library loaded twice (RTLD_NOLOAD first, then a real open that is kept).
    VYR_PLATFORM_TRACE("trying '%s' on the system's library path\n", file.c_str());
    // Either handle stays open, so the later load of the bare name by VyrPlatformLoadLibrary gets
    // the same library back from the loader.
    void* h = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        h = dlopen(file.c_str(), RTLD_LAZY);
    if (!h) {
        // dlopen reports no errno of its own, so ENOENT is recorded for the caller's message.
        static_LastError = ENOENT;
        return fail();
    }
    if (int(file.size()) >= PathLen)
        return 0;
    memcpy(pPath, file.c_str(), file.size() + 1);
    return 1;
}

void* VyrPlatformLoadLibrary(const char* pPath)
{
    if (!pPath)
        return nullptr;
    // RTLD_NOW resolves all symbols at once, so a library with missing symbols fails here rather
    // than at a later call; RTLD_GLOBAL makes its symbols visible to libraries loaded after it.
    void* h = dlopen(pPath, RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* pErr = dlerror();
        VYR_PLATFORM_TRACE("loading '%s' failed: %s\n", pPath, pErr ? pErr : "");
        // Falls back to ENOEXEC when dlopen left errno at 0, so a failed load never reports "no
        // error".
        static_LastError = errno ? errno : ENOEXEC;
    }
    return h;
}

const char* VyrPlatformGetModuleFileName()
{
    // Caches the path for the life of the process. If readlink fails the buffer stays empty and is
    // tried again on the next call.
    static char static_Path[4096];
    if (!static_Path[0]) {
        ssize_t n = readlink("/proc/self/exe", static_Path, sizeof(static_Path) - 1);
        // readlink does not terminate its output, hence the explicit 0; one byte is kept free for
        // it.
        static_Path[n > 0 ? n : 0] = 0;
    }
    return static_Path;
}

int VyrPlatformGetLastError() { return static_LastError ? static_LastError : errno; }

const char* VyrPlatformGetErrorText(int Code) { return strerror(Code); }

const char* VyrPlatformGetEnv(const char* pName) { return pName ? getenv(pName) : nullptr; }

uint32_t VyrPlatformGetMilliseconds() { return static_pClock->GetMilliseconds(); }

uint64_t VyrPlatformGetMicroseconds() { return static_pClock->GetMicroseconds(); }

void VyrPlatformClock::Sleep(uint32_t ms)
{
    struct timespec ts;
    ts.tv_sec = time_t(ms / 1000u);
    ts.tv_nsec = long(ms % 1000u) * 1000000L;
    // nanosleep writes the remaining time back into ts, so an interrupted sleep resumes for only
    // what was left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void VyrPlatformSleep(uint32_t ms)
{
    // A zero wait returns at once without calling into the installed clock.
    if (ms)
        static_pClock->Sleep(ms);
}

VyrPlatformClock* VyrPlatformSetClock(VyrPlatformClock* pClock)
{
    VyrPlatformClock* pOld = static_pClock;
    // Null restores the system clock.
    static_pClock = pClock ? pClock : &static_SystemClock;
    // Returns null when the system clock was the one installed, so passing the result back to
    // VyrPlatformSetClock restores the earlier state.
    return pOld == &static_SystemClock ? nullptr : pOld;
}

enumVyrMakeDirectory VyrPlatformMakeDirectory(const char* pPath)
{
    if (mkdir(pPath, 0777) == 0)
        return VYR_MKDIR_CREATED;
    static_LastError = errno;
    // Also returned when a file, not a directory, has that name.
    if (errno == EEXIST)
        return VYR_MKDIR_EXISTS;
    if (errno == ENOENT)
        return VYR_MKDIR_PARENT_MISSING;
    return VYR_MKDIR_FAILED;
}

int VyrPlatformFileExists(const char* pPath)
{
    struct stat st;
    return pPath && stat(pPath, &st) == 0;
}

size_t VyrPlatformReadAt(FILE* pFile, uint64_t Offset, void* pDest, size_t Length)
{
    // Offsets above INT64_MAX are rejected with 0 before any read is made.
    if (!pFile || Offset > uint64_t(INT64_MAX))
        return 0;
    const int fd = fileno(pFile);
    size_t Done = 0;
    static_LastError = 0;
    while (Done < Length) {
        // pread leaves the descriptor's offset unchanged, which is why the stream's position and
        // buffer are not affected.
        ssize_t Got = pread(fd, static_cast<char*>(pDest) + Done, Length - Done, off_t(Offset + Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0) {
            // At end of file there is no error: errno is cleared too, so that the last error
            // does not fall back to one left over from an earlier call.
            if (Got < 0)
                static_LastError = errno;
            else
                errno = 0;
            break;
        }
        Done += size_t(Got);
    }
    return Done;
}

int VyrPlatformReplaceFile(const char* pFrom, const char* pTo)
{
    if (rename(pFrom, pTo) == 0)
        return 1;
    static_LastError = errno;
    return 0;
}

void VyrPlatformFailWritesPastSizeLimit()
{
    struct sigaction current;
    // Only a default disposition is replaced by SIG_IGN, so a handler the program installed itself
    // stays in place.
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
}

int VyrPlatformResolveFileName(const char* pName, char* pOut, int OutLen)
{
    if (!pName || !pOut || OutLen <= 0)
        return 0;
    std::string path = pName;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // The exact name is tried first: "Data\\Maps\\LEVEL1.map" becomes "Data/Maps/LEVEL1.map" and
    // is used as it is if it exists.
    int found = VyrPlatformFileExists(path.c_str());
    if (!found && !path.empty()) {
        // Walk the components and match each case-insensitively where the exact one is missing.
        std::string built = path[0] == '/' ? "/" : "";
        size_t pos = path[0] == '/' ? 1 : 0;
        found = 1;
        // A trailing or doubled '/' yields an empty component, which is skipped, and the loop
        // stops at the first component that has no match.
        while (pos <= path.size() && found) {
            size_t end = path.find('/', pos);
            if (end == std::string::npos)
                end = path.size();
            std::string part = path.substr(pos, end - pos);
            pos = end + 1;
            if (part.empty())
                continue;
            std::string exact = built + part;
            if (VyrPlatformFileExists(exact.c_str())) {
                built = exact;
            } else {
                // A relative name is matched against the current directory while nothing has been
                // built yet.
                DIR* d = opendir(built.empty() ? "." : built.c_str());
                std::string match;
                if (d) {
                    while (struct dirent* e = readdir(d)) {
                        // The first entry in readdir order wins when several entries differ from
                        // the component only in case.
                        if (strcasecmp(e->d_name, part.c_str()) == 0) {
                            match = e->d_name;
                            break;
                        }
                    }
                    closedir(d);
                }
                if (match.empty())
                    found = 0;
                else
                    built += match;
            }
            // The separator is added only between components, so a found file's path never ends in
            // '/'.
            if (end < path.size())
                built += "/";
        }
        if (found)
            path = built;
    }
    // A result that does not fit leaves pOut empty and returns 0, even when the file was found.
    if (int(path.size()) >= OutLen) {
        pOut[0] = 0;
        return 0;
    }
    memcpy(pOut, path.c_str(), path.size() + 1);
    return found;
}

const VyrDialogHook* VyrPlatformSetDialogHook(const VyrDialogHook* pHook)
{
    const VyrDialogHook* pOld = static_pHook;
    static_pHook = pHook ? pHook : &static_DefaultHook;
    // Returns null when the default hook was installed, so the result can be passed straight back
    // to restore it.
    return pOld == &static_DefaultHook ? nullptr : pOld;
}

int VyrPlatformDialog(enumVyrDialogKind Kind, const char* pText)
{
    // A null text reaches the hook as "", so hooks never receive null.
    enumVyrDialogChoice choice = static_pHook->pReport(Kind, pText ? pText : "", static_pHook->pUser);
    if (choice == VYR_DIALOG_ABORT)
        abort();
    // CONTINUE and BREAK return to the caller, which decides whether to call
    // VyrPlatformDebugBreak.
    return choice == VYR_DIALOG_BREAK;
}

void VyrPlatformMessageBox(const char* pTitle, const char* pText)
{
    static_pHook->pMessageBox(pTitle, pText, static_pHook->pUser);
}

void VyrPlatformDebugBreak() { raise(SIGTRAP); }

void VyrPlatformSetTraceSink(VyrPlatformTraceSink pfnSink) { static_pfnTraceSink = pfnSink; }
