// timer.cpp -- the physical timer (wall clock through the platform clock, time texts) and the
// subjective timer (game time with the 102 ms step cap and the every-second figures).
// Builds on the platform clock, the engine objects and the report macros (the trace file for
// the dump).
#include "vyrcore/timer/timer.h"
#include "vyrcore/error/report.h"

#include <stdio.h>
#include <string.h>

VyrPhysicalTimer* global_pPhysicalTimer = nullptr;
unsigned VyrPhysicalTimer::m_staticLastTime = 0;
int VyrPhysicalTimer::m_staticInCycle = 0;
int VyrPhysicalTimer::m_staticCycleTimeRead = 0;
unsigned VyrPhysicalTimer::m_staticCycleTime = 0;

namespace {
const char* ProtocolTimeText() { return VyrPhysicalTimer::ConvertTimeToString(VyrPhysicalTimer::GetTime()); }

// Waits until the tick count leaves Time and returns the new count. A clock that stands still
// (a manual clock in a test, a broken counter) must not hang the engine: when neither the tick
// count nor the microsecond counter moves for a long run of reads, or a whole second of
// microseconds passes without a new tick, the wait gives up and returns Time.
unsigned WaitForNextTick(unsigned Time)
{
    const int maxStillReads = 10000;
    uint64_t startUs = VyrPlatformGetMicroseconds();
    uint64_t lastUs = startUs;
    int stillReads = 0;
    for (;;) {
        unsigned now = VyrPhysicalTimer::GetTime();
        if (now != Time)
            return now;
        uint64_t us = VyrPlatformGetMicroseconds();
        if (us != lastUs) {
            lastUs = us;
            stillReads = 0;
        } else if (++stillReads >= maxStillReads) {
            return Time;
        }
        if (us - startUs > 1000000u)
            return Time;
    }
}
}  // namespace

VyrPhysicalTimer::VyrPhysicalTimer() : m_Resolution(0), m_MicroResolution(0)
{
    // Resolution: the average of ten steps of the tick counter.
    unsigned time = WaitForNextTick(GetTime());
    unsigned sum = 0;
    for (int i = 0; i < 10; i++) {
        unsigned next = WaitForNextTick(time);
        if (next == time)
            break;  // the clock stands still: no step to measure
        sum += next - time;
        time = next;
    }
    m_Resolution = sum / 10;
    // The platform's high-resolution counter runs at one million steps per second.
    const uint64_t frequency = 1000000u;
    m_MicroResolution = unsigned(1000000u / frequency);
    VyrSetProtocolTimeSource(&ProtocolTimeText);
}

VyrPhysicalTimer::~VyrPhysicalTimer() { VyrSetProtocolTimeSource(nullptr); }

unsigned VyrPhysicalTimer::GetTime()
{
    m_staticLastTime = VyrPlatformGetMilliseconds();
    return m_staticLastTime;
}

uint64_t VyrPhysicalTimer::GetMicroTime() { return VyrPlatformGetMicroseconds(); }

char* VyrPhysicalTimer::ConvertTimeToString(unsigned Time)
{
    static char static_Buffers[5][32];
    static int static_Current = 0;
    static_Current = (static_Current + 1) % 5;
    char* pBuffer = static_Buffers[static_Current];
    unsigned hours = Time / 3686400u;
    unsigned rest = Time % 3686400u;
    unsigned minutes = rest / 61440u;
    rest %= 61440u;
    unsigned seconds = rest / 1024u;
    unsigned fraction = rest % 1024u;
    snprintf(pBuffer, 32, "%02d:%02d:%02d.%03u", int(hours), int(minutes), int(seconds), fraction);
    return pBuffer;
}

void VyrPhysicalTimer::Dump()
{
    FILE* f = VyrTraceFile(0);
    if (!f)
        return;
    fprintf(f, "\nVYR_DUMP of system timer information follows:-------------------\n");
    fprintf(f, "Trying to measure timer resolution...");
    fprintf(f, "Timer resolution is %.3f msec\n", double(m_Resolution));
    fprintf(f, "END OF VYR_DUMP of system timer information --------------------\n\n");
    fflush(f);
}

// ---------------------------------------------------------------------------------------------

VyrSubjectiveTimer::VyrSubjectiveTimer()
    : m_Ticks(0), m_Time(0), m_LastPhysicalTime(0), m_NewPhysicalTime(0), m_Delta(0), m_FrameRate(0),
      m_TimeRatio(0), m_EverySecondTime(0), m_EverySecondPhysicalTime(0), m_EverySecondTicks(0)
{
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
    VyrEngineObject::Create();
    Reset();
}

VyrSubjectiveTimer::~VyrSubjectiveTimer()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    Reset();
}

void VyrSubjectiveTimer::Reset()
{
    VYR_TRACE(1, "this=%p\n", static_cast<void*>(this));
    VYR_TRACE(4, "setting subjective time to zero...\n");
    VYR_PROTOCOL(this, "setting subjective time to zero...\n");
    if (!global_pPhysicalTimer)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_FATAL,
                   "VyrSubjectiveTimer cannot be reset before the VyrPhysicalTimer was constructed.\n"
                   "Change the order.\n");
    m_Ticks = 0;
    m_Time = 0;
    m_Delta = 0;
    m_NewPhysicalTime = m_LastPhysicalTime = VyrPhysicalTimer::GetTime();
    m_EverySecondTime = 0;
    m_EverySecondPhysicalTime = m_NewPhysicalTime;
    m_EverySecondTicks = 0;
    m_FrameRate = 0;
    m_TimeRatio = 0;
}

void VyrSubjectiveTimer::Tick()
{
    VYR_TRACE(2, "this=%p Ticks=%d+1\n", static_cast<void*>(this), m_Ticks);
    m_Ticks++;
    m_LastPhysicalTime = m_NewPhysicalTime;
    m_NewPhysicalTime = VyrPhysicalTimer::GetTime();
    m_Delta = m_NewPhysicalTime - m_LastPhysicalTime;

    // The protocol is on while the class has a log file name (it is cleared for good when the
    // switch is off or the file cannot be opened).
    const char* pLogName = GetLogFilename();
    if (pLogName && *pLogName) {
        char bar[101];
        unsigned length = m_Delta < 100u ? m_Delta : 100u;
        memset(bar, '#', length);
        bar[length] = 0;
        VYR_TRACE(4, "cycle: %3d msec |%s\n", int(m_Delta), bar);
        VYR_PROTOCOL(this, "cycle: %3d msec |%s\n", int(m_Delta), bar);
    }
    if (m_Delta > VYR_SUBJECTIVE_MAX_DELTA) {
        VYR_TRACE(1, "playloop too slow, shifting subjective timer out of sync: Delta=%u -> Delta=%u.\n", m_Delta,
                  VYR_SUBJECTIVE_MAX_DELTA);
        m_Delta = VYR_SUBJECTIVE_MAX_DELTA;
    }
    m_Time += m_Delta;
    VYR_TRACE(1, "LastPhysicalTime=%8u NewPhysicalTime=%8u Delta=%6u Time=%8u.\n", m_LastPhysicalTime,
              m_NewPhysicalTime, m_Delta, m_Time);
}

enumOK VyrSubjectiveTimer::EverySecond()
{
    VYR_TRACE(1, "this=%p\n", static_cast<void*>(this));
    m_NewPhysicalTime = VyrPhysicalTimer::GetTime();
    unsigned dt = m_NewPhysicalTime - m_EverySecondPhysicalTime;
    if (dt == 0) {
        m_FrameRate = 0;
        m_TimeRatio = 0;
    } else {
        m_TimeRatio = double(m_Time - m_EverySecondTime) / double(dt);
        m_FrameRate = double((unsigned(m_Ticks - m_EverySecondTicks) * 1024u) / dt);
    }
    m_EverySecondTime = m_Time;
    m_EverySecondPhysicalTime = m_NewPhysicalTime;
    m_EverySecondTicks = m_Ticks;
    return OK;
}
