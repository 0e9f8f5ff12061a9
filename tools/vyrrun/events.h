// events.h -- the events files of the game host: one input event per line, "CYCLE TYPE
// ARGUMENTS", read into a list that the host feeds to the worlds cycle by cycle.
// Builds on the input event records.
#ifndef VYR_VYRRUN_EVENTS_H
#define VYR_VYRRUN_EVENTS_H

#include "vyrcore/display/event.h"

#include <string>
#include <vector>

// One line of an events file, delivered before the play-loop cycle of its number.
struct VyrTimedEvent {
    unsigned long Cycle;
    VyrInteractionEvent Event;
};

// A whole non-negative decimal number that fits an unsigned 32-bit value.
bool VyrParseCount(const char* pText, unsigned long& value);

// Reads the events of a text; Name is the file name that messages start with ("NAME:LINE: ").
// False with a message at the first line that is not an event.
bool VyrReadEventsText(const std::string& Text, const std::string& Name, std::vector<VyrTimedEvent>& events,
                       std::string& error);
// Reads an events file (a folder or an unreadable file is refused by name).
bool VyrReadEventsFile(const char* pPath, std::vector<VyrTimedEvent>& events, std::string& error);

#endif
