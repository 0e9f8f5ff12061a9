// manifest.cpp -- reading the archive tool's manifests line by line; every refusal names the
// file, the line and (cut to a sane length) what it refuses.
// Builds on manifest.h.
#include "tools/wadlib/manifest.h"

// Accepts the text only when every character after an optional "0x"/"0X" is a digit of that base,
// so "0x1F" gives 31 while "12a", "-5" or "0x" alone fail. ID is left untouched on any failure.
bool VyrParseResourceID(const std::string& Text, uint32_t& ID)
{
    if (Text.empty())
        return false;
    int Base = 10;
    size_t Start = 0;
    // The prefix needs at least one digit after it. A bare "0x" stays in base 10 and is refused at
    // the 'x'.
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        Base = 16;
        Start = 2;
    }
    uint64_t Value = 0;
    for (size_t i = Start; i < Text.size(); i++) {
        char c = Text[i];
        int Digit;
        if (c >= '0' && c <= '9')
            Digit = c - '0';
        else if (Base == 16 && c >= 'a' && c <= 'f')
            Digit = c - 'a' + 10;
        else if (Base == 16 && c >= 'A' && c <= 'F')
            Digit = c - 'A' + 10;
        else
            return false;
        Value = Value * uint64_t(Base) + uint64_t(Digit);
        // This is checked after every digit, so Value never exceeds 0xFFFFFFFF * 16 + 15 and
        // cannot wrap in 64 bits. "4294967296" is refused at its last digit.
        if (Value > 0xFFFFFFFFull)
            return false;
    }
    ID = uint32_t(Value);
    return true;
}

namespace {

// Input echoed in a message, cut to a length that fits a line.
std::string Cut(const std::string& Text) { return Text.size() <= 40 ? Text : Text.substr(0, 40) + "..."; }

// Splits a manifest line into words; a word may be quoted to hold blanks.
bool SplitWords(const std::string& Line, std::vector<std::string>& Words)
{
    // Blanks are space, tab and CR, which also drops the CR of CRLF lines. '#' starts a comment
    // only where a word would begin, so "a#b" stays one word. A quote opens only at a word's start
    // and its close ends the word at once: `"a b"c` gives "a b" and "c", and `""` gives an empty
    // word.
    Words.clear();
    size_t i = 0;
    while (i < Line.size()) {
        while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t' || Line[i] == '\r'))
            i++;
        if (i >= Line.size() || Line[i] == '#')
            break;
        std::string Word;
        if (Line[i] == '"') {
            size_t Close = Line.find('"', i + 1);
            if (Close == std::string::npos)
                return false;
            Word = Line.substr(i + 1, Close - i - 1);
            i = Close + 1;
        } else {
            while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t' && Line[i] != '\r')
                Word += Line[i++];
        }
        Words.push_back(Word);
    }
    return true;
}

}  // namespace

bool VyrParseWadManifest(const std::string& Text, const std::string& Name, VyrWadManifest& Manifest,
                         std::string& Error)
{
    size_t Start = 0;
    int LineNo = 0;
    std::vector<std::string> Words;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(Start, End - Start);
        // A final line without '\n' is still read, and a trailing '\n' adds no extra empty line.
        Start = End + 1;
        LineNo++;
        std::string Where = Name + ":" + std::to_string(LineNo);
        if (!SplitWords(Line, Words)) {
            Error = Where + ": unterminated quote";
            return false;
        }
        if (Words.empty())
            continue;
        uint32_t ID;
        // This is tested before the ID parse because "startup" is not an ID. When there are
        // several startup lines, the last one wins.
        if (Words[0] == "startup") {
            if (Words.size() != 2 || !VyrParseResourceID(Words[1], ID)) {
                Error = Where + ": expected \"startup ID\", got '" + Cut(Line) + "'";
                return false;
            }
            Manifest.StartupID = ID;
            Manifest.bStartupSet = true;
            continue;
        }
        if (!VyrParseResourceID(Words[0], ID)) {
            Error = Where + ": '" + Cut(Words[0]) + "' is not a resource ID (decimal or 0x-hex)";
            return false;
        }
        if (Words.size() < 2 || Words.size() > 3) {
            Error = Where + ": expected \"ID PATH [compress|store]\", got '" + Cut(Line) + "'";
            return false;
        }
        // -1 leaves the choice to the caller's default.
        int Compress = -1;
        if (Words.size() == 3) {
            if (Words[2] == "compress")
                Compress = 1;
            else if (Words[2] == "store")
                Compress = 0;
            else {
                Error = Where + ": unknown option '" + Cut(Words[2]) + "' (compress or store)";
                return false;
            }
        }
        // Duplicate IDs pass here; entries keep manifest order and their line number.
        Manifest.Entries.push_back({ID, Words[1], Compress, LineNo});
    }
    // Manifest is appended to and never cleared, so after a failure it still holds the entries
    // from the lines before the bad one.
    return true;
}
