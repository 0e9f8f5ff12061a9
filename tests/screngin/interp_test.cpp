// interp_test.cpp -- the interpreter: scripts run end to end through a test owner's run loop,
// for control flow, IF blocks, comparisons, arithmetic, arrays, substitution, messages,
// printing, errors and the debugger interface.
#include "tests/screngin/scrtest.h"
#include "tests/support/support.h"
#include "vyrcore/scrmsgq/scrmsgq.h"


#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>

// Drives script texts through a TestOwner, which loads a script, runs a label and keeps what it
// printed (Output, which All() joins as one bracketed line each) and the commands handed to it
// (Commands), while a RecordingHook catches what the engine logs. Most tests build a fresh owner
// for each case, so variables, output and the call stack never carry over unless one owner is run
// twice on purpose. Run returns the value of the RETURN that ends the run, and 0 when the run
// fails or ends without a value. Later tests reach past the owner to the engine, its variable
// list, a message queue and the class-wide debugger, which the debugger tests switch on through a
// static flag before making an engine and switch off at the end.
TEST(ScriptControl, GosubReturnAndOwnerCommands)
{
    TestOwner owner;
    // A's GOSUB goes through SUB, which nests a second GOSUB into SUB2. SUB2's RETURN 99 only pops
    // its frame back into SUB, so that value is lost. The run's result is TAIL's 7, reached by
    // GOTO from A after both frames are gone.
    ASSERT_TRUE(owner.Load(Script("A: PRINT \"a\"; GOSUB SUB; PRINT \"c\"; GOTO TAIL;\n"
                                  "SUB: PRINT \"b\"; GOSUB SUB2; RETURN;\n"
                                  "SUB2: T inner; RETURN 99;\n"
                                  "TAIL: RETURN 7;\n"
                                  "B: RETURN;\n"
                                  "C: GOTO B X;\n")));
    EXPECT_EQ(owner.Run("A"), 7);
    // Quoted strings print with their quotes and a trailing space, and each PRINT makes one line.
    EXPECT_EQ(owner.All(), "[\"a\" ]\n[\"b\" ]\n[\"c\" ]\n");
    // T is not an engine keyword, so it goes to the owner, which records the keyword and its
    // argument joined by a bar.
    EXPECT_EQ(owner.Commands, std::vector<std::string>{"T|inner"});
    // Every GOSUB was matched by a RETURN, so no frame is left once the run ends.
    EXPECT_EQ(owner.Engine.GetCallStackDepth(), 0);
    // A RETURN without a value yields 0.
    EXPECT_EQ(owner.Run("B"), 0);
    // GOTO with three tokens is not the engine's: the owner refuses it.
    EXPECT_EQ(owner.Run("C"), 0);
    EXPECT_TRUE(owner.Printed("invalid keyword 'GOTO'")) << owner.All();
    // An unknown label also yields 0, the same as a bare RETURN, so the result alone can't tell
    // the two apart.
    EXPECT_EQ(owner.Run("NOPE"), 0);
}

TEST(ScriptControl, ReturnWithEmptyCallStack)
{
    // A finished run puts the reading position back where it was before the run; here that is
    // the last label indexed, so reading on from there meets a RETURN with no frame left.
    TestOwner owner;
    ASSERT_TRUE(owner.Load(Script("A: RETURN 4;\nZ: RETURN;")));
    EXPECT_EQ(owner.Run("A"), 4);
    // NextCommand carries on from Z, whose RETURN finds the stack already empty: it prints a
    // report and gives 0.
    EXPECT_EQ(owner.Engine.NextCommand(), 0);
    EXPECT_EQ(owner.All(), "[pop with empty call-stack]\n");
}

TEST(ScriptControl, MultiGotoAndMultiGosub)
{
    struct Case {
        const char* command;
        const char* output;
        int result;
    };
    // MULTIGOTO and MULTIGOSUB take a 1-based index, here a number or the variable n, and pick
    // that label from the list. An index outside 1..count is reported and the command is skipped,
    // so the run goes on to PRINT after and RETURN 5. A missing target ends a MULTIGOTO run with 0
    // after a second report, while MULTIGOSUB reports it and carries on.
    const Case cases[] = {
        {"MULTIGOTO 1 ONE TWO;", "[one]\n", 1},
        {"MULTIGOTO n ONE TWO;", "[two]\n", 1},
        {"MULTIGOTO 3 ONE TWO;", "[invalid number of arguments]\n[after]\n", 5},
        {"MULTIGOTO 0 ONE TWO;", "[invalid number of arguments]\n[after]\n", 5},
        {"MULTIGOTO 2 ONE NOPE;", "[Label 'NOPE' not found]\n[invalid command]\n", 0},
        {"MULTIGOSUB 2 ONE TWO;", "[two]\n[after]\n", 5},
        {"MULTIGOSUB 2 ONE NOPE;", "[Label 'NOPE' not found]\n[after]\n", 5},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        // n is 2 on every fresh owner, so the second case resolves to index 2 and jumps to TWO.
        owner.Vars.SetVariable("n", 2);
        ASSERT_TRUE(owner.Load(Script(std::string("A: ") + c.command + " PRINT after; RETURN 5;\n"
                                                                    "ONE: PRINT one; RETURN 1;\n"
                                                                    "TWO: PRINT two; RETURN 1;")));
        EXPECT_EQ(owner.Run("A"), c.result) << c.command;
        EXPECT_EQ(owner.All(), c.output) << c.command;
    }
}

TEST(ScriptIf, NestedBlocksWithElse)
{
    // Both inner blocks sit inside the outer one. The line break after IFELSE in the last inner
    // block shows that line breaks inside a block don't matter.
    const char* body =
        "A: IF a == 1 THEN\n"
        "     IF b == 1 THEN PRINT p11; IFELSE PRINT p10; IFEND\n"
        "   IFELSE\n"
        "     IF b == 1 THEN PRINT p01; IFELSE\n PRINT p00; IFEND\n"
        "   IFEND\n"
        "   PRINT end; RETURN 1;";
    // Each row gives a and b; expected[i] holds the one inner PRINT that row must reach, followed
    // by end.
    const int ab[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    const char* expected[4] = {"[p11]\n[end]\n", "[p10]\n[end]\n", "[p01]\n[end]\n", "[p00]\n[end]\n"};
    for (int i = 0; i < 4; i++) {
        TestOwner owner;
        owner.Vars.SetVariable("a", ab[i][0]);
        owner.Vars.SetVariable("b", ab[i][1]);
        ASSERT_TRUE(owner.Load(Script(body)));
        EXPECT_EQ(owner.Run("A"), 1) << i;
        EXPECT_EQ(owner.All(), expected[i]) << i;
    }
}

TEST(ScriptIf, UndefinedOperandIsCreatedAsZero)
{
    TestOwner owner;
    // x is never set before the run, so the IF takes the false branch, and x is left existing with
    // an empty value.
    ASSERT_TRUE(owner.Load(Script("A: IF x == 1 THEN PRINT yes; IFELSE PRINT no; IFEND RETURN 1;")));
    EXPECT_EQ(owner.Run("A"), 1);
    EXPECT_EQ(owner.All(), "[no]\n");
    EXPECT_STREQ(owner.Vars.GetVariableValue("x", 0), "");  // exists now (an unknown name reads as itself)
}

TEST(ScriptIf, CompoundConditionsLeftToRight)
{
    struct Case {
        const char* condition;
        int a, b, c;
        const char* output;
    };
    // With no precedence, each AND or OR joins the result so far with the next comparison. In row
    // two a is 1 but b is 0, so (T AND F) OR F gives F. In row three (F AND F) OR T gives T.
    const Case cases[] = {
        {"a == 1 AND b == 2 OR c == 3", 1, 2, 0, "[T]\n"},
        {"a == 1 AND b == 2 OR c == 3", 1, 0, 0, "[F]\n"},
        {"a == 1 AND b == 2 OR c == 3", 0, 0, 3, "[T]\n"},
        {"a == 1 OR b == 2 AND c == 3", 1, 0, 0, "[F]\n"},  // no precedence: (a or b) and c
        {"a == 1 && b == 2", 1, 2, 0, "[T]\n"},
        {"a == 1 || b == 2", 0, 2, 0, "[T]\n"},
        {"a == 1 || b == 2", 0, 0, 0, "[F]\n"},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        owner.Vars.SetVariable("a", c.a);
        owner.Vars.SetVariable("b", c.b);
        owner.Vars.SetVariable("c", c.c);
        ASSERT_TRUE(owner.Load(Script(std::string("A: IF ") + c.condition +
                                      " THEN PRINT T; IFELSE PRINT F; IFEND RETURN 1;")));
        EXPECT_EQ(owner.Run("A"), 1) << c.condition;
        EXPECT_EQ(owner.All(), c.output) << c.condition << " a=" << c.a << " b=" << c.b << " c=" << c.c;
    }
    // An operator other than AND, OR, && and || is an error that ends the run with 0, and neither
    // branch prints.
    TestOwner bad;
    ASSERT_TRUE(bad.Load(Script("A: IF 1 == 1 XOR 2 == 2 THEN PRINT T; IFEND RETURN 1;")));
    EXPECT_EQ(bad.Run("A"), 0);
    EXPECT_EQ(bad.All(), "[invalid boolean operator 'XOR']\n");
}

TEST(ScriptIf, Comparisons)
{
    struct Case {
        int x;
        const char* op;
        int y;
        bool holds;
    };
    // A single = compares for equality, like ==. The last row pairs the two extreme ints, which
    // must still compare as less.
    const Case cases[] = {
        {3, "==", 3, true}, {3, "=", 4, false}, {2, "<", 3, true},    {2, ">", 3, false},
        {2, "!=", 3, true}, {3, ">=", 3, true}, {4, "<=", 3, false}, {-5, "<", -4, true},
        {INT_MIN, "<", INT_MAX, true},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        owner.Vars.SetVariable("x", c.x);
        owner.Vars.SetVariable("y", c.y);
        ASSERT_TRUE(owner.Load(Script(std::string("A: IF x ") + c.op + " y THEN PRINT T; IFELSE PRINT F; IFEND RETURN 1;")));
        EXPECT_EQ(owner.Run("A"), 1);
        EXPECT_EQ(owner.All(), c.holds ? "[T]\n" : "[F]\n") << c.x << c.op << c.y;
    }
}

TEST(ScriptIf, ComparisonErrorsTakeTheFalseBranch)
{
    struct Case {
        const char* condition;
        const char* message;
    };
    // Each error is printed, yet the run still reaches RETURN 1: a failed comparison counts as
    // false and takes the IFELSE branch.
    const Case cases[] = {
        {"\"abc\" == 1", "string comparison is not yet implemented"},
        {"1 == \"abc\"", "string comparison is not yet implemented"},
        {"1 == word", "right-hand value 'word' is not numeric"},
        {"word == 1", "left-hand value 'word' is not numeric"},
        {"1 EQ 1", "Invalid numeric comparison operator 'EQ'"},
    };
    for (const Case& c : cases) {
        RecordingHook hook;
        TestOwner owner;
        // word holds text that is no number, for the rows that must reject a non-numeric side.
        owner.Vars.SetVariableString("word", "abc");
        ASSERT_TRUE(owner.Load(Script(std::string("A: IF ") + c.condition +
                                      " THEN PRINT T; IFELSE PRINT F; IFEND RETURN 1;")));
        EXPECT_EQ(owner.Run("A"), 1) << c.condition;
        EXPECT_TRUE(owner.Printed(c.message)) << c.condition << "\n" << owner.All();
        // Output.back() is the last printed line, so after the error report it must come from the
        // false branch.
        EXPECT_EQ(owner.Output.back(), "F") << c.condition;
    }
}

TEST(ScriptIf, BlockErrors)
{
    struct Case {
        const char* body;
        const char* message;
    };
    // Unlike comparison errors, every block error ends the run with 0.
    const Case cases[] = {
        {"A: IFEND RETURN 1;", "encountered IFEND without IF"},
        {"A: IFELSE RETURN 1;", "encountered IFELSE without IF"},
        {"A: IF 1 == 1 THEN x IFEND RETURN 1;", "Syntax error before IFEND keyword"},
        {"A: IF 1 == 2 THEN PRINT x;\nRETURN 1;", "no IFELSE or IFEND after IF"},
        {"A: IF 1 == 1 THEN PRINT x; IFELSE PRINT y; IFELSE PRINT z; IFEND RETURN 1;",
         "IFELSE after IFELSE without intermediate IF"},
        {"A: IF 1 THEN PRINT x; IFEND RETURN 1;", "invalid number of arguments"},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        ASSERT_TRUE(owner.Load(Script(c.body)));
        EXPECT_EQ(owner.Run("A"), 0) << c.body;
        EXPECT_TRUE(owner.Printed(c.message)) << c.body << "\n" << owner.All();
        // Even a run that ends inside a block leaves no frame behind.
        EXPECT_EQ(owner.Engine.GetCallStackDepth(), 0);
    }
    // A label inside a block is reported, and reading goes on.
    TestOwner owner;
    // L sits inside the true block. The report comes first, then PRINT in runs and the run returns
    // 2.
    ASSERT_TRUE(owner.Load(Script("A: IF 1 == 1 THEN\nL: PRINT in; IFEND RETURN 2;")));
    EXPECT_EQ(owner.Run("A"), 2);
    EXPECT_EQ(owner.All(), "[jump-label within if-block]\n[in]\n");
}

TEST(ScriptArithmetic, ResultsAndErrors)
{
    struct Case {
        const char* preset;  // value of a before the command, or null
        const char* command;
        const char* result;   // value of a afterwards
        const char* message;  // error reported, or null
    };
    // Integer rules shown by the rows: division truncates toward zero (-7 / 2 gives -3), and an
    // unset variable such as b reads as 0. Sums and products wrap at 32 bits: 2147483647 + 1 gives
    // -2147483648, and 65536 * 65536 is 2^32, which gives 0. A literal too large for an int, such
    // as 99999999999, becomes 2147483647. Division by zero stores 268435455 and reports the error.
    const Case cases[] = {
        {nullptr, "a = 7 + 5", "12", nullptr},
        {nullptr, "a = 7 - 10", "-3", nullptr},
        {nullptr, "a = 6 * 7", "42", nullptr},
        {nullptr, "a = -7 / 2", "-3", nullptr},
        {nullptr, "a = b + 1", "1", nullptr},
        {nullptr, "a = 2147483647 + 1", "-2147483648", nullptr},
        {nullptr, "a = 65536 * 65536", "0", nullptr},
        {nullptr, "a = -2147483648 / -1", "-2147483648", nullptr},
        {nullptr, "a = 7 / 0", "268435455", "division by zero"},
        {nullptr, "a = 99999999999 + 0", "2147483647", nullptr},
        {nullptr, "a = word + 1", "1", "invalid integer parameter 'word'"},
        {"10", "a += 5", "15", nullptr},
        {"10", "a -= 15", "-5", nullptr},
        {"10", "a *= -3", "-30", nullptr},
        {"10", "a /= 3", "3", nullptr},
        {"10", "a /= 0", "268435455", "division by zero"},
        {"-2147483648", "a /= -1", "-2147483648", nullptr},
        {"2147483647", "a *= 2", "-2", nullptr},
        {nullptr, "a += 4", "4", nullptr},
        {"10", "5 += 1", "10", "l-value must be a variable"},
        {"10", "a += \"x\"", "10", "cannot operate on strings yet"},
        {"10", "a += word", "10", "invalid right-hand value 'word'"},
        {"abc", "a += 1", "abc", "invalid left-hand value 'a'"},
        {nullptr, "a = 7", "7", nullptr},
        {nullptr, "SET a 8", "8", nullptr},
    };
    // Compound operators follow the same arithmetic on a's preset value: 2147483647 *= 2 wraps to
    // -2, and -2147483648 /= -1 stays -2147483648. When the left side is no variable or a value
    // can't be used, a keeps its preset and only the message shows. An unset a counts as 0, so a
    // += 4 gives 4.
    for (const Case& c : cases) {
        TestOwner owner;
        // word holds text, so using it as a number is an error. In a = word + 1 it is reported and
        // read as 0, giving 1.
        owner.Vars.SetVariableString("word", "abc");
        if (c.preset)
            owner.Vars.SetVariableString("a", c.preset);
        // The command is wrapped as label A with RETURN 1 after it, so reaching the RETURN shows
        // the error did not stop the run.
        ASSERT_TRUE(owner.Load(Script(std::string("A: ") + c.command + "; RETURN 1;")));
        EXPECT_EQ(owner.Run("A"), 1) << c.command;  // arithmetic errors never end the run
        EXPECT_STREQ(owner.Vars.GetVariableValue("a", 0), c.result) << c.command;
        if (c.message)
            EXPECT_TRUE(owner.Printed(c.message)) << c.command << "\n" << owner.All();
        else
            EXPECT_TRUE(owner.Output.empty()) << c.command << "\n" << owner.All();
    }
}

TEST(ScriptArithmetic, RandomStaysInItsRange)
{
    TestOwner owner;
    // A draws with literal bounds; B draws with bounds read from the variables lo and hi.
    ASSERT_TRUE(owner.Load(Script("A: RANDOM r 1 6; RETURN 1;\nB: RANDOM r lo hi; RETURN 1;")));
    // srand fixes the C library generator's sequence before the 3000 draws.
    srand(12345);
    int seen[8] = {0};
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(owner.Run("A"), 1);
        int r = atoi(owner.Vars.GetVariableValue("r", 0));
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 7);
        seen[r]++;
    }
    // Spread evenly, each of the six values would come up about 500 times in 3000 draws. Requiring
    // more than 300 each rules out a range that misses a value or leans heavily to some.
    for (int v = 1; v <= 6; v++)
        EXPECT_GT(seen[v], 300) << v;
    // The full 32-bit range must not overflow.
    owner.Vars.SetVariable("lo", INT_MIN);
    owner.Vars.SetVariable("hi", INT_MAX);
    // From INT_MIN to INT_MAX the range holds 2^32 values, more than an int can count. The run
    // must still return 1 and print no error.
    EXPECT_EQ(owner.Run("B"), 1);
    EXPECT_TRUE(owner.Output.empty()) << owner.All();
}

TEST(ScriptValues, ArraysAndSubstitution)
{
    TestOwner owner;
    owner.Vars.SetVariable("count", 3);
    owner.Vars.SetVariableString("name", "Bob");
    owner.Vars.SetVariableString("where", "THERE");
    // Arrays are |-separated values indexed from 1: list[2] is 20, so x is 21, and with i = 2, y
    // is list[2] * 2 = 40. PRINT list[3] x y gives 302140, since these variable values print with
    // no space between them.
    ASSERT_TRUE(owner.Load(Script("A: SET list 10|20|30; i = 2;\n"
                                  "   x = list[2] + 1; y = list[i] * 2; PRINT list[3] x y;\n"
                                  "   PRINT *count #name *nobody; GOTO *where;\n"
                                  "THERE: PRINT list[4]; RETURN *count;")));
    // RETURN *count substitutes 3, so the run returns 3.
    EXPECT_EQ(owner.Run("A"), 3);
    // *count prints as a bare 3 followed by a space, #name as the quoted "Bob", and *nobody, which
    // names no variable, as the word itself. GOTO *where jumps to THERE. list[4] is past the three
    // elements, so it is reported and printed as written.
    EXPECT_EQ(owner.All(), "[302140]\n[3 \"Bob\" nobody]\n[index out of range]\n[list[4]]\n");
}

TEST(ScriptValues, SubstitutionErrors)
{
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"A: PRINT *empty; RETURN 1;", "variable 'empty' does not exist"},
        {"A: PRINT *self; RETURN 1;", "substitution of '*self' does not end"},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        // empty holds an empty value, which substitution treats as missing. self holds its own
        // substitution, so following it never ends. Both errors end the run with 0 and print only
        // their report.
        owner.Vars.SetVariableString("empty", "");
        owner.Vars.SetVariableString("self", "*self");
        ASSERT_TRUE(owner.Load(Script(c.body)));
        EXPECT_EQ(owner.Run("A"), 0);
        EXPECT_EQ(owner.All(), std::string("[") + c.message + "]\n");
    }
}

TEST(ScriptErrors, RunsEndWithAClearMessage)
{
    struct Case {
        const char* body;
        const char* message;
    };
    // Each of these errors ends the run with 0. This includes a missing label met deep in nested
    // GOSUBs, or met after a GOSUB has already returned. GOSUB A calls itself until the 64-frame
    // limit.
    const Case cases[] = {
        {"A: GOTO NOWHERE; RETURN 1;", "label 'NOWHERE' not found"},
        {"A: GOSUB NOWHERE; RETURN 1;", "label 'NOWHERE' not found"},
        {"A: JUMP 3; RETURN 1;", "invalid keyword 'JUMP'"},
        {"A: GOSUB B; RETURN 1;\nB: GOSUB C; RETURN;\nC: GOTO NOWHERE;", "label 'NOWHERE' not found"},
        {"A: GOSUB A;", "call-stack overflow: more than 64 nested GOSUBs"},
        {"A: GOSUB B; GOTO NOWHERE;\nB: RETURN 5;", "label 'NOWHERE' not found"},
    };
    for (const Case& c : cases) {
        RecordingHook hook;
        TestOwner owner;
        // OK is appended to every body, so the same engine can be run again after the failure.
        ASSERT_TRUE(owner.Load(Script(c.body + std::string("\nOK: RETURN 9;"))));
        EXPECT_EQ(owner.Run("A"), 0) << c.body;
        EXPECT_TRUE(owner.Printed(c.message)) << c.body << "\n" << owner.All();
        // The failed run leaves no frame behind, and the engine runs the next label.
        EXPECT_EQ(owner.Engine.GetCallStackDepth(), 0) << c.body;
        EXPECT_EQ(owner.Run("OK"), 9) << c.body;
    }
}

TEST(ScriptErrors, DeepRecursionWarnsThenStops)
{
    RecordingHook hook;
    TestOwner owner;
    // A calls itself with no way out. Before the 64-frame limit ends the run, at least one
    // assertion with the text CallStackDepth<16 is raised, and the hook counts it.
    ASSERT_TRUE(owner.Load(Script("A: GOSUB A;")));
    EXPECT_EQ(owner.Run("A"), 0);
    EXPECT_EQ(owner.All(), "[call-stack overflow: more than 64 nested GOSUBs]\n");
    EXPECT_GT(hook.Count(VYR_DIALOG_ASSERTION, "CallStackDepth<16"), 0);
}

TEST(ScriptErrors, OverlongInputIsBounded)
{
    TestOwner owner;
    std::string big(100000, 'x');
    std::string number(5000, '9');
    // The text holds a too-long quoted print, a number of 5000 nines, an owner command with a long
    // quoted argument and an assignment to a 100000-character name; the run must still reach
    // RETURN 1.
    ASSERT_TRUE(owner.Load(Script("A: PRINT \"" + big + "\"; n = " + number + " + 0; T \"" + big + "\";\n"
                                  "   " + big + " = 5; RETURN 1;")));
    EXPECT_EQ(owner.Run("A"), 1);
    ASSERT_GE(owner.Output.size(), 1u);
    // The print line is cut to one character less than VYR_SCRIPT_PRINTLINE_LEN.
    EXPECT_EQ(owner.Output[0].size(), size_t(VYR_SCRIPT_PRINTLINE_LEN - 1));
    // The 5000 nines become 2147483647, as 99999999999 does in the arithmetic test.
    EXPECT_STREQ(owner.Vars.GetVariableValue("n", 0), "2147483647");
    ASSERT_EQ(owner.Commands.size(), 1u);
    // The owner command is not cut: T, the bar, two quotes and the text make big.size() + 4
    // characters.
    EXPECT_EQ(owner.Commands[0].size(), big.size() + 4);
}

TEST(ScriptMessages, SendMessageQueuesWithDueTime)
{
    // The manual clock starts at 1000, so the door message with delay 500 is due at 1500, and the
    // bell message, with no delay, at once.
    ManualClock clock(1000);
    VyrScriptMessageQueue queue;
    TestOwner owner;
    owner.Engine.SetMessageQueue(&queue, 0);
    ASSERT_TRUE(owner.Load(Script("A: SENDMESSAGE door \"open\" 500; SENDMESSAGE bell ring; SENDMESSAGE x;\n"
                                  "   SENDMESSAGE a b c d; RETURN 1;")));
    EXPECT_EQ(owner.Run("A"), 1);
    // SENDMESSAGE x has 2 parts and a b c d has 5, counting the keyword. Each is reported and
    // queues nothing, so two messages remain.
    EXPECT_EQ(owner.All(), "[invalid number of parameters (2 instead of 4)]\n"
                           "[invalid number of parameters (5 instead of 4)]\n");
    ASSERT_EQ(queue.GetMessageCount(), 2);
    // The bell message comes out first, although it was sent second, because the door message is
    // not due yet.
    VyrScriptMessage* pMsg = queue.UnqueueMessage();
    ASSERT_NE(pMsg, nullptr);
    EXPECT_STREQ(pMsg->m_pTargetName, "bell");
    EXPECT_STREQ(pMsg->m_pMessage, "ring");
    queue.DeleteMessage(pMsg);
    // At 1499 the door message is still one tick short.
    clock.Advance(499);
    EXPECT_EQ(queue.UnqueueMessage(), nullptr);
    clock.Advance(1);
    pMsg = queue.UnqueueMessage();
    ASSERT_NE(pMsg, nullptr);
    EXPECT_STREQ(pMsg->m_pTargetName, "door");
    // The message text keeps its quotes.
    EXPECT_STREQ(pMsg->m_pMessage, "\"open\"");
    queue.DeleteMessage(pMsg);
}

TEST(ScriptPrint, LineFormAndReports)
{
    RecordingHook hook;
    TestOwner owner;
    owner.Vars.SetVariableString("x", "hi");
    // x prints as its value hi, and the unknown y as the word itself, neither followed by a space.
    // The literal 007 becomes 7 plus a space, like 5. VYR_ERROR goes to the log, not the print
    // line, and the run goes on.
    ASSERT_TRUE(owner.Load(Script("A: PRINT \"a\" 5 x y 007; VYR_ERROR \"boom\"; RETURN 1;")));
    EXPECT_EQ(owner.Run("A"), 1);
    EXPECT_EQ(owner.All(), "[\"a\" 5 hiy7 ]\n");
    EXPECT_TRUE(hook.Has("Script reports error: \"boom\"")) << hook.All();

}

// Without an error function, a script error is a warning that names the script, the line of
// the command and the label it stands under (the log line is checked with the world's script).
TEST(ScriptErrors, ReportNameTheScriptLineAndLabel)
{
    RecordingHook hook;
    TempDir dir;
    // The GOTO stands on the fifth line of each script, counting BEGIN as the first and the blank
    // line as the fourth.
    const std::string body = "A: PRINT \"a\";\n  x = 1;\n\n  GOTO NOWHERE;\n";
    struct Case {
        std::string Text;
        bool File;          // loaded from a file, else as a text
        std::string Where;  // the expected place
    } const cases[] = {
        {"BEGIN;\n" + body + "END;", false, "script:5: "},
        {"BEGIN Intro;\n" + body + "END;", false, "script Intro:5: "},
        {"BEGIN Intro;\n" + body + "END;", true, dir.File("intro.scr") + ":5: "},
    };
    for (const Case& c : cases) {
        hook.Clear();
        // A fresh list and engine for each case keep every count down to the one report.
        VyrVariableList vars;
        VyrScriptEngine engine;
        engine.SetVariableList(&vars, 0);
        if (c.File)
            ASSERT_EQ(engine.Create(dir.Write("intro.scr", c.Text).c_str()), OK);
        else
            ASSERT_EQ(engine.Create(strdup(c.Text.c_str()), 1), OK);
        EXPECT_EQ(engine.RunLabel("A", nullptr), 0);
        // The place reads script: for an unnamed text, script Intro: when BEGIN names it, and the
        // file path for a file. Each is followed by the line and then the label.
        EXPECT_EQ(hook.Count("Script error: " + c.Where + "label 'NOWHERE' not found (label A)"), 1) << hook.All();
    }

    // A command that stands under no label.
    hook.Clear();
    VyrVariableList vars;
    VyrScriptEngine engine;
    engine.SetVariableList(&vars, 0);
    ASSERT_EQ(engine.Create(strdup("BEGIN;\n  y !x;\nA: RETURN;\nEND;"), 1), OK);
    EXPECT_EQ(engine.CheckCommands(), 1);
    EXPECT_TRUE(hook.Has("Script error: script:2: Invalid two-letter operator")) << hook.All();
    EXPECT_FALSE(hook.Has("(label")) << hook.All();
}

// Editors that write UTF-8 may start a file with a byte-order mark: it is skipped. A file that
// is no script is refused by its name.
TEST(ScriptErrors, ByteOrderMarkIsSkippedAndABadFileIsNamed)
{
    RecordingHook hook;
    TempDir dir;
    TestOwner owner;
    // The three bytes EF BB BF are the UTF-8 byte-order mark; the name Bom after BEGIN must still
    // be read.
    ASSERT_EQ(owner.Engine.Create(dir.Write("bom.scr", "\xEF\xBB\xBF" "BEGIN Bom;\nA: RETURN 3;\nEND;").c_str()), OK)
        << hook.All();
    EXPECT_STREQ(owner.Engine.GetScriptName(), "Bom");
    EXPECT_EQ(owner.Run("A"), 3);
    const std::string bad = dir.Write("notes.txt", "hello\n");
    // A file that doesn't start with BEGIN makes Create return NOT_OK, and the log names the file.
    EXPECT_EQ(owner.Engine.Create(bad.c_str()), NOT_OK);
    EXPECT_TRUE(hook.Has("Script file '" + bad + "' is not a valid script: it must start with BEGIN")) << hook.All();
}

TEST(ScriptValues, ListOutlivesTheEnginesThatWorkedOnIt)
{
    // A world's list is shared by engines that come and go (overlays): when one goes, or moves
    // to another list, the list must not report to it any more.
    VyrVariableList vars, other;
    {
        // Switching lists moves the list's link to the engine: vars loses it and other gains it.
        VyrScriptEngine engine;
        engine.SetVariableList(&vars, 0);
        engine.SetVariableList(&other, 0);
        EXPECT_EQ(vars.GetScriptEngine(), nullptr);
        EXPECT_EQ(other.GetScriptEngine(), &engine);
    }
    // Leaving the block destroys the engine, which clears other's link.
    EXPECT_EQ(other.GetScriptEngine(), nullptr);
    int value = 0;
    // Looking up a missing name returns NOT_OK without reporting to the engine that is gone.
    EXPECT_EQ(other.GetVariableInt("nobody", value, 0), NOT_OK);  // silent, no deleted engine
}

TEST(ScriptValues, NullListOrQueueIsRefused)
{
    RecordingHook hook;
    VyrScriptEngine engine;
    // Both calls return NOT_OK, each raises one assertion, and the engine keeps no list.
    EXPECT_EQ(engine.SetVariableList(nullptr, 1), NOT_OK);
    EXPECT_EQ(engine.SetMessageQueue(nullptr, 1), NOT_OK);
    EXPECT_EQ(engine.GetVariableList(), nullptr);
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "pVL!=0"), 1) << hook.All();
    EXPECT_EQ(hook.Count(VYR_DIALOG_ASSERTION, "pMSQ!=0"), 1) << hook.All();
}

TEST(ScriptDebugger, FoundByClassNameAndToldEverything)
{
    // With the flag on, making an engine brings the shared debugger into being; static_Deleted
    // counts how often it is destroyed.
    VyrScriptDebugger::static_bEnabled = true;
    VyrScriptDebugger::static_Deleted = 0;
    {
        TestOwner owner;
        // GetDebugger gives the shared object, reached as the test's VyrScriptDebugger through its
        // type.
        VyrScriptDebugger* pDebugger = dynamic_cast<VyrScriptDebugger*>(VyrScriptEngine::GetDebugger());
        ASSERT_NE(pDebugger, nullptr);
        {
            // Each engine is registered with the debugger while it exists: two with second, and
            // one again once it is gone.
            VyrScriptEngine second;
            EXPECT_EQ(pDebugger->Engines.size(), 2u);
        }
        EXPECT_EQ(pDebugger->Engines.size(), 1u);
        ASSERT_TRUE(owner.Load(Script("A: PRINT 1; GOTO NOWHERE;\n"
                                      "B: PRINT 1; DEBUGBREAK; PRINT 2; RETURN 1;\n"
                                      "C: NEVERBREAK; PRINT 3; RETURN 1;")));
        // GOTO NOWHERE ends A. The debugger counts PRINT 1, GOTO NOWHERE and the error as three
        // steps.
        EXPECT_EQ(owner.Run("A"), 0);
        EXPECT_EQ(pDebugger->Steps, 3);  // two commands, one error
        EXPECT_EQ(pDebugger->Errors, std::vector<std::string>{"label 'NOWHERE' not found"});
        EXPECT_EQ(owner.All(), "[1 ]\n");  // errors went to the debugger, not to the print line

        pDebugger->Errors.clear();
        pDebugger->Steps = 0;
        // DEBUGBREAK turns on single stepping, which the debugger sees as two breakpoint reports
        // in this run.
        EXPECT_EQ(owner.Run("B"), 1);
        EXPECT_EQ(pDebugger->Errors, (std::vector<std::string>{"single stepping breakpoint", "single stepping breakpoint"}));
        EXPECT_EQ(pDebugger->Steps, 4);  // once per command: behind DEBUGBREAK only as the breakpoint

        // The global flag stops every engine that has not said NEVERBREAK.
        TestOwner other;
        ASSERT_TRUE(other.Load(Script("A: PRINT 1; RETURN 1;\nC: NEVERBREAK; PRINT 3; RETURN 1;")));
        pDebugger->Errors.clear();
        VyrScriptEngine::SetGlobalBreakFlag(1);
        // With the global flag set, both commands of other's A stop, giving two reports.
        EXPECT_EQ(other.Run("A"), 1);
        EXPECT_EQ(pDebugger->Errors.size(), 2u);
        pDebugger->Errors.clear();
        // After NEVERBREAK the engine no longer stops for the global flag, so PRINT 3 and RETURN 1
        // add no report.
        EXPECT_EQ(other.Run("C"), 1);
        EXPECT_EQ(pDebugger->Errors.size(), 1u);  // only NEVERBREAK itself stopped
        // The flag is class-wide, so it is cleared before other tests run.
        VyrScriptEngine::SetGlobalBreakFlag(0);
    }
    // With both owners gone, no engine is left, and the debugger has been destroyed once.
    EXPECT_EQ(VyrScriptEngine::GetDebugger(), nullptr);
    EXPECT_EQ(VyrScriptDebugger::static_Deleted, 1);
    VyrScriptDebugger::static_bEnabled = false;
}

// Commands are prepared once per reading position: the second and later runs of a script must
// do and show exactly what the first run, which read every command from the text, did and
// showed -- results, output, errors and every step the debugger sees. Between runs the
// variables start over, once by being set again (remembered look-ups stay valid) and once by
// clearing the list (they must be made again).
TEST(ScriptPrepared, LaterRunsDoAndShowWhatTheFirstDid)
{
    VyrScriptDebugger::static_bEnabled = true;
    {
        TestOwner owner;
        VyrScriptDebugger* pDebugger = dynamic_cast<VyrScriptDebugger*>(VyrScriptEngine::GetDebugger());
        ASSERT_NE(pDebugger, nullptr);
        // With bTrace on, the debugger keeps a line per step in Trace, which is compared across
        // runs.
        pDebugger->bTrace = true;
        // The loop walks i from 1 to 4, so sum becomes 1, 3, 6 and 10. On i = 2, x is 4, so the
        // nested IF prints big4. Each pass also divides by zero. The tail holds errors that must
        // recur on every run: q = name + 1 with name "x", the l-value 5, and IF name < 2.
        ASSERT_TRUE(owner.Load(Script(
            "A: i = 0; sum = 0; SET list 1|2|3; name = \"x\";\n"
            "LOOP: i = i + 1; sum += i; k = sum / 0;\n"
            "   IF i < 3 THEN x = i * 2; IFELSE x = 0 - i; IFEND\n"
            "   IF i == 2 AND sum > 1 THEN IF x >= 4 THEN PRINT big x; IFEND IFEND\n"
            "   IF i < 4 THEN GOTO LOOP; IFEND\n"
            "   list[2] = sum; j = list[2] - 1; MULTIGOSUB 2 SUB1 SUB2; T i *who #who;\n"
            "   q = name + 1; s = -i; s -= -3; r += bogus; 5 += 1; IF name < 2 THEN PRINT no; IFEND\n"
            "   PRINT done sum list[2] j; GOSUB SUB1; RETURN sum;\n"
            "SUB1: PRINT sub1 *who; RETURN 0;\n"
            "SUB2: n = n + 1; RETURN 0;")));
        std::vector<std::string> traces, outputs, variables;
        std::vector<int> results;
        for (int run = 0; run < 4; run++) {
            // Run 2 clears the list, so every remembered variable must be looked up again. The
            // other runs only set who and n again over the old values.
            if (run == 2)
                owner.Vars.Clear();
            // who and n are set before each run, so SUB2 starts n at 0 each time and *who names
            // SUB2.
            owner.Vars.SetVariableString("who", "SUB2");
            owner.Vars.SetVariable("n", 0);
            pDebugger->Trace.clear();
            owner.Output.clear();
            owner.Commands.clear();
            results.push_back(owner.Run("A"));
            std::string trace;
            for (const std::string& line : pDebugger->Trace)
                trace += line + "\n";
            traces.push_back(trace);
            outputs.push_back(owner.All());
            std::string commands;
            for (const std::string& c : owner.Commands)
                commands += c + "\n";
            int len = 0;
            char* pVars = owner.Vars.WriteToMemory(len);
            // The commands the owner got and the list's written form are kept together, so a later
            // run that set any variable differently fails the compare.
            variables.push_back(commands + std::string(pVars ? pVars : "", size_t(len)));
            // WriteToMemory hands back a buffer the caller frees, with len as its length; a null
            // buffer is read as empty.
            free(pVars);
        }
        // After list[2] = sum and j = list[2] - 1, PRINT done sum list[2] j gives done10109. SUB1
        // then prints sub1SUB2, with *who substituted. The run returns sum, 10.
        EXPECT_EQ(results[0], 10) << outputs[0] << traces[0];
        EXPECT_EQ(outputs[0], "[big4]\n[done10109]\n[sub1SUB2]\n");
        // The first trace must hold the error reports, the owner command with *who and #who
        // substituted, and the line for PRINT big x inside the nested IFs.
        for (const char* seen : {"! division by zero", "! l-value must be a variable", "invalid integer parameter",
                                 ": T i SUB2 \"SUB2\"", "if 2 call 1 : PRINT big x"})
            EXPECT_NE(traces[0].find(seen), std::string::npos) << seen << "\n" << traces[0];
        // Runs 1 to 3 must match run 0 in result, output, variables and trace.
        for (int run = 1; run < 4; run++) {
            EXPECT_EQ(results[size_t(run)], results[0]) << "run " << run;
            EXPECT_EQ(outputs[size_t(run)], outputs[0]) << "run " << run;
            EXPECT_EQ(variables[size_t(run)], variables[0]) << "run " << run;
            EXPECT_EQ(traces[size_t(run)], traces[0]) << "run " << run;
        }
        pDebugger->bTrace = false;
    }
    VyrScriptDebugger::static_bEnabled = false;
}

// A prepared command remembers where its variables lie; another list given to the engine, or a
// list that took over another's variables, must be read afresh.
TEST(ScriptPrepared, RememberedVariablesFollowTheList)
{
    TestOwner owner;
    // Each run adds 2 to x: once through x = x + 1 and once through x += 1.
    ASSERT_TRUE(owner.Load(Script("A: x = x + 1; x += 1; RETURN x;")));
    owner.Vars.SetVariable("x", 5);
    EXPECT_EQ(owner.Run("A"), 7);
    VyrVariableList other;
    other.SetVariable("x", 100);
    // With other given to the engine, x is read from other's 100 and gives 102, not from the list
    // the command was first prepared on.
    owner.Engine.SetVariableList(&other, 0);
    EXPECT_EQ(owner.Run("A"), 102);
    owner.Engine.SetVariableList(&owner.Vars, 0);
    // Back on the first list, its x is still 7, so the result is 9.
    EXPECT_EQ(owner.Run("A"), 9);
    owner.Vars.TakeVariables(other);  // other's x (102) moves over, the old buckets are emptied
    // The moved 102 is read from its new place, giving 104.
    EXPECT_EQ(owner.Run("A"), 104);
    int x = 0;
    EXPECT_EQ(other.GetVariableInt("x", x, 0), NOT_OK);  // nothing was written into the old buckets
    // Values written by other ways than the engine's are read from their new text.
    for (const char* text : {"41", "1234567", "123456789", "-5", " 8", "12abc"}) {
        owner.Vars.SetVariableString("x", text);
        int expected = 0;
        VyrScriptEngine::ReadInt(text, expected);
        EXPECT_EQ(owner.Run("A"), expected + 2) << text;
    }
}
