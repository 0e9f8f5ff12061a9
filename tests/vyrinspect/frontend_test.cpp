// frontend_test.cpp -- the Dear ImGui front end under SDL's dummy driver (it draws, keeps its
// window's events apart, closes on its window's close event and gives SDL back); a stop in a
// headless vyrrun run reached by --break, with --watch; and the screenshot of the debugger on a
// real X screen when Xvfb starts (written to VYR_DEBUGGER_SCREENSHOT when that is set).
#include "tests/vyrinspect/dbgtest.h"

#include "tests/support/support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// SDL's X11 video driver loads system libraries (X, D-Bus) that keep a few allocations until
// the process ends, and unloads them first, so the leak checker cannot tell them by name: the
// screenshot test leaves what it allocates on an X screen out of the leak check (the dummy
// driver test checks the same front end with the leak check on).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
struct NoLeakCheck {
    NoLeakCheck()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~NoLeakCheck()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};

namespace {

VyrDebugFrontEnd* g_pImGui = nullptr;
VyrDebugFrontEnd* MakeImGuiFrontEnd()
{
    g_pImGui = VyrCreateImGuiFrontEnd(1);
    return g_pImGui;
}

// Pixels that differ from the top left one: the picture is more than a cleared screen.
size_t DrawnPixels(const std::vector<unsigned char>& rgba)
{
    size_t n = 0;
    for (size_t i = 4; i + 3 < rgba.size(); i += 4)
        n += memcmp(&rgba[i], &rgba[0], 3) != 0;
    return n;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<unsigned char> row(size_t(width) * 3);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++)
                memcpy(&row[size_t(x) * 3], &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4], 3);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return ok;
}

const char static_Script[] = "BEGIN DemoWorld;\n"
                             "// A score that grows with each turn; every fifth turn it pays a bonus.\n"
                             "ONPLAYLOOPTURN:\n"
                             "    turns += 1;\n"
                             "    score += 10;\n"
                             "    IF turns == 5 THEN\n"
                             "        GOSUB BONUS;\n"
                             "    IFEND\n"
                             "    SENDMESSAGE hud \"refresh\" 250;\n"
                             "    RETURN 1;\n"
                             "\n"
                             "BONUS:\n"
                             "    score *= 2;\n"
                             "    PRINT \"bonus, score is now\" score;\n"
                             "    RETURN;\n"
                             "END;";

}  // namespace

TEST(ImGuiFrontEnd, DrawsUnderTheDummyDriverAndKeepsItsWindowsEvents)
{
    ScopedEnvironment env({"ScriptWatch=score"});
    VyrScriptDebugger::SetFrontEndFactory(&MakeImGuiFrontEnd);
    {
        ScriptRunner runner;
        ASSERT_TRUE(runner.Load(static_Script));
        runner.Run("ONPLAYLOOPTURN");
        ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_VARIABLES), OK);
        ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_MESSAGES), OK);
        ASSERT_EQ(Debugger()->OpenDialog(VYR_DEBUGDLG_SCRIPTTEXT), OK);
        ASSERT_NE(g_pImGui, nullptr);
        Debugger()->SelectEngine(&runner.Engine);
        for (int i = 0; i < 3; i++)
            Debugger()->VyrCallback(nullptr);
        std::vector<unsigned char> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(g_pImGui->ReadPixels(rgba, w, h));
        EXPECT_GT(w, 0);
        EXPECT_GT(DrawnPixels(rgba), size_t(w * h / 20));

        // A close event of another window leaves the debugger alone; one of its own closes all.
        SDL_Window* pOurs = nullptr;
        for (Uint32 id = 1; id < 16 && !pOurs; id++)
            pOurs = SDL_GetWindowFromID(id);
        ASSERT_NE(pOurs, nullptr);
        SDL_Event close = {};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(pOurs) + 100;
        SDL_PushEvent(&close);
        Debugger()->VyrCallback(nullptr);
        EXPECT_TRUE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));
        SDL_Event kept = {};
        EXPECT_EQ(SDL_PeepEvents(&kept, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT), 1);  // still there for its owner
        EXPECT_EQ(kept.window.windowID, SDL_GetWindowID(pOurs) + 100);
        close.window.windowID = SDL_GetWindowID(pOurs);
        SDL_PushEvent(&close);
        Debugger()->VyrCallback(nullptr);
        EXPECT_FALSE(Debugger()->IsDialogOpen(VYR_DEBUGDLG_SCRIPTLIST));
    }
    VyrScriptDebugger::SetFrontEndFactory(nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(Vyrrun, BreakAndWatchStopAHeadlessRun)
{
    TempDir dir;
    std::string script = dir.Write("kernel.scr", "BEGIN KernelScript;\n"
                                                 "ONSTARTUP:\n"
                                                 "  a = 1;\n"
                                                 "  a += 1;\n"
                                                 "  RETURN;\n"
                                                 "END;");
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\n");
    std::string command = std::string(VYRRUN_PATH) + " --script " + script + " --break " + script +
                          ":4 --watch a --cycles 1 -- " + ini + " >/dev/null 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    std::string log = ReadFileText(dir.File("errors.log"));
    EXPECT_NE(log.find("Script debugger stop: User breakpoint  [KernelScript] at line 4: a += 1;  watch: a = 1"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Script debugger stop:", log.find("Script debugger stop:") + 1), std::string::npos) << log;
}

// Starts Xvfb on a free display (it tells the number once it is ready); kills it at the end.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        // -noreset: the server stays up between clients (a reset refuses the next client a moment).
        const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(), "-screen",  "0",
                              "1024x768x24", "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawnp(&m_Pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_Pid = 0;
            close(fds[0]);
            return;
        }
        // Xvfb writes the number, then a line end, once it accepts connections; the pipe stays
        // open until the line end is in (Xvfb gives up when it cannot write it).
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (c == '\n' && !number.empty())
            m_Display = ":" + number;
    }
    ~Xvfb()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = 0;
    std::string m_Display;
};

// The debugger at a breakpoint on a real X screen. The picture goes to the file named by
// VYR_DEBUGGER_SCREENSHOT (docs/debugger.png is made this way, see docs/debugger.md).
TEST(DebuggerScreenshot, UnderXvfb)
{
    Xvfb server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb cannot start here (not installed, or no display free): no screenshot taken";
    NoLeakCheck noLeakCheck;
    RecordingHook hook;  // what the debugger reports goes into a failure's message
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ManualClock clock;  // message due times stand still in the picture
    ScopedEnvironment env({"ScriptBreakpoints=DemoWorld:13", "ScriptWatch=score turns"});
    static std::vector<unsigned char> rgba;
    static int w = 0, h = 0;
    VyrScriptDebugger::SetFrontEndFactory([]() -> VyrDebugFrontEnd* {
        // The real front end, answered by the test: a few frames for ImGui's layout, a picture, Go.
        class Shooter : public VyrDebugFrontEnd {
        public:
            enumOK Open(VyrScriptDebugger* p) override
            {
                m_pDebugger = p;
                m_pReal = VyrCreateImGuiFrontEnd(0);
                return m_pReal ? m_pReal->Open(p) : NOT_OK;
            }
            void Close() override
            {
                if (m_pReal)
                    m_pReal->Close();
                delete m_pReal;
                m_pReal = nullptr;
            }
            void ProcessMessages(int bWait) override
            {
                if (!bWait)
                    return;
                m_pDebugger->OpenDialog(VYR_DEBUGDLG_VARIABLES);
                m_pDebugger->OpenDialog(VYR_DEBUGDLG_MESSAGES);
                for (int i = 0; i < 3; i++)
                    m_pReal->ReadPixels(rgba, w, h);
                m_pDebugger->Go();
            }
            ~Shooter() override { Close(); }

        private:
            VyrScriptDebugger* m_pDebugger = nullptr;
            VyrDebugFrontEnd* m_pReal = nullptr;
        };
        return new Shooter;
    });
    {
        ScriptRunner runner;
        VyrScriptEngine kernel;  // a second engine in the list
        ASSERT_TRUE(runner.Load(static_Script));
        for (int turn = 0; turn < 5; turn++)
            runner.Run("ONPLAYLOOPTURN");
        ASSERT_EQ(runner.Output(), "\"bonus, score is now\" 100\n");
    }
    VyrScriptDebugger::SetFrontEndFactory(nullptr);
    ASSERT_GT(w, 0) << "the debugger window was not drawn on " << server.Display() << "; reports:\n" << hook.All();
    EXPECT_GT(DrawnPixels(rgba), size_t(w * h / 20));
    // Without a file asked for, the picture goes to a folder of the test's own, not wherever the
    // test happens to run.
    TempDir dir;
    const char* pOut = getenv("VYR_DEBUGGER_SCREENSHOT");
    EXPECT_TRUE(WritePng(pOut && *pOut ? std::string(pOut) : dir.File("debugger.png"), w, h, rgba));
}
