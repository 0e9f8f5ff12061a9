// vyrrun.cpp -- the game host. It hands its command line to the engine (VyrStartup, console
// form), runs the play loop, shuts the engine down and tells where the logs were written.
// Options of its own come before "--"; everything after "--" goes to the engine unchanged:
//   vyrrun [--cycles N] [--ms N] [--step-ms N] [--script FILE] [--events FILE] [--screenshot CYCLE:FILE]...
//          [--plugin FILE]... [--break SCRIPT:LINE] [--watch NAME] [--architecture] [--help]
//          [--] [engine arguments...]
// The host's kernel script creates one world, so "vyrrun game.wad" runs the game in the
// archive; --script replaces that kernel script by a file. With --cycles, --ms, --events or
// --screenshot the host runs the cycles itself (stopping early, feeding the input events of the
// file at their cycles through the default display once a view is open, writing the default
// display's picture after the cycles asked for), so a game can run headless in scripts and
// tests. Between cycles the play loop sleeps until the next frame is due; with --step-ms the
// host's own clock replaces the system's, every cycle lasts exactly that long and nothing
// waits, so a run gives the same pictures every time. --break and --watch
// hand script breakpoints and watched variables to the script debugger (through the process
// environment, which the debugger plug-in reads when it starts).
// Builds on the startup interface, the kernel, the worlds, the output handler and its default
// display, the input event records and the raster library's screenshot files.
#include "tools/vyrrun/events.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/display/event.h"
#include "vyrcore/error/errorhnd.h"
#include "vyrcore/display/display.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/platform/platform.h"
#include "vyrcore/world/world.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// The host's kernel script: one world of the default class, from the archives on the command
// line or in the configuration.
const char static_HostKernelScript[] =
    "BEGIN VyrrunKernelScript;\r\n"
    "ONSTARTUP:\r\n"
    "  CREATEWORLD;\r\n"
    "  RETURN;\r\n"
    "END;\r\n";

// A --screenshot: the default display's picture after the play-loop cycle of its number.
// The clock of --step-ms: it moves only when the host ends a cycle, and a wait of the engine
// passes it on at once.
class StepClock : public VyrPlatformClock {
public:
    uint32_t GetMilliseconds() override { return uint32_t(m_Us / 1000u); }
    uint64_t GetMicroseconds() override { return m_Us; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Advance(uint32_t ms) { m_Us += uint64_t(ms) * 1000u; }

private:
    uint64_t m_Us = 1000000;  // every run starts at the same second
};

struct Screenshot {
    unsigned long Cycle;
    std::string File;
    bool bTaken;
};

void Usage(FILE* f)
{
    fprintf(f,
            "usage: vyrrun [options] [--] [engine arguments...]\n"
            "Starts the Vyr engine, runs its play loop until the exit flag rises, and shuts it down.\n"
            "\n"
            "options:\n"
            "  --cycles N      stop after at most N play-loop cycles\n"
            "  --ms N          stop after at most N milliseconds of play\n"
            "  --step-ms N     a clock of the host's own: every cycle lasts exactly N ms (1 to\n"
            "                  1000) of the engine's time and nothing waits, so every run of a\n"
            "                  game with the same events gives the same pictures\n"
            "  --script FILE   use FILE as the kernel script (default: create one world)\n"
            "  --events FILE   feed the input events of FILE to the game (see below)\n"
            "  --screenshot CYCLE:FILE\n"
            "                  after play-loop cycle CYCLE write the default view's picture to\n"
            "                  FILE as an 8-bit BMP (repeatable)\n"
            "  --plugin FILE   load the plug-in library FILE before the engine starts, so that its\n"
            "                  classes can be named in the configuration or scripts (repeatable)\n"
            "  --break SCRIPT:LINE  stop the script debugger at LINE (1 is the first) of a script:\n"
            "                  SCRIPT is its file, its name (BEGIN name;) or its resource ID\n"
            "  --watch NAME    show variable NAME whenever the script debugger stops\n"
            "                  (without a screen every stop is written to the error log)\n"
            "  --architecture  write the machine's type sizes and byte order to the logs\n"
            "  --help          show this text\n"
            "\n"
            "Engine arguments: a configuration file (name.ini) or \"-ini file\"; without one the\n"
            "engine tries vyrrun.ini next to the program, then server.ini and vyr.ini here.\n"
            "Arguments not starting with \"--\" go to the engine even without \"--\".\n"
            "A game archive (name.wad) given as an engine argument is the world's archive.\n"
            "\n"
            "Events file: one event per line, \"CYCLE TYPE ARGUMENTS\"; the event is given before\n"
            "play-loop cycle CYCLE (1 is the first) to the default view's display, which passes it\n"
            "on as a window's event (display, rendering engines, overlay, world, kernel, sound);\n"
            "while no view is open, to every world and then the kernel.\n"
            "  CYCLE mousemove X Y       CYCLE buttondown X Y BUTTON   CYCLE buttonup X Y BUTTON\n"
            "  CYCLE keydown KEY         CYCLE keyup KEY\n"
            "BUTTON is 0 (left) or 1 (right); KEY is a key code number, a letter or digit, or\n"
            "one of UP DOWN LEFT RIGHT PAD7 PAD9 PAD1 PAD3 PAD5 ESCAPE TAB SPACE RETURN INSERT\n"
            "DELETE PLUS MINUS BACKSPACE SHIFT CONTROL ALT F1 ... F10.\n"
            "Blank lines and lines starting with '#' are skipped.\n");
}

// SCRIPT:LINE with a line from 1 on.
bool IsBreakpoint(const char* pText)
{
    const char* pColon = strrchr(pText, ':');
    unsigned long line = 0;
    return pColon && pColon != pText && VyrParseCount(pColon + 1, line) && line >= 1 && line <= 0x7FFFFFFFul;
}

// Appends an item to a comma-separated list in the process environment.
void AppendEnvironmentList(const char* pName, const char* pItem)
{
    const char* pOld = getenv(pName);
    std::string value = pOld && *pOld ? std::string(pOld) + "," + pItem : std::string(pItem);
    setenv(pName, value.c_str(), 1);
}

// Reads the whole of a text file; false with a message.
bool ReadText(const char* pPath, std::string& text, std::string& error)
{
    FILE* f = fopen(pPath, "rb");
    if (!f) {
        error = std::string("cannot open script '") + pPath + "': " + strerror(errno);
        return false;
    }
    char buffer[4096];
    size_t n;
    text.clear();
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    bool bad = ferror(f) != 0;
    int saved = errno;  // a folder opens like a file and fails its first read: "Is a directory"
    fclose(f);
    if (bad) {
        error = std::string("cannot read script '") + pPath + "': " + strerror(saved ? saved : EIO);
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        error = std::string("script '") + pPath + "' is not a text file";
        return false;
    }
    return true;
}

// Gives one event to the game as a window would: through the default display's filter chain
// once a view is open; before that, to every world, then to the kernel (F1 to F5, X).
void DeliverEvent(VyrKernel* pKernel, VyrInteractionEvent& event)
{
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (VyrDisplay* pDisplay = pHandler ? pHandler->GetDefaultDisplay() : nullptr) {
        pDisplay->ProcessInteractionEvent(&event);
        return;
    }
    for (VyrWorld* pWorld = pKernel->GetWorldList(); pWorld; pWorld = pWorld->GetNext())
        pWorld->InputFilter(&event, nullptr);
    pKernel->InputFilter(&event, nullptr);
}

// "CYCLE:FILE" with a cycle from 1 on and a file name.
bool ParseScreenshot(const char* pText, Screenshot& shot)
{
    const char* pColon = pText ? strchr(pText, ':') : nullptr;
    if (!pColon || !pColon[1])
        return false;
    std::string cycle(pText, size_t(pColon - pText));
    shot.File = pColon + 1;
    shot.bTaken = false;
    return VyrParseCount(cycle.c_str(), shot.Cycle) && shot.Cycle > 0;
}

// Writes the default display's picture; false with a message.
bool TakeScreenshot(const Screenshot& shot)
{
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    VyrDisplay* pDisplay = pHandler ? pHandler->GetDefaultDisplay() : nullptr;
    VyrRenderBuffer* pBuffer = pDisplay ? pDisplay->GetRenderBuffer() : nullptr;
    if (!pBuffer || pBuffer->GetSizeX() <= 0) {
        fprintf(stderr, "vyrrun: no picture to write to '%s' after cycle %lu: no view is open\n", shot.File.c_str(),
                shot.Cycle);
        return false;
    }
    if (pBuffer->WriteScreenShot(shot.File.c_str()) != OK) {
        fprintf(stderr, "vyrrun: cannot write the picture of cycle %lu to '%s'\n", shot.Cycle, shot.File.c_str());
        return false;
    }
    printf("vyrrun: picture of cycle %lu written to %s\n", shot.Cycle, shot.File.c_str());
    return true;
}

// A log name as the user can open it from anywhere: relative names are completed with the
// directory the engine ran in.
std::string FullPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

void PrintLog(const char* pWhat, const std::string& path)
{
    if (path.empty()) {
        printf("vyrrun: %-13s standard error\n", pWhat);
        return;
    }
    const char* pState = VyrPlatformFileExists(path.c_str()) ? "" : " (not written: nothing to log)";
    printf("vyrrun: %-13s %s%s\n", pWhat, FullPath(path).c_str(), pState);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long maxCycles = 0, maxMs = 0, stepMs = 0;
    bool bCycles = false, bMs = false, bArchitecture = false;
    const char* pScriptFile = nullptr;
    const char* pEventsFile = nullptr;
    std::vector<Screenshot> shots;
    std::vector<const char*> plugins;
    std::vector<char*> engineArgs;
    engineArgs.push_back(argv[0]);
    bool bEngineOnly = false;
    for (int i = 1; i < argc; i++) {
        const char* pArg = argv[i];
        if (bEngineOnly || strncmp(pArg, "--", 2) != 0) {
            engineArgs.push_back(argv[i]);
        } else if (strcmp(pArg, "--") == 0) {
            bEngineOnly = true;
        } else if (strcmp(pArg, "--help") == 0) {
            Usage(stdout);
            return 0;
        } else if (strcmp(pArg, "--architecture") == 0) {
            bArchitecture = true;
        } else if (strcmp(pArg, "--script") == 0 || strcmp(pArg, "--events") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                fprintf(stderr, "vyrrun: %s needs a file name\n", pArg);
                return 2;
            }
            (pArg[2] == 's' ? pScriptFile : pEventsFile) = argv[++i];
        } else if (strcmp(pArg, "--screenshot") == 0) {
            Screenshot shot;
            if (i + 1 >= argc || !ParseScreenshot(argv[i + 1], shot)) {
                fprintf(stderr, "vyrrun: --screenshot needs CYCLE:FILE with a cycle from 1 on, got '%s'\n",
                        i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            i++;
            shots.push_back(shot);
        } else if (strcmp(pArg, "--plugin") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                fprintf(stderr, "vyrrun: --plugin needs a file name\n");
                return 2;
            }
            plugins.push_back(argv[++i]);
        } else if (strcmp(pArg, "--break") == 0) {
            if (i + 1 >= argc || !IsBreakpoint(argv[i + 1])) {
                fprintf(stderr, "vyrrun: --break needs SCRIPT:LINE (LINE from 1 on), got '%s'\n", i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            AppendEnvironmentList("VYR_SCRIPT_BREAKPOINTS", argv[++i]);
        } else if (strcmp(pArg, "--watch") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                fprintf(stderr, "vyrrun: --watch needs a variable name\n");
                return 2;
            }
            AppendEnvironmentList("VYR_SCRIPT_WATCH", argv[++i]);
        } else if (strcmp(pArg, "--step-ms") == 0) {
            if (i + 1 >= argc || !VyrParseCount(argv[i + 1], stepMs) || stepMs < 1 || stepMs > 1000) {
                fprintf(stderr, "vyrrun: --step-ms needs a number of milliseconds from 1 to 1000, got '%s'\n",
                        i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            i++;
        } else if (strcmp(pArg, "--cycles") == 0 || strcmp(pArg, "--ms") == 0) {
            bool bIsCycles = pArg[2] == 'c';
            unsigned long value = 0;
            if (i + 1 >= argc || !VyrParseCount(argv[i + 1], value)) {
                fprintf(stderr, "vyrrun: %s needs a whole number, got '%.40s'\n", pArg, i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            i++;
            (bIsCycles ? maxCycles : maxMs) = value;
            (bIsCycles ? bCycles : bMs) = true;
        } else {
            fprintf(stderr, "vyrrun: unknown option '%s' (engine arguments go after \"--\")\n", pArg);
            Usage(stderr);
            return 2;
        }
    }
    engineArgs.push_back(nullptr);

    std::string error, script;
    std::vector<VyrTimedEvent> events;
    if (pEventsFile && !VyrReadEventsFile(pEventsFile, events, error)) {
        fprintf(stderr, "vyrrun: %s\n", error.c_str());
        return 2;
    }
    if (pScriptFile && !ReadText(pScriptFile, script, error)) {
        fprintf(stderr, "vyrrun: %s\n", error.c_str());
        return 2;
    }
    for (const char* pPlugin : plugins)
        if (!VyrPlatformLoadLibrary(pPlugin)) {
            fprintf(stderr, "vyrrun: cannot load plug-in '%s'\n", pPlugin);
            return 2;
        }
    StepClock stepClock;
    VyrPlatformClock* pSystemClock = stepMs ? VyrPlatformSetClock(&stepClock) : nullptr;
    // The engine prepares its own copy of the kernel script; this text stays as it is.
    VyrKernel::m_staticKernelScript = pScriptFile ? script.c_str() : static_HostKernelScript;

    VyrKernel* pKernel = VyrStartup(nullptr, int(engineArgs.size() - 1), engineArgs.data());
    if (!pKernel) {
        if (pSystemClock)
            VyrPlatformSetClock(pSystemClock);
        fprintf(stderr, "vyrrun: the engine failed to start (see the messages above)\n");
        return 1;
    }
    // Shutdown frees the log names: keep them for the summary.
    std::string errorLog, configLog, debugLog;
    if (global_pErrorHandler) {
        errorLog = global_pErrorHandler->GetErrorFilename() ? global_pErrorHandler->GetErrorFilename() : "";
        configLog = global_pErrorHandler->GetConfigFilename() ? global_pErrorHandler->GetConfigFilename() : "";
    }
    int debugLevel = 0;
    if (global_pDebugCenter) {
        debugLevel = global_pDebugCenter->DebuggingLevel;
        if (debugLevel != 0 && global_pDebugCenter->pDebugFilename)
            debugLog = global_pDebugCenter->pDebugFilename;
    }
    if (bArchitecture)
        pKernel->TestArchitecture();
    // The host's own kernel script exists to start one world: without it there is no game.
    const bool bNoGame = !pScriptFile && !pKernel->GetWorldList();
    if (bNoGame)
        fprintf(stderr, "vyrrun: no game world could be started (see the messages above)\n");

    unsigned long cycles = 0;
    enumOK result = OK;
    if (bNoGame) {
        result = NOT_OK;
    } else if (!bCycles && !bMs && !stepMs && events.empty() && shots.empty()) {
        result = VyrPlayloop();
    } else {
        // In cycle order (lines of one cycle keep their order): each cycle takes the events
        // from where the last one stopped, so long events files cost one pass.
        std::stable_sort(events.begin(), events.end(),
                         [](const VyrTimedEvent& a, const VyrTimedEvent& b) { return a.Cycle < b.Cycle; });
        size_t next = 0;
        const uint32_t start = VyrPlatformGetMilliseconds();
        while (pKernel->GetExitFlag() == 0) {
            if (bCycles && cycles >= maxCycles)
                break;
            if (bMs && VyrPlatformGetMilliseconds() - start >= maxMs)
                break;
            for (; next < events.size() && events[next].Cycle <= cycles + 1; next++)
                DeliverEvent(pKernel, events[next].Event);
            pKernel->Update();
            cycles++;
            for (Screenshot& shot : shots)
                if (shot.Cycle == cycles) {
                    shot.bTaken = true;
                    if (!TakeScreenshot(shot))
                        result = NOT_OK;
                }
            // Nothing is due before the next frame: the processor is given away meanwhile. A
            // run with a cycle limit and no view has no frames to wait for and goes at full
            // speed; without a cycle limit it yields as the play loop does.
            VyrOutputHandler* pHandler = VyrGetOutputHandler();
            if (stepMs)
                stepClock.Advance(uint32_t(stepMs));
            else if (pKernel->GetExitFlag() == 0 && !(bCycles && cycles >= maxCycles) && pHandler &&
                     (pHandler->GetViewCount() > 0 || !bCycles))
                pHandler->WaitForNextFrame();
        }
        for (const Screenshot& shot : shots)
            if (!shot.bTaken) {
                fprintf(stderr, "vyrrun: the run ended before cycle %lu: '%s' was not written\n", shot.Cycle,
                        shot.File.c_str());
                result = NOT_OK;
            }
        printf("vyrrun: %lu cycle%s run, %s\n", cycles, cycles == 1 ? "" : "s",
               pKernel->GetExitFlag() ? "the engine raised its exit flag" : "stopped by the host");
    }
    enumOK shutdown = VyrShutdown();
    if (pSystemClock)
        VyrPlatformSetClock(pSystemClock);

    PrintLog("error log:", errorLog);
    PrintLog("config log:", configLog);
    if (debugLog.empty())
        printf("vyrrun: %-13s standard error (DEBUGLEVEL is 0)\n", "debug log:");
    else
        PrintLog("debug log:", debugLog);
    return (result == OK && shutdown == OK) ? 0 : 1;
}
