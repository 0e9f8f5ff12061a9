// events.cpp -- reading the game host's events files: the cycle, the event type and its
// arguments, keys by name or number, every refusal with file:line.
// Builds on the input event records (key codes, event types).
#include "tools/vyrrun/events.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// A leading sign is refused before parsing because strtoull would accept "-1" and wrap it to a
// huge value. After parsing, any trailing character or a value above 32 bits is refused. For
// example, "12x" stops at 'x' and "4294967296" is over the limit, so both return false and leave
// value unchanged.
bool VyrParseCount(const char* pText, unsigned long& value)
{
    if (!pText || !*pText || *pText == '-' || *pText == '+')
        return false;
    // errno is cleared first so that only an ERANGE from this call counts as an overflow.
    errno = 0;
    char* pEnd = nullptr;
    unsigned long long v = strtoull(pText, &pEnd, 10);
    // The 32-bit limit holds even where unsigned long is wider, so the result is the same on every
    // platform.
    if (errno || *pEnd || v > 0xFFFFFFFFull)
        return false;
    value = (unsigned long)v;
    return true;
}

// A signed decimal number that fits 32 bits.
static bool ParseInt(const std::string& text, int32_t& value)
{
    // strtoll on an empty string parses nothing, leaves pEnd at the terminator and returns 0, so
    // without this check "" would read as 0.
    if (text.empty())
        return false;
    errno = 0;
    char* pEnd = nullptr;
    long long v = strtoll(text.c_str(), &pEnd, 10);
    // "-2147483648" fits; "2147483648" is refused, as is any text with trailing characters such as
    // "5 " or "1e3".
    if (errno || *pEnd || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

// The checks run in a fixed order: a single letter first, then the table of names in any case,
// then a single digit, then any non-negative number. For example, "q" gives 'Q', "f1" gives
// VYR_KEYCODE_F1, "7" gives the character code of '7', and "13" gives key code 13.
static bool ParseKey(const std::string& text, int32_t& key)
{
    static const struct {
        const char* pName;
        int Code;
    } names[] = {{"UP", VYR_KEYCODE_UP},         {"DOWN", VYR_KEYCODE_DOWN},     {"LEFT", VYR_KEYCODE_LEFT},
                 {"RIGHT", VYR_KEYCODE_RIGHT},   {"PAD7", VYR_KEYCODE_PAD7},     {"PAD9", VYR_KEYCODE_PAD9},
                 {"PAD1", VYR_KEYCODE_PAD1},     {"PAD3", VYR_KEYCODE_PAD3},     {"PAD5", VYR_KEYCODE_PAD5},
                 {"ESCAPE", VYR_KEYCODE_ESCAPE}, {"TAB", VYR_KEYCODE_TAB},       {"SPACE", VYR_KEYCODE_SPACE},
                 {"RETURN", VYR_KEYCODE_RETURN}, {"INSERT", VYR_KEYCODE_INSERT}, {"DELETE", VYR_KEYCODE_DELETE},
                 {"PLUS", VYR_KEYCODE_PLUS},     {"MINUS", VYR_KEYCODE_MINUS},   {"BACKSPACE", VYR_KEYCODE_BACKSPACE},
                 {"SHIFT", VYR_KEYCODE_SHIFT},   {"CONTROL", VYR_KEYCODE_CONTROL}, {"ALT", VYR_KEYCODE_ALT},
                 {"F1", VYR_KEYCODE_F1},         {"F2", VYR_KEYCODE_F2},         {"F3", VYR_KEYCODE_F3},
                 {"F4", VYR_KEYCODE_F4},         {"F5", VYR_KEYCODE_F5},         {"F6", VYR_KEYCODE_F6},
                 {"F7", VYR_KEYCODE_F7},         {"F8", VYR_KEYCODE_F8},         {"F9", VYR_KEYCODE_F9},
                 {"F10", VYR_KEYCODE_F10}};
    // A letter is stored upper-cased, so "a" and "A" give the same key.
    if (text.size() == 1 && isalnum((unsigned char)text[0]) && !isdigit((unsigned char)text[0])) {
        key = toupper((unsigned char)text[0]);
        return true;
    }
    std::string upper;
    for (char c : text)
        upper += char(toupper((unsigned char)c));
    for (const auto& n : names)
        if (upper == n.pName) {
            key = n.Code;
            return true;
        }
    // A number is a key code; a single digit is that digit's key.
    if (text.size() == 1 && isdigit((unsigned char)text[0])) {
        key = text[0];
        return true;
    }
    // A negative number is refused, so "-1" is reported as an unknown key.
    return ParseInt(text, key) && key >= 0;
}



// Input echoed in a message, cut to a length that fits a line.
static std::string Cut(const std::string& text)
{
    // Anything over 40 characters becomes its first 40 followed by "...".
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
}

// One line's words; false with a message when the line is not an event.
static bool ReadEventLine(const std::vector<std::string>& words, const std::string& where, VyrTimedEvent& e,
                          std::string& error)
{
    // Args is the number of words after the type. The word count of a valid line is Args + 2.
    static const struct {
        const char* pName;
        int Type;
        size_t Args;
    } types[] = {{"mousemove", VYR_EVENT_MOUSEMOVE, 2}, {"buttondown", VYR_EVENT_BUTTONDOWN, 3},
                 {"buttonup", VYR_EVENT_BUTTONUP, 3},   {"keydown", VYR_EVENT_KEYDOWN, 1},
                 {"keyup", VYR_EVENT_KEYUP, 1}};
    e = VyrTimedEvent();
    // The type is lower-cased before matching, so "KeyDown" is accepted. A line holding only a
    // cycle gets an empty type, which matches nothing.
    std::string type = words.size() > 1 ? words[1] : "";
    for (char& ch : type)
        ch = char(tolower((unsigned char)ch));
    size_t args = 0;
    for (const auto& t : types)
        if (type == t.pName) {
            e.Event.m_Type = t.Type;
            args = t.Args;
        }
    // The cycle is checked before the type, so a line that is wrong in both is reported for its
    // cycle. Cycle 0 is refused because cycles count from 1.
    if (!VyrParseCount(words[0].c_str(), e.Cycle) || e.Cycle == 0) {
        error = where + "the cycle must be a number from 1 on, got '" + Cut(words[0]) + "'";
        return false;
    }
    if (e.Event.m_Type == 0) {
        error = where + "unknown event type '" + Cut(words.size() > 1 ? words[1] : "") + "'";
        return false;
    }
    // The count covers the cycle, the type and the arguments. For example, "10 keydown A B" has 4
    // words where 3 are expected, giving "keydown takes 1 argument". The message quotes the type
    // as it was written, not lower-cased.
    if (words.size() != args + 2) {
        error = where + words[1] + " takes " + std::to_string(args) + " argument" + (args == 1 ? "" : "s");
        return false;
    }
    if (args == 1) {
        if (!ParseKey(words[2], e.Event.m_Data1)) {
            error = where + "unknown key '" + Cut(words[2]) + "'";
            return false;
        }
        return true;
    }
    // Arguments fill the data fields in order: mousemove X Y uses the first two, and the button
    // events add BUTTON as the third.
    int32_t* fields[] = {&e.Event.m_Data1, &e.Event.m_Data2, &e.Event.m_Data3};
    for (size_t a = 0; a < args; a++)
        if (!ParseInt(words[2 + a], *fields[a])) {
            error = where + "'" + Cut(words[2 + a]) + "' is not a number";
            return false;
        }
    // words[4] is the BUTTON word, quoted as written, so "01" is accepted as 1.
    if (args == 3 && e.Event.m_Data3 != 0 && e.Event.m_Data3 != 1) {
        error = where + "the button is 0 (left) or 1 (right), got '" + Cut(words[4]) + "'";
        return false;
    }
    return true;
}

// Every line is counted, blanks and comments included, so the numbers in messages match the file's
// lines. Events are appended to the vector. On failure, the events read from earlier lines stay in
// it.
bool VyrReadEventsText(const std::string& Text, const std::string& Name, std::vector<VyrTimedEvent>& events,
                       std::string& error)
{
    size_t start = 0;
    int lineNo = 0;
    // A last line without '\n' is still read. Text ending in '\n' gives no extra empty line,
    // because start then equals the size.
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        lineNo++;
        std::vector<std::string> words;
        size_t i = start;
        while (i < end) {
            // '\r' counts as white space, so files with CRLF line ends read the same as files with
            // LF.
            while (i < end && isspace((unsigned char)Text[i]))
                i++;
            size_t wordStart = i;
            while (i < end && !isspace((unsigned char)Text[i]))
                i++;
            if (i > wordStart)
                words.push_back(Text.substr(wordStart, i - wordStart));
        }
        start = end + 1;
        // Only a '#' at the start of the first word makes a comment. A '#' later in a line is read
        // as an argument.
        if (words.empty() || words[0][0] == '#')
            continue;
        VyrTimedEvent e;
        // The prefix looks like "ev.txt:3: ".
        if (!ReadEventLine(words, Name + ":" + std::to_string(lineNo) + ": ", e, error))
            return false;
        events.push_back(e);
    }
    return true;
}

bool VyrReadEventsFile(const char* pPath, std::vector<VyrTimedEvent>& events, std::string& error)
{
    FILE* f = fopen(pPath, "rb");
    if (!f) {
        error = std::string("cannot open events file '") + pPath + "': " + strerror(errno);
        return false;
    }
    // A folder opens like a file here and reads as empty: refuse it by name.
    struct stat st;
    // If fstat fails, the file is read anyway.
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        error = std::string("cannot read events file '") + pPath + "': " + strerror(EISDIR);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    // A read of 0 bytes ends the loop both at end of file and on error; ferror tells the two
    // apart.
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    int bad = ferror(f);
    // errno is saved before fclose, which may change it.
    int saved = errno;
    fclose(f);
    if (bad) {
        error = std::string("cannot read events file '") + pPath + "': " + strerror(saved);
        return false;
    }
    // The path given is used as the name in every message.
    return VyrReadEventsText(text, pPath, events, error);
}
