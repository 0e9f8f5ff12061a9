// vyrlint_test.cpp -- the script checker, run as game developers run it, on a good and a bad
// script.
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace {
// Runs vyrlint with the arguments; returns its exit status and standard output.
int RunLint(const std::string& args, std::string& out)
{
    std::string command = std::string(VYRLINT_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[512];
    out.clear();
    while (fgets(buffer, sizeof(buffer), p))
        out += buffer;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(Vyrlint, GoodScriptPassesBadScriptFails)
{
    TempDir dir;
    std::string good = dir.Write("good.scr",
                                 "BEGIN GOOD;\n"
                                 "// every branch is read\n"
                                 "ONSTARTUP:\n"
                                 "  IF x == 1 AND y < 2 THEN PRINT \"one\"; IFELSE PRINT \"other\"; IFEND\n"
                                 "  GOSUB SUB; RETURN 0;\n"
                                 "SUB: x += 2; RETURN;\n"
                                 "END;\n");
    std::string bad = dir.Write("bad.scr",
                                "BEGIN BAD;\n"
                                "A:\n"
                                "  PRINT \"unterminated;\n"
                                "B: x = 1;\n"
                                "A: IFEND\n"
                                "  y !x;\n"
                                "  IF x == 1\n"
                                "  THEN\n"
                                "END;\n");
    std::string out;
    EXPECT_EQ(RunLint(good, out), 0);
    EXPECT_EQ(out, "");

    EXPECT_EQ(RunLint(good + " " + bad, out), 1);
    EXPECT_EQ(out, bad + ":5: Script contains label 'A' twice\n" +
                   bad + ":3: End-of-file in string constant\n" +
                   bad + ":3: invalid token 'PRINT'\n" +
                   bad + ":5: encountered IFEND without IF\n" +
                   bad + ":6: Invalid two-letter operator\n" +
                   bad + ":6: invalid token 'y'\n" +
                   bad + ":7: no IFELSE or IFEND after IF\n");

    // Warnings alone pass; each is placed at its line.
    std::string warn = dir.Write("warn.scr", "BEGIN;\nA: RETURN;\nB: RETURN;\nA: RETURN;\nC: x = MY _NAME;\nEND;\n");
    EXPECT_EQ(RunLint(warn, out), 0);
    EXPECT_EQ(out, warn + ":4: Script contains label 'A' twice\n" +
                   warn + ":5: Warning: you used a space next to an '_'.\n");

    EXPECT_EQ(RunLint(dir.File("missing.scr"), out), 1);
    EXPECT_NE(out.find("missing.scr: Cannot open file"), std::string::npos) << out;
}

TEST(Vyrlint, UsageAndHelp)
{
    std::string out;
    EXPECT_EQ(RunLint("--help", out), 0);
    EXPECT_NE(out.find("usage: vyrlint"), std::string::npos);
    EXPECT_EQ(RunLint("", out), 2);
    EXPECT_EQ(RunLint("--frobnicate x.scr", out), 2);
}

// A finding on every line of a long script: each is placed at its line, and the whole file is
// checked in one pass (counting lines anew for every finding took minutes here).
TEST(Vyrlint, AFindingOnEveryLineOfALongScript)
{
    TempDir dir;
    const int lines = 100000;
    std::string text = "BEGIN;\nS:\n";
    for (int i = 0; i < lines; i++)
        text += "  y !x;\n";
    std::string path = dir.Write("long.scr", text + "END;\n");
    std::string out;
    EXPECT_EQ(RunLint(path, out), 1);
    EXPECT_NE(out.find(path + ":3: invalid token 'y'\n"), std::string::npos);
    const std::string last = path + ":" + std::to_string(lines + 2) + ": invalid token 'y'\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// What reads well but does not do what it says: jumps to labels that do not exist, a word
// ending in END that cuts the script short, and operators that the reader joins to a word.
TEST(Vyrlint, JumpTargetsEndCutsAndJoinedOperators)
{
    TempDir dir;
    std::string path = dir.Write("slips.scr",
                                 "BEGIN SLIPS;\n"
                                 "START:\n"
                                 "  GOTO NOWHERE; GOSUB START; GOTO *where;\n"
                                 "  MULTIGOSUB i START GONE;\n"
                                 "  c = 10-3;\n"
                                 "  x = 3 *c;\n"
                                 "  b = -a; n = -5; y = *c; d = a - 1;\n"
                                 "  GOSUB LOOPEND;\n"
                                 "  RETURN;\n"
                                 "LOOPEND: RETURN;\n"
                                 "END;\n");
    std::string out;
    EXPECT_EQ(RunLint(path, out), 1);
    EXPECT_EQ(out, path + ":8: Warning: the script ends at the 'END;' of 'LOOPEND;': nothing behind it is read "
                          "(rename the word)\n" +
                   path + ":3: label 'NOWHERE' not found\n" +
                   path + ":4: Label 'GONE' not found\n" +
                   path + ":5: Warning: '-3' after '10' is read as one word, not as '-' and '3': write '10 - 3'\n" +
                   path + ":6: Warning: '*c' after '3' is read as one word, not as '*' and 'c': write '3 * c'\n" +
                   path + ":7: Warning: '-a' is read as one word, not as minus 'a': write '0 - a'\n" +
                   path + ":8: Unexpected end-of-file\n" + path + ":8: invalid token 'GOSUB'\n");
}
