// vyrrun_test.cpp -- the game host as a user runs it: its own options, the engine's arguments
// after "--", the exit status and the summary of where the logs went.
#include "tests/support/archbuild.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

// Runs vyrrun with the arguments (a shell word list); returns the exit status, stdout (and
// with bStderr standard error too) in out.
int RunVyrrun(const std::string& args, std::string& out, bool bStderr = false)
{
    std::string command = std::string(VYRRUN_PATH) + " " + args + (bStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    out.clear();
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Vyrrun, OptionsExitStatusAndLogSummary)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nDEBUGLEVEL=1\n");
    // A kernel script that starts no world: the engine raises its exit flag after one cycle.
    std::string noWorld = "--script " + dir.Write("kernel.scr", "BEGIN KernelScript;\nEND;") + " ";
    struct Case {
        std::string Args;
        int Status;
        std::string Expected;  // in stdout
    } const cases[] = {
        {noWorld + "--cycles 3 -- " + ini, 0, "1 cycle run, the engine raised its exit flag"},
        {noWorld + "--cycles 0 -- " + ini, 0, "0 cycles run, stopped by the host"},
        {noWorld + "--ms 1000 " + ini, 0, "1 cycle run"},
        {noWorld + "-- " + ini, 0, "debug log:    " + dir.File("debug.log")},
        // The host's own script finds no archive, so there is no game to run.
        {"--cycles 3 -- " + ini, 1, "debug log:    " + dir.File("debug.log")},
        {"--help", 0, "usage: vyrrun"},
        {"--cycles", 2, ""},
        {"--cycles -1", 2, ""},
        {"--ms 99999999999", 2, ""},
        {"--frobnicate", 2, ""},
        {"--step-ms 0", 2, ""},
        {"--step-ms 1001", 2, ""},
        {"--step-ms", 2, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunVyrrun(c.Args, out), c.Status) << c.Args << "\n" << out;
        EXPECT_NE(out.find(c.Expected), std::string::npos) << c.Args << ": expected [" << c.Expected << "] in\n" << out;
    }
    std::string out;
    ASSERT_EQ(RunVyrrun(noWorld + "--cycles 1 -- " + ini, out), 0);
    EXPECT_NE(out.find("error log:    " + dir.File("errors.log")), std::string::npos) << out;
    EXPECT_NE(ReadFileText(dir.File("errors.log")).find("Note: no more worlds."), std::string::npos);
}

TEST(Vyrrun, PlaysAnArchiveWithEventsAndRunsAKernelScriptFile)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    const char* pGame = "BEGIN;\r\nONKEYDOWN:\r\n  PRINT \"key\" KEYCODE;\r\n"
                        "  IF KEYCODE == 81 THEN\r\n    EXITFLAG = 1;\r\n  IFEND\r\n  RETURN 1;\r\n"
                        "ONBUTTONDOWN:\r\n  PRINT \"button\" MOUSEBUTTON;\r\n  RETURN 1;\r\nEND;";
    std::string image = BuildArchiveImage({{100, pGame}}, 100);
    std::string wad = dir.Write("game.wad", image);
    std::string events = dir.Write("events.txt", "# comment\n2 keydown a\n\n3 buttondown 5 6 1\n4 keydown pad5\n5 keydown Q\n");
    std::string out;
    // The default kernel script creates the world; Q makes it raise its exit flag.
    EXPECT_EQ(RunVyrrun("--events " + events + " -- " + ini + " " + wad, out), 0) << out;
    EXPECT_NE(out.find("5 cycles run, the engine raised its exit flag"), std::string::npos) << out;
    std::string errors = ReadFileText(dir.File("errors.log"));
    EXPECT_NE(errors.find("\"key\" 65"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"button\" 1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"key\" 9"), std::string::npos) << errors;  // PAD5
    EXPECT_NE(errors.find("\"key\" 81"), std::string::npos) << errors;

    std::string script = dir.Write("kernel.scr", "BEGIN;\r\nONSTARTUP:\r\n  PRINT \"own kernel script\";\r\n"
                                                 "  EXIT;\r\n  RETURN;\r\nEND;");
    EXPECT_EQ(RunVyrrun("--script " + script + " -- " + ini, out), 0) << out;
    EXPECT_NE(ReadFileText(dir.File("errors.log")).find("\"own kernel script\""), std::string::npos);

    // Bad input to the host is refused before the engine starts.
    for (const char* bad : {"3 keydown", "x keydown A", "0 keyup A", "2 jump 1", "2 keydown NOSUCHKEY",
                                   "2 mousemove 1 two", "2 buttondown 1 2 7", "2 buttonup 1 2 -1"}) {
        std::string file = dir.Write("bad.txt", std::string(bad) + "\n");
        EXPECT_EQ(RunVyrrun("--events " + file + " -- " + ini, out), 2) << bad;
    }
    // A folder is no events file (it would read as an empty one).
    EXPECT_EQ(RunVyrrun("--events " + dir.Path() + " -- " + ini + " " + wad, out), 2) << out;
    // A script that cannot be used is refused with the reason.
    EXPECT_EQ(RunVyrrun("--script " + dir.File("missing.scr") + " -- " + ini, out, true), 2);
    EXPECT_NE(out.find("vyrrun: cannot open script '" + dir.File("missing.scr") + "': No such file or directory"),
              std::string::npos)
        << out;
    EXPECT_EQ(RunVyrrun("--script " + dir.Path() + " -- " + ini, out, true), 2);
    EXPECT_NE(out.find("vyrrun: cannot read script '" + dir.Path() + "': Is a directory"), std::string::npos) << out;
    EXPECT_EQ(RunVyrrun("--events", out), 2);
}

// A long events file is fed in one pass: a key press in each of a million cycles all arrive
// (scanning the whole file in every cycle took minutes here).
TEST(Vyrrun, ALongEventsFileIsFedInOnePass)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    const char* pGame = "BEGIN;\r\nONKEYDOWN:\r\n  keys += 1;\r\n  RETURN 1;\r\n"
                        "ONSHUTDOWN:\r\n  PRINT \"keys\" keys;\r\n  RETURN;\r\nEND;";
    std::string wad = dir.Write("game.wad", BuildArchiveImage({{100, pGame}}, 100));
    const int count = 1000000;
    std::string text;
    // Written from the last cycle back: the host delivers them in cycle order all the same.
    for (int i = count; i >= 1; i--)
        text += std::to_string(i) + " keydown A\n";
    std::string events = dir.Write("events.txt", text);
    std::string out;
    EXPECT_EQ(RunVyrrun("--cycles " + std::to_string(count) + " --events " + events + " -- " + ini + " " + wad, out), 0)
        << out;
    EXPECT_NE(out.find(std::to_string(count) + " cycles run, stopped by the host"), std::string::npos) << out;
    std::string errors = ReadFileText(dir.File("errors.log"));
    EXPECT_NE(errors.find("\"keys\" " + std::to_string(count)), std::string::npos) << errors.substr(0, 2000);
}

// With a view open, events go through the default display (whose own filter keeps F7 for its
// screenshot) and --screenshot writes the display's picture after the cycles asked for.
TEST(Vyrrun, EventsGoThroughTheDisplayAndScreenshotsAreWrittenAfterTheirCycles)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() +
                                                "\nDISPLAYCLASS=VyrDisplayMemory\nNoSound=On\n");
    const char* pGame = "BEGIN;\r\nONSTARTUP:\r\n  OPENVIEW 64 48;\r\n  SETCOLOR 0 255 0 0;\r\n  RETURN;\r\n"
                        "ONKEYDOWN:\r\n  PRINT \"key\" KEYCODE;\r\n  RETURN 1;\r\n"
                        "ONPLAYLOOPTURN:\r\n  RETURN 1;\r\nEND;";
    std::string wad = dir.Write("game.wad", BuildArchiveImage({{100, pGame}}, 100));
    std::string events = dir.Write("events.txt", "2 keydown a\n2 keydown F7\n2 keyup F7\n");
    std::string plugin = std::string("--plugin ") + VYRMEMDISP_PATH + " ";
    std::string shot = dir.File("shot.bmp");
    std::string out;
    EXPECT_EQ(RunVyrrun(plugin + "--cycles 4 --events " + events + " --screenshot 3:" + shot + " -- " + ini + " " + wad,
                        out),
              0)
        << out;
    EXPECT_NE(out.find("picture of cycle 3 written to " + shot), std::string::npos) << out;
    std::string errors = ReadFileText(dir.File("errors.log"));
    EXPECT_NE(errors.find("\"key\" 65"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("\"key\" 28"), std::string::npos) << errors;  // F7 stayed with the display
    EXPECT_TRUE(FileExists(dir.File("scrn0001.bmp")));

    // A 64x48 8-bit BMP whose colour 0, the whole picture, SETCOLOR made red.
    std::string bmp = ReadFileText(shot);
    ASSERT_EQ(bmp.size(), 14u + 40u + 1024u + 64u * 48u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bmp[18]), 64);
    EXPECT_EQ(uint8_t(bmp[22]), 48);
    EXPECT_EQ(bmp.substr(54, 4), std::string("\0\0\xff\0", 4));
    EXPECT_EQ(bmp[54 + 1024], 0);

    struct Case {
        std::string Args;
        int Status;
    } const cases[] = {
        {plugin + "--cycles 2 --screenshot 5:" + dir.File("late.bmp") + " -- " + ini + " " + wad, 1},
        {"--cycles 2 --screenshot 1:" + dir.File("none.bmp") + " -- " + ini, 1},  // no game, no view
        {"--screenshot 0:x.bmp", 2},
        {"--screenshot 3", 2},
        {"--screenshot 3:", 2},
        {"--plugin " + dir.File("missing.so"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunVyrrun(c.Args, out), c.Status) << c.Args << "\n" << out;
    EXPECT_FALSE(FileExists(dir.File("late.bmp")));
}

// --step-ms: every cycle lasts exactly the step of the game's time, the --ms limit counts that
// time, and two runs see the same times.
TEST(Vyrrun, StepClockGivesEveryCycleTheSameTimeInEveryRun)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    const char* pGame = "BEGIN;\r\nONPLAYLOOPTURN:\r\n  PRINT \"time\" CURRENTTIME;\r\n  RETURN 1;\r\nEND;";
    std::string wad = dir.Write("game.wad", BuildArchiveImage({{100, pGame}}, 100));
    std::vector<int> times[2];
    for (std::vector<int>& t : times) {
        std::string out;
        EXPECT_EQ(RunVyrrun("--step-ms 25 --ms 250 -- " + ini + " " + wad, out), 0) << out;
        EXPECT_NE(out.find("10 cycles run, stopped by the host"), std::string::npos) << out;
        const std::string errors = ReadFileText(dir.File("errors.log"));
        for (size_t at = errors.find("\"time\" "); at != std::string::npos; at = errors.find("\"time\" ", at + 1))
            t.push_back(atoi(errors.c_str() + at + 7));
        ASSERT_EQ(t.size(), 10u) << errors;
        for (size_t i = 1; i < t.size(); i++)
            EXPECT_EQ(t[i] - t[i - 1], 25) << "turn " << i << "\n" << errors;
    }
    EXPECT_EQ(times[0], times[1]);
}

// A run limited by time only, with no view open, gives the processor away between cycles:
// each cycle waits at least a millisecond, so 40 ms hold at most 41 cycles (a busy loop runs
// thousands).
TEST(Vyrrun, ARunWithoutACycleLimitAndWithoutAViewDoesNotSpin)
{
    TempDir dir;
    std::string ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    std::string wad = dir.Write("game.wad", BuildArchiveImage({{100, "BEGIN;\r\nEND;"}}, 100));
    std::string out;
    ASSERT_EQ(RunVyrrun("--ms 40 -- " + ini + " " + wad, out), 0) << out;
    size_t at = out.find(" cycles run, stopped by the host");
    ASSERT_NE(at, std::string::npos) << out;
    size_t start = out.rfind("vyrrun: ", at);
    ASSERT_NE(start, std::string::npos) << out;
    EXPECT_LE(atol(out.c_str() + start + 8), 41L) << out;
}
