// varlist.cpp -- the variable list: 16 buckets of name-sorted entries found by binary search,
// the value forms and assignment rules of the script language, variable files, the
// consistency check and the dump.
//
// A name's bucket is the low four bits of its first character; a bucket grows by 8 entries and
// keeps its entries sorted with strcmp. Values are plain text: numbers are read like C's %d,
// string constants keep their quotes in storage and lose them on every read as text, and an
// array is a value whose elements are separated by '|'. Texts that must be handed out modified
// (unquoted strings, array elements) go into a ring of 8 return buffers of 256 characters and
// are cut to fit. Errors in script text go to the registered script engine.
//
// Builds on the reporting macros, the platform file-name lookup and the safe file writer of the
// utilities; script errors reach the script engine through the hook its module installs.
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/error/report.h"
#include "vyrcore/utils/safewrite.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// A '-' counts as the start of a number but '+' does not, so "+5" is taken for a name here while
// "-x" is taken for a number literal.
int IsNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-';
}

// strcmp of the first Len characters of Name (taken as a whole string) against Other, in one
// pass: characters compare as unsigned, and the shorter of two equal beginnings comes first.
int CompareName(const char* Name, size_t Len, const char* Other)
{
    // Positions past Len read as 0, so only the prefix of Name takes part. Example: Name "abc[2]"
    // with Len 3 against "abc" stops at the terminators with 0, an exact match.
    for (size_t i = 0;; i++) {
        const unsigned char a = i < Len ? static_cast<unsigned char>(Name[i]) : 0;
        const unsigned char b = static_cast<unsigned char>(Other[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

// The shapes of all buckets are numbered from one counter (0 is never a shape).
unsigned static_BucketGeneration = 0;
unsigned NextGeneration()
{
    // The counter skips 0 on wrap-around, so no bucket shape ever equals the Generation of 0 that
    // a fresh VyrVariableRef holds.
    if (++static_BucketGeneration == 0)
        static_BucketGeneration = 1;
    return static_BucketGeneration;
}

// Decimal text of Value, as "%d" writes it, into pText (12 bytes); returns pText, and its
// length through pLen when given. The digits are counted first, then written from the right,
// two at a time.
const char* IntText(int Value, char* pText, size_t* pLen = 0)
{
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
    // Negating in unsigned arithmetic keeps INT_MIN in range: -2147483648 becomes the magnitude
    // 2147483648, which a signed negation could not hold.
    uint32_t magnitude = Value < 0 ? 0u - uint32_t(Value) : uint32_t(Value);
    size_t digits = 1;
    // The count stops at 10 digits because the next limit, 10^10, would overflow uint32_t;
    // 4294967295 is the largest magnitude and has 10 digits. Example: 1234 passes the limits 10,
    // 100 and 1000, so digits is 4.
    for (uint32_t limit = 10; digits < 10 && magnitude >= limit; limit *= 10)
        digits++;
    const size_t len = digits + (Value < 0 ? 1 : 0);
    char* p = pText + len;
    *p = 0;
    // Trace for -1234: len is 5, p starts at pText+5, the pair 34 is written at offsets 3 and 4,
    // then 12 at offsets 1 and 2, then '-' at offset 0, giving "-1234".
    while (magnitude >= 100) {
        const uint32_t pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        p[0] = kPairs[2 * pair];
        p[1] = kPairs[2 * pair + 1];
    }
    // Whatever is left is below 100: two characters from the table for 10..99, or one digit
    // otherwise, so no leading zero appears.
    if (magnitude >= 10) {
        p -= 2;
        p[0] = kPairs[2 * magnitude];
        p[1] = kPairs[2 * magnitude + 1];
    } else {
        *--p = char('0' + magnitude);
    }
    if (Value < 0)
        *--p = '-';
    if (pLen)
        *pLen = len;
    return pText;
}

// The first '[' of an array reference "name[index]", or null.
const char* FindBracket(const char* Ref)
{
    // With nested references such as "a[b[1]]" this is the outer bracket, so the name is the text
    // before it.
    return strchr(Ref, '[');
}

int EndsWithBracket(const char* Name)
{
    // An empty name yields 0, and the index len - 1 is never formed.
    size_t len = strlen(Name);
    return len > 0 && Name[len - 1] == ']';
}

}  // namespace

// Reads an integer the way C's "%d" does: leading white space, an optional sign, decimal
// digits, and anything after them ignored. Values beyond the 32-bit range are clamped instead
// of being left undefined. 1 when a number was read.
int VyrReadInt(const char* pText, int& Value)
{
    if (!pText)
        return 0;
    const char* p = pText;
    // The cast to unsigned char keeps isspace defined for characters above 127 on platforms where
    // char is signed.
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        p++;
    }
    if (*p < '0' || *p > '9')
        return 0;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Once v passes INT_MAX + 1, further digits are still consumed but no longer multiplied
        // in, so the long long cannot overflow. Example: "99999999999" stops growing at 9999999999
        // and clamps to INT_MAX.
        if (v <= 1LL + INT_MAX)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    // Clamping comes after the sign, so "-2147483648" reaches exactly INT_MIN, while "2147483648"
    // is clamped to INT_MAX.
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    Value = int(v);
    return 1;
}


// --- bucket ---------------------------------------------------------------------------------

VyrVariableBucket::VyrVariableBucket() : pEntries(0), EntryCount(0), SlotCount(0), Generation(NextGeneration())
{
}

VyrVariableBucket::~VyrVariableBucket()
{
    // Clear frees each owned name and value as well as the entry array.
    Clear();
}

void VyrVariableBucket::Clear()
{
    for (unsigned i = 0; i < EntryCount; i++) {
        free(pEntries[i].Name);
        free(pEntries[i].Value);
    }
    free(pEntries);
    pEntries = 0;
    EntryCount = 0;
    SlotCount = 0;
    // A new generation invalidates every VyrVariableRef that points into this bucket, even though
    // the bucket object stays where it is.
    Generation = NextGeneration();
}

VyrVariableBucketEntry* VyrVariableBucket::GetVariable(const char* Name, int Insert)
{
    if (!VYR_ASSERT_MSG(Name != 0, "Name!=0"))
        return 0;
    return GetVariable(Name, strlen(Name), Insert);
}

VyrVariableBucketEntry* VyrVariableBucket::GetVariable(const char* Name, size_t NameLen, int Insert)
{
    // When the loop ends without a match, current is the last probe and last is the comparison
    // with it. Example with entries "a","c": searching "b" probes 0 (last>0), then 1 (last<0), so
    // the insert position is 1; searching "d" ends on 1 with last>0, so it becomes 2.
    int current = 0;
    int last = 0;  // comparison with the entry at current
    if (pEntries) {
        int low = 0;
        int high = int(EntryCount) - 1;
        while (low <= high) {
            current = (low + high) >> 1;
            last = CompareName(Name, NameLen, pEntries[current].Name);
            if (last > 0)
                low = current + 1;
            else if (last < 0)
                high = current - 1;
            else
                return &pEntries[current];
        }
        VYR_TRACE(1, "binary search ends with Current=%d.\n", current);
    }
    if (!Insert)
        return 0;

    // The step past the probe is taken only when Name sorts after it; for an empty bucket current
    // stays 0.
    if (EntryCount > 0 && last > 0)
        current++;
    VYR_TRACE(3, "=> value not in list. Insert at %d.\n", current);
    // The assertion checks that the insert position keeps the strict ascending order that the
    // binary search depends on.
    VYR_ASSERT_MSG(unsigned(current) == EntryCount ||
                       CompareName(Name, NameLen, pEntries[current].Name) < 0,
                   "Current==EntryCount || strcmp(Name,pEntries[Current].Name)<0");

    // Name and value are allocated before the array is touched, so a failed allocation returns
    // with the bucket unchanged.
    char* pName = static_cast<char*>(malloc(NameLen + 1));
    // calloc makes the new value the empty string, with room for VARLIST_INITIAL_VALUELEN
    // characters.
    char* pValue = static_cast<char*>(calloc(VARLIST_INITIAL_VALUELEN + 1, 1));
    if (!VYR_ASSERT_MSG(pName && pValue, "out of memory for a variable")) {
        free(pName);
        free(pValue);
        return 0;
    }
    memcpy(pName, Name, NameLen);
    pName[NameLen] = 0;

    // The array grows only when it is full, by VARLIST_BUCKET_GROWTH slots each time. Example: the
    // 9th insertion moves 8 entries into a new block of 16.
    if (EntryCount >= SlotCount) {
        unsigned slots = SlotCount + VARLIST_BUCKET_GROWTH;
        VyrVariableBucketEntry* pNew =
            static_cast<VyrVariableBucketEntry*>(calloc(slots, sizeof(VyrVariableBucketEntry)));
        if (!VYR_ASSERT_MSG(pNew != 0, "out of memory for a variable bucket")) {
            free(pName);
            free(pValue);
            return 0;
        }
        if (pEntries) {
            // The old entries are copied around a gap at current in one pass, so no separate shift
            // is needed; calloc leaves the gap zeroed until it is filled below.
            memcpy(pNew, pEntries, size_t(current) * sizeof(VyrVariableBucketEntry));
            memcpy(pNew + current + 1, pEntries + current,
                   (EntryCount - unsigned(current)) * sizeof(VyrVariableBucketEntry));
        }
        free(pEntries);
        pEntries = pNew;
        SlotCount = slots;
    } else {
        // With a spare slot, the entries from current onwards move up by one. Their owned pointers
        // move with them and are neither copied nor freed.
        memmove(pEntries + current + 1, pEntries + current,
                (EntryCount - unsigned(current)) * sizeof(VyrVariableBucketEntry));
    }
    EntryCount++;
    // Every entry from current onwards now sits at a new index, and pEntries may have moved, so
    // the generation must change for cached references to search again.
    Generation = NextGeneration();
    VyrVariableBucketEntry* pEntry = &pEntries[current];
    pEntry->Name = pName;
    pEntry->Value = pValue;
    pEntry->ValueLen = VARLIST_INITIAL_VALUELEN;
    pEntry->IntValue = 0;
    // A cache of 0 means the integer cache is empty, so VyrReadEntryInt reads the text the first
    // time.
    pEntry->IntText = 0;
    return pEntry;
}

enumOK VyrVariableBucket::CheckConsistency()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    if (!VYR_ASSERT_MSG(SlotCount >= EntryCount, "SlotCount>=EntryCount"))
        return NOT_OK;
    for (unsigned i = 0; i < EntryCount; i++) {
        if (!VYR_ASSERT_MSG(pEntries[i].Name && pEntries[i].Value,
                            "pEntries[i].Name!=0 && pEntries[i].Value!=0"))
            return NOT_OK;
        // Only the first out-of-order pair is reported, but every remaining entry is still
        // asserted to have a name and a value.
        if (i > 0 && result == OK && strcmp(pEntries[i - 1].Name, pEntries[i].Name) >= 0) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrVariableBucket slot %d has Name %s and is not correctly sorted "
                       "(previous string: %s)",
                       int(i), pEntries[i].Name, pEntries[i - 1].Name);
            result = NOT_OK;
        }
    }
    return result;
}

void VyrVariableBucket::Dump(FILE* pFile)
{
    if (!pFile)
        return;
    // The usage percentage is printed as 0.0 for a bucket with no slots, which avoids dividing by
    // zero.
    fprintf(pFile, "      Slots=%d, Entries=%d (-> usage %.1lf%%)\n", int(SlotCount),
            int(EntryCount), SlotCount ? EntryCount * 100.0 / SlotCount : 0.0);
    fprintf(pFile, "      %4s %9s %6s %6s\n", "indx", "Name", "Value", "ValueLen");
    for (unsigned i = 0; i < EntryCount; i++)
        fprintf(pFile, "      [%02d] %s = $%s (%d)\n", int(i), pEntries[i].Name,
                pEntries[i].Value, int(pEntries[i].ValueLen));
}

// --- list: construction and look-up --------------------------------------------------------

VyrVariableList::VyrVariableList()
    : m_pBuckets(new VyrVariableBucket[VARLIST_BUCKET_COUNT]),
      m_BucketCount(VARLIST_BUCKET_COUNT),
      m_ReturnBufferIndex(0),
      m_pScriptEngine(0),
      m_pLogFile(0)
{
    // All eight return buffers start as empty strings.
    memset(m_ReturnBuffers, 0, sizeof(m_ReturnBuffers));
}

VyrVariableList::~VyrVariableList()
{
    // Each bucket's destructor frees its own entries, names and values.
    delete[] m_pBuckets;
    m_pBuckets = 0;
    m_pScriptEngine = 0;
}

void VyrVariableList::Clear()
{
    for (unsigned i = 0; i < m_BucketCount; i++)
        m_pBuckets[i].Clear();
}

void VyrVariableList::TakeVariables(VyrVariableList& Source)
{
    if (&Source == this)
        return;
    // This list's buckets are emptied first; the swap then leaves those empty buckets to Source.
    // The bucket objects move whole, so references taken in Source keep matching here. Return
    // buffers, script engine and log file stay with each list.
    Clear();
    VyrVariableBucket* pBuckets = m_pBuckets;
    unsigned count = m_BucketCount;
    m_pBuckets = Source.m_pBuckets;
    m_BucketCount = Source.m_BucketCount;
    Source.m_pBuckets = pBuckets;
    Source.m_BucketCount = count;
}

unsigned VyrVariableList::GetEntryCount() const
{
    unsigned n = 0;
    for (unsigned i = 0; i < m_BucketCount; i++)
        n += m_pBuckets[i].EntryCount;
    return n;
}

unsigned VyrVariableList::GetSlotCount() const
{
    unsigned n = 0;
    for (unsigned i = 0; i < m_BucketCount; i++)
        n += m_pBuckets[i].SlotCount;
    return n;
}

char* VyrVariableList::GetReturnBuffer()
{
    // The index advances before use, so the first buffer handed out is number 1. With 8 buffers, a
    // result stays intact through seven more calls.
    m_ReturnBufferIndex = (m_ReturnBufferIndex + 1) % VARLIST_RETURNBUFFER_COUNT;
    return m_ReturnBuffers[m_ReturnBufferIndex];
}

const char* VyrVariableList::CopyToReturnBuffer(const char* pText, size_t Len)
{
    char* p = GetReturnBuffer();
    if (Len > VARLIST_RETURNBUFFER_LEN - 1)
        Len = VARLIST_RETURNBUFFER_LEN - 1;
    // memmove is used because pText may lie in one of the ring's own buffers, which wraps around
    // after eight calls.
    memmove(p, pText, Len);
    p[Len] = 0;
    return p;
}

VyrVariableBucketEntry* VyrVariableList::GetVariableEntry(const char* Name, size_t NameLen,
                                                         int Insert)
{
    if (!VYR_ASSERT_MSG(m_pBuckets != 0, "pBuckets!=0"))
        return 0;
    // Example: "abc" starts with 'a' (97), and 97 % 16 = 1, so it goes to bucket 1. An empty name
    // goes to bucket 0. Both callers of GetVariable must use this formula, as LookUpEntry repeats
    // it.
    unsigned bucket = (NameLen ? static_cast<unsigned char>(Name[0]) : 0u) % VARLIST_BUCKET_COUNT;
    return m_pBuckets[bucket].GetVariable(Name, NameLen, Insert);
}

VyrVariableBucketEntry* VyrVariableList::GetVariableEntry(const char* Name, int Insert)
{
    return GetVariableEntry(Name, strlen(Name), Insert);
}

namespace {
VyrVariableListErrorHook static_pfnErrorHook = 0;
}  // namespace

void VyrVariableListSetErrorHook(VyrVariableListErrorHook pfnHook) { static_pfnErrorHook = pfnHook; }

void VyrVariableList::ReportError(const char* Text)
{
    // Without both a registered engine and an installed hook, the report is dropped.
    if (m_pScriptEngine && static_pfnErrorHook)
        static_pfnErrorHook(m_pScriptEngine, Text);
}

void VyrVariableList::ReportError1(const char* Format, const char* Arg)
{
    if (!m_pScriptEngine)
        return;
    // The room of 64 characters beyond a return buffer covers the format text; snprintf cuts
    // anything longer.
    char text[VARLIST_RETURNBUFFER_LEN + 64];
    snprintf(text, sizeof(text), Format, Arg);
    ReportError(text);
}

// --- reading --------------------------------------------------------------------------------

const char* VyrVariableList::GetVariableValue(const char* Name, int InsertIfMissing)
{
    if (!VYR_ASSERT_MSG(Name != 0, "Name!=0"))
        return "";
    // A number literal is its own value.
    if (IsNumberStart(Name[0]))
        return Name;
    // Example: "\"hi\"" has length 4, so two characters from offset 1 are copied, giving hi. A
    // lone "\"" gives the empty text.
    size_t len = strlen(Name);
    // A string literal without its quotes.
    if (Name[0] == '"') {
        VYR_ASSERT_MSG(len < VARLIST_RETURNBUFFER_LEN, "strlen(Name)<VARLIST_RETURNBUFFER_LEN");
        return CopyToReturnBuffer(Name + 1, len >= 2 ? len - 2 : 0);
    }
    // An array element.
    if (len > 0 && Name[len - 1] == ']') {
        // Name may itself live in the return-buffer ring, which the index look-up below reuses
        // (an index can be another array element): work on a copy of our own.
        std::string own(Name, len);
        Name = own.c_str();
        const char* pBracket = FindBracket(Name);
        if (!pBracket) {
            ReportError("missing '[' in array reference");
            return "";
        }
        int index = 0;
        const char* pIndex = pBracket + 1;
        // A literal index must start with a digit or '-'. Otherwise the text between '[' and the
        // final ']' is taken as the name of an integer variable, looked up without being created.
        // Example: "a[i]" reads i. A failure is reported and element 1 is used.
        if (!(IsNumberStart(pIndex[0]) && VyrReadInt(pIndex, index))) {
            size_t indexLen = strlen(pIndex) - 1;  // without the closing ']'
            const char* pIndexName = CopyToReturnBuffer(pIndex, indexLen);
            if (GetVariableInt(pIndexName, index, 0) != OK) {
                ReportError1("illegal non-numeric array index '%s'", pIndexName);
                index = 1;
            }
        }
        // The array name is the text before the first '[', passed by length so that no copy is
        // needed.
        return GetArrayValue(Name, size_t(pBracket - Name), index);
    }
    // A variable.
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, len, InsertIfMissing);
    // With InsertIfMissing, a missing name is created with the empty value and so yields "".
    if (pEntry) {
        // Stored string constants keep their quotes, so they are stripped on every read, just as
        // literals are. A non-string value is handed out in place, still owned by the entry.
        if (pEntry->Value[0] == '"') {
            size_t valueLen = strlen(pEntry->Value);
            VYR_ASSERT_MSG(valueLen < VARLIST_RETURNBUFFER_LEN, "ValueLen<VARLIST_RETURNBUFFER_LEN");
            return CopyToReturnBuffer(pEntry->Value + 1, valueLen >= 2 ? valueLen - 2 : 0);
        }
        // A missing name, when none is created, returns the caller's own text, which then takes
        // part in later reading as a word.
        return pEntry->Value;
    }
    // An unknown name is its own text.
    return Name;
}

enumOK VyrVariableList::GetVariableInt(const char* Name, int& Value, int InsertIfMissing)
{
    if (!VYR_ASSERT_MSG(Name != 0, "Name!=0"))
        return NOT_OK;
    const char* pValue = GetVariableValue(Name, InsertIfMissing);
    // Only here does empty count as 0. Without InsertIfMissing, an existing variable with an empty
    // value fails VyrReadInt and is reported as unknown.
    if (pValue[0] == 0 && InsertIfMissing) {
        Value = 0;
        return OK;
    }
    if (VyrReadInt(pValue, Value))
        return OK;
    // Reached for any value that is not a number, including string constants and words such as
    // "abc", not only for missing names.
    ReportError1("unknown variable name '%s'", Name);
    return NOT_OK;
}

const char* VyrVariableList::FindArrayElement(const char* Name, size_t NameLen, int Index,
                                              VyrVariableBucketEntry** ppEntry)
{
    // Element numbers start at 1.
    if (Index < 1) {
        ReportError("array index <1");
        return 0;
    }
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, NameLen, 0);
    if (!pEntry) {
        const char* pName = CopyToReturnBuffer(Name, NameLen);
        ReportError1("undefined variable '%s' used as array", pName);
        return 0;
    }
    const char* p = pEntry->Value;
    // Element k starts after the (k-1)th '|'. Example: in "a|b|c", index 3 starts at "c" and index
    // 4 is out of range; index 1 of an empty value is the empty element.
    for (int i = 1; i < Index; i++) {
        const char* pBar = strchr(p, '|');
        if (!pBar) {
            ReportError("index out of range");
            return 0;
        }
        p = pBar + 1;
    }
    // The entry is returned so that InsertIntoArray can splice inside its value.
    if (ppEntry)
        *ppEntry = pEntry;
    return p;
}

const char* VyrVariableList::GetArrayValue(const char* Name, size_t NameLen, int Index)
{
    const char* pElement = FindArrayElement(Name, NameLen, Index, 0);
    if (!pElement)
        return "";
    // An inner element ends at the next '|' and must be copied in order to be terminated, which
    // cuts it to 255 characters.
    const char* pBar = strchr(pElement, '|');
    if (pBar)
        return CopyToReturnBuffer(pElement, size_t(pBar - pElement));
    // The last element is handed out in place.
    return pElement;
}

// --- storing --------------------------------------------------------------------------------

enumOK VyrVariableList::StoreValue(VyrVariableBucketEntry* pEntry, const char* Value)
{
    // Capacity only grows, to exactly the new length; a shorter value reuses the buffer and keeps
    // the old capacity.
    size_t len = strlen(Value);
    if (len > pEntry->ValueLen) {
        char* p = static_cast<char*>(malloc(len + 1));
        if (!VYR_ASSERT_MSG(p != 0, "out of memory for a variable value"))
            return NOT_OK;
        memcpy(p, Value, len + 1);  // Value may be the old buffer: copy before freeing it
        free(pEntry->Value);
        pEntry->Value = p;
        pEntry->ValueLen = unsigned(len);
    } else {
        // memmove allows Value to overlap the stored text, for example a pointer obtained from
        // Search. A changed text no longer matches the cached 8 bytes, so no separate reset of the
        // integer cache is needed.
        memmove(pEntry->Value, Value, len + 1);
    }
    return OK;
}

enumOK VyrVariableList::InsertVariable(const char* Name, const char* Value)
{
    if (!VYR_ASSERT_MSG(Name != 0 && Value != 0, "Name!=0 && Value!=0"))
        return NOT_OK;
    if (EndsWithBracket(Name)) {
        const char* pBracket = FindBracket(Name);
        if (!pBracket) {
            ReportError("missing '[' in array reference");
            return NOT_OK;
        }
        const char* pIndex = pBracket + 1;
        int index = 0;
        // Unlike GetVariableValue, this accepts any text VyrReadInt reads, including a leading '+'
        // or white space.
        if (!VyrReadInt(pIndex, index)) {
            // The index name is the text after '[' minus the closing ']'. Example: "a[i]" gives
            // "i".
            const char* pIndexName = CopyToReturnBuffer(pIndex, strlen(pIndex) - 1);
            if (GetVariableInt(pIndexName, index, 0) != OK) {
                ReportError("illegal non-numeric array index");
                return NOT_OK;
            }
        }
        if (InsertIntoArray(Name, size_t(pBracket - Name), Value, index) != OK) {
            ReportError("array assignment failed");
            return NOT_OK;
        }
        return OK;
    }
    // A plain name is created when missing and overwritten as given, without evaluation.
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, 1);
    if (!pEntry)
        return NOT_OK;
    return StoreValue(pEntry, Value);
}

enumOK VyrVariableList::InsertIntoArray(const char* Name, size_t NameLen, const char* Value,
                                        int Index)
{
    if (!IsAssignableName(Name))
        return NOT_OK;
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, NameLen, 0);
    // An array must already hold a non-empty value; neither a missing nor an empty variable is
    // turned into an array here.
    if (!pEntry || pEntry->Value[0] == 0) {
        const char* pName = CopyToReturnBuffer(Name, NameLen);
        ReportError1("cannot assign to uninitialized array '%s'", pName);
        return NOT_OK;
    }
    // Indexes below 1 are moved to 1 here rather than rejected, so "a[0]=x" writes the first
    // element.
    if (Index < 1)
        Index = 1;
    const char* pElement = FindArrayElement(Name, NameLen, Index, &pEntry);
    if (!pElement)
        return NOT_OK;
    // Trace for value "a|bb|c" and index 2 with new text "xyz": head is 2, oldLen 2, tail 2
    // ("|c"), newLen 3 and newTotal 7, giving "a|xyz|c".
    const char* pBar = strchr(pElement, '|');
    size_t total = strlen(pEntry->Value);
    size_t head = size_t(pElement - pEntry->Value);
    size_t oldLen = pBar ? size_t(pBar - pElement) : total - head;
    size_t tail = total - head - oldLen;
    size_t newLen = strlen(Value);
    size_t newTotal = total - oldLen + newLen;

    uintptr_t stored = reinterpret_cast<uintptr_t>(pEntry->Value);
    uintptr_t given = reinterpret_cast<uintptr_t>(Value);
    // Value can point into the stored text; GetArrayValue hands out the last element in place. An
    // in-place move would then overwrite the text that is about to be copied.
    int overlaps = given >= stored && given <= stored + total;
    // The tail moves first, terminator included, to make or close the gap; the new element is
    // copied into it afterwards.
    if (newTotal <= pEntry->ValueLen && !overlaps) {
        memmove(pEntry->Value + head + newLen, pEntry->Value + head + oldLen, tail + 1);
        memcpy(pEntry->Value + head, Value, newLen);
        return OK;
    }
    // A fresh buffer: the value outgrew its buffer or is taken from the stored text itself.
    size_t capacity = newTotal > pEntry->ValueLen ? newTotal : pEntry->ValueLen;
    // The new buffer keeps the larger of the old capacity and the new length, so capacity never
    // shrinks. The old text is freed only after all three parts are copied out of it.
    char* p = static_cast<char*>(malloc(capacity + 1));
    if (!VYR_ASSERT_MSG(p != 0, "out of memory for a variable value"))
        return NOT_OK;
    memcpy(p, pEntry->Value, head);
    memcpy(p + head, Value, newLen);
    memcpy(p + head + newLen, pEntry->Value + head + oldLen, tail + 1);
    free(pEntry->Value);
    pEntry->Value = p;
    pEntry->ValueLen = unsigned(capacity);
    return OK;
}

enumOK VyrVariableList::SetVariable(const char* Name, int Value)
{
    // 12 bytes hold the longest text, "-2147483648", with its terminator.
    char text[12];
    return InsertVariable(Name, IntText(Value, text));
}

VyrVariableBucketEntry* VyrVariableList::LookUpEntry(const char* Name, VyrVariableRef& Ref)
{
    // The entry may be created here, so the bucket's generation is read only afterwards and the
    // reference matches the new shape.
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, 1);
    if (!pEntry)
        return 0;
    size_t len = strlen(Name);
    // The bucket choice must be the same as in GetVariableEntry, otherwise the index below would
    // be taken relative to the wrong array.
    VyrVariableBucket* pFound = &m_pBuckets[(len ? static_cast<unsigned char>(Name[0]) : 0u) % VARLIST_BUCKET_COUNT];
    Ref.pBucket = pFound;
    Ref.Generation = pFound->Generation;
    // The index is the entry's position within its bucket's array, valid until the next insertion
    // or clearing changes the generation.
    Ref.Index = unsigned(pEntry - pFound->pEntries);
    return pEntry;
}

enumOK VyrVariableList::SetEntryInt(VyrVariableBucketEntry* pEntry, int Value)
{
    char text[12];
    size_t len = 0;
    IntText(Value, text, &len);
    // A larger text goes through StoreValue, and its integer is left uncached.
    if (len > pEntry->ValueLen)
        return StoreValue(pEntry, text);
    memcpy(pEntry->Value, text, len + 1);
    // The cache copies 8 bytes of the buffer, so it holds only texts of up to 7 characters plus
    // the terminator. The capacity of at least 16 makes those 8 bytes readable. Example: 42 caches
    // "42", its terminator and 5 bytes of older text, which VyrReadEntryInt compares the same way.
    if (len < 8) {
        memcpy(&pEntry->IntText, pEntry->Value, 8);
        pEntry->IntValue = Value;
    }
    return OK;
}

int VyrVariableList::IsAssignableName(const char* Name)
{
    int number = 0;
    if (Name[0] == '"') {
        ReportError("variable name cannot be a string");
        return 0;
    }
    // VyrReadInt accepts leading blanks and '+', so names such as "+1" or "7x" are refused, while
    // "x7" is allowed.
    if (VyrReadInt(Name, number)) {
        ReportError("variable name cannot be a number");
        return 0;
    }
    return 1;
}

enumOK VyrVariableList::SetVariable(const char* Name, const char* Value)
{
    if (!VYR_ASSERT_MSG(Name != 0 && Value != 0, "Name!=0 && Value!=0"))
        return NOT_OK;
    if (!IsAssignableName(Name))
        return NOT_OK;
    // A string constant is stored with its quotes; the result says it was not a number.
    if (Value[0] == '"') {
        InsertVariable(Name, Value);
        return NOT_OK;
    }
    // *name copies the raw stored text of the variable called *name.
    if (Value[0] == '*') {
        // The name looked up keeps its '*'. Its raw stored text is copied, quotes included, so a
        // string constant stays a string.
        VyrVariableBucketEntry* pEntry = GetVariableEntry(Value, 0);
        if (pEntry && pEntry->Value[0] != 0)
            return InsertVariable(Name, pEntry->Value);
        ReportError1("right-hand value '%s' is not a number or string variable", Value);
        return NOT_OK;
    }
    int number = 0;
    // A value that starts like a number is stored exactly as written. "12abc" stays "12abc"
    // although it reads as 12.
    if (IsNumberStart(Value[0]) && VyrReadInt(Value, number))
        return InsertVariable(Name, Value);
    // Everything else is evaluated, and a missing name is created. Example: if b holds "\"hi\"",
    // then a=b stores hi without quotes; a=c with c unknown creates c and stores "".
    return InsertVariable(Name, GetVariableValue(Value, 1));
}

enumOK VyrVariableList::SetVariableString(const char* Name, const char* Value)
{
    if (!VYR_ASSERT_MSG(Name != 0 && Value != 0, "Name!=0 && Value!=0"))
        return NOT_OK;
    if (!IsAssignableName(Name))
        return NOT_OK;
    // The value is stored even when it is quoted; NOT_OK then only tells the caller that it was
    // not a number.
    enumOK result = InsertVariable(Name, Value);
    return Value[0] == '"' ? NOT_OK : result;
}

char* VyrVariableList::Search(const char* Name)
{
    if (!VYR_ASSERT_MSG(Name != 0, "Name!=0"))
        return 0;
    // The buffer is returned raw and writable, so a string constant keeps its quotes; writing past
    // the entry's capacity is not allowed.
    VyrVariableBucketEntry* pEntry = GetVariableEntry(Name, 1);
    return pEntry ? pEntry->Value : 0;
}

// --- variable text --------------------------------------------------------------------------

enumOK VyrVariableList::InsertFromFile(const char* FileName)
{
    if (!VYR_ASSERT_MSG(FileName != 0, "FileName!=0"))
        return NOT_OK;
    char path[4096];
    // The name is resolved into a buffer of 4096 characters before it is opened.
    VyrPlatformResolveFileName(FileName, path, int(sizeof(path)));
    FILE* f = fopen(path, "rb");
    if (!f) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "Cannot load VyrVariableList from %s: %s", FileName, strerror(errno));
        return NOT_OK;
    }
    if (fseek(f, 0, SEEK_END) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot seek to end of %s: %s",
                   FileName, strerror(errno));
        fclose(f);
        return NOT_OK;
    }
    // The size is taken by seeking to the end; the read below needs it in advance.
    long size = ftell(f);
    // A directory or device has no usable size; nor does a file too large for the reader.
    if (size < 1 || size > long(INT_MAX) - 1) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Empty or invalid file %s",
                   FileName);
        fclose(f);
        return NOT_OK;
    }
    // No terminator is added: InsertFromMemory is given the length and stops there.
    char* pBuffer = static_cast<char*>(malloc(size_t(size)));
    if (!pBuffer) {
        fclose(f);
        return NOT_OK;
    }
    if (fseek(f, 0, SEEK_SET) != 0 || fread(pBuffer, 1, size_t(size), f) != size_t(size)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot read from file %s: %s",
                   FileName, ferror(f) ? strerror(errno) : "unexpected end of file");
        free(pBuffer);
        fclose(f);
        return NOT_OK;
    }
    fclose(f);
    // The cast cannot overflow, because the size was already limited to below INT_MAX.
    enumOK result = InsertFromMemory(pBuffer, int(size));
    free(pBuffer);
    return result;
}

enumOK VyrVariableList::InsertFromMemory(const char* pMemory, int MemoryLen)
{
    if (!VYR_ASSERT_MSG(pMemory != 0, "pMemory!=0"))
        return NOT_OK;
    if (MemoryLen < 0)
        MemoryLen = 0;
    // A NUL inside the block ends the text early, so anything after it is ignored.
    const char* pEnd = static_cast<const char*>(memchr(pMemory, 0, size_t(MemoryLen)));
    if (!pEnd)
        pEnd = pMemory + MemoryLen;
    const char* p = pMemory;
    while (p < pEnd) {
        const char* pNewline = static_cast<const char*>(memchr(p, '\n', size_t(pEnd - p)));
        const char* pLineEnd = pNewline ? pNewline : pEnd;
        // The result of each line is ignored: a malformed line is skipped and the rest still
        // loads, and the whole call reports OK.
        InsertFromLine(p, int(pLineEnd - p));
        p = pNewline ? pNewline + 1 : pEnd;
    }
    return OK;
}

enumOK VyrVariableList::InsertFromLine(const char* pLine, int LineLen)
{
    if (!VYR_ASSERT_MSG(pLine != 0, "pLine!=0"))
        return NOT_OK;
    // Longer lines are cut, so characters past 510 never reach the name or the value.
    if (LineLen > VARLIST_MAX_INPUT_LINE)
        LineLen = VARLIST_MAX_INPUT_LINE;
    // Blanks are dropped everywhere, even inside quotes; carriage returns stay.
    char line[VARLIST_MAX_INPUT_LINE + 1];
    int len = 0;
    // A NUL inside the line ends it as well. Dropping blanks turns "a = \"x y\"" into the value
    // "\"xy\"".
    for (int i = 0; i < LineLen && pLine[i] != 0; i++) {
        if (pLine[i] != ' ' && pLine[i] != '\t')
            line[len++] = pLine[i];
    }
    line[len] = 0;
    // line[1] is safe to read, because for a one-character line it is the terminator.
    if (len == 0 || line[0] == ';' || (line[0] == '/' && line[1] == '/'))
        return OK;
    // The line is split at its first '=', so a value may itself contain '='. A line without a
    // name, such as "=5", or without a value, such as "a=", is refused.
    char* pEquals = strchr(line, '=');
    if (!pEquals || pEquals == line || pEquals[1] == 0)
        return NOT_OK;
    *pEquals = 0;
    // The value is stored unevaluated, through the same array handling as the script, so "a[2]=x"
    // needs a as an existing array.
    return InsertVariable(line, pEquals + 1);
}

char* VyrVariableList::WriteToMemory(int& Len)
{
    Len = 0;
    char* pBuffer = 0;
    size_t size = 0;
    size_t used = 0;
    for (unsigned b = 0; b < m_BucketCount; b++) {
        VyrVariableBucket& bucket = m_pBuckets[b];
        for (unsigned i = 0; i < bucket.EntryCount; i++) {
            char line[VARLIST_LINE_LEN];
            // snprintf returns the full length the line would need, so a result at or above the
            // buffer size shows that the line was cut.
            int n = snprintf(line, sizeof(line), "%s = %s\n", bucket.pEntries[i].Name,
                             bucket.pEntries[i].Value);
            if (n < 0)
                continue;
            size_t lineLen = size_t(n);
            if (lineLen >= sizeof(line)) {
                // Too long for one line: cut, but keep the line ended.
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                           "variable %.64s does not fit in a %d-byte line and is cut",
                           bucket.pEntries[i].Name, VARLIST_LINE_LEN);
                // The buffer holds 511 characters; the last of them is replaced by '\n' so the
                // next variable still starts on a new line.
                lineLen = sizeof(line) - 1;
                line[lineLen - 1] = '\n';
            }
            // The space check counts the terminator; a new block adds 512 bytes of slack, so most
            // lines need no reallocation.
            if (used + lineLen + 1 >= size) {
                size_t newSize = used + lineLen + VARLIST_LINE_LEN;
                char* p = static_cast<char*>(malloc(newSize));
                if (!VYR_ASSERT_MSG(p != 0, "out of memory for the variable text")) {
                    free(pBuffer);
                    return 0;
                }
                // The copy includes the terminator, so the text stays terminated across the move.
                if (pBuffer)
                    memcpy(p, pBuffer, used + 1);
                free(pBuffer);
                pBuffer = p;
                size = newSize;
            }
            memcpy(pBuffer + used, line, lineLen);
            used += lineLen;
            pBuffer[used] = 0;
        }
    }
    if (!pBuffer)
        return 0;
    // The block is trimmed when more than 16 bytes are spare; if realloc fails, the larger block
    // is kept.
    if (size - used > 16) {
        char* p = static_cast<char*>(realloc(pBuffer, used + 1));
        if (p) {
            pBuffer = p;
            size = used + 1;
        }
    }
    // Len is the allocation size, not the text length. After trimming it is the length plus 1;
    // otherwise it can be larger.
    Len = int(size);
    return pBuffer;
}

enumOK VyrVariableList::WriteToFile(const char* FileName)
{
    if (!VYR_ASSERT_MSG(FileName != 0, "FileName!=0"))
        return NOT_OK;
    int len = 0;
    char* pText = WriteToMemory(len);
    char path[4096];
    VyrPlatformResolveFileName(FileName, path, int(sizeof(path)));
    // A null text, for an empty list or a failed allocation, is written as an empty file.
    enumOK result = VyrWriteFileSafely(path, pText ? pText : "", pText ? strlen(pText) : 0);
    if (result != OK)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "Cannot write VyrVariableList to %s: %s", FileName, strerror(errno));
    free(pText);
    return result;
}

// --- checks ---------------------------------------------------------------------------------

enumOK VyrVariableList::CheckConsistency()
{
    if (!VYR_ASSERT_MSG(m_pBuckets != 0, "pBuckets!=0"))
        return NOT_OK;
    enumOK result = OK;
    for (unsigned i = 0; i < m_BucketCount; i++) {
        // Empty buckets are skipped, and a failure does not stop the checks of the later buckets.
        if (m_pBuckets[i].EntryCount > 0 && m_pBuckets[i].CheckConsistency() != OK)
            result = NOT_OK;
    }
    return result;
}

void VyrVariableList::Dump()
{
    if (!m_pLogFile)
        return;
    unsigned slots = GetSlotCount();
    unsigned entries = GetEntryCount();
    fprintf(m_pLogFile, "Dump of VyrVariableList ----------------------------\n");
    fprintf(m_pLogFile, "    Slots=%d, Entries=%d (-> usage %.1lf%%)\n", int(slots), int(entries),
            slots ? entries * 100.0 / slots : 0.0);
    fprintf(m_pLogFile, "    %d VariableBuckets in VyrVariableList\n", int(m_BucketCount));
    for (unsigned i = 0; i < m_BucketCount; i++) {
        // Only buckets that hold entries are written.
        if (m_pBuckets[i].EntryCount == 0)
            continue;
        fprintf(m_pLogFile, "    Dump of VyrVariableBucket %d --------------------------\n",
                int(i));
        m_pBuckets[i].Dump(m_pLogFile);
    }
    fprintf(m_pLogFile, "End of Dump of VyrVariableList ---------------------\n");
}
