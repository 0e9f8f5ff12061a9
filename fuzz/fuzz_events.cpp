// fuzz_events.cpp -- any text as a game host's events file: every event read is checked
// against what the file format allows.
// Builds on the host's events reader (tools/vyrrun/events.cpp).
#include "tools/vyrrun/events.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    std::vector<VyrTimedEvent> events;
    std::string error;
    if (VyrReadEventsText(std::string(reinterpret_cast<const char*>(pData), Size), "events.txt", events, error)) {
        for (const VyrTimedEvent& e : events) {
            if (e.Cycle == 0 || e.Event.m_Type == 0)
                abort();
            if ((e.Event.m_Type == VYR_EVENT_BUTTONDOWN || e.Event.m_Type == VYR_EVENT_BUTTONUP) &&
                e.Event.m_Data3 != 0 && e.Event.m_Data3 != 1)
                abort();
        }
    } else if (error.compare(0, 11, "events.txt:") != 0 || error.size() > 200) {
        abort();  // every refusal names the file and line, and stays short
    }
    return 0;
}
