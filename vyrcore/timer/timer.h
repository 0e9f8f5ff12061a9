// timer.h -- the two clocks of the engine: the physical timer (wall-clock milliseconds and
// microseconds through the platform clock, plus the time text of protocol lines) and the
// subjective timer (game time, advanced once per play-loop cycle, at most 102 ms per cycle).
// Builds on the platform clock, the engine objects and the reporting macros.
#ifndef VYR_TIMER_H
#define VYR_TIMER_H

#include "vyrcore/enginobj/enginobj.h"

#include <stdint.h>

// The largest step the subjective timer takes in one cycle, in milliseconds.
#define VYR_SUBJECTIVE_MAX_DELTA 102u

class VYR_EXPORT VyrPhysicalTimer {
public:
    // Measures the resolution of the tick counter and becomes the time source of protocol
    // lines; the destructor removes it again.
    VyrPhysicalTimer();
    ~VyrPhysicalTimer();

    // Tick count in milliseconds (wraps after about 49 days); remembered as the last time.
    static unsigned GetTime();
    // Microsecond counter.
    static uint64_t GetMicroTime();
    static unsigned GetLastTime() { return m_staticLastTime; }

    // The play loop's clock. The kernel marks each cycle with StartCycle and EndCycle; inside a
    // cycle GetCycleTime reads the clock once (at its first call) and then answers that time, so
    // hot paths such as the resource cache's hits read no clock. Outside a cycle it is GetTime.
    static void StartCycle()
    {
        m_staticInCycle = 1;
        m_staticCycleTimeRead = 0;
    }
    static void EndCycle()
    {
        m_staticInCycle = 0;
        m_staticCycleTimeRead = 0;
    }
    static int IsInCycle() { return m_staticInCycle; }
    static unsigned GetCycleTime()
    {
        if (!m_staticInCycle)
            return GetTime();
        if (!m_staticCycleTimeRead) {
            m_staticCycleTime = GetTime();
            m_staticCycleTimeRead = 1;
        }
        return m_staticCycleTime;
    }
    // Inside a cycle whose clock has been read: true, and Time receives the cycle's time. A
    // hot path tests this alone; GetCycleTime reads the clock when it answers false.
    static int PeekCycleTime(unsigned& Time)
    {
        Time = m_staticCycleTime;
        return m_staticCycleTimeRead;
    }

    unsigned GetResolution() const { return m_Resolution; }
    unsigned GetMicroResolution() const { return m_MicroResolution; }

    // "hh:mm:ss.fff" with 1024 units to the second, in one of five rotating buffers: a result
    // stays valid for the next four calls.
    static char* ConvertTimeToString(unsigned Time);

    // Writes the timer information to the debug log (debug level above 0).
    void Dump();

private:
    unsigned m_Resolution;
    unsigned m_MicroResolution;
    static unsigned m_staticLastTime;
    static int m_staticInCycle;
    static int m_staticCycleTimeRead;
    static unsigned m_staticCycleTime;
};

class VYR_EXPORT VyrSubjectiveTimer : public VyrEngineObject {
public:
    VyrSubjectiveTimer();
    ~VyrSubjectiveTimer() override;

    void Reset();
    void Tick();
    enumOK EverySecond() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_SUBJECTIVETIMER; }

    int GetTicks() const { return m_Ticks; }
    unsigned GetTime() const { return m_Time; }
    unsigned GetDelta() const { return m_Delta; }
    unsigned GetLastPhysicalTime() const { return m_LastPhysicalTime; }
    unsigned GetNewPhysicalTime() const { return m_NewPhysicalTime; }
    double GetFrameRate() const { return m_FrameRate; }
    double GetTimeRatio() const { return m_TimeRatio; }

private:
    int m_Ticks;
    unsigned m_Time;
    unsigned m_LastPhysicalTime;
    unsigned m_NewPhysicalTime;
    unsigned m_Delta;
    double m_FrameRate;
    double m_TimeRatio;
    unsigned m_EverySecondTime;
    unsigned m_EverySecondPhysicalTime;
    int m_EverySecondTicks;
};

// The single physical timer, created by the kernel; null before and after.
extern VYR_EXPORT VyrPhysicalTimer* global_pPhysicalTimer;

#endif
