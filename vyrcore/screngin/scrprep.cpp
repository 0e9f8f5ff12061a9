// scrprep.cpp -- the table of prepared commands and the classification of a command by its
// tokens. Builds on scrprep.h.
#include "vyrcore/screngin/scrprep.h"

#include <string.h>

// A null token matches no word, so absent tokens simply fail every test.
static int Is(const char* pToken, const char* pWord) { return pToken && strcmp(pToken, pWord) == 0; }

// Tests run in order and the first match wins, so "SET = 5" (three tokens) is SET and never
// ASSIGN.
enumVyrCommandKind VyrClassifyCommand(int n, const char* t0, const char* t1, const char* t3)
{
    if (n == 0)
        return VYR_COMMAND_NONE;
    if (Is(t0, "PRINT"))
        return VYR_COMMAND_PRINT;
    if (Is(t0, "IF"))
        return VYR_COMMAND_IF;
    if (Is(t0, "MULTIGOTO"))
        return VYR_COMMAND_MULTIGOTO;
    if (Is(t0, "MULTIGOSUB"))
        return VYR_COMMAND_MULTIGOSUB;
    if (Is(t0, "RETURN"))
        return VYR_COMMAND_RETURN;
    if (Is(t0, "SENDMESSAGE"))
        return VYR_COMMAND_SENDMESSAGE;
    if (n == 1 && Is(t0, "DEBUGBREAK"))
        return VYR_COMMAND_DEBUGBREAK;
    if (n == 1 && Is(t0, "NEVERBREAK"))
        return VYR_COMMAND_NEVERBREAK;
    if (n == 2 && Is(t0, "GOTO"))
        return VYR_COMMAND_GOTO;
    if (n == 2 && Is(t0, "GOSUB"))
        return VYR_COMMAND_GOSUB;
    if (n == 2 && Is(t0, "VYR_ERROR"))
        return VYR_COMMAND_ERROR;
    if (n == 3 && Is(t0, "SET"))
        return VYR_COMMAND_SET;
    if (n == 3) {
        if (Is(t1, "="))
            return VYR_COMMAND_ASSIGN;
        if (Is(t1, "+=") || Is(t1, "-=") || Is(t1, "*=") || Is(t1, "/="))
            return VYR_COMMAND_ARITHMETIC;
    }
    if (n == 4 && Is(t0, "RANDOM"))
        return VYR_COMMAND_RANDOM;
    // Five tokens such as "a = b + c": the second token is "=" and the fourth is the operator.
    if (n == 5 && Is(t1, "=") && (Is(t3, "+") || Is(t3, "-") || Is(t3, "*") || Is(t3, "/")))
        return VYR_COMMAND_THREEOPERAND;
    return VYR_COMMAND_OTHER;
}

VyrPreparedCommand* VyrPreparedCommands::Add(const char* pStart, int IfDepth, int Count, const char* const* ppTokens)
{
    // The key mixes the start pointer and the depth, so two different places can share a key; the
    // second is then refused rather than overwriting the first.
    if (m_Commands.size() >= LIMIT || m_Commands.count(Key(pStart, IfDepth)))
        return nullptr;
    VyrPreparedCommand* p = new VyrPreparedCommand();
    p->pStart = pStart;
    p->StartIfDepth = IfDepth;
    p->pNext = nullptr;
    p->pJump = nullptr;
    // Offsets are kept instead of pointers because appending to Storage may reallocate it;
    // pointers are taken only once all tokens are in.
    std::vector<size_t> offsets;
    for (int i = 0; i < Count; i++) {
        offsets.push_back(p->Storage.size());
        p->Storage.append(ppTokens[i]);
        p->Storage.push_back(0);
    }
    for (int i = 0; i < Count; i++) {
        const char* pText = p->Storage.c_str() + offsets[size_t(i)];
        p->Texts.push_back(pText);
        VyrPreparedToken t;
        t.bInt = VyrReadInt(pText, t.IntValue);
        if (!t.bInt)
            t.IntValue = 0;
        // "-x" starts like a number but does not read as an integer, so it is neither a number nor
        // a plain name.
        const int numberStart = (pText[0] >= '0' && pText[0] <= '9') || pText[0] == '-';
        t.bNumber = numberStart && t.bInt;
        size_t len = strlen(pText);
        // Quoted strings, anything starting with a digit or '-', and names ending in ']' (array
        // elements) are not plain names.
        t.bPlainName = !(numberStart || pText[0] == '"' || (len > 0 && pText[len - 1] == ']'));
        p->Tokens.push_back(t);
    }
    p->Kind = VyrClassifyCommand(Count, Count > 0 ? p->Texts[0] : nullptr, Count > 1 ? p->Texts[1] : nullptr,
                                 Count > 3 ? p->Texts[3] : nullptr);
    m_Commands[Key(pStart, IfDepth)] = p;
    return p;
}

void VyrPreparedCommands::Clear()
{
    // The table owns every command, so Clear deletes each one before emptying the map.
    for (auto& entry : m_Commands)
        delete entry.second;
    m_Commands.clear();
}
