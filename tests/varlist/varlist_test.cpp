// Variable list: value forms, read and assignment rules with their messages, arrays, buckets,
// variable text and files, the consistency check.
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/screngin/screngin.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

void CollectLine(const char* pText, void* pContext)
{
    static_cast<std::vector<std::string>*>(pContext)->push_back(pText);
}

// A list with a script engine registered; the engine hands the list's error reports to PRINT
// output, which the fixture collects.
class VarList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A script debugger that is not debugging passes the errors on to PRINT output too.
        m_Hook.Clear();  // the engine may note how it looked for the debugger plug-in
        m_Engine.SetPrintFunc(CollectLine, &m_Lines);
        m_Engine.SetErrorFunc(CollectLine, &m_Lines);
        m_List.SetScriptEngine(&m_Engine);
    }

    // Every report since the last call, joined by "|".
    std::string Reports()
    {
        std::string s;
        for (const std::string& line : m_Lines) {
            // The engine may add the script position; the message itself is what counts.
            if (!s.empty())
                s += "|";
            s += line;
        }
        m_Lines.clear();
        return s;
    }
    // Stored (raw) value, or "<none>" without creating the variable.
    std::string Stored(const char* pName)
    {
        int len = 0;
        char* p = m_List.WriteToMemory(len);
        std::string text = p ? p : "";
        free(p);
        std::string key = std::string("\n") + pName + " = ";
        text = "\n" + text;
        size_t at = text.find(key);
        if (at == std::string::npos)
            return "<none>";
        size_t start = at + key.size();
        return text.substr(start, text.find('\n', start) - start);
    }

    RecordingHook m_Hook;
    VyrScriptEngine m_Engine;
    VyrVariableList m_List;
    std::vector<std::string> m_Lines;
};

bool Contains(const std::string& text, const std::string& fragment)
{
    return fragment.empty() ? text.empty() : text.find(fragment) != std::string::npos;
}

}  // namespace

TEST_F(VarList, OperandsReadByTheirForm)
{
    m_List.SetVariableString("str", "\"abc\"");
    m_List.SetVariableString("word", "hello");
    m_List.SetVariableString("num", "12abc");
    m_List.SetVariableString("quote", "\"");
    struct Case {
        const char* Operand;
        int Insert;
        const char* Value;
    } cases[] = {
        {"42", 0, "42"},              // number literals are their own value
        {"-7x", 0, "-7x"},
        {"\"a b\"", 0, "a b"},        // string literal without its quotes
        {"\"\"", 0, ""},
        {"str", 0, "abc"},            // string variable without its quotes
        {"word", 0, "hello"},         // bare word as stored
        {"num", 0, "12abc"},
        {"quote", 0, ""},             // a lone quote character reads as the empty string
        {"undefined", 0, "undefined"},  // unknown names are their own text ...
        {"created", 1, ""},           // ... or are created empty
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.Value, m_List.GetVariableValue(c.Operand, c.Insert)) << c.Operand;
    EXPECT_EQ("<none>", Stored("undefined"));
    EXPECT_EQ("", Stored("created"));
    EXPECT_EQ("", Reports());
}

TEST_F(VarList, IntegersReadLikePercentD)
{
    m_List.SetVariableString("num", "12abc");
    m_List.SetVariableString("word", "hello");
    m_List.SetVariableString("big", "99999999999");
    struct Case {
        const char* Operand;
        int Insert;
        enumOK Result;
        int Value;
        const char* Report;
    } cases[] = {
        {"num", 0, OK, 12, ""},
        {"-3", 0, OK, -3, ""},
        {"big", 0, OK, 2147483647, ""},  // huge numbers are clamped, not undefined
        {"-99999999999", 0, OK, -2147483647 - 1, ""},
        {"word", 0, NOT_OK, 0, "unknown variable name 'word'"},
        {"foo", 0, NOT_OK, 0, "unknown variable name 'foo'"},
        {"foo", 1, OK, 0, ""},  // created empty, reads as 0
        {"foo", 0, NOT_OK, 0, "unknown variable name 'foo'"},  // empty without insertion
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(c.Result, m_List.GetVariableInt(c.Operand, value, c.Insert)) << c.Operand;
        if (c.Result == OK) {
            EXPECT_EQ(c.Value, value) << c.Operand;
        }
        EXPECT_PRED2(Contains, Reports(), c.Report) << c.Operand;
    }
}

// Numbers are stored as "%d" writes them, whichever way they are stored.
TEST_F(VarList, IntegersStoredLikePercentD)
{
    VyrVariableRef ref;
    VyrVariableBucketEntry* pEntry = m_List.GetVariableEntry("e", ref);
    ASSERT_NE(pEntry, nullptr);
    for (int v : {0, 7, -7, 9, 10, 99, 100, -100, 12345, 999999999, 1000000000, 2147483647, -2147483647 - 1}) {
        char expected[16];
        snprintf(expected, sizeof(expected), "%d", v);
        m_List.SetVariable("n", v);
        EXPECT_EQ(Stored("n"), expected);
        m_List.SetEntryInt(pEntry, v);
        EXPECT_STREQ(m_List.GetVariableEntry("e", ref)->Value, expected);
    }
}

TEST_F(VarList, AssignmentRules)
{
    m_List.SetVariableString("*p", "\"hi\"");
    // Steps run in order on the same list.
    struct Case {
        const char* Name;
        const char* Value;
        enumOK Result;
        const char* Check;     // variable whose stored value is checked
        const char* Expected;  // its raw stored value
        const char* Report;
    } cases[] = {
        {"x", "\"abc\"", NOT_OK, "x", "\"abc\"", ""},  // stored with quotes, result NOT_OK
        {"y", "x", OK, "y", "abc", ""},                // copy of a string is a bare word
        {"a", "b", OK, "b", "", ""},                   // unknown right side created empty ...
        {"a", "b", OK, "a", "", ""},                   // ... and copied
        {"n", "12abc", OK, "n", "12abc", ""},          // numbers are stored unchanged
        {"z", "*p", OK, "z", "\"hi\"", ""},            // * copies the raw text, quotes kept
        {"z", "*none", NOT_OK, "z", "\"hi\"",
         "right-hand value '*none' is not a number or string variable"},
        {"5", "1", NOT_OK, "5", "<none>", "variable name cannot be a number"},
        {"-1x", "1", NOT_OK, "-1x", "<none>", "variable name cannot be a number"},
        {"\"q\"", "1", NOT_OK, "\"q\"", "<none>", "variable name cannot be a string"},
        {"long", "123456789012345678901234567890", OK, "long", "123456789012345678901234567890", ""},
        {"long", "1", OK, "long", "1", ""},
        {"x", "x", OK, "x", "abc", ""},  // self-assignment unquotes in place
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Result, m_List.SetVariable(c.Name, c.Value)) << c.Name << "=" << c.Value;
        EXPECT_EQ(c.Expected, Stored(c.Check)) << c.Name << "=" << c.Value;
        EXPECT_PRED2(Contains, Reports(), c.Report) << c.Name << "=" << c.Value;
    }
    EXPECT_EQ(OK, m_List.SetVariable("i", -17));
    EXPECT_EQ("-17", Stored("i"));
    EXPECT_EQ(NOT_OK, m_List.SetVariableString("s", "\"kept\""));
    EXPECT_EQ("\"kept\"", Stored("s"));
    EXPECT_EQ(NOT_OK, m_List.SetVariableString("7", "x"));
    EXPECT_PRED2(Contains, Reports(), "variable name cannot be a number");
    EXPECT_STREQ("", m_List.Search("fresh"));
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(VarList, ArrayElementsReadAndWritten)
{
    m_List.SetVariableString("list", "10|20|30");
    m_List.SetVariableString("i", "2");
    m_List.SetVariableString("s", "\"x\"");
    struct Case {
        const char* Operand;
        const char* Value;
        const char* Report;
    } cases[] = {
        {"list[1]", "10", ""},
        {"list[3]", "30", ""},
        {"list[i]", "20", ""},
        {"list[4]", "", "index out of range"},
        {"list[0]", "", "array index <1"},
        {"list[-2]", "", "array index <1"},
        {"list[j]", "10", "illegal non-numeric array index 'j'"},
        {"list[s]", "10", "illegal non-numeric array index 's'"},
        {"list[99999999999]", "", "index out of range"},
        {"nope[1]", "", "undefined variable 'nope' used as array"},
        {"list1]", "", "missing '[' in array reference"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.Value, m_List.GetVariableValue(c.Operand, 0)) << c.Operand;
        EXPECT_PRED2(Contains, Reports(), c.Report) << c.Operand;
    }
    // Indexes that are elements themselves, nested deeper than the ring of return buffers.
    m_List.SetVariableString("p", "2|1");
    std::string nested = "1";
    for (int i = 0; i < 12; i++)
        nested = "p[" + nested + "]";
    EXPECT_STREQ("1", m_List.GetVariableValue(nested.c_str(), 0));  // p[1] is 2, p[2] is 1

    // The last element is handed out in place, the others as copies.
    const char* pStored = m_List.Search("list");
    EXPECT_EQ(pStored + 6, m_List.GetVariableValue("list[3]", 0));

    struct Assign {
        const char* Name;
        const char* Value;
        enumOK Result;
        const char* Stored;
        const char* Report;
    } assigns[] = {
        {"list[2]", "7|8", OK, "10|7|8|30", ""},  // a value with '|' becomes several elements
        {"list[0]", "1", OK, "1|7|8|30", ""},     // indexes below 1 address element 1
        {"list[4]", "1234567890123456789", OK, "1|7|8|1234567890123456789", ""},
        {"list[i]", "2", OK, "1|2|8|1234567890123456789", ""},
        {"list[5]", "x", NOT_OK, "1|2|8|1234567890123456789",
         "array assignment failed"},
        {"list[k]", "x", NOT_OK, "1|2|8|1234567890123456789",
         "illegal non-numeric array index"},
        {"list1]", "x", NOT_OK, "1|2|8|1234567890123456789",
         "missing '[' in array reference"},
        {"list[1]", "list", OK, "1|2|8|1234567890123456789|2|8|1234567890123456789", ""},
    };
    for (const Assign& a : assigns) {
        EXPECT_EQ(a.Result, m_List.SetVariable(a.Name, a.Value)) << a.Name << "=" << a.Value;
        EXPECT_EQ(a.Stored, Stored("list")) << a.Name << "=" << a.Value;
        EXPECT_PRED2(Contains, Reports(), a.Report) << a.Name << "=" << a.Value;
    }
    EXPECT_EQ(NOT_OK, m_List.SetVariable("nope[1]", "1"));
    EXPECT_PRED2(Contains, Reports(), "cannot assign to uninitialized array 'nope'");
    EXPECT_EQ(OK, m_List.SetVariable("list[2]", 5));  // numbers go into elements too
    EXPECT_STREQ("5", m_List.GetVariableValue("list[2]", 0));
}

TEST_F(VarList, ErrorsAreSilentWithoutAnEngine)
{
    m_List.SetScriptEngine(nullptr);
    int value = 0;
    EXPECT_STREQ("", m_List.GetVariableValue("nope[1]", 0));
    EXPECT_EQ(NOT_OK, m_List.GetVariableInt("foo", value, 0));
    EXPECT_EQ(NOT_OK, m_List.SetVariable("5", "1"));
    EXPECT_EQ("", Reports());
    EXPECT_EQ(0u, m_Hook.Entries.size()) << m_Hook.All();
}

TEST_F(VarList, ReturnedTextIsBoundedToTheReturnBuffers)
{
    std::string element(400, 'e');
    m_List.SetVariableString("arr", (element + "|" + element).c_str());
    EXPECT_EQ(255u, strlen(m_List.GetVariableValue("arr[1]", 0)));
    EXPECT_EQ(400u, strlen(m_List.GetVariableValue("arr[2]", 0))) << "last element in place";

    std::string literal = "\"" + std::string(300, 's') + "\"";
    EXPECT_EQ(255u, strlen(m_List.GetVariableValue(literal.c_str(), 0)));
    EXPECT_EQ(1, m_Hook.Count(VYR_DIALOG_ASSERTION, "strlen(Name)<VARLIST_RETURNBUFFER_LEN"));
    m_List.SetVariableString("longstr", literal.c_str());
    EXPECT_EQ(255u, strlen(m_List.GetVariableValue("longstr", 0)));
    EXPECT_EQ(1, m_Hook.Count(VYR_DIALOG_ASSERTION, "ValueLen<VARLIST_RETURNBUFFER_LEN"));

    // A result stays valid until seven further ones have been handed out.
    const char* first = m_List.GetVariableValue("\"first\"", 0);
    for (int i = 0; i < 7; i++)
        m_List.GetVariableValue("\"other\"", 0);
    EXPECT_STREQ("first", first);
}

TEST_F(VarList, BucketsKeepNamesSortedAndGrowByEight)
{
    // A, Q, a, q and 1 share bucket 1 (character code modulo 16).
    const char* names[] = {"q9", "Q1", "a", "A2", "Qa", "A1", "q1", "Q0", "Ab"};
    for (int i = 0; i < 8; i++)
        m_List.SetVariable(names[i], i);
    VyrVariableBucket* pBucket = m_List.GetBucket(1);
    ASSERT_NE(nullptr, pBucket);
    EXPECT_EQ(8u, pBucket->GetSlotCount());
    m_List.SetVariable(names[8], 8);
    EXPECT_EQ(9u, pBucket->GetEntryCount());
    EXPECT_EQ(16u, pBucket->GetSlotCount());
    const char* sorted[] = {"A1", "A2", "Ab", "Q0", "Q1", "Qa", "a", "q1", "q9"};
    for (unsigned i = 0; i < 9; i++)
        EXPECT_STREQ(sorted[i], pBucket->GetEntry(i)->Name) << i;
    EXPECT_EQ(nullptr, pBucket->GetEntry(9));
    EXPECT_EQ(nullptr, m_List.GetBucket(16));
    for (int i = 0; i < 9; i++) {
        int value = -1;
        EXPECT_EQ(OK, m_List.GetVariableInt(names[i], value, 0));
        EXPECT_EQ(i, value) << names[i];
    }
    EXPECT_EQ(OK, m_List.CheckConsistency());

    FILE* pLog = tmpfile();
    ASSERT_NE(nullptr, pLog);
    m_List.SetLogFile(pLog);
    m_List.Dump();
    std::string dump(4096, 0);
    rewind(pLog);
    dump.resize(fread(&dump[0], 1, dump.size(), pLog));
    fclose(pLog);
    EXPECT_PRED2(Contains, dump, "Dump of VyrVariableList ---");
    EXPECT_PRED2(Contains, dump, "    Slots=16, Entries=9 (-> usage 56.2%)\n");
    EXPECT_PRED2(Contains, dump, "    16 VariableBuckets in VyrVariableList\n");
    EXPECT_PRED2(Contains, dump, "    Dump of VyrVariableBucket 1 ---");
    EXPECT_PRED2(Contains, dump, "      [00] A1 = $5 (16)\n      [01] A2 = $3 (16)\n");
    EXPECT_PRED2(Contains, dump, "End of Dump of VyrVariableList ---");

    m_List.Clear();
    EXPECT_EQ(0u, m_List.GetEntryCount());
    EXPECT_EQ(nullptr, pBucket->GetEntry(0));
    m_List.SetVariable("A1", 3);
    EXPECT_STREQ("3", m_List.GetVariableValue("A1", 0));
}

TEST_F(VarList, ConsistencyCheckReportsTheFirstMisplacedEntry)
{
    for (const char* name : {"b1", "b2", "b3", "b4"})
        m_List.SetVariable(name, 1);
    VyrVariableBucket* pBucket = m_List.GetBucket('b' % 16);
    std::swap(pBucket->pEntries[1].Name, pBucket->pEntries[2].Name);
    EXPECT_EQ(NOT_OK, m_List.CheckConsistency());
    EXPECT_EQ(1, m_Hook.Count("VyrVariableBucket slot 2 has Name b2 and is not correctly sorted "
                              "(previous string: b3)"))
        << m_Hook.All();
    std::swap(pBucket->pEntries[1].Name, pBucket->pEntries[2].Name);
}

TEST_F(VarList, VariableTextLines)
{
    const char text[] =
        "a = 1\n"
        ";comment=1\n"
        "//x=2\n"
        "b=\n"
        "c = \"p q\"\n"
        "noequals\n"
        "=5\n"
        "\n"
        "crlf=5\r\n"
        "arr = 1 | 2 | 3\n"
        "arr[2] = 9\n"
        "d=4";
    EXPECT_EQ(OK, m_List.InsertFromMemory(text, int(sizeof(text) - 1)));
    struct Case {
        const char* Name;
        const char* Stored;
    } cases[] = {
        {"a", "1"}, {";comment", "<none>"}, {"//x", "<none>"}, {"b", "<none>"},
        {"c", "\"pq\""}, {"noequals", "<none>"}, {"crlf", "5\r"}, {"arr", "1|9|3"}, {"d", "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Stored, Stored(c.Name)) << c.Name;
    EXPECT_EQ(5u, m_List.GetEntryCount());

    // The text ends at MemoryLen or the first NUL byte.
    const char cut[] = "e=1\nf=2\0g=3\n";
    m_List.InsertFromMemory(cut, int(sizeof(cut) - 1));
    EXPECT_EQ("2", Stored("f"));
    EXPECT_EQ("<none>", Stored("g"));
    m_List.InsertFromMemory("h=12345", 3);
    EXPECT_EQ("1", Stored("h"));

    // Only 510 characters of a line count.
    std::string longLine = "long=" + std::string(600, 'v');
    EXPECT_EQ(OK, m_List.InsertFromLine(longLine.c_str(), int(longLine.size())));
    EXPECT_EQ(505u, strlen(m_List.Search("long")));
    EXPECT_EQ(NOT_OK, m_List.InsertFromLine("x=", 2));
    EXPECT_EQ(OK, m_List.InsertFromLine("   ", 3));
}

TEST_F(VarList, WriteToMemoryAndReadBack)
{
    int len = -1;
    EXPECT_EQ(nullptr, m_List.WriteToMemory(len));
    EXPECT_EQ(0, len);

    for (int i = 0; i < 40; i++)
        m_List.SetVariable(("v" + std::to_string(i)).c_str(), i * 1000);
    m_List.SetVariableString("str", "\"pq\"");
    m_List.SetVariableString("arr", "a|b|c");
    char* p = m_List.WriteToMemory(len);
    ASSERT_NE(nullptr, p);
    EXPECT_GE(len, int(strlen(p)) + 1);
    EXPECT_LE(len, int(strlen(p)) + 17);
    std::string text = p;
    std::string start = "arr = a|b|c\nstr = \"pq\"\nv0 = 0\nv1 = 1000\nv10 = 10000\n";
    EXPECT_EQ(start, text.substr(0, start.size()));

    VyrVariableList copy;
    EXPECT_EQ(OK, copy.InsertFromMemory(p, len));
    int len2 = 0;
    char* p2 = copy.WriteToMemory(len2);
    ASSERT_NE(nullptr, p2);
    EXPECT_EQ(text, std::string(p2));
    free(p);
    free(p2);
}

TEST_F(VarList, OverlongLinesAreCutNotOverrun)
{
    m_List.SetVariableString("big", std::string(700, 'x').c_str());
    m_List.SetVariable("after", 1);
    int len = 0;
    char* p = m_List.WriteToMemory(len);
    ASSERT_NE(nullptr, p);
    std::string text = p;
    free(p);
    EXPECT_EQ("after = 1\nbig = " + std::string(504, 'x') + "\n", text);
    EXPECT_EQ(1, m_Hook.Count("variable big does not fit in a 512-byte line and is cut"))
        << m_Hook.All();
}

TEST_F(VarList, FileRoundTrip)
{
    TempDir dir;
    std::string path = dir.File("vars.txt");
    m_List.SetVariable("score", 120);
    m_List.SetVariableString("name", "\"Ada\"");
    m_List.SetVariableString("inv", "sword|shield");
    ASSERT_EQ(OK, m_List.WriteToFile(path.c_str()));
    // Buckets in order ('s' is bucket 3, 'i' 9, 'n' 14), names sorted within a bucket.
    EXPECT_EQ("score = 120\ninv = sword|shield\nname = \"Ada\"\n", ReadFileText(path));

    VyrVariableList loaded;
    ASSERT_EQ(OK, loaded.InsertFromFile(path.c_str()));
    EXPECT_STREQ("Ada", loaded.GetVariableValue("name", 0));
    EXPECT_STREQ("shield", loaded.GetVariableValue("inv[2]", 0));
    int score = 0;
    EXPECT_EQ(OK, loaded.GetVariableInt("score", score, 0));
    EXPECT_EQ(120, score);

    // Found with another letter case, as games name their files.
    VyrVariableList again;
    EXPECT_EQ(OK, again.InsertFromFile(dir.File("VARS.TXT").c_str()));
    EXPECT_EQ(3u, again.GetEntryCount());

    // An empty list writes an empty file.
    VyrVariableList empty;
    ASSERT_EQ(OK, empty.WriteToFile(path.c_str()));
    EXPECT_EQ("", ReadFileText(path));
    EXPECT_EQ(0, m_Hook.Assertions()) << m_Hook.All();
}

TEST_F(VarList, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.Write("vars.txt", "old = 1\n");
    m_List.SetVariableString("value", std::string(400, 'v').c_str());

    // The file system refuses to grow a file past 16 bytes, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 16;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    enumOK result = m_List.WriteToFile(path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(NOT_OK, result);
    EXPECT_EQ("old = 1\n", ReadFileText(path));
    EXPECT_EQ(1, m_Hook.Count("Cannot write VyrVariableList to " + path)) << m_Hook.All();

    // A path whose parent is a file cannot be written either.
    std::string blocked = path + "/inner.txt";
    EXPECT_EQ(NOT_OK, m_List.WriteToFile(blocked.c_str()));
    EXPECT_EQ("old = 1\n", ReadFileText(path));
}

TEST_F(VarList, BadFilesAreReported)
{
    TempDir dir;
    struct Case {
        std::string Path;
        const char* Report;
    } cases[] = {
        {dir.File("missing.txt"), "Cannot load VyrVariableList from "},
        {dir.Write("empty.txt", ""), "Empty or invalid file "},
        {dir.Path(), "VyrVariableList::InsertFromFile()"},  // a directory
    };
    for (const Case& c : cases) {
        m_Hook.Clear();
        EXPECT_EQ(NOT_OK, m_List.InsertFromFile(c.Path.c_str())) << c.Path;
        EXPECT_EQ(1, m_Hook.Count(c.Report)) << c.Path << "\n" << m_Hook.All();
    }
    // Binary junk is read without harm; lines without '=' are ignored.
    std::string junk;
    for (int i = 0; i < 2000; i++)
        junk += char((i * 37) % 255 + 1);
    EXPECT_EQ(OK, m_List.InsertFromFile(dir.Write("junk.bin", junk).c_str()));
    EXPECT_EQ(OK, m_List.CheckConsistency());
}
