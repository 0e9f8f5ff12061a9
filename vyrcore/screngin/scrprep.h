// scrprep.h -- commands prepared once per reading position: what the script reader gathered from
// a position of the text (the tokens, where reading ended, the IF depth after it), the kind of
// command, the literal integers of its tokens and a remembered variable look-up per name, so a
// command that runs again is neither cut into tokens nor matched by keyword again.
// Builds on the variable list (VyrVariableRef) and the C++ library.
//
// Only a command that was read without any script error and without '*' or '#' substitution
// (whose tokens depend on variable values) is prepared; every other command is read afresh each
// time. A prepared command belongs to one text position and one IF depth, the only state the
// reading depends on besides the text, which stays unchanged while a script is loaded.
#ifndef VYR_SCRPREP_H
#define VYR_SCRPREP_H

#include "vyrcore/varlist/varlist.h"

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

// The built-in commands by the tests that select them (in this order); OTHER goes to the owner.
enum enumVyrCommandKind {
    VYR_COMMAND_NONE,          // no tokens
    VYR_COMMAND_PRINT,
    VYR_COMMAND_IF,
    VYR_COMMAND_MULTIGOTO,
    VYR_COMMAND_MULTIGOSUB,
    VYR_COMMAND_RETURN,
    VYR_COMMAND_SENDMESSAGE,
    VYR_COMMAND_DEBUGBREAK,
    VYR_COMMAND_NEVERBREAK,
    VYR_COMMAND_GOTO,
    VYR_COMMAND_GOSUB,
    VYR_COMMAND_ERROR,
    VYR_COMMAND_SET,
    VYR_COMMAND_ASSIGN,        // a = b
    VYR_COMMAND_ARITHMETIC,    // a += b, -=, *=, /=
    VYR_COMMAND_RANDOM,
    VYR_COMMAND_THREEOPERAND,  // a = b + c, -, *, /
    VYR_COMMAND_OTHER
};

// The kind of a command of Count tokens whose first, second and fourth tokens are given (null
// where the command has none).
enumVyrCommandKind VyrClassifyCommand(int Count, const char* pFirst, const char* pSecond, const char* pFourth);

struct VyrPreparedToken {
    int bInt;         // the token reads as an integer (VyrReadInt), value in IntValue
    int IntValue;
    int bNumber;      // a number literal as the variable list sees one (a digit or '-' first)
    int bPlainName;   // neither a literal nor an array element: a variable's name
    VyrVariableRef Ref;
};

struct VyrPreparedCommand {
    const char* pStart;            // where reading began
    int StartIfDepth;
    const char* pEnd;              // the reading position afterwards
    const char* pTokenPosition;    // the token position afterwards
    const char* pCommandPosition;  // where the command's first token begins
    int EndIfDepth;
    enumVyrCommandKind Kind;
    std::vector<const char*> Texts;  // the tokens, into Storage
    std::vector<VyrPreparedToken> Tokens;
    std::string Storage;
    // The command read after this one the last time (checked by its start before use).
    VyrPreparedCommand* pNext;
    // GOTO: where its label leads, found at its first run (the labels stay while the script
    // is loaded); null until then.
    const char* pJump;
};

class VyrPreparedCommands {
public:
    VyrPreparedCommands() {}
    ~VyrPreparedCommands() { Clear(); }
    VyrPreparedCommands(const VyrPreparedCommands&) = delete;
    VyrPreparedCommands& operator=(const VyrPreparedCommands&) = delete;

    VyrPreparedCommand* Find(const char* pStart, int IfDepth) const
    {
        auto found = m_Commands.find(Key(pStart, IfDepth));
        if (found == m_Commands.end() || found->second->pStart != pStart || found->second->StartIfDepth != IfDepth)
            return nullptr;
        return found->second;
    }
    // Keeps a command read from pStart at IfDepth (the tokens are copied). Null when the table
    // is full (a text of that many positions is read afresh where it is not prepared yet) or
    // its place is taken.
    VyrPreparedCommand* Add(const char* pStart, int IfDepth, int Count, const char* const* ppTokens);
    void Clear();

private:
    enum { LIMIT = 1 << 16 };
    static uint64_t Key(const char* p, int IfDepth)
    {
        return (uint64_t(reinterpret_cast<uintptr_t>(p)) << 16) ^ uint64_t(uint32_t(IfDepth));
    }
    std::unordered_map<uint64_t, VyrPreparedCommand*> m_Commands;
};

#endif
