// world_test.cpp -- worlds started by the kernel from archives built with the archive writer:
// the archive search, the choice of the world script, the per-cycle labels, input labels,
// world commands, and save games through SAVEGAME/LOADGAME/WRITEVARIABLES/READVARIABLES,
// including a save that cannot be written.
#include "tests/support/game.h"
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/display/event.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/loadstor.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char* const kCreateWorld = "BEGIN TestKernel;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";

// The world script most tests run: a turn counter, the input labels and the save labels.
const char* const kGameScript = R"(BEGIN Game;
ONSTARTUP:
    PRINT "started";
    turns = 0;
    RETURN;
ONPLAYLOOPTURN:
    turns += 1;
    IF turns >= 3 THEN
        RETURN 0;
    IFEND
    RETURN 1;
ONKEYDOWN:
    keys += 1;
    RETURN 1;
ONKEYUP:
    ups += 1;
    RETURN;
ONMOUSEMOVE:
    moves += 1;
    RETURN 0;
ONBUTTONDOWN:
    clicks += 1;
    RETURN 1;
ONSTOREGAME:
    WRITEVARIABLES;
    stored += 1;
    RETURN 1;
ONLOADGAME:
    READVARIABLES;
    RETURN 1;
ONSHUTDOWN:
    PRINT "bye" turns;
    RETURN;
END;
)";

void CollectPrint(const char* pText, void* pContext)
{
    static_cast<std::vector<std::string>*>(pContext)->push_back(pText);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VyrKernel::m_staticKernelScript = kCreateWorld;
    }
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        EXPECT_EQ(global_pKernel, nullptr);
        VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";
    }

    // Writes an archive into the test directory; returns its path.
    std::string Wad(const std::string& name, const std::vector<std::pair<uint32_t, std::string>>& entries,
                    uint32_t startup)
    {
        VyrWadWriter writer;
        std::string error;
        for (const auto& e : entries)
            EXPECT_TRUE(writer.Add(e.first, e.second, true, error)) << error;
        writer.SetStartupID(startup);
        std::string path = m_Dir.File(name);
        EXPECT_TRUE(writer.WriteFile(path, error)) << error;
        return path;
    }

    // Starts the engine with a configuration (logs and saves in the test directory unless ini
    // names others: the first definition wins) and arguments.
    VyrKernel* Start(const std::string& ini, const std::vector<std::string>& args = {},
                     VyrStartupInfo* pStartup = nullptr)
    {
        return m_Game.Start(m_Dir, ini, args, pStartup);
    }
    // The usual game: kGameScript as the archive's startup script.
    VyrWorld* StartGame(const std::string& ini = "")
    {
        std::string wad = Wad("game.wad", {{100, kGameScript}}, 100);
        VyrKernel* pKernel = Start(ini, {wad});
        return pKernel ? pKernel->GetWorldList() : nullptr;
    }

    // Runs commands in a script of their own over the world's variables, with the world as the
    // owner; the RETURN code (1 when every command succeeded, 0 when one ended the run).
    int Run(VyrWorld* pWorld, const std::string& commands)
    {
        VyrScriptEngine engine;
        engine.SetVariableList(pWorld->GetVariableList(), 0);
        engine.SetPrintFunc(CollectPrint, &m_Printed);
        engine.SetErrorFunc(CollectPrint, &m_Printed);
        std::string text = "BEGIN;\r\nSTART:\r\n" + commands + "\r\nRETURN 1;\r\nEND;";
        if (engine.Create(&text[0], 0) != OK)
            return -1;
        return engine.RunLabel("START", pWorld);
    }
    bool Printed(const std::string& fragment) const
    {
        for (const std::string& s : m_Printed)
            if (s.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    static std::string Value(VyrWorld* pWorld, const char* pName)
    {
        // Empty for a variable that does not exist (which reads as its own name).
        const char* p = pWorld->GetVariableList()->GetVariableValue(pName, 0);
        return p && std::string(p) != pName ? p : "";
    }
    void Cycle(int n = 1) { RunCycles(m_Clock, n, 10); }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    TestGameStart m_Game;
    std::vector<std::string> m_Printed;
};

}  // namespace

// --- start, cycles, end ----------------------------------------------------------------------

TEST_F(WorldTest, RunsItsLabelsFromTheArchiveUntilItsExitFlag)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    EXPECT_EQ(pWorld->GetNext(), nullptr);
    EXPECT_TRUE(m_Hook.Has("\"started\"")) << m_Hook.All();
    EXPECT_EQ(Value(pWorld, "DEBUG"), "1");
    EXPECT_EQ(Value(pWorld, "EXITFLAG"), "0");

    // ONPLAYLOOPTURN returns 0 in its third turn and is not called again.
    Cycle(5);
    EXPECT_EQ(Value(pWorld, "turns"), "3");
    EXPECT_EQ(Value(pWorld, "CURRENTTIME"), std::to_string(VyrPhysicalTimer::GetTime()));
    EXPECT_EQ(global_pKernel->GetExitFlag(), 0);

    // A script raises the world's exit flag through EXITFLAG; the kernel destroys the world,
    // which runs ONSHUTDOWN, and ends the game with no world left.
    EXPECT_EQ(Run(pWorld, "EXITFLAG = 1;"), 1);
    Cycle();
    EXPECT_EQ(global_pKernel->GetWorldList(), nullptr);
    EXPECT_TRUE(m_Hook.Has("\"bye\" 3")) << m_Hook.All();
    EXPECT_EQ(m_Hook.Count("Note: no more worlds."), 1);
    EXPECT_EQ(global_pKernel->GetExitFlag(), 1);
    EXPECT_EQ(VyrPlayloop(), OK);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(WorldTest, InputLabelsRunWhileTheyReturnNonZero)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    struct Case {
        VyrInteractionEvent Event;
        const char* pCounter;
        const char* pAfterTwo;  // the counter after the event came twice
    } const cases[] = {
        {{VYR_EVENT_KEYDOWN, VYR_KEYCODE_A, 0, 0}, "keys", "2"},          // RETURN 1
        {{VYR_EVENT_KEYUP, VYR_KEYCODE_A, 0, 0}, "ups", "1"},             // plain RETURN
        {{VYR_EVENT_MOUSEMOVE, 17, 23, 0}, "moves", "1"},                 // RETURN 0
        {{VYR_EVENT_BUTTONDOWN, 40, 50, 1}, "clicks", "2"},               // RETURN 1
        {{VYR_EVENT_BUTTONUP, 41, 51, 0}, "(no label)", ""},        // no label at all
    };
    for (const Case& c : cases) {
        VyrInteractionEvent e = c.Event;
        EXPECT_EQ(pWorld->InputFilter(&e, nullptr), NOT_OK);  // never consumed
        EXPECT_EQ(pWorld->InputFilter(&e, nullptr), NOT_OK);
        EXPECT_EQ(Value(pWorld, c.pCounter), c.pAfterTwo) << c.pCounter;
    }
    EXPECT_EQ(Value(pWorld, "KEYCODE"), std::to_string(VYR_KEYCODE_A));
    EXPECT_EQ(Value(pWorld, "MOUSEPOSX"), "41");
    EXPECT_EQ(Value(pWorld, "MOUSEPOSY"), "51");
    EXPECT_EQ(Value(pWorld, "MOUSEBUTTON"), "0");
    VyrInteractionEvent activate = {VYR_EVENT_ACTIVATE, 1, 1, 0};
    EXPECT_EQ(pWorld->InputFilter(&activate, nullptr), NOT_OK);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

// --- archives and the world script -------------------------------------------------------------

TEST_F(WorldTest, ArchiveSearchFollowsArgumentsAndNumberedKeys)
{
    std::string a = Wad("a.wad", {{100, kGameScript}}, 100);
    std::string b = Wad("b.wad", {{200, "BEGIN;\r\nX:\r\nRETURN;\r\nEND;"}}, 0);
    struct Case {
        const char* pName;
        std::string Ini;
        std::vector<std::string> Args;
        int Archives;  // -1: the world fails its startup
        std::string Message;
    } const cases[] = {
        {"gap at 1 is skipped", "ARCHIVEFILE0=" + a + "\nARCHIVEFILE2=" + b + "\n", {}, 2, ""},
        {"gap after 4 ends", "ARCHIVEFILE4=" + a + "\nARCHIVEFILE6=" + b + "\n", {}, 1, ""},
        {"argument and -file", "", {a, "-file", b}, 2, ""},
        {"ARCHIVEFILE alone", "ARCHIVEFILE=" + a + "\n", {}, 1, ""},
        {"numbered key that fails", "ARCHIVEFILE1=" + m_Dir.File("missing.wad") + "\n", {}, -1,
         "archive file \"" + m_Dir.File("missing.wad") + "\" could not be opened: "},
        {"nothing at all", "", {}, -1, "No archive files were found."},
    };
    for (const Case& c : cases) {
        m_Hook.Clear();
        VyrKernel* pKernel = Start(c.Ini, c.Args);
        ASSERT_NE(pKernel, nullptr) << c.pName;
        VyrWorld* pWorld = pKernel->GetWorldList();
        if (c.Archives < 0) {
            EXPECT_EQ(pWorld, nullptr) << c.pName;
            EXPECT_TRUE(m_Hook.Has("No archive files were found.")) << c.pName;
        } else {
            ASSERT_NE(pWorld, nullptr) << c.pName << "\n" << m_Hook.All();
            EXPECT_EQ(pWorld->GetDiskArchive()->GetArchiveCount(), c.Archives) << c.pName;
        }
        if (!c.Message.empty()) {
            EXPECT_TRUE(m_Hook.Has(c.Message)) << c.pName << ": expected [" << c.Message << "] in\n" << m_Hook.All();
        }
        EXPECT_EQ(VyrShutdown(), OK);
    }
}

TEST_F(WorldTest, WorldScriptComesFromTheKeyOrTheStartupID)
{
    std::string other = "BEGIN;\r\nONSTARTUP:\r\nPRINT \"second script\";\r\nRETURN;\r\nEND;";
    std::string wad = Wad("game.wad", {{100, kGameScript}, {200, other}, {300, "not a script"}}, 0);
    struct Case {
        const char* pIni;
        const char* pMessage;
        bool bScript;
    } const cases[] = {
        {"", "Note: no script engine available in VyrWorld.", false},  // no startup ID
        {"WorldScriptID=200\n", "\"second script\"", true},
        {"WorldScriptID=300\n", "invalid world script (ID=300)", false},
    };
    for (const auto& c : cases) {
        m_Hook.Clear();
        VyrKernel* pKernel = Start(c.pIni, {wad});
        ASSERT_NE(pKernel, nullptr);
        VyrWorld* pWorld = pKernel->GetWorldList();
        ASSERT_NE(pWorld, nullptr) << c.pIni << m_Hook.All();  // a world without script runs on
        EXPECT_EQ(pWorld->GetScriptEngine() != nullptr, c.bScript) << c.pIni;
        Cycle();
        EXPECT_TRUE(m_Hook.Has(c.pMessage)) << c.pIni << ": expected [" << c.pMessage << "] in\n" << m_Hook.All();
        EXPECT_EQ(VyrShutdown(), OK);
    }
}

// --- world commands ----------------------------------------------------------------------------

TEST_F(WorldTest, WorldCommandsCheckTheirArgumentsAndSetTheWorld)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    struct Case {
        const char* pCommands;
        int Result;             // 1: every command succeeded; 0: the run ended
        const char* pMessage;   // printed by the run, or null for none
    } const cases[] = {
        {"PLAYSOUND 0; PLAYSOUND 5 1; LOOPSOUND 5; STOPSOUND; STOPSOUND 5; STOPSOUNDALL;", 1, nullptr},
        {"PLAYSOUND 1 2 3;", 0, "invalid number of parameters (4 instead of 2)"},
        {"STOPSOUNDALL 1;", 0, "invalid number of parameters (2 instead of 1)"},
        {"SETSOUNDVOLUME 1;", 0, "invalid number of parameters (2 instead of 3)"},
        {"ISSOUNDPLAYING playing 5;", 1, nullptr},
        {"SETAUDIOENABLED 0; SETMUSICENABLED 0; SETPALETTEID 7; SETFONTID 8; SETCURSORID 9;", 1, nullptr},
        {"SETFONTID;", 0, "invalid number of parameters (1 instead of 2)"},
        {"OPENVIEW 5;", 1, nullptr},
        {"OPENVIEW 320 200 0 0 NoSuchDisplay;", 1, nullptr},
        {"OPENVIEW 1 2 3 4 5 6 7 8 9 10 11;", 1, "invalid number of parameters (12 instead of 10)"},
        {"PRELOAD 100; PRELOADASYNC 100; PRELOAD 0;", 1, nullptr},
        {"SETCOLOR 1 2 3;", 0, "invalid number of parameters (4 instead of 5)"},
        {"FROBNICATE 1;", 0, "invalid keyword 'FROBNICATE'"},
        {"SAVEGAME 9;", 0, "invalid savegame slot '9'"},
        {"LOADGAME;", 0, "invalid number of parameters (1 instead of 2)"},
        {"WRITEVARIABLES;", 0, "WRITEVARIABLES is for ONSTOREGAME only"},
        {"READVARIABLES 1;", 0, "invalid number of parameters (2 instead of 1)"},
    };
    for (const Case& c : cases) {
        m_Printed.clear();
        EXPECT_EQ(Run(pWorld, c.pCommands), c.Result) << c.pCommands;
        if (c.pMessage) {
            EXPECT_TRUE(Printed(c.pMessage)) << c.pCommands << ": expected [" << c.pMessage << "]";
        } else {
            EXPECT_TRUE(m_Printed.empty()) << c.pCommands << ": " << (m_Printed.empty() ? "" : m_Printed[0]);
        }
    }
    EXPECT_EQ(Value(pWorld, "playing"), "0");  // no sound manager: nothing plays
    EXPECT_EQ(pWorld->IsAudioEnabled(), 0);
    EXPECT_EQ(Value(pWorld, "AUDIOENABLED"), "0");
    EXPECT_EQ(pWorld->IsMusicEnabled(), 0);
    EXPECT_EQ(pWorld->GetPaletteID(), 7u);
    EXPECT_EQ(pWorld->GetFontID(), 8u);
    EXPECT_EQ(pWorld->GetCursorID(), 9u);
    EXPECT_EQ(pWorld->GetPreferredOverlayID(), 0u);  // the last OPENVIEW cleared it
    EXPECT_TRUE(m_Hook.Has("Unknown type: NoSuchDisplay"));
    unsigned cached = 0;
    for (int i = 0; i < pWorld->GetResourceManager()->GetBucketCount(); i++)
        cached += pWorld->GetResourceManager()->GetBucket(i)->GetEntryCount();
    EXPECT_GT(cached, 0u);  // PRELOAD keeps the script resource
    EXPECT_EQ(global_pKernel->GetExitFlag(), 0);

    EXPECT_EQ(Run(pWorld, "OPENVIEW 5;"), 1);
    EXPECT_EQ(pWorld->GetPreferredOverlayID(), 5u);
    EXPECT_EQ(Run(pWorld, "EXITGAME;"), 1);
    EXPECT_EQ(global_pKernel->GetExitFlag(), 1);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

// --- save games --------------------------------------------------------------------------------

TEST_F(WorldTest, SaveAndLoadRoundTripThroughTheScriptCommands)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    ASSERT_EQ(Run(pWorld, "score = 41; hero = \"Ada\"; SAVEGAME 2 \"first save\";"), 1);
    EXPECT_FALSE(FileExists(m_Dir.File("game0003.sav")));  // the work happens at the end of the cycle
    Cycle();
    EXPECT_TRUE(m_Hook.Has("Storing to/from savegame slot 2")) << m_Hook.All();
    std::string saved = ReadFileText(m_Dir.File("game0003.sav"));
    EXPECT_NE(saved.find("score = 41\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("hero = \"Ada\"\n"), std::string::npos) << saved;
    VyrLoadStoreInfo* pSlot = pWorld->GetLoadStoreList()->GetLoadStoreInfo(2);
    EXPECT_EQ(pSlot->m_bInUse, 1u);
    EXPECT_STREQ(pSlot->m_Nickname, "first save");
    EXPECT_EQ(ReadFileText(m_Dir.File("gamelist.sav")).size(), size_t(VYR_LOADSTORE_FILE_SIZE));
    EXPECT_EQ(pWorld->GetLoadStoreList()->GetMode(), 0);

    // Loading replaces the game's variables; the world's own ones keep their values.
    ASSERT_EQ(Run(pWorld, "score = 99; later = 1; SETMOUSEENABLED 0; LOADGAME 2;"), 1);
    Cycle();
    EXPECT_EQ(Value(pWorld, "score"), "41");
    EXPECT_EQ(Value(pWorld, "later"), "");
    EXPECT_EQ(Value(pWorld, "MOUSEENABLED"), "0");
    EXPECT_EQ(Value(pWorld, "EXITFLAG"), "0");
    EXPECT_EQ(Value(pWorld, "stored"), "");  // counted after WRITEVARIABLES, so not in the file

    // A new run finds the slot in gamelist.sav and loads it.
    EXPECT_EQ(VyrShutdown(), OK);
    pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr);
    EXPECT_EQ(pWorld->GetLoadStoreList()->GetLoadStoreInfo(2)->m_bInUse, 1u);
    ASSERT_EQ(Run(pWorld, "LOADGAME 2;"), 1);
    Cycle();
    EXPECT_EQ(Value(pWorld, "score"), "41");

    // An empty slot cannot be loaded.
    ASSERT_EQ(Run(pWorld, "score = 5; LOADGAME 4;"), 1);
    Cycle();
    EXPECT_TRUE(m_Hook.Has("savegame slot 4 is empty")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("VyrWorld::OnEndOfCylce() - Loading or saving the game failed")) << m_Hook.All();
    EXPECT_EQ(Value(pWorld, "score"), "5");
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(WorldTest, FailedSaveReportsAndKeepsThePreviousFiles)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    ASSERT_EQ(Run(pWorld, "score = 1; SAVEGAME 0;"), 1);
    Cycle();
    const std::string save = ReadFileText(m_Dir.File("game0001.sav"));
    const std::string list = ReadFileText(m_Dir.File("gamelist.sav"));
    ASSERT_NE(save.find("score = 1\n"), std::string::npos);

    // Every write now fails part-way: the files may not grow past 16 bytes. The engine makes
    // such writes fail with an error instead of letting the signal end the process.
    m_Hook.Clear();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_EQ(Run(pWorld, "score = 2; SAVEGAME 0 \"second\";"), 1);
    Cycle();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(m_Hook.Has("Cannot write VyrVariableList to " + m_Dir.File("game0001.sav"))) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("Cannot write savegame-list")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("VyrWorld::OnEndOfCylce() - Loading or saving the game failed")) << m_Hook.All();
    EXPECT_EQ(ReadFileText(m_Dir.File("game0001.sav")), save);
    EXPECT_EQ(ReadFileText(m_Dir.File("gamelist.sav")), list);
    EXPECT_FALSE(FileExists(m_Dir.File("game0001.sav.tmp")));
    // The list in memory does not name the save that never happened either.
    EXPECT_STREQ(pWorld->GetLoadStoreList()->GetLoadStoreInfo(0u)->m_Nickname, "");
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

// A value as long as a variable file line allows arrives whole through READVARIABLES, as it
// does when the same file is read directly, and loading writes nothing.
TEST_F(WorldTest, ReadVariablesGivesWhatReadingTheFileGives)
{
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    ASSERT_EQ(Run(pWorld, "SAVEGAME 0;"), 1);
    Cycle();
    const std::string value(500, 'v');
    const std::string path = m_Dir.Write("game0001.sav", "longname=" + value + "\nscore=7\n");
    VyrVariableList direct;
    ASSERT_EQ(direct.InsertFromFile(path.c_str()), OK);
    ASSERT_EQ(std::string(direct.Search("longname")), value);

    m_Hook.Clear();
    ASSERT_EQ(Run(pWorld, "LOADGAME 0;"), 1);
    Cycle();
    EXPECT_EQ(Value(pWorld, "longname"), value);
    EXPECT_EQ(Value(pWorld, "score"), "7");
    EXPECT_EQ(Value(pWorld, "DEBUG"), "1");
    EXPECT_FALSE(m_Hook.Has("does not fit")) << m_Hook.All();
    EXPECT_FALSE(m_Hook.Has("failed")) << m_Hook.All();
}

// The temporary files of a save that a killed process left are removed when the game starts
// again; files of other names in the save folder stay.
TEST_F(WorldTest, StaleTemporarySaveFilesAreRemovedAtStartup)
{
    const char* const stale[] = {"gamelist.sav.tmp", "game0001.sav.tmp", "game0009.sav.tmp"};
    const char* const kept[] = {"game0002.sav", "game0010.sav.tmp", "notes.sav.tmp", "game0003.tmp"};
    for (const char* p : stale)
        m_Dir.Write(p, "partial");
    for (const char* p : kept)
        m_Dir.Write(p, "keep");
    ASSERT_NE(StartGame(), nullptr) << m_Hook.All();
    for (const char* p : stale)
        EXPECT_FALSE(FileExists(m_Dir.File(p))) << p;
    for (const char* p : kept)
        EXPECT_TRUE(FileExists(m_Dir.File(p))) << p;
}

// Save and load requests that cannot be carried out are told to the script's author.
TEST_F(WorldTest, SaveAndLoadRequestsThatWouldBeLostAreReported)
{
    const char* pScript = R"(BEGIN Game;
ONSTARTUP:
    EXIT;
    RETURN;
ONSTOREGAME:
    LOADGAME 3;
    SAVEGAME 4;
    WRITEVARIABLES;
    RETURN 1;
ONLOADGAME:
    READVARIABLES;
    RETURN 1;
END;
)";
    std::string wad = Wad("game.wad", {{100, pScript}}, 100);
    VyrKernel* pKernel = Start("", {wad});
    ASSERT_NE(pKernel, nullptr);
    VyrWorld* pWorld = pKernel->GetWorldList();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("EXIT in a world's ONSTARTUP is ignored")) << m_Hook.All();
    EXPECT_EQ(pKernel->GetExitFlag(), 0);

    ASSERT_EQ(Run(pWorld, "score = 1; SAVEGAME 1 \"one\"; SAVEGAME 2 \"two\";"), 1);
    EXPECT_TRUE(Printed("SAVEGAME 2 is ignored: a save of slot 1 is already asked for in this cycle"));
    Cycle();
    EXPECT_TRUE(m_Hook.Has("LOADGAME 3 inside ONSTOREGAME is ignored")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("SAVEGAME 4 inside ONSTOREGAME is ignored")) << m_Hook.All();
    VyrLoadStoreList* pList = pWorld->GetLoadStoreList();
    EXPECT_STREQ(pList->GetLoadStoreInfo(1u)->m_Nickname, "one");
    for (unsigned slot : {2u, 3u, 4u})
        EXPECT_EQ(pList->GetLoadStoreInfo(slot)->m_bInUse, 0u) << slot;
    EXPECT_TRUE(FileExists(m_Dir.File("game0002.sav")));
    EXPECT_EQ(pList->GetMode(), 0);

    m_Printed.clear();
    ASSERT_EQ(Run(pWorld, "SAVEGAME 1; LOADGAME 1;"), 1);
    EXPECT_TRUE(Printed("LOADGAME 1 replaces the save of slot 1 asked for in this cycle"));
    EXPECT_FALSE(m_Hook.Has("Loading or saving the game failed")) << m_Hook.All();
}

// A game folder whose path does not fit a slot's file name: the save fails with a report and
// never goes to the name the slot held in the list file.
TEST_F(WorldTest, ASaveWhoseFileNameDoesNotFitFailsInsteadOfUsingTheOldName)
{
    std::string deep = m_Dir.Path() + "/" + std::string(200, 'a');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    deep += "/" + std::string(60, 'b');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    VyrLoadStoreList list;
    list.SetFilename((deep + "/gamelist.sav").c_str());
    ASSERT_EQ(list.CreateNew(), OK);
    list.GetLoadStoreInfo(0u)->m_bInUse = 1;
    snprintf(list.GetLoadStoreInfo(0u)->m_Filename, VYR_LOADSTORE_FILENAME_LEN, "%s", m_Dir.File("old.sav").c_str());
    ASSERT_EQ(list.WriteToDisk(1), OK);

    VyrWorld* pWorld = StartGame("GamePath=" + deep + "\n");
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    ASSERT_EQ(pWorld->GetLoadStoreList()->GetLoadStoreInfo(0u)->m_bInUse, 1u) << m_Hook.All();
    ASSERT_EQ(Run(pWorld, "score = 1; SAVEGAME 0;"), 1);
    Cycle();
    EXPECT_FALSE(FileExists(m_Dir.File("old.sav")));
    EXPECT_TRUE(m_Hook.Has("savegame slot 0 has no usable file name")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("Loading or saving the game failed"));
    EXPECT_EQ(m_Hook.Assertions(), 1) << m_Hook.All();  // the name that does not fit
}

// A script error of the world's script reaches the error log as a warning that names the
// script resource, the line and the label; PRINT output stays a notice of the script's own text,
// in the error log and in the world's protocol. A failed assertion is in the log too (here the
// one a deep GOSUB chain raises).
TEST_F(WorldTest, ScriptErrorsAndAssertionsInTheErrorLogNameTheirPlace)
{
    const char* pScript = "BEGIN Game;\r\nONSTARTUP:\r\n  PRINT \"started\";\r\n  FROBNICATE 1;\r\n  RETURN;\r\n"
                          "DEEP:\r\n  depth += 1;\r\n  IF depth < 20 THEN\r\n    GOSUB DEEP;\r\n  IFEND\r\n"
                          "  RETURN 1;\r\nEND;";
    std::string wad = Wad("game.wad", {{100, pScript}}, 100);
    VyrKernel* pKernel = Start("VyrWorldLogging=on", {wad});
    ASSERT_NE(pKernel, nullptr);
    VyrWorld* pWorld = pKernel->GetWorldList();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    EXPECT_EQ(pWorld->InterpretScript("DEEP"), 1);
    EXPECT_EQ(VyrShutdown(), OK);
    std::string log = ReadFileText(m_Dir.File("errors.log"));
    EXPECT_NE(log.find("] Warning: (Editor) Script error: resource 100:4: invalid keyword 'FROBNICATE' (label "
                       "ONSTARTUP)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] Notice: (Editor) \"started\" \n"), std::string::npos) << log;
    EXPECT_NE(ReadFileText(m_Dir.File("World.log")).find(" PRINT \"started\" \n"), std::string::npos);
    EXPECT_NE(log.find("] Assertion: (Programmer) Assertion failed: CallStackDepth<16"), std::string::npos) << log;
}

// --- the kernel's side ---------------------------------------------------------------------------

TEST_F(WorldTest, CreatingAWorldClearsARaisedExitFlag)
{
    Wad("game.wad", {{100, kGameScript}}, 100);
    VyrKernel::m_staticKernelScript = "BEGIN;\r\nONSTARTUP:\r\n  EXIT;\r\n  CREATEWORLD VyrWorld;\r\n  RETURN;\r\nEND;";
    VyrKernel* pKernel = Start("", {m_Dir.File("game.wad")});
    ASSERT_NE(pKernel, nullptr);
    ASSERT_NE(pKernel->GetWorldList(), nullptr) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("Note: clearing raised exit flag"));
    EXPECT_EQ(pKernel->GetExitFlag(), 0);
    EXPECT_STREQ(pKernel->GetVariableList()->Search("EXITFLAG"), "0");
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

// Worlds whose scripts create worlds: a game that restarts itself from ONSHUTDOWN (also one
// whose new world ends at once), and one whose ONSTARTUP creates a world from the same script.
// The engine neither recurses without end nor loops in one cycle, and its shutdown creates
// nothing and ends.
TEST_F(WorldTest, WorldsThatCreateWorldsNeverHangOrCrashTheEngine)
{
    struct Case {
        const char* pScript;
        int WorldsAtStart;      // after the start
        int WorldsAfterCycle;   // after the first world raised its flag and one cycle ran
        const char* pMessage;   // reported once
    } const cases[] = {
        {"ONSHUTDOWN:\r\n  CREATEWORLD;\r\n  RETURN;\r\n", 1, 1,
         "no world is created while the engine shuts down"},
        {"ONSTARTUP:\r\n  EXITFLAG = 1;\r\n  RETURN;\r\nONSHUTDOWN:\r\n  CREATEWORLD;\r\n  RETURN;\r\n",
         1, 1, "no world is created while the engine shuts down"},
        {"ONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\n", VYR_KERNEL_MAXWORLDNESTING, VYR_KERNEL_MAXWORLDNESTING - 1,
         "CREATEWORLD nested more than 8 deep"},
    };
    for (const Case& c : cases) {
        m_Hook.Clear();
        std::string wad = Wad("game.wad", {{100, std::string("BEGIN;\r\n") + c.pScript + "END;"}}, 100);
        VyrKernel* pKernel = Start("", {wad});
        ASSERT_NE(pKernel, nullptr) << m_Hook.All();
        int count = 0;
        for (VyrWorld* p = pKernel->GetWorldList(); p; p = p->GetNext())
            count++;
        EXPECT_EQ(count, c.WorldsAtStart) << c.pScript;
        // One world raises its flag (in the second case every world ends at once anyway).
        VyrWorld* pLast = pKernel->GetWorldList();
        while (pLast->GetNext())
            pLast = pLast->GetNext();
        pLast->SetExitFlag(1);
        Cycle();
        count = 0;
        for (VyrWorld* p = pKernel->GetWorldList(); p; p = p->GetNext())
            count++;
        EXPECT_EQ(count, c.WorldsAfterCycle) << c.pScript;
        EXPECT_EQ(VyrShutdown(), OK);
        EXPECT_EQ(global_pKernel, nullptr);
        EXPECT_EQ(m_Hook.Count(c.pMessage), 1) << c.pScript << "\n" << m_Hook.All();
        EXPECT_EQ(m_Hook.Assertions(), 0) << c.pScript << "\n" << m_Hook.All();
    }
}

TEST_F(WorldTest, EverySecondReachesEachWorldOncePerSecond)
{
    VyrWorld* pWorld = StartGame("VyrWorldLogging=on\n");
    ASSERT_NE(pWorld, nullptr);
    Cycle();  // opens the world's protocol, if it was not yet
    m_Clock.Advance(2048 - 10);
    global_pKernel->Update();  // eight phases at once: phase 1 comes up twice
    EXPECT_EQ(VyrShutdown(), OK);
    std::string protocol = ReadFileText(m_Dir.File("World.log"));
    size_t count = 0;
    for (size_t at = protocol.find("VyrWorld::EverySecond()"); at != std::string::npos;
         at = protocol.find("VyrWorld::EverySecond()", at + 1))
        count++;
    EXPECT_EQ(count, 2u) << protocol;
}

TEST_F(WorldTest, TheGameEndsWhenItsLastViewClosesNotBeforeOneOpened)
{
    std::string wad = Wad("game.wad", {{100, kGameScript}}, 100);
    VyrKernel* pKernel = Start("DISPLAYCLASS=VyrDisplayMemory\nNoSound=On\n", {wad});
    ASSERT_NE(pKernel, nullptr) << m_Hook.All();
    Cycle(3);  // a headless game with no view yet runs on
    EXPECT_EQ(pKernel->GetExitFlag(), 0);
    VyrView* pView = VyrGetOutputHandler()->OpenView(pKernel->GetWorldList(), 64, 48, 0, 0, nullptr, nullptr, 0,
                                                     nullptr, nullptr);
    ASSERT_NE(pView, nullptr) << m_Hook.All();
    Cycle();
    EXPECT_EQ(pKernel->GetExitFlag(), 0);
    static_cast<VyrDisplayMemory*>(pView->GetDisplay())->PostClose();  // the window's close button
    Cycle();
    EXPECT_EQ(VyrGetOutputHandler()->GetViewCount(), 0);
    EXPECT_TRUE(m_Hook.Has("Note: no open views."));
    EXPECT_EQ(pKernel->GetExitFlag(), 1);
}

TEST_F(WorldTest, ADamagedSaveListIsReportedAndReplacedByAFreshOne)
{
    std::string bytes(VYR_LOADSTORE_FILE_SIZE / 2, '\x01');
    memcpy(&bytes[0], "GAME", 4);
    m_Dir.Write("gamelist.sav", bytes);
    VyrWorld* pWorld = StartGame();
    ASSERT_NE(pWorld, nullptr) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("Cannot load savegame-list '" + m_Dir.File("gamelist.sav") + "'")) << m_Hook.All();
    VyrLoadStoreList* pList = pWorld->GetLoadStoreList();
    ASSERT_EQ(pList->GetLoadStoreInfoCount(), VYR_LOADSTORE_ENTRY_COUNT);
    for (int i = 0; i < VYR_LOADSTORE_ENTRY_COUNT; i++)
        EXPECT_EQ(pList->GetLoadStoreInfo(unsigned(i))->m_bInUse, 0u) << i;
    // Nothing is saved, so the damaged file is not overwritten by an empty list.
    EXPECT_EQ(VyrShutdown(), OK);
    EXPECT_EQ(ReadFileText(m_Dir.File("gamelist.sav")), bytes);
}
