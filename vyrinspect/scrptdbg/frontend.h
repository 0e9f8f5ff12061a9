// frontend.h -- what draws the debugger's windows and takes the user's clicks. The debugger
// opens a front end with its first window and closes it with its last. Three exist: the Dear
// ImGui one (one SDL window of its own), the headless one (writes every stop to the error log
// and goes on) and the tests' own.
// Builds on scrptdbg.h and dbgdlg.h.
#ifndef VYR_FRONTEND_H
#define VYR_FRONTEND_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <vector>

class VyrScriptDebugger;

class VyrDebugFrontEnd {
public:
    virtual ~VyrDebugFrontEnd() {}
    // The debugger, when it opens its list window. NOT_OK: the window cannot be shown (the
    // debugger reports it). Pair: Close.
    virtual enumOK Open(VyrScriptDebugger* pDebugger) = 0;
    // The debugger, when its list window closes and before it is deleted; safe after a failed
    // Open and twice.
    virtual void Close() = 0;
    // The windows' message handling: takes the user's input for the debugger's windows only,
    // acts on it through the windows (OnCommand, OnSelect, SetCaret) and the debugger
    // (CloseDialog), and draws the open windows. The keep-alive service calls it with bWait 0;
    // the stop loop calls it with bWait 1 while an engine is stopped, and it then waits for
    // input instead of returning at once.
    virtual void ProcessMessages(int bWait) = 0;
    // Tests and screenshots: draws the windows and reads the picture back as RGBA rows from the
    // top. 0 when the front end has no picture (base answer).
    virtual int ReadPixels(std::vector<unsigned char>& Rgba, int& Width, int& Height) { return 0; }
};

// The Dear ImGui front end on SDL2; null (with a note) when no video is to be had, or when SDL's
// video driver is "dummy" and bAllowDummy is 0.
VyrDebugFrontEnd* VyrCreateImGuiFrontEnd(int bAllowDummy);
// The headless front end.
VyrDebugFrontEnd* VyrCreateNullFrontEnd();
// The front end for this process: the ImGui one, or the headless one (with a note saying why)
// when SDL's video driver is "dummy" or video cannot start.
VyrDebugFrontEnd* VyrCreatePlatformFrontEnd();

#endif
