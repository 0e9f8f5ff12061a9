// game_test.cpp -- a small game run with the real window display: an archive whose world
// script opens a view with the block renderer (blockrend.h), loads its palette and counts its
// key events, started through the kernel or the game host vyrrun. Under SDL's dummy video
// driver: a held key reaches the world once down and once up, the colour modes show entry 255
// of the loaded palette, Alt+F4 and the window's close end the game, and vyrrun's
// --screenshot writes the picture the window shows. Under a virtual X server
// (xvfb_test.sh): the X screen shows exactly what the engine's screenshot holds.
#include "tests/support/archbuild.h"
#include "tests/support/kernelgame.h"
#include "tests/support/support.h"
#include "tests/vyrwindisp/blockrend.h"
#include "tests/vyrwindisp/sdlevents.h"
#include "tools/assetlib/records.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/world/world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const int kWidth = 96, kHeight = 64;

// The game's palette (resource 21): entry 0 black, entry i (i, 255 - i, 3 i).
VyrRgbColor GameColour(int i)
{
    if (i == 0)
        return VyrRgbColor{0, 0, 0, 0};
    return VyrRgbColor{uint8_t(i), uint8_t(255 - i), uint8_t(3 * i), 0};
}

std::string Text(const VyrBytes& b) { return std::string(b.begin(), b.end()); }

std::string Palette(bool bGame)
{
    std::vector<VyrRgbColor> colours;
    for (int i = 0; i < 256; i++)
        colours.push_back(bGame ? GameColour(i) : VyrRgbColor{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return Text(VyrWritePalette(colours));
}

// The view opens with the window display and the block renderer on palette 20 (a grey ramp);
// the script then loads the game's palette 21.
const char* const kGameScript = R"(BEGIN Game;
ONSTARTUP:
    SETPALETTEID 20;
    OPENVIEW 96 64 0 0 VyrDisplayWinDIB256 TestBlockRenderer;
    LOADPALETTE 21;
    RETURN;
ONKEYDOWN:
    downs += 1;
    RETURN 1;
ONKEYUP:
    ups += 1;
    RETURN 1;
ONPLAYLOOPTURN:
    RETURN 1;
END;
)";

std::string GameArchive()
{
    return BuildArchiveImage({{20, Palette(false)}, {21, Palette(true)}, {100, kGameScript}}, 100);
}

// The game's view on palette `paletteLine` ("" for none), with no LOADPALETTE; resource 22 is a
// palette record cut off after ten of its 256 colours.
std::string GameArchiveOnPalette(const std::string& paletteLine)
{
    std::string script = "BEGIN Game;\nONSTARTUP:\n    " + paletteLine +
                         "\n    OPENVIEW 96 64 0 0 VyrDisplayWinDIB256 TestBlockRenderer;\n    RETURN;\n"
                         "ONPLAYLOOPTURN:\n    RETURN 1;\nEND;\n";
    std::string cut = Palette(true).substr(0, 12 + 4 * 10);
    return BuildArchiveImage({{21, Palette(true)}, {22, cut}, {100, script}}, 100);
}

// An 8-bit BMP file of the game's picture: the size, the palette and every pixel as expected.
::testing::AssertionResult IsTheGamesPicture(const std::string& bmp)
{
    const size_t header = 14 + 40 + 1024;
    if (bmp.size() != header + size_t(kWidth * kHeight) || bmp.compare(0, 2, "BM") != 0)
        return ::testing::AssertionFailure() << "not a " << kWidth << "x" << kHeight << " 8-bit BMP (" << bmp.size()
                                             << " bytes)";
    for (int i = 0; i < 256; i++) {
        VyrRgbColor c = GameColour(i);
        if (bmp.compare(54 + 4 * size_t(i), 3, std::string{char(c.m_Blue), char(c.m_Green), char(c.m_Red)}) != 0)
            return ::testing::AssertionFailure() << "palette entry " << i;
    }
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            int got = uint8_t(bmp[header + size_t((kHeight - 1 - y) * kWidth + x)]);  // rows bottom up
            if (got != TestBlockPixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << got << ", expected " << TestBlockPixel(x, y);
        }
    return ::testing::AssertionSuccess();
}

// The game started by the kernel from its archive; every cycle 16 ms of the manual clock.
class WindowGame : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        EXPECT_EQ(0u, SDL_WasInit(0)) << "the display stopped what it started";
    }
    VyrKernel* Start(const std::string& ini = "", const std::string& archive = GameArchive())
    {
        std::string wad = m_Dir.Write("game.wad", archive);
        std::string config = m_Dir.Write("game.ini", ini + "\nLOGGINGPATH=" + m_Dir.Path() + "\nGamePath=" +
                                                         m_Dir.Path() + "\nNoSound=On\n");
        VyrStartupInfo startup = {nullptr, nullptr, nullptr};
        return m_Game.Start(&startup, {m_Dir.File("prog"), config, wad});
    }
    void Cycle(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            m_Clock.Advance(16);
            global_pKernel->Update();
        }
    }
    // The game's window: the one window of this process.
    static SDL_Window* Window()
    {
        for (Uint32 id = 1; id < 1024; id++)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }
    static SDL_Color Shown(SDL_Window* w, int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        Uint32 pixel = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
        SDL_Color c = {0, 0, 0, 0};
        SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
        return c;
    }
    int Variable(const char* pName)
    {
        VyrWorld* pWorld = global_pKernel ? global_pKernel->GetWorldList() : nullptr;
        // An unknown name's value is its own text: -1 then.
        std::string value = pWorld ? pWorld->GetVariableList()->GetVariableValue(pName, 0) : pName;
        return value == pName ? -1 : atoi(value.c_str());
    }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    KernelGameScope m_Game;
};

std::string Rgb(SDL_Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }
std::string Rgb(VyrRgbColor c) { return Rgb(SDL_Color{c.m_Red, c.m_Green, c.m_Blue, 0}); }

}  // namespace

TEST_F(WindowGame, AHeldKeyReachesTheWorldOnceDownAndOnceUp)
{
    ASSERT_NE(Start(), nullptr) << m_Hook.All();
    Cycle(2);
    SDL_Window* w = Window();
    ASSERT_NE(w, nullptr) << m_Hook.All();
    EXPECT_STREQ(VyrGetOutputHandler()->GetDefaultDisplay()->GetTypeName(), "VyrDisplayWinDIB256");
    Push(KeyEvent(w, SDL_KEYDOWN, SDLK_a));
    for (int i = 0; i < 3; i++)
        Push(KeyEvent(w, SDL_KEYDOWN, SDLK_a, 0, 1));  // the system's auto-repeat
    Cycle();
    for (int i = 0; i < 3; i++)
        Push(KeyEvent(w, SDL_KEYDOWN, SDLK_a, 0, 1));
    Push(KeyEvent(w, SDL_KEYUP, SDLK_a));
    Cycle(2);
    EXPECT_EQ(Variable("downs"), 1);
    EXPECT_EQ(Variable("ups"), 1);
    EXPECT_EQ(Variable("KEYCODE"), 65);
    EXPECT_FALSE(global_pKernel->GetExitFlag());
}

// LOADPALETTE reaches the window; in the 254-colour mode the window keeps entry 255 white
// (and entry 0 black) whatever the palette says, in the 256-colour mode only entry 0.
TEST_F(WindowGame, LoadPaletteReachesTheWindowAndDisplayColors254KeepsEntry255White)
{
    struct Case {
        const char* pIni;
        std::string Entry255;
    } const cases[] = {{"DISPLAYCOLORS=254", "255,255,255"}, {"DISPLAYCOLORS=256", Rgb(GameColour(255))}};
    for (const Case& c : cases) {
        ASSERT_NE(Start(c.pIni), nullptr) << m_Hook.All();
        Cycle(3);
        SDL_Window* w = Window();
        ASSERT_NE(w, nullptr) << m_Hook.All();
        EXPECT_EQ(Rgb(Shown(w, 10, 10)), c.Entry255) << c.pIni;
        EXPECT_EQ(Rgb(Shown(w, 41, 21)), Rgb(GameColour(7))) << c.pIni;  // the game's palette, not the grey ramp
        EXPECT_EQ(Rgb(Shown(w, 0, 0)), "0,0,0") << c.pIni;
        VyrShutdown();
    }
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

// A view without a usable palette shows its picture in greys with one warning, whether it
// names none, names a missing one or a damaged one (never read past its bytes); a good one is
// shown as it is.
TEST_F(WindowGame, AViewWithoutAUsablePaletteShowsAGreyRampWithOneWarning)
{
    struct Case {
        const char* pLine;
        const char* pWarning;  // null: the palette is shown
    } const cases[] = {{"", "names no color palette (PALETTEID): showing a grey ramp"},
                       {"SETPALETTEID 99;", "cannot show color palette $63 (99): showing a grey ramp"},
                       {"SETPALETTEID 22;", "cannot show color palette $16 (22): showing a grey ramp"},
                       {"SETPALETTEID 21;", nullptr}};
    for (const Case& c : cases) {
        m_Hook.Clear();
        ASSERT_NE(Start("", GameArchiveOnPalette(c.pLine)), nullptr) << m_Hook.All();
        Cycle(6);
        SDL_Window* w = Window();
        ASSERT_NE(w, nullptr) << m_Hook.All();
        EXPECT_EQ(Rgb(Shown(w, 41, 21)), c.pWarning ? "7,7,7" : Rgb(GameColour(7))) << c.pLine << "\n" << m_Hook.All();
        EXPECT_EQ(m_Hook.Count("grey ramp"), c.pWarning ? 1 : 0) << c.pLine << "\n" << m_Hook.All();
        EXPECT_TRUE(!c.pWarning || m_Hook.Has(c.pWarning)) << m_Hook.All();
        EXPECT_LE(m_Hook.Count(VYR_DIALOG_ERROR, "unable to load color palette"), 1) << m_Hook.All();
        EXPECT_LE(m_Hook.Count(VYR_DIALOG_ASSERTION, ""), 1) << m_Hook.All();  // the damaged record's
        VyrShutdown();
    }
}

// Alt+F4 raises the exit flag through the output handler; the window's close closes the view,
// and with the last view the game ends.
TEST_F(WindowGame, AltF4AndTheWindowsCloseEndTheGame)
{
    struct Case {
        const char* pName;
        bool bAltF4;
        int Views;  // open after the cycle
    } const cases[] = {{"Alt+F4", true, 1}, {"close", false, 0}};
    for (const Case& c : cases) {
        m_Hook.Clear();
        ASSERT_NE(Start(), nullptr) << m_Hook.All();
        Cycle(2);
        SDL_Window* w = Window();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(global_pKernel->GetExitFlag());
        Push(c.bAltF4 ? KeyEvent(w, SDL_KEYDOWN, SDLK_F4, KMOD_LALT) : WindowEvent(w, SDL_WINDOWEVENT_CLOSE));
        Cycle();
        EXPECT_TRUE(global_pKernel->GetExitFlag()) << c.pName << "\n" << m_Hook.All();
        EXPECT_EQ(VyrGetOutputHandler()->GetViewCount(), c.Views) << c.pName;
        EXPECT_EQ(Variable("downs"), -1) << c.pName;  // the world saw no key
        VyrShutdown();
    }
    EXPECT_TRUE(m_Hook.Has("Note: no open views.")) << m_Hook.All();
}

// The game host's --screenshot, through the window display loaded from its plug-in (no other
// display class exists in vyrrun: without it no view opens and no picture is written), and the
// display's own F7 screenshot in GamePath.
TEST(WindowGameHost, VyrrunScreenshotWritesThePictureOfTheWindowDisplay)
{
    TempDir dir;
    std::string wad = dir.Write("game.wad", GameArchive());
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\nNoSound=On\n");
    std::string shot = dir.File("shot.bmp");
    std::string events = dir.Write("events.txt", "2 keydown F7\n2 keyup F7\n");  // the display's own screenshot
    ASSERT_EQ(RunBuildProgram("vyrrun", "--plugin '" + std::string(VYRTESTBLOCKS_PATH) + "' --cycles 6 --events '" +
                                            events + "' --screenshot 5:'" + shot + "' -- '" + ini + "' '" + wad + "'"),
              0)
        << ReadFileText(dir.File("errors.log"));
    EXPECT_TRUE(IsTheGamesPicture(ReadFileText(shot)));
    EXPECT_TRUE(IsTheGamesPicture(ReadFileText(dir.File("scrn0001.bmp"))));
    EXPECT_FALSE(FileExists(dir.File("scrn0002.bmp")));
}

// A real window on an X server (xvfb_test.sh starts a virtual one): the game opened by vyrrun,
// the X screen grabbed by ImageMagick where the window stands, equal pixel for pixel to the
// engine's own screenshot, which holds the game's picture through its palette.
TEST(WindowDisplayX11, AGameOpenedByVyrrunShowsItsScreenshotOnTheXScreen)
{
    const char* pDriver = getenv("SDL_VIDEODRIVER");
    if (!pDriver || strcmp(pDriver, "x11") != 0 || !getenv("DISPLAY"))
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=x11 and an X display (xvfb_test.sh provides both)";
    TempDir dir;
    std::string wad = dir.Write("game.wad", GameArchive());
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() +
                                                "\nNoSound=On\nWindowPosX=40\nWindowPosY=30\n");
    std::string shot = dir.File("shot.bmp");
    // The game runs until it is ended here; its picture is written after cycle 20.
    std::vector<std::string> args = {VYRRUN_PATH, "--plugin",     VYRTESTBLOCKS_PATH, "--cycles", "100000",
                                     "--screenshot", "20:" + shot, "--", ini, wad};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The game's reports go to its logs, never to a message box on the X screen.
    setenv("VYR_ASSERT", "continue", 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VYRRUN_PATH, nullptr, nullptr, argv.data(), environ), 0);

    // The picture on the X screen and the screenshot, once both are there (at most 30 s). The
    // game runs in real time: this test polls the files it writes.
    const size_t shotSize = 14 + 40 + 1024 + size_t(kWidth * kHeight);
    const std::string grabbed = dir.File("x11.png"), diff = dir.File("diff.txt");
    const std::string grab = "import -window root -crop " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                             "+40+30 +repage " + grabbed;
    const std::string compare = "compare -metric AE " + shot + " " + grabbed + " null: 2>" + diff;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool bSame = false;
    int status = 0;
    while (!bSame && std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ReadFileText(shot).size() != shotSize)
            continue;
        bSame = system(grab.c_str()) == 0 && system(compare.c_str()) == 0 && ReadFileText(diff) == "0";
    }
    // SIGTERM reaches the game as the system's quit request: its view closes and the game ends.
    bool bRunning = waitpid(pid, &status, WNOHANG) == 0;
    if (bRunning) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_TRUE(bRunning) << "vyrrun ended early (status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                          << ", signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "):\n"
                          << ReadFileText(dir.File("errors.log"));
    EXPECT_TRUE(bSame) << "the X screen differs from the screenshot in " << ReadFileText(diff) << " pixels";
    EXPECT_TRUE(IsTheGamesPicture(ReadFileText(shot)));
}
