// environ_test.cpp -- the configuration environment: the line syntax, loading files, the four
// look-up forms, the dump and the lifecycle checks.
#include "tests/support/support.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/environ/environ.h"

#include <gtest/gtest.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// An environment that is emptied before it goes, as the kernel does.
struct Environment : VyrEnvironment {
    // VyrEnvironment's own destructor asserts that its list is empty, as the last test shows, so
    // Destroy must run first.
    ~Environment() { Destroy(); }
    // Insert takes a non-const char*, so the line is passed by value to give it a buffer of its
    // own rather than a string literal.
    enumOK Add(std::string line) { return Insert(&line[0]); }
};
}  // namespace

TEST(VyrEnvironment, LineSyntax)
{
    // One parsed line: the Insert result, the name to search and the value expected; a null name
    // means the list must stay empty.
    struct Case {
        const char* line;
        enumOK result;
        const char* name;   // null: nothing stored
        const char* value;
    } cases[] = {
        {"debuglevel=3\n", OK, "DEBUGLEVEL", "3"},
        {"A = b = c", OK, "A", "b=c"},
        {"KEY=value // note", OK, "KEY", "value"},
        {"URL=http://host/x", OK, "URL", "http:"},
        {"  NAME  =  some   value  \r\n", OK, " NAME", "some value"},
        {"Path\t=\tC:\\games\\vyr", OK, "PATH", "C:\\games\\vyr"},
        {"; a comment=1", OK, nullptr, nullptr},
        {"// a comment=1", OK, nullptr, nullptr},
        {"   \t \n", OK, nullptr, nullptr},
        {"", OK, nullptr, nullptr},
        {"[Section]", NOT_OK, nullptr, nullptr},
        {"=5", NOT_OK, nullptr, nullptr},
        {"KEY=", NOT_OK, nullptr, nullptr},
        {"KEY =   // only a comment", NOT_OK, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh environment per case keeps the list-size checks independent; standard error is
        // captured to keep the parser's complaints out of the output, and then discarded.
        Environment env;
        CaptureStderr();
        EXPECT_EQ(c.result, env.Add(c.line)) << c.line;
        GetCapturedStderr();
        if (c.name) {
            ASSERT_EQ(1, env.GetListSize()) << c.line;
            EXPECT_STREQ(c.value, env.Search(c.name)) << c.line;
        } else {
            EXPECT_EQ(0, env.GetListSize()) << c.line;
        }
    }
}

TEST(VyrEnvironment, LoadReadsAFileAndReportsBadLines)
{
    RecordingHook hook;
    TempDir dir;
    dir.Write("game.ini",
              "[Vyr]\n"
              "; the game's settings\n"
              "X=1\n"
              "x=2\n"
              "=5\n"
              "Sound=\n"
              "GamePath = data\n");
    Environment env;
    EXPECT_EQ(OK, env.Load(dir.File("game").c_str()));  // ".ini" is added to a name without '.'
    // The bad lines are told through the dialog hook (standard error by default).
    std::string file = dir.File("game.ini");
    ASSERT_EQ(hook.Entries.size(), 2u) << hook.All();
    EXPECT_EQ(hook.Entries[0].Kind, VYR_DIALOG_STDERR);
    EXPECT_EQ(hook.Entries[0].Text, "Error reading line 5 of \"" + file + "\": illegal variable name.");
    EXPECT_EQ(hook.Entries[1].Text, "Error reading line 6 of \"" + file + "\": illegal variable value.");
    hook.Clear();
    EXPECT_EQ(file, env.GetFilename());
    // The line count covers all seven lines, including the section, the comment and the bad lines.
    // The list holds three items because "X=1" and "x=2" are both stored under X alongside
    // GAMEPATH.
    EXPECT_EQ(7, env.GetLineCount());
    EXPECT_EQ(3, env.GetListSize());
    // The int overload converts the value, and the fallback 0 is unused because X exists.
    EXPECT_EQ(1, env.Search("X", 0));  // the first definition wins
    EXPECT_STREQ("data", env.Search("gamepath", "."));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // A second Load replaces the content; a name with an extension is opened as named, in
    // any letter case.
    dir.Write("game.cfg", "Y=7\n");
    EXPECT_EQ(OK, env.Load(dir.File("GAME.CFG").c_str()));
    // The old X is gone, so Load cleared the list before reading the new file.
    EXPECT_EQ(nullptr, env.Search("X"));
    EXPECT_EQ(7, env.Search("Y", 0));
    EXPECT_EQ(1, env.GetLineCount());
}

TEST(VyrEnvironment, MissingFileIsANotice)
{
    RecordingHook hook;
    TempDir dir;
    Environment env;
    env.Add("KEEP=no");
    // The reported path has ".ini" added, and the earlier KEEP item is cleared even though loading
    // fails.
    EXPECT_EQ(NOT_OK, env.Load(dir.File("absent").c_str()));
    EXPECT_EQ(1, hook.Count("VyrEnvironment::Load() Cannot load environment file \"" + dir.File("absent.ini") +
                            "\": No such file or directory."))
        << hook.All();
    EXPECT_EQ(0, env.GetListSize());
    // A directory opens but cannot be read.
    EXPECT_EQ(NOT_OK, env.Load((dir.Path() + "/.").c_str()));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_STDERR, "Error reading environment: Is a directory")) << hook.All();
}

TEST(VyrEnvironment, IntegerAndSwitchForms)
{
    Environment env;
    for (const char* line : {"DEC=42", "NEG=-7", "HEX=$1F", "HEXNEG=$FFFFFFFF", "NOHEX=$xyz", "TAIL=12abc",
                             "WORD=abc", "BIG=99999999999", "S1=True", "S2=on", "S3=OFF", "S4=false", "S5=yes",
                             "S6=oN"})
        env.Add(line);
    struct IntCase {
        const char* name;
        int expected;
    } ints[] = {{"dec", 42},   {"NEG", -7},        {"HEX", 31},  {"HEXNEG", -1}, {"NOHEX", 0},
                {"TAIL", 12},  {"WORD", 0},        {"MISSING", 5}, {"BIG", 2147483647}};
    for (const IntCase& c : ints)
        EXPECT_EQ(c.expected, env.Search(c.name, 5)) << c.name;

    struct SwitchCase {
        const char* name;
        int fallback;
        int expected;
        bool complaint;
    } switches[] = {{"S1", 0, 1, false}, {"S2", 0, 1, false}, {"S3", 1, 0, false}, {"S4", 1, 0, false},
                    {"S5", 1, 1, true},  {"S6", 0, 0, true},  {"MISSING", 1, 1, false}};
    for (const SwitchCase& c : switches) {
        CaptureStderr();
        EXPECT_EQ(c.expected, env.SearchSwitch(c.name, c.fallback)) << c.name;
        std::string err = GetCapturedStderr();
        if (c.complaint)
            EXPECT_EQ("Invalid boolean switch for variable '" + std::string(c.name) + "' in ''.\n", err);
        else
            EXPECT_EQ("", err) << c.name;
    }
    EXPECT_STREQ("fallback", env.Search("MISSING", "fallback"));
    // The cast selects the string overload; a null name returns nullptr.
    EXPECT_EQ(nullptr, env.Search(static_cast<const char*>(nullptr)));
}

TEST(VyrEnvironment, DumpListsTheItemsAboveLevelZero)
{
    VyrDebugCenter debug;
    // Level 1 lets Dump write at all, and a temporary file gives text that can be read back.
    debug.DebuggingLevel = 1;
    debug.DebugDumpFile = tmpfile();
    global_pDebugCenter = &debug;
    Environment env;
    env.Dump();
    env.Add("Alpha=1");
    env.Add("beta = two words");
    env.Dump();
    global_pDebugCenter = nullptr;

    FILE* f = debug.DebugDumpFile;
    // ftell gives the number of bytes written; the buffer is read after rewind and trimmed to what
    // fread actually returned.
    std::string text(size_t(ftell(f)), '\0');
    rewind(f);
    text.resize(fread(&text[0], 1, text.size(), f));
    fclose(f);
    debug.DebugDumpFile = nullptr;
    debug.DebuggingLevel = 0;

    const std::string fn = "VyrEnvironment::Dump() ";
    // With no Load the source file is "" with 0 lines, and an empty list prints "The list is
    // empty." between the header and end lines.
    EXPECT_NE(std::string::npos, text.find(fn + "Source file: \"\" (0 lines), number of items: 0.\n" + fn +
                                           "Dump of VyrEnvironment follows -----------------------------\n" + fn +
                                           "The list is empty.\n" + fn +
                                           "End of dump of VyrEnvironment ------------------------------\n\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find(fn + "[Nr] (address)  \"Name\" = \"Value\"\n" + fn +
                                           "---------------------------------------------------------\n" + fn + "[ 1] ("))
        << text;
    // Names are stored upper-case, and the inner spaces of "two words" survive.
    EXPECT_NE(std::string::npos, text.find(") \"ALPHA\" = \"1\"\n" + fn + "[ 2] (")) << text;
    EXPECT_NE(std::string::npos, text.find(") \"BETA\" = \"two words\"\n" + fn + "End of dump")) << text;
}

TEST(VyrEnvironment, DestructorChecksThatDestroyRan)
{
    RecordingHook hook;
    {
        VyrEnvironment env;
        std::string line = "A=1";
        env.Insert(&line[0]);
        env.Destroy();
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    {
        VyrEnvironment env;
        std::string line = "B=2";
        env.Insert(&line[0]);
    }
    // Without Destroy, the destructor raises one assertion per list field, three in all.
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_ListSize==0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pList==0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pLast==0")) << hook.All();
    EXPECT_EQ(3, hook.Assertions()) << hook.All();
}
