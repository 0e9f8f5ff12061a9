// timer_test.cpp -- the physical timer (clock reads, time texts, protocol time source, dump)
// and the subjective timer (the 102 ms step cap, Reset, EverySecond), on the manual clock.
#include "tests/support/support.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/timer/timer.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {
// The physical timer as the kernel makes it, published while the test runs.
struct ScopedPhysicalTimer {
    // The timer is published through the global only while this object lives.
    ScopedPhysicalTimer() { global_pPhysicalTimer = new VyrPhysicalTimer; }
    ~ScopedPhysicalTimer()
    {
        delete global_pPhysicalTimer;
        // The global is set back to null, so code run later sees no physical timer and protocol
        // lines go back to the "<time> " stamp.
        global_pPhysicalTimer = nullptr;
    }
};
}  // namespace

TEST(VyrPhysicalTimer, ConvertTimeToString)
{
    // Times are in units of 1/1024 second: 61440 is a minute and 3686400 is an hour. The fraction
    // is printed as raw units, so 1023 reads ".1023", not milliseconds.
    struct Case {
        unsigned time;
        const char* text;
    } cases[] = {
        {0, "00:00:00.000"},
        {3686400u + 61440u + 1024u + 5u, "01:01:01.005"},
        {1023, "00:00:00.1023"},          // 1024 units make a second
        {59u * 61440u + 59u * 1024u, "00:59:59.000"},
        {0xFFFFFFFFu, "1165:05:03.1023"},  // the largest tick count still fits
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, VyrPhysicalTimer::ConvertTimeToString(c.time)) << c.time;
}

TEST(VyrPhysicalTimer, TimeTextStaysValidForFourMoreCalls)
{
    // The texts come from a rotating set of five buffers. The sixth call reuses the first, so
    // results[0] now reads five seconds.
    char* results[6];
    for (unsigned i = 0; i < 6; i++)
        results[i] = VyrPhysicalTimer::ConvertTimeToString(i * 1024u);
    for (int i = 1; i < 5; i++)
        EXPECT_NE(results[0], results[i]);
    EXPECT_STREQ("00:00:01.000", results[1]);
    EXPECT_STREQ("00:00:04.000", results[4]);
    EXPECT_EQ(results[0], results[5]);  // the sixth call reuses the first buffer
    EXPECT_STREQ("00:00:05.000", results[0]);
}

TEST(VyrPhysicalTimer, ReadsThePlatformClockAndStampsProtocolLines)
{
    ManualClock clock(5000);
    char line[200];
    // With no physical timer published, protocol lines are stamped "<time> ".
    EXPECT_EQ(0, strncmp("<time> ", VyrFormatProtocol(line, sizeof(line), "void f()", "x"), 7)) << line;
    {
        ScopedPhysicalTimer timer;  // a clock that stands still must not hang the measurement
        // The manual clock does not move during the measurement, so the resolution comes out 0,
        // and the test also checks that the measurement ends.
        EXPECT_EQ(0u, global_pPhysicalTimer->GetResolution());
        EXPECT_EQ(1u, global_pPhysicalTimer->GetMicroResolution());
        // 5000 ms plus 1500 us is 5,001,500 us, which truncates to 5001 ms.
        clock.AdvanceUs(1500);
        EXPECT_EQ(5001u, VyrPhysicalTimer::GetTime());
        EXPECT_EQ(5001u, VyrPhysicalTimer::GetLastTime());
        EXPECT_EQ(5001500u, VyrPhysicalTimer::GetMicroTime());
        // 3686400 is one hour in the 1024-per-second units, so the stamp reads 01:00:00.000. The
        // function signature is shortened to its qualified name, right-aligned in 34 columns.
        clock.Set(3686400u);
        char expected[200];
        snprintf(expected, sizeof(expected), "01:00:00.000 %34s text", "VyrKernel::Create()");
        EXPECT_STREQ(expected,
                     VyrFormatProtocol(line, sizeof(line), "enumOK VyrKernel::Create(VyrInstanceInfo*)", "text"));
    }
    EXPECT_EQ(0, strncmp("<time> ", VyrFormatProtocol(line, sizeof(line), "void f()", "x"), 7)) << line;
}

TEST(VyrPhysicalTimer, ResolutionIsTheAverageTickStep)
{
    // The system clock: the measurement ends and finds a step of at least one millisecond.
    VyrPhysicalTimer timer;
    // This uses the real platform clock, because no ManualClock is installed.
    EXPECT_GE(timer.GetResolution(), 1u);
}

TEST(VyrPhysicalTimer, DumpGoesToTheDebugLogAboveLevelZero)
{
    ManualClock clock;
    VyrPhysicalTimer timer;
    {
        // At level 0 the dump writes nothing. At level 1 the whole block appears, with resolution
        // 0.000 because the manual clock stands still.
        DebugLog log(0);
        timer.Dump();
        EXPECT_EQ("", log.Text());
    }
    DebugLog log(1);
    timer.Dump();
    EXPECT_EQ("\nVYR_DUMP of system timer information follows:-------------------\n"
              "Trying to measure timer resolution...Timer resolution is 0.000 msec\n"
              "END OF VYR_DUMP of system timer information --------------------\n\n",
              log.Text());
}

TEST(VyrSubjectiveTimer, StepIsCappedAt102Milliseconds)
{
    ManualClock clock(10000);
    ScopedPhysicalTimer physical;
    DebugLog log(2);
    VyrSubjectiveTimer timer;
    EXPECT_EQ(VYR_OBJECTID_SUBJECTIVETIMER, timer.GetObjectID());
    EXPECT_EQ(0u, timer.GetTime());
    EXPECT_EQ(0, timer.GetTicks());

    struct Step {
        unsigned cycle;
        unsigned delta;
        bool slowTrace;
    } steps[] = {{16, 16, false}, {102, 102, false}, {103, 102, true}, {250, 102, true}, {0, 0, false}};
    unsigned expected = 0;
    int ticks = 0;
    for (const Step& s : steps) {
        // Only the text logged by this tick is checked, so a trace left from an earlier step
        // cannot count.
        std::string before = log.Text();
        clock.Advance(s.cycle);
        timer.Tick();
        expected += s.delta;
        ticks++;
        EXPECT_EQ(s.delta, timer.GetDelta()) << "cycle " << s.cycle;
        EXPECT_EQ(expected, timer.GetTime()) << "cycle " << s.cycle;
        EXPECT_EQ(ticks, timer.GetTicks());
        std::string traced = log.Text().substr(before.size());
        char slow[200];
        snprintf(slow, sizeof(slow),
                 "VyrSubjectiveTimer::Tick() playloop too slow, shifting subjective timer out of sync: Delta=%u -> "
                 "Delta=102.\n",
                 s.cycle);
        EXPECT_EQ(s.slowTrace, traced.find(slow) != std::string::npos) << traced;
    }
    // Reset starts the game clock again from now.
    clock.Advance(40);
    // The 40 ms before Reset are discarded: the next tick 30 ms later yields exactly 30.
    timer.Reset();
    EXPECT_EQ(0u, timer.GetTime());
    EXPECT_EQ(0, timer.GetTicks());
    clock.Advance(30);
    timer.Tick();
    EXPECT_EQ(30u, timer.GetTime());
}

TEST(VyrSubjectiveTimer, CycleBarInTheProtocolWhenItIsOn)
{
    RecordingHook hook;
    TempDir dir;
    ManualClock clock(10000);
    ScopedPhysicalTimer physical;
    global_pEnvironment = new VyrEnvironment;
    std::string lines[] = {"VyrEngineObjectLogging=on", "LOGGINGPATH=" + dir.Path()};
    for (std::string& line : lines)
        global_pEnvironment->Insert(&line[0]);
    {
        // The timer lives in an inner block, so it is gone before the environment is destroyed and
        // the log file is read.
        VyrSubjectiveTimer timer;
        clock.Advance(5);
        timer.Tick();
        clock.Advance(300);
        timer.Tick();
    }
    global_pEnvironment->Destroy();
    delete global_pEnvironment;
    global_pEnvironment = nullptr;

    std::string text = ReadFileText(dir.File("EnginObj.log"));
    char expected[300];
    snprintf(expected, sizeof(expected), "%34s setting subjective time to zero...\n", "VyrSubjectiveTimer::Reset()");
    EXPECT_NE(std::string::npos, text.find(expected)) << text;
    // The bar has one '#' per millisecond of the raw cycle: 5 ms gives 5 marks, while the 300 ms
    // cycle shows 300 but only 100 marks.
    snprintf(expected, sizeof(expected), "%34s cycle:   5 msec |#####\n", "VyrSubjectiveTimer::Tick()");
    EXPECT_NE(std::string::npos, text.find(expected)) << text;
    snprintf(expected, sizeof(expected), "%34s cycle: 300 msec |%s\n", "VyrSubjectiveTimer::Tick()",
             std::string(100, '#').c_str());
    EXPECT_NE(std::string::npos, text.find(expected)) << text;
    // Logging to the file must not raise any report, assertion or message box.
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrSubjectiveTimer, EverySecondMeasuresFrameRateAndTimeRatio)
{
    ManualClock clock(10000);
    ScopedPhysicalTimer physical;
    VyrSubjectiveTimer timer;
    // 8 cycles of 64 ms: 8 ticks in 512 ms are 16 per 1024 units; game time runs at full speed.
    for (int i = 0; i < 8; i++) {
        clock.Advance(64);
        timer.Tick();
    }
    // 8 ticks in 512 ms give 8 x 1024 / 512 = 16 frames per 1024 units. Game time also advanced
    // 512, so the ratio is 1.
    EXPECT_EQ(OK, timer.EverySecond());
    EXPECT_DOUBLE_EQ(16.0, timer.GetFrameRate());
    EXPECT_DOUBLE_EQ(1.0, timer.GetTimeRatio());

    // 2 slow cycles of 204 ms: the game runs at half speed; 2048/408 truncates to 5.
    for (int i = 0; i < 2; i++) {
        clock.Advance(204);
        timer.Tick();
    }
    // Game time advanced 2 x 102 = 204 in 408 ms of real time, a ratio of 0.5. 2 x 1024 / 408 is
    // about 5.02, which is stored as 5.
    EXPECT_EQ(OK, timer.EverySecond());
    EXPECT_DOUBLE_EQ(5.0, timer.GetFrameRate());
    EXPECT_DOUBLE_EQ(0.5, timer.GetTimeRatio());

    // Twice within the same millisecond: both figures drop to 0.
    EXPECT_EQ(OK, timer.EverySecond());
    // Zero elapsed time gives 0 for both figures, not a division by zero.
    EXPECT_EQ(0.0, timer.GetFrameRate());
    EXPECT_EQ(0.0, timer.GetTimeRatio());
}

TEST(VyrSubjectiveTimer, ResetWithoutPhysicalTimerIsFatal)
{
    RecordingHook hook;
    ManualClock clock;
    // Constructing the timer with no physical timer published reports the ordering message exactly
    // once, and the game time stays at 0.
    VyrSubjectiveTimer timer;
    EXPECT_EQ(1, hook.Count("VyrSubjectiveTimer::Reset() VyrSubjectiveTimer cannot be reset before the VyrPhysicalTimer "
                            "was constructed.\nChange the order.\n"))
        << hook.All();
    EXPECT_EQ(0u, timer.GetTime());
}
