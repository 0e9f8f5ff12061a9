// screader.cpp -- the reading half of the script engine: loading and preparing a script,
// the label index, the lint checks, the tokenizer, gathering one command and skipping IF blocks.
// Builds on: screngin.h, scrlabel.h, the variable list (substitution), platform.h (file names).
//
// A script is never compiled. Preparation cuts the text behind the first "END" (at "END;"),
// notes the name of the "BEGIN name;" header and indexes every "word:" as a label; the
// interpreter then reads the text token by token from a label on. IF blocks are skipped by
// scanning the raw text for IF, IFELSE and IFEND, so the reader never needs a syntax tree.
#include "vyrcore/screngin/screngin.h"

#include "vyrcore/error/report.h"
#include "vyrcore/screngin/scrlabel.h"
#include "vyrcore/screngin/scrprep.h"
#include "vyrcore/varlist/varlist.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

static int IsBlank(char c) { return c == ' ' || c == '\t'; }
static int IsLineSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// --- loading -----------------------------------------------------------------------------

enumOK VyrScriptEngine::Create(const char* FileName)
{
    Clear();
    if (LogFile) {
        char Line[1024];
        Log(VyrFormatProtocol(Line, int(sizeof(Line)), __PRETTY_FUNCTION__, "this=%p, pFilename=%s\n",
                              static_cast<void*>(this), FileName ? FileName : "(null)"));
    }
    if (!VYR_ASSERT(FileName != nullptr))
        return NOT_OK;
    char Path[1024];
    if (strlen(FileName) >= sizeof(Path)) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot open file '%s': %s", FileName,
                   strerror(ENAMETOOLONG));
        return NOT_OK;
    }
    VyrPlatformResolveFileName(FileName, Path, int(sizeof(Path)));
    FILE* f = fopen(Path, "rb");
    if (!f) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot open file '%s': %s", FileName,
                   strerror(errno));
        return NOT_OK;
    }
    long Size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        Size = ftell(f);
    // A directory opens as a stream whose "size" can be absurd; no script is 2 GB long.
    if (Size < 0 || Size >= long(INT_MAX) || fseek(f, 0, SEEK_SET) != 0) {
        int Error = Size >= long(INT_MAX) ? EFBIG : errno;
        rewind(f);
        if (fgetc(f) == EOF && ferror(f))
            Error = errno;  // reading tells the real reason ("Is a directory")
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot read from '%s': %s", FileName,
                   strerror(Error));
        fclose(f);
        return NOT_OK;
    }
    char* pBuffer = static_cast<char*>(malloc(size_t(Size) + 1));
    if (!pBuffer) {
        fprintf(stderr, "Cannot allocate memory for file '%s'\n", FileName);
        fclose(f);
        return NOT_OK;
    }
    if (Size > 0 && fread(pBuffer, 1, size_t(Size), f) != size_t(Size)) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot read from '%s': %s", FileName,
                   ferror(f) ? strerror(errno) : "unexpected end of file");
        free(pBuffer);
        fclose(f);
        return NOT_OK;
    }
    pBuffer[Size] = 0;
    fclose(f);
    // The name is noted before preparing, so its reports can name the file.
    return CreateFromText(pBuffer, 1, FileName);
}

enumOK VyrScriptEngine::Create(char* pText, int Own) { return CreateFromText(pText, Own, nullptr); }

enumOK VyrScriptEngine::CreateFromText(char* pText, int Own, const char* pFileName)
{
    Clear();
    if (pFileName && !(m_pFileName = strdup(pFileName))) {
        if (Own)
            free(pText);
        return NOT_OK;
    }
    if (LogFile) {
        char Line[1024];
        Log(VyrFormatProtocol(Line, int(sizeof(Line)), __PRETTY_FUNCTION__, "this=%p, pScript=$%p, OwnScript=%s\n",
                              static_cast<void*>(this), static_cast<void*>(pText), Own ? "TRUE" : "FALSE"));
    }
    if (!pText) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "NULL script pointer in VyrScriptEngine::Create()");
        return NOT_OK;
    }
    // Preparation writes into the text (it cuts it behind END). A text the caller keeps is
    // therefore copied: it stays unchanged and can be given to this or another engine again.
    if (!Own) {
        pText = strdup(pText);
        if (!pText)
            return NOT_OK;
    }
    pScript = pText;
    ScriptID = 0;
    OwnScript = 1;
    pCurrent = pScript;
    IfDepth = 0;
    if (PrepareScript() != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "VyrScriptEngine cannot prepare script at $%p",
                   static_cast<void*>(pText));
        Clear();
        return NOT_OK;
    }
    return OK;
}

char* VyrScriptEngine::CreateScript(const char* Command)
{
    if (!VYR_ASSERT(Command != nullptr))
        return nullptr;
    size_t Len = strlen(Command) + 64;
    char* p = static_cast<char*>(malloc(Len));
    if (!p)
        return nullptr;
    snprintf(p, Len, "BEGIN; START: %s ; RETURN; END;", Command);
    return p;
}

// --- preparation -------------------------------------------------------------------------

int VyrScriptEngine::CutScriptText(char* pText)
{
    // Editors that save UTF-8 may put a byte-order mark in front of BEGIN: it is no part of
    // the script.
    if (strncmp(pText, "\xEF\xBB\xBF", 3) == 0)
        memmove(pText, pText + 3, strlen(pText + 3) + 1);
    if (strncmp(pText, "BEGIN", 5) != 0)
        return 0;
    char* pEnd = strstr(pText, "END;");
    if (!pEnd)
        return -1;
    pEnd[3] = 0;
    return 1;
}

enumOK VyrScriptEngine::PrepareScript()
{
    if (!pScript)
        return NOT_OK;
    const int Cut = CutScriptText(pScript);
    if (Cut == 0) {
        if (m_pFileName)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "Script file '%s' is not a valid script: it must start with BEGIN", m_pFileName);
        else
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Resource $%X (%d) is not a valid script",
                       ScriptID, int(ScriptID));
        return NOT_OK;
    }
    if (Cut < 0)
        return NOT_OK;
    // Behind BEGIN and one separator (never past the end of a text that is just "BEGIN").
    pCurrent = pScript[5] ? pScript + 6 : pScript + 5;

    if (pScript[5] == ' ' || pScript[5] == '\t') {
        const char* pName = pScript + 6;
        const char* pSemi = strchr(pName, ';');
        size_t Len = pSemi ? size_t(pSemi - pName) : strlen(pName);
        free(ScriptName);
        ScriptName = static_cast<char*>(malloc(Len + 1));
        if (ScriptName) {
            memcpy(ScriptName, pName, Len);
            ScriptName[Len] = 0;
        }
    } else if (pScript[5] != ';') {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Resource $%X (%d) has invalid BEGIN token", ScriptID,
                   int(ScriptID));
    }

    if (!m_pLabelList) {
        m_pLabelList = new VyrScriptLabelList;
    }
    int Labels = BuildLabelList();
    if (ScriptID != 0 && Labels == 0)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Script resource %d contains no labels!",
                   int(ScriptID));

    DebugCheckScript();
    return OK;
}

int VyrScriptEngine::BuildLabelList()
{
    // One pass over the text: a label runs from the nearest blank or line break before its
    // colon; the first character of the text (the B of BEGIN) is never part of a label. The
    // colons of one word ("a:b:") each end a label that starts where the word starts.
    std::vector<VyrScriptLabel> Labels;
    const char* pStart = pScript + 1;
    for (const char* p = pScript + 1; *p; p++) {
        if (IsLineSeparator(*p))
            pStart = p + 1;
        else if (*p == ':')
            Labels.push_back({pStart, unsigned(p - pStart)});
    }
    // The reading position marks a duplicate label, so it is reported at its place.
    struct Mark {
        static void At(const VyrScriptLabel& Label, void* pContext)
        {
            static_cast<VyrScriptEngine*>(pContext)->pCurrent = Label.m_pName;
        }
    };
    return int(m_pLabelList->Build(Labels.data(), unsigned(Labels.size()), &Mark::At, this));
}

// A line that starts with "ON " (a space after ON in a label such as "ON STARTUP:").
static const char* FindOnBlank(const char* pText)
{
    for (const char* p = pText; p; p = strchr(p, '\n')) {
        if (*p == '\n')
            p++;
        if (p[0] == 'O' && p[1] == 'N' && p[2] == ' ')
            return p;
        if (!*p)
            break;
    }
    return nullptr;
}

// A blank (space or tab) directly before pChar, or (with After) directly behind it.
static const char* FindBlankNext(const char* pText, char c, int After)
{
    for (const char* p = strchr(pText, c); p; p = strchr(p + 1, c)) {
        if (!After && p > pText && IsBlank(p[-1]))
            return p - 1;
        if (After && IsBlank(p[1]))
            return p;
    }
    return nullptr;
}

enumOK VyrScriptEngine::DebugCheckScript()
{
    struct Check {
        const char* pHit;
        const char* pMessage;
    };
    static const char* const SpaceLabels[] = {"BEFORE BEGIN:", "AFTER FADEIN:", "BEFORE FADEIN:", "AFTER FADEOUT:",
                                              "BEFORE FADEOUT:"};
    const char* pSpaceLabel = nullptr;
    for (const char* pLabel : SpaceLabels) {
        const char* p = strstr(pScript, pLabel);
        if (p && (!pSpaceLabel || p < pSpaceLabel))
            pSpaceLabel = p;
    }
    const char* pUnderscore = FindBlankNext(pScript, '_', 0);
    const char* pUnderscoreAfter = FindBlankNext(pScript, '_', 1);
    if (!pUnderscore || (pUnderscoreAfter && pUnderscoreAfter < pUnderscore))
        pUnderscore = pUnderscoreAfter;
    size_t Len = strlen(pScript);
    const char* pIfEnd = Len >= 5 && strcmp(pScript + Len - 5, "IFEND") == 0 ? pScript + Len - 5 : nullptr;

    const Check Checks[] = {
        {strstr(pScript, "ID_LOC"), "Did you forget to include 'loc.h'?"},
        {strstr(pScript, "ID_FTB"), "Did you forget to include 'ftb.h'?"},
        {strstr(pScript, "ID_WAV"), "Did you forget to include 'wav.h'?"},
        {FindBlankNext(pScript, ':', 0), "You must NEVER use a blank before a ':'!"},
        {strstr(pScript, "SET VIS"), "Did you mean 'SetVisibility' (without a blank)?"},
        {pUnderscore, "Warning: you used a space next to an '_'."},
        {pSpaceLabel, "Warning: you used a space within the label name."},
        {FindOnBlank(pScript), "Warning: you used a space after 'ON'."},
        {pIfEnd, "Warning: you used a ';' after IFEND."},
    };
    enumOK Result = OK;
    for (const Check& c : Checks) {
        if (!c.pHit)
            continue;
        pCurrent = c.pHit;
        ReportSyntaxError(c.pMessage);
        Result = NOT_OK;
    }
    // The text ends at the first "END;", also the one at the end of a longer word: a command
    // such as "GOSUB LOOPEND;" cuts the script short there.
    const char* pWord = Len >= 3 ? pScript + Len - 3 : pScript;
    while (pWord > pScript + 5 && (isalnum(static_cast<unsigned char>(pWord[-1])) || pWord[-1] == '_'))
        pWord--;
    size_t WordLen = size_t(pScript + Len - pWord);
    if (WordLen > 3 && !(WordLen == 5 && strncmp(pWord, "IFEND", 5) == 0)) {
        char Text[VYR_SCRIPT_MESSAGE_LEN];
        snprintf(Text, sizeof(Text),
                 "Warning: the script ends at the 'END;' of '%.*s;': nothing behind it is read (rename the word)",
                 int(WordLen < 200 ? WordLen : 200), pWord);
        pCurrent = pWord;
        ReportSyntaxError(Text);
        Result = NOT_OK;
    }
    return Result;
}

// --- the tokenizer -----------------------------------------------------------------------

static int IsTokenSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '(' || c == ')';
}
static int IsOperatorChar(char c) { return c && strchr("<>=*/+-", c) != nullptr; }
static int EndsWordBeforeIt(char c) { return c && strchr("=><+-/*!", c) != nullptr; }
// The first character after separators and "//" comments.
static const char* SkipSeparatorsAndComments(const char* p)
{
    for (;;) {
        while (IsTokenSeparator(*p))
            p++;
        if (p[0] != '/' || p[1] != '/')
            return p;
        while (*p && *p != '\n')
            p++;
    }
}

static int EndsWord(char c) { return c && strchr(" \t(),;:\n\r", c) != nullptr; }

int VyrScriptEngine::NextToken()
{
    if (!pScript || !pCurrent)
        return 0;
    const char* p = SkipSeparatorsAndComments(pCurrent);
    pCurrent = p;
    m_pTokenPosition = p;
    if (!*p) {
        ReportSyntaxError("Unexpected end-of-file");
        return 0;
    }
    if (*p == '"') {
        const char* pClose = strchr(p + 1, '"');
        if (!pClose) {
            ReportSyntaxError("End-of-file in string constant");
            return 0;
        }
        Tokens.Add(p, int(pClose - p + 1));
        pCurrent = pClose + 1;
        return ' ';
    }
    if (*p == ';') {
        pCurrent = p + 1;
        return ';';
    }
    if (*p == '!') {
        if (p[1] != '=') {
            ReportSyntaxError("Invalid two-letter operator");
            return 0;
        }
        Tokens.Add(p, 2);
        pCurrent = p + 2;
        return ' ';
    }
    if (IsOperatorChar(*p)) {
        if (p[1] == p[0] || p[1] == '=') {
            Tokens.Add(p, 2);
            pCurrent = p + 2;
            return ' ';
        }
        if (strchr("<>=/+", *p) || IsBlank(p[1])) {
            Tokens.Add(p, 1);
            pCurrent = p + 1;
            return ' ';
        }
        // '-' or '*' directly before a word: a negative number or a dereference.
    }
    const char* q = p + 1;
    for (;; q++) {
        char c = *q;
        if (EndsWordBeforeIt(c)) {
            if (q[-1] == '|')
                continue;  // an operator character behind an array separator is data
            Tokens.Add(p, int(q - p));
            pCurrent = q;
            return c;
        }
        if (EndsWord(c)) {
            Tokens.Add(p, int(q - p));
            pCurrent = q + 1;
            return c;
        }
        if (!c) {
            pCurrent = q;
            ReportSyntaxError("Unexpected end-of-file");
            return 0;
        }
    }
}

// --- gathering one command ---------------------------------------------------------------

// Returns the token count of the complete command, or -1 after an error (already reported).
// A command read before from the same position at the same IF depth is taken as it was
// prepared then; any other is read from the text (and prepared when that went without error
// and without substitution).
int VyrScriptEngine::GatherCommand()
{
    Tokens.RemoveAll();
    m_bTokenError = 0;
    m_pCommand = nullptr;
    const int bPrepare = pVariableList && pCurrent && !m_bCheckingOnly;
    if (bPrepare) {
        VyrPreparedCommand* pPrepared = m_pPrevious ? m_pPrevious->pNext : nullptr;
        if (!pPrepared || pPrepared->pStart != pCurrent || pPrepared->StartIfDepth != IfDepth)
            pPrepared = m_pPrepared->Find(pCurrent, IfDepth);
        if (pPrepared) {
            if (m_pPrevious)
                m_pPrevious->pNext = pPrepared;
            m_pPrevious = m_pCommand = pPrepared;
            pCurrent = pPrepared->pEnd;
            m_pTokenPosition = pPrepared->pTokenPosition;
            m_pCommandPosition = pPrepared->pCommandPosition;
            IfDepth = pPrepared->EndIfDepth;
            return int(pPrepared->Texts.size());
        }
    }
    const char* pStart = pCurrent;
    const int StartIfDepth = IfDepth;
    const unsigned Reports = m_ReportCount;
    int bSubstituted = 0;
    int Count = GatherTokens(bSubstituted);
    if (Count < 0 || !bPrepare || bSubstituted || Reports != m_ReportCount) {
        m_pPrevious = nullptr;
        return Count;
    }
    std::vector<const char*> Texts;
    for (int i = 0; i < Count; i++)
        Texts.push_back(Tokens.GetAt(i));
    VyrPreparedCommand* pPrepared = m_pPrepared->Add(pStart, StartIfDepth, Count, Texts.data());
    if (pPrepared) {
        pPrepared->pEnd = pCurrent;
        pPrepared->pTokenPosition = m_pTokenPosition;
        pPrepared->pCommandPosition = m_pCommandPosition;
        pPrepared->EndIfDepth = IfDepth;
        if (m_pPrevious)
            m_pPrevious->pNext = pPrepared;
    }
    m_pPrevious = pPrepared;
    return Count;
}

int VyrScriptEngine::GatherTokens(int& bSubstituted)
{
    for (;;) {
        // The checker keeps every token as written, before substitution, in step with Tokens.
        while (m_RawTokens.GetCount() > Tokens.GetCount())
            m_RawTokens.RemoveLast();
        int Before = Tokens.GetCount();
        int r = NextToken();
        if (r == 0) {
            m_bTokenError = 1;
            if (Tokens.GetCount() == 0)
                ReportSyntaxError("invalid command");
            else
                ReportSyntaxError1("invalid token '%s'", Tokens.GetLast());
            Tokens.RemoveAll();
            return -1;
        }
        if (r == ';' && Tokens.GetCount() == 0)
            continue;  // an empty command
        if (!pVariableList) {
            ReportSyntaxError("variable list is not accessible!");
            Tokens.RemoveAll();
            return -1;
        }
        int Added = Tokens.GetCount() > Before;
        if (Added && Before == 0)
            m_pCommandPosition = m_pTokenPosition;
        if (Added && m_bCheckingOnly)
            m_RawTokens.Add(Tokens.GetLast());
        if (Added) {
            int Rounds = 0;
            for (;;) {
                const char* pTok = Tokens.GetLast();
                if ((pTok[0] != '*' && pTok[0] != '#') || !pTok[1] || pTok[1] == '=' || pTok[1] == '*')
                    break;
                if (++Rounds > VYR_SCRIPT_SUBSTITUTION_LIMIT) {
                    ReportSyntaxError1("substitution of '%s' does not end", pTok);
                    Tokens.RemoveAll();
                    return -1;
                }
                const char* pValue = pVariableList->GetVariableValue(pTok + 1, 0);
                if (!pValue || !*pValue) {
                    ReportSyntaxError1("variable '%s' does not exist", pTok + 1);
                    Tokens.RemoveAll();
                    return -1;
                }
                bSubstituted = 1;
                if (pTok[0] == '*') {
                    Tokens.SetAt(Tokens.GetCount() - 1, pValue);
                } else {
                    size_t Len = strlen(pValue);
                    char* pQuoted = static_cast<char*>(malloc(Len + 3));
                    if (!pQuoted) {
                        Tokens.RemoveAll();
                        return -1;
                    }
                    pQuoted[0] = '"';
                    memcpy(pQuoted + 1, pValue, Len);
                    pQuoted[Len + 1] = '"';
                    pQuoted[Len + 2] = 0;
                    Tokens.SetAt(Tokens.GetCount() - 1, pQuoted);
                    free(pQuoted);
                }
            }
        }
        if (r == ':' && Added) {
            if (Tokens.GetCount() != 1) {
                ReportSyntaxError("Syntax error before jump-label");
                Tokens.RemoveAll();
                return -1;
            }
            if (IfDepth > 0)
                ReportSyntaxError("jump-label within if-block");
            Tokens.RemoveAll();
            continue;
        }
        const char* pNewest = Tokens.GetLast();
        if (r == ';' || (Added && strcmp(pNewest, "THEN") == 0))
            return Tokens.GetCount();
        if (Added && strcmp(pNewest, "IFELSE") == 0) {
            if (!IfKeywordStandsRight("IFELSE"))
                return -1;
            Tokens.RemoveAll();
            if (!m_bCheckingOnly && GotoIfEnd() != OK)
                return -1;
            continue;
        }
        if (Added && strcmp(pNewest, "IFEND") == 0) {
            if (!IfKeywordStandsRight("IFEND"))
                return -1;
            IfDepth--;
            Tokens.RemoveAll();
            continue;
        }
    }
}

// --- skipping IF blocks by text ----------------------------------------------------------

int VyrScriptEngine::IfKeywordStandsRight(const char* Keyword)
{
    const char* pError = nullptr;
    if (Tokens.GetCount() != 1)
        pError = "Syntax error before %s keyword";
    else if (IfDepth <= 0)
        pError = "encountered %s without IF";
    if (!pError)
        return 1;
    ReportSyntaxError1(pError, Keyword);
    Tokens.RemoveAll();
    return 0;
}

enumOK VyrScriptEngine::GotoIfElse() { return SkipIfBlock(1); }
enumOK VyrScriptEngine::GotoIfEnd() { return SkipIfBlock(0); }

enumOK VyrScriptEngine::SkipIfBlock(int ToElse)
{
    if (!pScript || !pCurrent) {
        ReportSyntaxError("no IFELSE or IFEND after IF");
        return NOT_OK;
    }
    const int Depth = IfDepth;
    const char* p = pCurrent;
    auto IsDelimiter = [ToElse](char c) { return IsLineSeparator(c) || (ToElse && c == '('); };
    for (;;) {
        const char* q = strstr(p, "IF");
        if (!q) {
            ReportSyntaxError("no IFELSE or IFEND after IF");
            return NOT_OK;
        }
        p = q + 2;
        if (q == pScript || !IsLineSeparator(q[-1]))
            continue;
        if (strncmp(q, "IFELSE", 6) == 0 && IsDelimiter(q[6])) {
            p = pCurrent = q + 6;
            if (IfDepth == Depth) {
                if (ToElse)
                    return OK;
                ReportSyntaxError("IFELSE after IFELSE without intermediate IF");
                return NOT_OK;
            }
        } else if (strncmp(q, "IFEND", 5) == 0 && IsDelimiter(q[5])) {
            p = pCurrent = q + 5;
            if (IfDepth-- == Depth)
                return OK;
        } else if (IsDelimiter(q[2])) {
            IfDepth++;
        }
    }
}

// --- labels ------------------------------------------------------------------------------

enumOK VyrScriptEngine::GotoLabel(const char* Label)
{
    if (!VYR_ASSERT(Label != nullptr))
        return NOT_OK;
    if (!pScript || !m_pLabelList)
        return NOT_OK;
    IfDepth = 0;
    pCurrent = m_pLabelList->Find(Label);
    return pCurrent ? OK : NOT_OK;
}

const char* VyrScriptEngine::GetToken(int i) const
{
    if (!VYR_ASSERT(i >= 0 && i < TokenCount()))
        return nullptr;
    return TokenAt(i);
}

// --- reading the whole text once (the script checker) -------------------------------------

// Skips separators and comments; 1 when nothing but the closing END is left.
static int AtEndOfScript(const char*& p)
{
    p = SkipSeparatorsAndComments(p);
    return *p == 0 || strcmp(p, "END") == 0;
}

// What the checker finds in a command that reads well but does not do what it says: a jump to
// a label that does not exist, and operators that the reader takes as part of a word.
void VyrScriptEngine::CheckCommandAsWritten()
{
    const int n = m_RawTokens.GetCount();
    auto Raw = [this](int i) { return m_RawTokens.GetAt(i); };
    auto Substituted = [&](int i) { return Raw(i)[0] == '*' || Raw(i)[0] == '#'; };
    char Text[VYR_SCRIPT_MESSAGE_LEN];
    const char* t0 = Raw(0);
    if (n == 2 && (strcmp(t0, "GOTO") == 0 || strcmp(t0, "GOSUB") == 0)) {
        if (!Substituted(1) && !m_pLabelList->Find(Raw(1)))
            ReportSyntaxError1("label '%s' not found", Raw(1));
        return;
    }
    if (strcmp(t0, "MULTIGOTO") == 0 || strcmp(t0, "MULTIGOSUB") == 0) {
        for (int i = 2; i < n; i++)
            if (!Substituted(i) && !m_pLabelList->Find(Raw(i)))
                ReportSyntaxError1("Label '%s' not found", Raw(i));
        return;
    }
    if (n < 3 || strcmp(Raw(1), "=") != 0)
        return;
    // "c = 10-3;" and "x = 3 *c;": a '-' or '*' with no blank behind it starts a word.
    const char* pLast = Raw(n - 1);
    if (n == 4 && (pLast[0] == '-' || pLast[0] == '*') && pLast[1]) {
        snprintf(Text, sizeof(Text),
                 "Warning: '%.80s' after '%.80s' is read as one word, not as '%c' and '%.80s': write '%.80s %c %.80s'",
                 pLast, Raw(2), pLast[0], pLast + 1, Raw(2), pLast[0], pLast + 1);
        ReportSyntaxError(Text);
    } else if (n == 3 && pLast[0] == '-' && pLast[1] && !isdigit(static_cast<unsigned char>(pLast[1]))) {
        // "b = -a;": a name with a minus in front is a word of its own, not the negated value.
        snprintf(Text, sizeof(Text), "Warning: '%.100s' is read as one word, not as minus '%.100s': write '0 - %.100s'",
                 pLast, pLast + 1, pLast + 1);
        ReportSyntaxError(Text);
    }
}

int VyrScriptEngine::CheckCommands()
{
    if (!pScript)
        return 1;
    const char* pStart = pScript[5] == ';' ? pScript + 6 : strchr(pScript, ';');
    if (!pStart)
        return 0;  // the header runs into END: nothing to read
    if (*pStart == ';')
        pStart++;
    pCurrent = pStart;
    IfDepth = 0;
    m_bCheckingOnly = 1;
    int Errors = 0;
    VyrPtrArray OpenIfs;  // where each open IF block begins, innermost last
    for (;;) {
        const char* p = pCurrent;
        if (AtEndOfScript(p))
            break;
        int n = GatherCommand();
        while (OpenIfs.GetCount() > (IfDepth > 0 ? IfDepth : 0))
            OpenIfs.RemoveLast();
        if (n < 0) {
            Errors++;
            if (!pCurrent)
                break;
            if (!m_bTokenError)
                continue;  // the position is behind a whole token: read on from there
            const char* pSemi = strchr(pCurrent, ';');
            if (!pSemi)
                break;
            pCurrent = pSemi + 1;
            continue;
        }
        if (n > 0 && strcmp(TokenAt(0), "IF") == 0) {
            IfDepth++;
            OpenIfs.Add(const_cast<char*>(m_pCommandPosition));
        }
        if (n > 0)
            CheckCommandAsWritten();
    }
    if (IfDepth > 0) {
        // Told at the IF that is never closed.
        const char* pIf = static_cast<const char*>(OpenIfs.GetAt(OpenIfs.GetCount() - 1));
        if (pIf)
            pCurrent = m_pTokenPosition = pIf;
        ReportSyntaxError("no IFELSE or IFEND after IF");
        Errors++;
    }
    m_bCheckingOnly = 0;
    Tokens.RemoveAll();
    IfDepth = 0;
    return Errors;
}
