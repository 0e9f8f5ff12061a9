// environ.cpp -- the configuration environment: NAME=VALUE lines of one .ini file kept in file
// order, looked up by upper-case name (the first definition wins) as text, integer or switch.
// Builds on the report macros (traces, the trace file for the dump) and the path helpers.
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/utils/paths.h"

#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

VyrEnvironment* global_pEnvironment = nullptr;

VyrEnvironment* VyrGetEnvironment() { return global_pEnvironment; }

namespace {
int IsBlank(char c) { return c == ' ' || c == '\t'; }

char* CopyString(const char* pText)
{
    size_t len = strlen(pText);
    char* p = static_cast<char*>(malloc(len + 1));
    if (p)
        memcpy(p, pText, len + 1);
    return p;
}

// The environment's own notes about configuration text reach the developer through the
// dialog hook (standard error by default), so a host can show or silence them.
__attribute__((format(printf, 1, 2))) void Say(const char* pFormat, ...)
{
    char text[1024];
    va_list args;
    va_start(args, pFormat);
    vsnprintf(text, sizeof(text), pFormat, args);
    va_end(args);
    VyrPlatformDialog(VYR_DIALOG_STDERR, text);
}

// Shown in messages about lines that did not come from a file.
const char* NameOrEmpty(const char* p) { return p ? p : ""; }

const int VYR_ENVIRON_LINE_LENGTH = 512;  // 511 characters and the terminating NUL
}  // namespace

VyrEnvironment::VyrEnvironment()
    : m_ListSize(0), m_pList(nullptr), m_pLast(nullptr), m_pFilename(nullptr), m_LineCount(0)
{
}

VyrEnvironment::~VyrEnvironment()
{
    VYR_ASSERT_MSG(m_ListSize == 0, "m_ListSize==0");
    VYR_ASSERT_MSG(m_pList == nullptr, "m_pList==0");
    VYR_ASSERT_MSG(m_pLast == nullptr, "m_pLast==0");
    VYR_ASSERT_MSG(m_pFilename == nullptr, "m_pFilename==0");
    VYR_ASSERT_MSG(m_LineCount == 0, "m_LineCount==0");
    // Reported above; the items are freed all the same rather than leaked.
    Clear();
}

enumOK VyrEnvironment::Create()
{
    Clear();
    return OK;
}

enumOK VyrEnvironment::Destroy()
{
    Clear();
    return OK;
}

void VyrEnvironment::Clear()
{
    int element = 0;
    while (m_pList) {
        if (m_ListSize <= 0) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrEnvironment::Clear() found inconsistency at element %d\n", element);
            break;
        }
        Item* pItem = m_pList;
        m_pList = pItem->pNext;
        free(pItem->Name);
        free(pItem->Value);
        delete pItem;
        m_ListSize--;
        element++;
    }
    if (!m_pList) {
        m_pLast = nullptr;
        if (m_ListSize != 0) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrEnvironment::Clear() found inconsistency at element %d\n", element);
            m_ListSize = 0;
        }
    }
    free(m_pFilename);
    m_pFilename = nullptr;
    m_LineCount = 0;
}

enumOK VyrEnvironment::Load(const char* pFilename)
{
    VYR_TRACE(0, "m_pFilename = \"%s\".\n", NameOrEmpty(pFilename));
    Clear();
    if (!pFilename || !*pFilename) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "Cannot load environment file \"%s\": %s.",
                   NameOrEmpty(pFilename), strerror(ENOENT));
        return NOT_OK;
    }
    size_t len = strlen(pFilename);
    // ".ini" goes to a file name without '.'; dots in the directory part ("./game",
    // "my.games/game") do not count.
    const char* pBase = pFilename;
    for (const char* p = pFilename; *p; p++)
        if (VyrIsPathSeparator(*p))
            pBase = p + 1;
    int bAddExtension = strchr(pBase, '.') == nullptr;
    m_pFilename = static_cast<char*>(malloc(len + (bAddExtension ? 5 : 1)));
    if (!m_pFilename)
        return NOT_OK;
    memcpy(m_pFilename, pFilename, len + 1);
    if (bAddExtension)
        memcpy(m_pFilename + len, ".ini", 5);

    // Opened through the path helpers: '\\' separators and another letter case are found too.
    FILE* f = VyrOpenFile(m_pFilename, "r");
    if (!f) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "Cannot load environment file \"%s\": %s.", m_pFilename,
                   strerror(errno));
        return NOT_OK;
    }
    char line[VYR_ENVIRON_LINE_LENGTH];
    while (fgets(line, sizeof(line), f)) {
        m_LineCount++;
        Insert(line);
    }
    enumOK result = OK;
    if (ferror(f)) {
        Say("Error reading environment: %s", strerror(errno));
        result = NOT_OK;
    }
    fclose(f);
    VYR_TRACE(0, "read %d lines, scanning %d variables.\n", m_LineCount, m_ListSize);
    return result;
}

enumOK VyrEnvironment::Insert(char* pLine)
{
    if (!pLine)
        return NOT_OK;
    VYR_TRACE(2, "pString = \"%s\".\n", pLine);
    if (pLine[0] == ';' || (pLine[0] == '/' && pLine[1] == '/'))
        return OK;

    char* pCut = strstr(pLine, "//");
    if (pCut)
        *pCut = 0;
    // The line end: files written on other systems also carry a carriage return.
    size_t len = strlen(pLine);
    while (len > 0 && (pLine[len - 1] == '\n' || pLine[len - 1] == '\r'))
        pLine[--len] = 0;

    // Compact the blanks in place: a run keeps its first blank, blanks around '=' and at the
    // end go.
    size_t out = 0;
    for (size_t in = 0; pLine[in]; in++) {
        char c = pLine[in];
        if (IsBlank(c)) {
            if (out > 0 && (IsBlank(pLine[out - 1]) || pLine[out - 1] == '='))
                continue;
        } else if (c == '=') {
            if (out > 0 && IsBlank(pLine[out - 1]))
                out--;
        }
        pLine[out++] = c;
    }
    if (out > 0 && IsBlank(pLine[out - 1]))
        out--;
    pLine[out] = 0;

    if (out == 0)
        return OK;
    char* pEqual = strchr(pLine, '=');
    if (!pEqual)
        return NOT_OK;
    *pEqual = 0;
    const char* pName = pLine;
    const char* pValue = pEqual + 1;
    if (!*pName) {
        Say("Error reading line %d of \"%s\": illegal variable name.", m_LineCount, NameOrEmpty(m_pFilename));
        return NOT_OK;
    }
    if (!*pValue) {
        Say("Error reading line %d of \"%s\": illegal variable value.", m_LineCount, NameOrEmpty(m_pFilename));
        return NOT_OK;
    }

    Item* pItem = new Item;
    pItem->Name = CopyString(pName);
    pItem->Value = CopyString(pValue);
    pItem->pNext = nullptr;
    if (!pItem->Name || !pItem->Value) {
        free(pItem->Name);
        free(pItem->Value);
        delete pItem;
        return NOT_OK;
    }
    for (char* p = pItem->Name; *p; p++)
        *p = char(toupper(static_cast<unsigned char>(*p)));
    if (m_pLast)
        m_pLast->pNext = pItem;
    else
        m_pList = pItem;
    m_pLast = pItem;
    m_ListSize++;
    return OK;
}

const char* VyrEnvironment::Find(const char* pName)
{
    if (!pName)
        return nullptr;
    char upper[512];
    snprintf(upper, sizeof(upper), "%s", pName);
    for (char* p = upper; *p; p++)
        *p = char(toupper(static_cast<unsigned char>(*p)));
    for (Item* pItem = m_pList; pItem; pItem = pItem->pNext) {
        VYR_ASSERT_MSG(strlen(pItem->Name) != 0, "strlen(pTemp->Name)!=0");
        VYR_ASSERT_MSG(strlen(pItem->Value) != 0, "strlen(pTemp->Value)!=0");
        if (strcmp(pItem->Name, upper) == 0)
            return pItem->Value;
    }
    return nullptr;
}

const char* VyrEnvironment::Search(const char* pName)
{
    VYR_TRACE(1, "Name=%s.\n", NameOrEmpty(pName));
    return Find(pName);
}

const char* VyrEnvironment::Search(const char* pName, const char* pFallback)
{
    VYR_TRACE(1, "Name=%s, Fallback=%s.\n", NameOrEmpty(pName), NameOrEmpty(pFallback));
    const char* pValue = Find(pName);
    return pValue ? pValue : pFallback;
}

int VyrEnvironment::Search(const char* pName, int Fallback)
{
    VYR_TRACE(1, "Name=%s, Fallback=%d.\n", NameOrEmpty(pName), Fallback);
    const char* pValue = Find(pName);
    if (!pValue)
        return Fallback;
    if (pValue[0] == '$') {
        // Hexadecimal; no digits at all give 0. The low 32 bits are taken as they stand.
        unsigned long value = strtoul(pValue + 1, nullptr, 16);
        return int(unsigned(value & 0xFFFFFFFFul));
    }
    // Decimal in the manner of atoi, but a number out of range stops at the int limits.
    long value = strtol(pValue, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

int VyrEnvironment::SearchSwitch(const char* pName, int Fallback)
{
    VYR_TRACE(1, "Name=%s, Fallback=%s.\n", NameOrEmpty(pName), Fallback ? "True" : "False");
    const char* pValue = Find(pName);
    if (!pValue)
        return Fallback;
    static const char* const trueWords[] = {"True", "TRUE", "true", "On", "ON", "on"};
    static const char* const falseWords[] = {"False", "FALSE", "false", "Off", "OFF", "off"};
    for (const char* pWord : trueWords)
        if (strcmp(pValue, pWord) == 0)
            return 1;
    for (const char* pWord : falseWords)
        if (strcmp(pValue, pWord) == 0)
            return 0;
    Say("Invalid boolean switch for variable '%.200s' in '%s'.", pName, NameOrEmpty(m_pFilename));
    return Fallback;
}

void VyrEnvironment::Dump()
{
    FILE* f = VyrTraceFile(0);
    if (!f)
        return;
    const char* fn = "VyrEnvironment::Dump()";
    fprintf(f, "%s this=%p.\n", fn, static_cast<void*>(this));
    fprintf(f, "%s Source file: \"%s\" (%d lines), number of items: %d.\n", fn, NameOrEmpty(m_pFilename), m_LineCount,
            m_ListSize);
    fprintf(f, "%s Dump of VyrEnvironment follows -----------------------------\n", fn);
    if (!m_pList) {
        fprintf(f, "%s The list is empty.\n", fn);
    } else {
        fprintf(f, "%s [Nr] (address)  \"Name\" = \"Value\"\n", fn);
        fprintf(f, "%s ---------------------------------------------------------\n", fn);
        int number = 1;
        for (Item* pItem = m_pList; pItem; pItem = pItem->pNext, number++)
            fprintf(f, "%s [%2d] (%p) \"%s\" = \"%s\"\n", fn, number, static_cast<void*>(pItem), pItem->Name,
                    pItem->Value);
    }
    fprintf(f, "%s End of dump of VyrEnvironment ------------------------------\n\n", fn);
    fflush(f);
}
