// varlist.h -- the store of script variables: names and values are text, kept in 16 buckets
// (selected by the low four bits of a name's first character) of entries sorted by name.
// Values are numbers, string constants (stored with their quotes), bare words, or arrays whose
// elements are separated by '|'. Also reads and writes variable files (one "name = value" per
// line). Builds on the reporting macros and the debug center; errors in script text are passed
// to the script engine registered with SetScriptEngine.
#ifndef VYR_VARLIST_H
#define VYR_VARLIST_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

class VyrScriptEngine;

// Size of each of the 8 return buffers; a value returned through one is cut to 255 characters.
#define VARLIST_RETURNBUFFER_LEN 256
#define VARLIST_RETURNBUFFER_COUNT 8
#define VARLIST_BUCKET_COUNT 16
// Buckets grow by this many entries.
#define VARLIST_BUCKET_GROWTH 8
// Capacity of a new entry's value buffer (terminator not counted).
#define VARLIST_INITIAL_VALUELEN 16
// Scratch line of WriteToMemory; a longer "name = value" line is cut to fit.
#define VARLIST_LINE_LEN 512
// Characters of a variable line that InsertFromLine uses.
#define VARLIST_MAX_INPUT_LINE 510

struct VyrVariableBucketEntry {
    char* Name;         // owned, NUL-terminated
    char* Value;        // owned, NUL-terminated; never null while the entry exists
    unsigned ValueLen;  // capacity of Value in characters, terminator not counted
    // The integer a short value reads as, kept beside the text: IntValue holds while the first
    // 8 bytes of Value are still IntText (a text of 1 to 7 characters with its terminator).
    // The text stays the value; this only spares reading it again (VyrReadEntryInt).
    int IntValue;
    uint64_t IntText;   // 0: nothing kept
};

// The integer value of an entry's text as GetVariableInt reads a variable (empty is 0, a string
// constant or a text that is no number gives 0 as the result); kept beside the text for texts
// of up to 7 characters. Value capacities never fall below 16 characters, so 8 bytes are there
// to compare.
inline int VyrReadEntryInt(VyrVariableBucketEntry* pEntry, int& Value);

// One bucket: entries 0..EntryCount-1 sorted strictly ascending by strcmp of their names.
// Reads an integer the way C's "%d" does (leading white space, optional sign, decimal digits,
// the rest ignored), clamped to the 32-bit range. 1 when a number was read.
VYR_EXPORT int VyrReadInt(const char* pText, int& Value);

inline int VyrReadEntryInt(VyrVariableBucketEntry* pEntry, int& Value)
{
    uint64_t now;
    memcpy(&now, pEntry->Value, 8);
    if (pEntry->IntText != 0 && now == pEntry->IntText) {
        Value = pEntry->IntValue;
        return 1;
    }
    const char* p = pEntry->Value;
    if (p[0] == 0) {
        Value = 0;
        return 1;
    }
    if (p[0] == '"' || !VyrReadInt(p, Value))
        return 0;
    // Kept when the text and its terminator fit the 8 bytes compared.
    if (memchr(&now, 0, 8)) {
        pEntry->IntValue = Value;
        pEntry->IntText = now;
    }
    return 1;
}

// A remembered look-up of one variable name. The script engine keeps one beside each name of a
// prepared command, so the name is searched again only when its bucket changed shape (an entry
// was inserted or the bucket cleared) since the look-up.
struct VyrVariableRef {
    const void* pBucket = nullptr;  // the bucket searched, null before the first look-up
    unsigned Generation = 0;        // that bucket's shape at the time
    unsigned Index = 0;             // the entry's position in it
};

class VYR_EXPORT VyrVariableBucket {
public:
    VyrVariableBucket();
    ~VyrVariableBucket();
    VyrVariableBucket(const VyrVariableBucket&) = delete;
    VyrVariableBucket& operator=(const VyrVariableBucket&) = delete;

    // Finds the entry of Name by binary search; with Insert non-zero a missing name is
    // inserted at its sorted place with the empty value. Null when missing and not inserted.
    VyrVariableBucketEntry* GetVariable(const char* Name, int Insert);
    // The same for the first NameLen characters of Name.
    VyrVariableBucketEntry* GetVariable(const char* Name, size_t NameLen, int Insert);
    // Entry i, or null when i is not below the entry count.
    VyrVariableBucketEntry* GetEntry(unsigned Index) {
        return Index < EntryCount ? &pEntries[Index] : 0;
    }
    unsigned GetEntryCount() const { return EntryCount; }
    unsigned GetSlotCount() const { return SlotCount; }

    // Frees every name, value and the entry array; counts 0.
    void Clear();
    // Asserts SlotCount>=EntryCount and reports the first entry out of sorted order.
    enumOK CheckConsistency();
    void Dump(FILE* pFile);

    VyrVariableBucketEntry* pEntries;  // null until the first insertion
    unsigned EntryCount;
    unsigned SlotCount;
    // Changes with every insertion and clearing (taken from one counter of the process, so no
    // two shapes of any two buckets share a value); VyrVariableRef compares it.
    unsigned Generation;
};

class VYR_EXPORT VyrVariableList {
public:
    VyrVariableList();
    ~VyrVariableList();
    VyrVariableList(const VyrVariableList&) = delete;
    VyrVariableList& operator=(const VyrVariableList&) = delete;

    // Removes every variable; the list stays usable.
    void Clear();
    // Replaces every variable of this list by those of Source, exactly as they are stored
    // (no text round trip, so no length limit); Source is left empty.
    void TakeVariables(VyrVariableList& Source);

    // Value of an operand: a number literal is itself, a string literal is its text without
    // quotes, name[index] is an array element, a variable is its value (string constants
    // without quotes), an unknown name is its own text -- or, with InsertIfMissing, is created
    // empty and gives "". Never null. A result in a return buffer stays valid until seven
    // further such results have been handed out.
    const char* GetVariableValue(const char* Name, int InsertIfMissing);
    // Integer value of an operand (read like C's %d). An empty value with InsertIfMissing
    // gives 0; anything else that is not a number reports "unknown variable name '%s'".
    enumOK GetVariableInt(const char* Name, int& Value, int InsertIfMissing);
    // Stores the number; the name is not checked.
    enumOK SetVariable(const char* Name, int Value);
    // Assignment as the script command performs it (names checked, right side evaluated).
    enumOK SetVariable(const char* Name, const char* Value);
    // Stores the text unevaluated after checking the name; NOT_OK (but stored) for a quoted
    // value.
    enumOK SetVariableString(const char* Name, const char* Value);
    // Stored value of Name, created empty when missing.
    char* Search(const char* Name);
    // The entry stored under Name exactly as written (no literal or array reading), or null
    // when there is none; nothing is created or reported (watch windows, dumps).
    VyrVariableBucketEntry* FindVariable(const char* Name) { return GetVariableEntry(Name, 0); }

    // The entry of a plain variable name (no literal, no array element), created empty when
    // missing, as the script engine reads and writes it; Ref makes the next call with the same
    // name skip the search while the bucket keeps its shape. Null only without memory.
    VyrVariableBucketEntry* GetVariableEntry(const char* Name, VyrVariableRef& Ref)
    {
        // The remembered bucket must be one of this list's (a reference may come from a
        // look-up in another list) and still have the shape it had.
        const uintptr_t At = reinterpret_cast<uintptr_t>(Ref.pBucket);
        const uintptr_t First = reinterpret_cast<uintptr_t>(m_pBuckets);
        if (At >= First && At < First + m_BucketCount * sizeof(VyrVariableBucket)) {
            const VyrVariableBucket* pBucket = static_cast<const VyrVariableBucket*>(Ref.pBucket);
            if (pBucket->Generation == Ref.Generation && Ref.Index < pBucket->EntryCount)
                return &pBucket->pEntries[Ref.Index];
        }
        return LookUpEntry(Name, Ref);
    }
    // Stores an integer into an entry as its decimal text (what SetVariable(Name, int) stores).
    enumOK SetEntryInt(VyrVariableBucketEntry* pEntry, int Value);

    // Bucket Index, or null when Index is not below the bucket count.
    VyrVariableBucket* GetBucket(unsigned Index) {
        return Index < m_BucketCount ? &m_pBuckets[Index] : 0;
    }
    unsigned GetBucketCount() const { return m_BucketCount; }
    // Totals over all buckets.
    unsigned GetEntryCount() const;
    unsigned GetSlotCount() const;

    // Variable files and memory blocks: one "name = value" per line; blanks are dropped, lines
    // starting with ';' or "//" are comments.
    enumOK InsertFromFile(const char* FileName);
    enumOK InsertFromMemory(const char* pMemory, int MemoryLen);
    enumOK InsertFromLine(const char* pLine, int LineLen);
    // Every variable as "name = value\n" lines (bucket order, sorted within a bucket) in a new
    // buffer owned by the caller (free()). Len receives the buffer size; null and 0 when the
    // list is empty.
    char* WriteToMemory(int& Len);
    // Writes the text of WriteToMemory to the file, through a temporary file in the same
    // directory, so a failed write leaves the previous file intact. An empty list writes an
    // empty file.
    enumOK WriteToFile(const char* FileName);

    // Receiver of error reports in script text; the script engine registers itself before
    // every command it interprets. Without one, such errors are silent.
    void SetScriptEngine(VyrScriptEngine* pScriptEngine) { m_pScriptEngine = pScriptEngine; }
    VyrScriptEngine* GetScriptEngine() const { return m_pScriptEngine; }
    // Target of Dump (not owned).
    void SetLogFile(FILE* pLogFile) { m_pLogFile = pLogFile; }

    // Checks every bucket's sorted order; NOT_OK when a bucket is out of order.
    enumOK CheckConsistency();
    // Writes every bucket with its entries to the log file (nothing without one).
    void Dump();

private:
    VyrVariableBucketEntry* LookUpEntry(const char* Name, VyrVariableRef& Ref);
    char* GetReturnBuffer();
    // Copies Len characters of pText into a return buffer, cut to the buffer size.
    const char* CopyToReturnBuffer(const char* pText, size_t Len);
    VyrVariableBucketEntry* GetVariableEntry(const char* Name, int Insert);
    VyrVariableBucketEntry* GetVariableEntry(const char* Name, size_t NameLen, int Insert);
    enumOK InsertVariable(const char* Name, const char* Value);
    // Array names are given with their length: they are the text before the '[' of a
    // reference.
    enumOK InsertIntoArray(const char* Name, size_t NameLen, const char* Value, int Index);
    const char* GetArrayValue(const char* Name, size_t NameLen, int Index);
    // Start of element Index of an array (inside its stored value); reports and returns null
    // on an index below 1, an undefined array or too few elements.
    const char* FindArrayElement(const char* Name, size_t NameLen, int Index,
                                 VyrVariableBucketEntry** ppEntry);
    enumOK StoreValue(VyrVariableBucketEntry* pEntry, const char* Value);
    void ReportError(const char* Text);
    // Reports and answers 0 for a name that is a string constant or a number.
    int IsAssignableName(const char* Name);
    void ReportError1(const char* Format, const char* Arg);

    VyrVariableBucket* m_pBuckets;
    unsigned m_BucketCount;
    char m_ReturnBuffers[VARLIST_RETURNBUFFER_COUNT][VARLIST_RETURNBUFFER_LEN];
    int m_ReturnBufferIndex;
    VyrScriptEngine* m_pScriptEngine;
    FILE* m_pLogFile;
};

// How a list hands an error in script text to its registered script engine
// (VyrScriptEngine::ReportSyntaxError). The script engine's module installs it when the library
// loads, so the list needs no more of the engine than its name.
typedef void (*VyrVariableListErrorHook)(VyrScriptEngine* pEngine, const char* pText);
VYR_EXPORT void VyrVariableListSetErrorHook(VyrVariableListErrorHook pfnHook);

#endif
