// platform.h -- the engine's narrow view of the operating system.
//
// Everything the kernel needs of the OS goes through here: libraries by name, the running
// program's file name, last-error codes, the clocks, directories, file names that games wrote
// with another case, and the developer dialogs. One interface, one folder per backend
// (posix/ now); no other file of the engine includes an OS header or reads the OS clock.
#ifndef VYR_PLATFORM_H
#define VYR_PLATFORM_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32)
#define VYR_EXPORT __declspec(dllexport)
#else
#define VYR_EXPORT __attribute__((visibility("default")))
#endif

// --- libraries ---------------------------------------------------------------------------
// Names are given as the engine's library table writes them ("vyrwindisp.dll"); the layer maps
// them to this platform's file names ("libvyrwindisp.so") and to the equivalents of required
// system libraries. Search order: the running program's directory, the directory of
// libvyrcore, the directories in VYR_PLUGIN_PATH, the system's default search.

// Looks the library up; on success copies the full path (or the bare name the system loader
// will resolve) into pPath and returns 1. Returns 0 when not found or when the name has no
// equivalent on this platform; pPath then tells what was tried (the files by their real names,
// comma-separated) for the caller's message. Every candidate path is traced at debug level.
VYR_EXPORT int VyrPlatformSearchLibrary(const char* pName, char* pPath, int PathLen);
// Loads a library by the path VyrPlatformSearchLibrary found; never unloaded. 0 on failure
// (VyrPlatformGetLastError then tells why).
VYR_EXPORT void* VyrPlatformLoadLibrary(const char* pPath);

// --- process -----------------------------------------------------------------------------
// Full path of the running program ("" when unknown).
VYR_EXPORT const char* VyrPlatformGetModuleFileName();
// Last OS error code of this thread, and a text for a code.
VYR_EXPORT int VyrPlatformGetLastError();
VYR_EXPORT const char* VyrPlatformGetErrorText(int Code);
// Value of an environment variable, or null.
VYR_EXPORT const char* VyrPlatformGetEnv(const char* pName);

// --- clocks ------------------------------------------------------------------------------
// The clock is replaceable: tests install a manual clock and advance it by hand.
class VYR_EXPORT VyrPlatformClock {
public:
    virtual ~VyrPlatformClock() {}
    virtual uint32_t GetMilliseconds() = 0;  // tick count, wraps after 49.7 days
    virtual uint64_t GetMicroseconds() = 0;  // monotonic microsecond counter
    // Gives the processor away for about ms milliseconds (the system clock sleeps; a manual
    // clock of the tests advances its time instead).
    virtual void Sleep(uint32_t ms);
};
VYR_EXPORT uint32_t VyrPlatformGetMilliseconds();
VYR_EXPORT uint64_t VyrPlatformGetMicroseconds();
// The play loop between cycles when nothing is due: sleeps through the installed clock.
VYR_EXPORT void VyrPlatformSleep(uint32_t ms);
// Installs a clock (null: the system clock again); returns the clock that was installed.
VYR_EXPORT VyrPlatformClock* VyrPlatformSetClock(VyrPlatformClock* pClock);

// --- directories and files ---------------------------------------------------------------
enum enumVyrMakeDirectory {
    VYR_MKDIR_CREATED = 0,
    VYR_MKDIR_EXISTS = 1,          // the directory (or a file of that name) is already there
    VYR_MKDIR_PARENT_MISSING = 2,  // a directory on the way does not exist
    VYR_MKDIR_FAILED = 3           // anything else: VyrPlatformGetLastError tells
};
VYR_EXPORT enumVyrMakeDirectory VyrPlatformMakeDirectory(const char* pPath);

// Built paths use this separator; both '\\' and '/' are accepted on input.
#if defined(_WIN32)
#define VYR_PATH_SEPARATOR '\\'
#else
#define VYR_PATH_SEPARATOR '/'
#endif
inline int VyrIsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Turns a game's file name into one this platform can open: every '\\' becomes the platform
// separator and, when the file does not exist with its exact case, each component is matched
// case-insensitively in its directory. Writes the result into pOut and returns 1 when the file
// was found, else writes the separator-converted name and returns 0.
VYR_EXPORT int VyrPlatformResolveFileName(const char* pName, char* pOut, int OutLen);
// 1 when a file or directory of that name exists.
VYR_EXPORT int VyrPlatformFileExists(const char* pPath);
// Reads Length bytes at Offset of an open file with one positioned read (repeated only when the
// system returns less), leaving the stream's position and buffer alone; the stream must hold no
// unwritten data. Returns the bytes read: fewer at the end of the file (VyrPlatformGetLastError
// is then 0) or on an error (it tells which).
VYR_EXPORT size_t VyrPlatformReadAt(FILE* pFile, uint64_t Offset, void* pDest, size_t Length);
// Atomically replaces pTo by pFrom (same directory). 1 on success.
VYR_EXPORT int VyrPlatformReplaceFile(const char* pFrom, const char* pTo);
// Makes a write past the process's file-size limit fail with an error (EFBIG) like any other
// failed write, instead of ending the process with a signal. Called once at engine startup;
// a signal handler the program installed itself is left alone.
VYR_EXPORT void VyrPlatformFailWritesPastSizeLimit();

// --- developer dialogs -------------------------------------------------------------------
// Reports, assertions and the information message box are shown through a replaceable hook.
// The default prints to standard error and continues; the environment variable VYR_ASSERT set
// to "abort" or "break" makes error reports and assertions abort the process or raise SIGTRAP.
enum enumVyrDialogKind {
    VYR_DIALOG_STDERR = 0,     // short-form report made while no error handler exists
    VYR_DIALOG_MESSAGE = 1,    // debugger message: plain output, no choice
    VYR_DIALOG_ERROR = 2,      // error report: abort / break / continue
    VYR_DIALOG_ASSERTION = 3   // assertion: abort / break / continue
};
enum enumVyrDialogChoice {
    VYR_DIALOG_CONTINUE = 0,
    VYR_DIALOG_BREAK = 1,
    VYR_DIALOG_ABORT = 2
};
struct VyrDialogHook {
    // Shows a report or assertion text; returns the developer's choice.
    enumVyrDialogChoice (*pReport)(enumVyrDialogKind Kind, const char* pText, void* pUser);
    // Shows an information box (title, text).
    void (*pMessageBox)(const char* pTitle, const char* pText, void* pUser);
    void* pUser;
};
// Installs a hook (null: the default); returns the hook that was installed before.
VYR_EXPORT const VyrDialogHook* VyrPlatformSetDialogHook(const VyrDialogHook* pHook);
// Shows a text through the hook and carries out the choice: ABORT ends the process, BREAK is
// returned as 1 so the caller can break into the debugger (VyrPlatformDebugBreak).
VYR_EXPORT int VyrPlatformDialog(enumVyrDialogKind Kind, const char* pText);
VYR_EXPORT void VyrPlatformMessageBox(const char* pTitle, const char* pText);
// Breaks into an attached debugger (SIGTRAP); without one the process stops.
VYR_EXPORT void VyrPlatformDebugBreak();

// --- traces ------------------------------------------------------------------------------
// The layer's own traces (each library path tried) go to a sink that the report code installs
// while a debug center can take them; it writes the text when the debugging level is above
// `Above`. Without a sink they are dropped. The layer includes nothing of the engine above it.
typedef void (*VyrPlatformTraceSink)(int Above, const char* pPrettyFunction, const char* pFormat,
                                     va_list Args);
VYR_EXPORT void VyrPlatformSetTraceSink(VyrPlatformTraceSink pfnSink);

#endif
