// reader_test.cpp -- the script reader: tokens, the BEGIN/END frame, labels, lint checks and
// the three ways of loading a script.
#include "tests/screngin/scrtest.h"
#include "tests/support/support.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/screngin/scrlabel.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <string.h>

// Each command is put under the label S of a fresh script and run. The owner's T command records
// the tokens it receives joined by '|', and the case's second string is that joined form. The
// cases show a sign directly after '=' staying on its number, two-character operators kept whole,
// a quoted string kept as one token with its quotes even when it holds ';' or ':', parentheses,
// commas and a '//' comment dropping out, and tabs and CR LF separating tokens.
TEST(ScriptTokens, CommandsSplitIntoTokens)
{
    struct Case {
        const char* command;
        const char* tokens;
    };
    const Case cases[] = {
        {"T a=-5;", "T|a|=|-5"},
        {"T a - 5;", "T|a|-|5"},
        {"T x|-1 y|+2;", "T|x|-1|y|+2"},
        {"T \"a b;c:d\" e;", "T|\"a b;c:d\"|e"},
        {"T a<=b c!=d e>=f;", "T|a|<=|b|c|!=|d|e|>=|f"},
        {"T a==b<c>d;", "T|a|==|b|<|c|>|d"},
        {"T a+b/c;", "T|a|+|b|/|c"},
        {"T a++ b-- c**d;", "T|a|++|b|--|c|**|d"},
        {"T -x - y * z;", "T|-x|-|y|*|z"},
        {"T (a, b) // a comment; more\n c;", "T|a|b|c"},
        {"T a\tb\r\nc;", "T|a|b|c"},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        // The RETURN 1 after the command makes Run return 1 only when the command was read and run
        // without error, so a reading fault shows as 0 together with the collected output.
        ASSERT_TRUE(owner.Load(Script(std::string("S: ") + c.command + "\nRETURN 1;"))) << c.command;
        EXPECT_EQ(owner.Run("S"), 1) << c.command << "\n" << owner.All();
        // A fresh owner per case means exactly one recorded command is expected, and that command
        // is this case's.
        ASSERT_EQ(owner.Commands.size(), 1u) << c.command;
        EXPECT_EQ(owner.Commands[0], c.tokens) << c.command;
    }
}

// A reading error ends the run with 0. The reader's own message comes first, then possibly a
// second message from the code that gathers the command. Afterwards the call stack must be empty,
// so an aborted run leaves no frames behind.
TEST(ScriptTokens, ReadingErrorsEndTheRun)
{
    struct Case {
        const char* body;
        const char* first;   // the reader's own message
        const char* second;  // what the command gatherer adds
    };
    // In the third case no RETURN follows, so reading continues to the end of the text and reports
    // end-of-file there. In the fourth, a missing ';' before 'L:' is caught as a label inside a
    // command.
    const Case cases[] = {
        {"S: T !x;", "Invalid two-letter operator", "invalid token 'T'"},
        {"S: T \"abc;", "End-of-file in string constant", "invalid token 'T'"},
        {"S: T x; // a comment up to the end", "Unexpected end-of-file", "invalid command"},
        {"S: x = 1 L: y;", "Syntax error before jump-label", nullptr},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        ASSERT_TRUE(owner.Load(Script(c.body))) << c.body;
        EXPECT_EQ(owner.Run("S"), 0) << c.body;
        ASSERT_GE(owner.Output.size(), 1u) << c.body;
        EXPECT_EQ(owner.Output[0], c.first) << c.body << "\n" << owner.All();
        if (c.second) {
            ASSERT_EQ(owner.Output.size(), 2u) << owner.All();
            EXPECT_EQ(owner.Output[1], c.second);
        }
        EXPECT_EQ(owner.Engine.GetCallStackDepth(), 0);
    }
}

// Each case is loaded directly without the Script helper, so the whole frame is under test. A
// BEGIN with no name loads with no script name, a malformed BEGIN still loads but is reported,
// text without BEGIN or without END fails, and empty text fails. "$0 (0)" shows the resource
// number in hex and in decimal.
TEST(ScriptPreparation, FrameAndHeader)
{
    struct Case {
        const char* text;
        bool loads;
        const char* name;     // script name after loading, or null
        const char* message;  // report expected, or null for none
    };
    const Case cases[] = {
        {"BEGIN INTRO;\nA: RETURN;\nEND;", true, "INTRO", nullptr},
        {"BEGIN;\nA: RETURN;\nEND;", true, nullptr, nullptr},
        {"BEGINX;\nA: RETURN;\nEND;", true, nullptr, "Resource $0 (0) has invalid BEGIN token"},
        {"PRINT 1;\nEND;", false, nullptr, "Resource $0 (0) is not a valid script"},
        {"BEGIN;\nA: RETURN;\n", false, nullptr, "cannot prepare script"},
        {"BEGIN", false, nullptr, "cannot prepare script"},
        {"", false, nullptr, "is not a valid script"},
    };
    for (const Case& c : cases) {
        // The hook is declared before the owner, so it is built first and destroyed last, and it
        // sees every report made during the owner's life.
        RecordingHook hook;
        TestOwner owner;
        EXPECT_EQ(owner.Load(c.text), c.loads) << c.text;
        if (c.name)
            EXPECT_STREQ(owner.Engine.GetScriptName(), c.name);
        else
            EXPECT_EQ(owner.Engine.GetScriptName(), nullptr) << c.text;
        if (c.message)
            EXPECT_TRUE(hook.Has(c.message)) << c.text << "\n" << hook.All();
        else
            EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
        // A failed load leaves the engine with no script at all.
        if (!c.loads) {
            EXPECT_EQ(owner.Engine.GetScript(), nullptr);
        }
    }
}

TEST(ScriptPreparation, NothingBehindTheFirstEndIsRead)
{
    // "IFEND;" is the first "END;": the text ends there, and the lint check says why.
    TestOwner owner;
    // The lint warning is printed while loading, before any run.
    ASSERT_TRUE(owner.Load(Script("A: PRINT \"a\"; IFEND; PRINT \"b\";\nRETURN 1;")));
    EXPECT_TRUE(owner.Printed("Warning: you used a ';' after IFEND.")) << owner.All();
    // Clearing here leaves only the run's output to compare.
    owner.Output.clear();
    EXPECT_EQ(owner.Run("A"), 0);
    // "a" is printed, then reading hits the cut after IFEND and reports the two errors, so the
    // second PRINT is never reached and Run gives 0.
    EXPECT_EQ(owner.All(), "[\"a\" ]\n[Unexpected end-of-file]\n[invalid command]\n");
}

TEST(ScriptPreparation, CallerKeepsItsTextUnchanged)
{
    // The text is a writable array passed with 0, and it has text after END;. After two loads by
    // two engines the buffer must be identical to before, which includes the part after END.
    char text[] = "BEGIN;\nA: RETURN 3;\nEND; trailing";
    const std::string before = text;
    for (int round = 0; round < 2; round++) {
        TestOwner owner;
        ASSERT_EQ(owner.Engine.Create(text, 0), OK);
        EXPECT_EQ(owner.Run("A"), 3);
    }
    EXPECT_EQ(before, text);
}

TEST(ScriptLabels, IndexIsSortedAndFindsEveryLabel)
{
    RecordingHook hook;
    TestOwner owner;
    std::string body;
    // Labels are written in descending order, L39 down to L0, so the index can pass only if it
    // sorts them.
    for (int i = 39; i >= 0; i--)
        body += "L" + std::to_string(i) + ": RETURN " + std::to_string(i) + ";\n";
    // LOOP and LOOPEND share a prefix, L7 appears a second time, and the colon inside the string
    // "a:b" also ends a label, one named with the leading quote.
    body += "LOOP: RETURN 100;\nLOOPEND: RETURN 101;\nL7: RETURN 999;\nP: PRINT \"a:b\"; RETURN 1;";
    ASSERT_TRUE(owner.Load(Script(body)));
    const VyrScriptLabelList* pList = owner.Engine.GetLabelList();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetEntryCount(), 44u);  // 40 + LOOP + LOOPEND + P + the "a of "a:b"
    // The slot count is checked exactly, so a change in how the index grows shows up here.
    EXPECT_EQ(pList->GetSlotCount(), 64u);
    // Each neighbour pair must be strictly ascending under the list's own Compare, which also
    // rules out duplicate entries. Each entry's name must be followed by ':' in the memory it
    // points into.
    for (unsigned i = 1; i < pList->GetEntryCount(); i++) {
        const VyrScriptLabel* a = pList->GetEntry(i - 1);
        const VyrScriptLabel* b = pList->GetEntry(i);
        EXPECT_LT(VyrScriptLabelList::Compare(a->m_pName, a->m_NameLen, b->m_pName, b->m_NameLen), 0) << i;
        EXPECT_EQ(b->m_pName[b->m_NameLen], ':');
    }
    EXPECT_NE(pList->Find("\"a"), nullptr);
    EXPECT_EQ(owner.Run("L0"), 0);
    EXPECT_EQ(owner.Run("L39"), 39);
    EXPECT_EQ(owner.Run("LOOP"), 100);
    EXPECT_EQ(owner.Run("LOOPEND"), 101);
    // A duplicate keeps its first definition.
    EXPECT_EQ(owner.Run("L7"), 7);
    EXPECT_EQ(hook.Count("Script contains label 'L7' twice"), 1) << hook.All();
    // Find matches whole names only: neither the prefix LOO nor the longer LOOPENDX finds LOOPEND.
    EXPECT_EQ(pList->Find("LOO"), nullptr);
    EXPECT_EQ(pList->Find("LOOPENDX"), nullptr);
}

// Input that used to cost time growing with the square of its size: a line of a million
// colons (each one ends a label that starts at the line's start) and a command of a quarter of
// a million tokens. Both load and run in a moment now; before, the first took hours.
TEST(ScriptLabels, ALineOfManyColonsAndACommandOfManyTokensStayLinear)
{
    RecordingHook hook;
    TestOwner owner;
    const unsigned colons = 1000000;
    // Every colon on the long line ends a label that starts at the line start, so ':', '::', and
    // so on are each a label, 1,000,000 in all. The second D is the one duplicate.
    ASSERT_TRUE(owner.Load(Script("X: RETURN 7;\nD: RETURN 1;\n" + std::string(colons, ':') + "\nD: RETURN 2;")));
    const VyrScriptLabelList* pList = owner.Engine.GetLabelList();
    EXPECT_EQ(pList->GetEntryCount(), colons + 2);  // X, D and every prefix of the colon line
    EXPECT_NE(pList->Find(":::"), nullptr);
    EXPECT_EQ(owner.Run("X"), 7);
    EXPECT_EQ(owner.Run("D"), 1);  // the first definition
    EXPECT_EQ(hook.Count("Script contains label 'D' twice"), 1) << hook.All();

    TestOwner many;
    const int tokens = 250000;
    std::string command = "S: T";
    for (int i = 0; i < tokens; i++)
        command += " x";
    ASSERT_TRUE(many.Load(Script(command + ";\nRETURN 1;")));
    EXPECT_EQ(many.Run("S"), 1) << many.All();
    ASSERT_EQ(many.Commands.size(), 1u);
    // Each x adds '|' and 'x' to the joined string after the single 'T', so 250,000 tokens give 1
    // + 500,000 characters.
    EXPECT_EQ(many.Commands[0].size(), 1 + 2 * size_t(tokens));

    // The token array doubles: a handful of reallocations for a million entries.
    VyrPtrArray array;
    int grown = 0, slots = 0;
    for (int i = 0; i < 1000000; i++) {
        ASSERT_EQ(array.Add(&array), OK);
        grown += array.GetSlotCount() != slots;
        slots = array.GetSlotCount();
    }
    // Growing by a fixed step would take thousands of growths here. The second bound keeps the
    // capacity below twice the entry count.
    EXPECT_LT(grown, 20);
    EXPECT_LT(slots, 2 * array.GetCount());
}

TEST(ScriptLint, SuspiciousTextIsReportedWhenLoading)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"x = ID_LOC_DOOR;", "Did you forget to include 'loc.h'?"},
        {"x = ID_FTB_DOOR;", "Did you forget to include 'ftb.h'?"},
        {"x = ID_WAV_DOOR;", "Did you forget to include 'wav.h'?"},
        {"B :", "You must NEVER use a blank before a ':'!"},
        {"SET VISIBLE 1;", "Did you mean 'SetVisibility' (without a blank)?"},
        {"x = MY _NAME;", "Warning: you used a space next to an '_'."},
        {"x = MY_ NAME;", "Warning: you used a space next to an '_'."},
        {"BEFORE FADEIN: RETURN;", "Warning: you used a space within the label name."},
        {"ON START: RETURN;", "Warning: you used a space after 'ON'."},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        // The label A comes first so the script has a label; the suspicious text follows it and is
        // checked at load time.
        ASSERT_TRUE(owner.Load(Script("A: RETURN;\n" + std::string(c.text))));
        EXPECT_TRUE(owner.Printed(c.message)) << c.text << "\n" << owner.All();
    }
    TestOwner clean;
    // The correctly written forms of each checked mistake must produce no output at all.
    ASSERT_TRUE(clean.Load(Script("ONSTART: x = MY_NAME; SETVISIBILITY 1; RETURN;")));
    EXPECT_TRUE(clean.Output.empty()) << clean.All();
}

TEST(ScriptLoading, FromFileMissingFileAndResource)
{
    TempDir dir;
    // The file uses CR LF line ends, and they must not disturb the header or the labels.
    std::string path = dir.Write("Intro.scr", "BEGIN INTRO;\r\nA: RETURN 4;\r\nEND;\r\n");
    TestOwner owner;
    ASSERT_EQ(owner.Engine.Create(path.c_str()), OK);
    EXPECT_STREQ(owner.Engine.GetScriptName(), "INTRO");
    EXPECT_EQ(owner.Run("A"), 4);

    RecordingHook hook;
    std::string missing = dir.File("nothere.scr");
    // A failed load also drops the script loaded before: GetScript becomes null and running A
    // gives 0.
    EXPECT_EQ(owner.Engine.Create(missing.c_str()), NOT_OK);
    EXPECT_TRUE(hook.Has("Cannot open file '" + missing + "'")) << hook.All();
    EXPECT_EQ(owner.Engine.GetScript(), nullptr);
    EXPECT_EQ(owner.Run("A"), 0);

    std::string longName = dir.File(std::string(2000, 'n') + ".scr");
    EXPECT_EQ(owner.Engine.Create(longName.c_str()), NOT_OK);
    // The over-long name is reported like any other file that cannot be opened, which makes two
    // such reports in all.
    EXPECT_EQ(hook.Count("Cannot open file '"), 2) << hook.All();
    // A directory opens like a file but has no usable size.
    EXPECT_EQ(owner.Engine.Create(dir.Path().c_str()), NOT_OK);
    EXPECT_TRUE(hook.Has("Cannot read from '" + dir.Path() + "': " + strerror(EISDIR))) << hook.All();

    // A null text pointer and a resource number without a manager each fail with their own report.
    EXPECT_EQ(owner.Engine.Create(static_cast<char*>(nullptr), 1), NOT_OK);
    EXPECT_TRUE(hook.Has("NULL script pointer in VyrScriptEngine::Create()")) << hook.All();
    EXPECT_EQ(owner.Engine.Create(7u, nullptr), NOT_OK);
    EXPECT_TRUE(hook.Has("VyrScriptEngine cannot load script $7 (7)")) << hook.All();

    // CreateScript builds a script from one bare command, and that command runs under the label
    // START, as the run below shows.
    char* pOneCommand = VyrScriptEngine::CreateScript("PRINT \"hi\"");
    ASSERT_EQ(owner.Engine.Create(pOneCommand, 1), OK);
    EXPECT_EQ(owner.Run("START"), 0);
    EXPECT_EQ(owner.All(), "[\"hi\" ]\n");
}

TEST(ScriptLoading, FromAnArchiveResource)
{
    RecordingHook hook;
    ManualClock clock(5000);
    TempDir dir;
    VyrWadWriter writer;
    std::string error;
    // Resource 12 is a full named script, 13 has no BEGIN, and 14 has a frame but no label.
    ASSERT_TRUE(writer.Add(12, "BEGIN ROOM;\nA: RETURN 6;\nEND;", true, error)) << error;
    ASSERT_TRUE(writer.Add(13, "PRINT 1; END;", false, error)) << error;
    ASSERT_TRUE(writer.Add(14, "BEGIN;\nPRINT 1;\nEND;", false, error)) << error;
    std::string path = dir.File("game.wad");
    ASSERT_TRUE(writer.WriteFile(path, error)) << error;
    VyrDiskArchive archive;
    archive.Create();
    ASSERT_EQ(archive.Open(path.c_str(), DISKARCHIVE_FLAG_READ), 1);
    VyrResourceManager manager;
    ASSERT_EQ(manager.Create(), OK);
    ASSERT_EQ(manager.SetDiskArchive(&archive), OK);
    {
        // The owner lives in an inner block, so its engine is gone before the manager and the
        // archive are destroyed below.
        TestOwner owner;
        // Twice: the text is handed over to the engine, so the second load reads it again.
        for (int round = 0; round < 2; round++) {
            ASSERT_EQ(owner.Engine.Create(12u, &manager), OK) << hook.All();
            EXPECT_EQ(owner.Engine.GetScriptID(), 12u);
            EXPECT_STREQ(owner.Engine.GetScriptName(), "ROOM");
            EXPECT_EQ(owner.Run("A"), 6);
        }
        hook.Clear();
        // The failed load reports twice, once for the text and once for the engine, and gives the
        // number as hex and decimal: $D is 13.
        EXPECT_EQ(owner.Engine.Create(13u, &manager), NOT_OK);
        EXPECT_TRUE(hook.Has("Resource $D (13) is not a valid script")) << hook.All();
        EXPECT_TRUE(hook.Has("VyrScriptEngine cannot prepare script $D (13)")) << hook.All();
        EXPECT_EQ(owner.Engine.Create(99u, &manager), NOT_OK);
        EXPECT_TRUE(hook.Has("VyrScriptEngine cannot load script $63 (99)")) << hook.All();
        hook.Clear();
        // A script without labels still loads, but it is reported.
        EXPECT_EQ(owner.Engine.Create(14u, &manager), OK);
        EXPECT_TRUE(hook.Has("Script resource 14 contains no labels!")) << hook.All();
    }
    // The manager goes first because it was handed the archive.
    manager.Destroy();
    archive.Destroy();
}
