// structyp.cpp -- the type list, the layouts of the two table types, and the dump.
// Builds on structyp.h and the reporting macros.
#include "vyrcore/structyp/structyp.h"

#include "vyrcore/error/report.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// A pointer to a basic type shows at most this many values; a pointer to one-byte values
// stops behind the first zero (a text's terminator), so a short text is never read past.
#define STRUCTDUMP_TARGET_VALUES 4
// Records that point to records of their own kind would otherwise be followed forever.
#define STRUCTDUMP_MAX_NESTING 8
// Six buffers let six results of VyrStructDumpSimple stay valid together; the seventh call reuses
// the first. Each holds 32 characters with the terminator, and snprintf cuts longer text short.
#define STRUCTDUMP_VALUE_BUFFERS 6
#define STRUCTDUMP_VALUE_LEN 32

// Lets the type list itself be dumped. Name is described as a pointer to one-byte values, so its
// first characters are shown. pLayout points to layout entries, which DumpTarget prints as
// records. The all-UNKNOWN row ends the table, because the dump loop stops at Type UNKNOWN.
static const VyrStructLayoutEntry static_TypeListEntryLayout[] = {
    {VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE, "Type", VYR_STRUCTTYPE_UNKNOWN, 0, int(offsetof(VyrStructTypeListEntry, Type))},
    {VYR_STRUCTTYPE_PTR, "Name", VYR_STRUCTTYPE_INT8U, 0, int(offsetof(VyrStructTypeListEntry, Name))},
    {VYR_STRUCTTYPE_INT, "Size", VYR_STRUCTTYPE_UNKNOWN, 0, int(offsetof(VyrStructTypeListEntry, Size))},
    {VYR_STRUCTTYPE_PTR, "pLayout", VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY, 0,
     int(offsetof(VyrStructTypeListEntry, pLayout))},
    {VYR_STRUCTTYPE_UNKNOWN, nullptr, VYR_STRUCTTYPE_UNKNOWN, 0, 0}};

// Lets a layout table be dumped the same way; each entry is one record of these five members.
static const VyrStructLayoutEntry static_LayoutEntryLayout[] = {
    {VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE, "Type", VYR_STRUCTTYPE_UNKNOWN, 0, int(offsetof(VyrStructLayoutEntry, Type))},
    {VYR_STRUCTTYPE_PTR, "Name", VYR_STRUCTTYPE_INT8U, 0, int(offsetof(VyrStructLayoutEntry, Name))},
    {VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE, "Target", VYR_STRUCTTYPE_UNKNOWN, 0,
     int(offsetof(VyrStructLayoutEntry, Target))},
    {VYR_STRUCTTYPE_INT, "Info", VYR_STRUCTTYPE_UNKNOWN, 0, int(offsetof(VyrStructLayoutEntry, Info))},
    {VYR_STRUCTTYPE_INT, "Offset", VYR_STRUCTTYPE_UNKNOWN, 0, int(offsetof(VyrStructLayoutEntry, Offset))},
    {VYR_STRUCTTYPE_UNKNOWN, nullptr, VYR_STRUCTTYPE_UNKNOWN, 0, 0}};

VyrStructTypeListEntry StructTypeList[VYR_STRUCTTYPE_COUNT] = {
    {VYR_STRUCTTYPE_UNKNOWN, "unknown", 0, nullptr},
    {VYR_STRUCTTYPE_VOID, "void", 0, nullptr},
    {VYR_STRUCTTYPE_PTR, "ptr", int(sizeof(void*)), nullptr},
    {VYR_STRUCTTYPE_UNSIGNEDINT, "unsigned int", int(sizeof(unsigned int)), nullptr},
    {VYR_STRUCTTYPE_INT32U, "int32u", int(sizeof(uint32_t)), nullptr},
    {VYR_STRUCTTYPE_INT16U, "int16u", int(sizeof(uint16_t)), nullptr},
    {VYR_STRUCTTYPE_INT8U, "int8u", int(sizeof(uint8_t)), nullptr},
    {VYR_STRUCTTYPE_INT, "int", int(sizeof(int)), nullptr},
    {VYR_STRUCTTYPE_INT32S, "int32s", int(sizeof(int32_t)), nullptr},
    {VYR_STRUCTTYPE_INT16S, "int16s", int(sizeof(int16_t)), nullptr},
    {VYR_STRUCTTYPE_INT8S, "int8s", int(sizeof(int8_t)), nullptr},
    {VYR_STRUCTTYPE_ENUM, "enum", int(sizeof(enumVyrStructType)), nullptr},
    {VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE, "enumVyrStructType", int(sizeof(enumVyrStructType)), nullptr},
    {VYR_STRUCTTYPE_ENUM2, "enum", int(sizeof(enumVyrStructType)), nullptr},
    {VYR_STRUCTTYPE_VYRSTRUCTTYPELISTENTRY, "VyrStructTypeListEntry", int(sizeof(VyrStructTypeListEntry)),
     static_TypeListEntryLayout},
    {VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY, "VyrStructLayoutEntry", int(sizeof(VyrStructLayoutEntry)),
     static_LayoutEntryLayout}};

static const char static_DashLine[] = "------------------------------------------------------\n";

// The valid range is 0 up to VYR_STRUCTTYPE_COUNT - 1, which matches the rows of StructTypeList.
static int IsValidType(int Type) { return Type >= 0 && Type < VYR_STRUCTTYPE_COUNT; }

// Gives 0 for an out-of-range type instead of indexing past the list.
static int GetTypeSize(enumVyrStructType Type) { return IsValidType(Type) ? StructTypeList[Type].Size : 0; }

// Copying through memcpy reads a value at any byte offset a layout names, aligned or not.
template <typename T> static T ReadValue(const void* p)
{
    T Value;
    memcpy(&Value, p, sizeof(T));
    return Value;
}

// Text of one basic value, in one of six rotating buffers.
static const char* VyrStructDumpSimple(const void* pData, enumVyrStructType Type)
{
    // These buffers and the index are shared by every call.
    static char static_Buffers[STRUCTDUMP_VALUE_BUFFERS][STRUCTDUMP_VALUE_LEN];
    static int static_Index = 0;
    // The index advances before use, so the first call writes into buffer 1.
    static_Index = (static_Index + 1) % STRUCTDUMP_VALUE_BUFFERS;
    char* pText = static_Buffers[static_Index];
    const size_t Len = STRUCTDUMP_VALUE_LEN;
    switch (Type) {
    case VYR_STRUCTTYPE_PTR: {
        void* p = ReadValue<void*>(pData);
        if (p)
            snprintf(pText, Len, "$%p", p);
        else
            snprintf(pText, Len, "(null)");
        break;
    }
    case VYR_STRUCTTYPE_UNSIGNEDINT:
        snprintf(pText, Len, "$%X", ReadValue<unsigned int>(pData));
        break;
    case VYR_STRUCTTYPE_INT32U:
        snprintf(pText, Len, "$%X", unsigned(ReadValue<uint32_t>(pData)));
        break;
    case VYR_STRUCTTYPE_INT16U:
        snprintf(pText, Len, "$%X", unsigned(ReadValue<uint16_t>(pData)));
        break;
    case VYR_STRUCTTYPE_INT8U:
    // A signed byte is shown as its unsigned hex value, so -1 shows as $FF.
    case VYR_STRUCTTYPE_INT8S:
        snprintf(pText, Len, "$%X", unsigned(ReadValue<uint8_t>(pData)));
        break;
    case VYR_STRUCTTYPE_INT:
        snprintf(pText, Len, "%d", ReadValue<int>(pData));
        break;
    case VYR_STRUCTTYPE_INT32S:
        snprintf(pText, Len, "%d", int(ReadValue<int32_t>(pData)));
        break;
    case VYR_STRUCTTYPE_INT16S:
        snprintf(pText, Len, "%d", int(ReadValue<int16_t>(pData)));
        break;
    // All three enum kinds are read at the size of enumVyrStructType.
    case VYR_STRUCTTYPE_ENUM:
    case VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE:
    case VYR_STRUCTTYPE_ENUM2:
        // Enums show their number; their names live in tables that the record does not name.
        snprintf(pText, Len, "%d", int(ReadValue<enumVyrStructType>(pData)));
        break;
    // Unknown, void and the two record types end here, with "error" as their text.
    default:
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructDumpSimple: trying to dump complex data type '%s'",
                   IsValidType(Type) ? StructTypeList[Type].Name : "unknown");
        snprintf(pText, Len, "error");
        break;
    }
    return pText;
}

static enumOK VyrStructDumpRecursive(const char* pData, const VyrStructLayoutEntry* pLayout, FILE* pStream,
                                     int Nesting);

// The values a pointer member points to: a few basic values, or one record one level deeper.
static enumOK DumpTarget(const void* pTarget, enumVyrStructType Target, FILE* pStream, int Nesting)
{
    // The pointed-to values are wrapped in parentheses after the pointer's own text.
    fprintf(pStream, "(");
    enumOK Result = OK;
    const VyrStructLayoutEntry* pTargetLayout = StructTypeList[Target].pLayout;
    if (pTargetLayout) {
        // Records deeper than the limit print "... ". A chain of records pointing to records stops
        // at the eighth level.
        if (Nesting + 1 < STRUCTDUMP_MAX_NESTING)
            Result = VyrStructDumpRecursive(static_cast<const char*>(pTarget), pTargetLayout, pStream, Nesting + 1);
        else
            fprintf(pStream, "... ");
    } else {
        const int Size = GetTypeSize(Target);
        const char* p = static_cast<const char*>(pTarget);
        // Only one-byte values go past the first: they continue up to four values and stop after a
        // zero byte. A text of two characters shows three values, the last $0. Wider types show a
        // single value.
        for (int i = 0; i < STRUCTDUMP_TARGET_VALUES; i++, p += Size) {
            fprintf(pStream, "%s ", VyrStructDumpSimple(p, Target));
            if (Size != 1 || *p == 0)
                break;
        }
    }
    fprintf(pStream, ")");
    return Result;
}

// Prints each member of the record at pData by walking its layout. Nesting 0 is the top level;
// deeper calls come from embedded records or followed pointers.
static enumOK VyrStructDumpRecursive(const char* pData, const VyrStructLayoutEntry* pLayout, FILE* pStream,
                                     int Nesting)
{
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructDumpRecursive: null-pointer to structure data");
        return NOT_OK;
    }
    if (!pLayout) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructDumpRecursive: null-pointer to structure layout");
        return NOT_OK;
    }
    if (Nesting < 0) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructDumpRecursive: negative nesting -> returning NOT_OK");
        return NOT_OK;
    }
    // Members of the dumped record get a line each; deeper records run on in one line.
    const char* pEnd = Nesting == 0 ? "\n" : " ";

    // The loop ends only at a row whose Type is UNKNOWN, so every layout needs that closing row.
    for (const VyrStructLayoutEntry* pMember = pLayout; pMember->Type != VYR_STRUCTTYPE_UNKNOWN; pMember++) {
        // Both numbers must be in range before indexing. The report shows Target when Type is
        // valid, otherwise Type.
        if (!IsValidType(pMember->Type) || !IsValidType(pMember->Target)) {
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrStructDump: invalid structure type %d",
                       IsValidType(pMember->Type) ? int(pMember->Target) : int(pMember->Type));
            return NOT_OK;
        }
        const VyrStructTypeListEntry& MemberType = StructTypeList[pMember->Type];
        // Info above 1 makes the member an array; 0 or 1 means a single element. For example, Info
        // 3 on a 4-byte int gives Name[0], Name[1] and Name[2] at Offset, Offset+4 and Offset+8.
        const int Count = pMember->Info > 1 ? pMember->Info : 1;
        for (int Element = 0; Element < Count; Element++) {
            const char* pValue = pData + pMember->Offset + Element * MemberType.Size;
            // An embedded record recurses without a label of its own, and the nesting limit does
            // not apply here.
            if (MemberType.pLayout) {
                if (VyrStructDumpRecursive(pValue, MemberType.pLayout, pStream, Nesting + 1) != OK)
                    return NOT_OK;
                fputs(pEnd, pStream);
                continue;
            }
            char Label[128];
            if (Count >= 2)
                snprintf(Label, sizeof(Label), "%s[%d]", pMember->Name ? pMember->Name : "", Element);
            else
                snprintf(Label, sizeof(Label), "%s", pMember->Name ? pMember->Name : "");
            const char* pText = VyrStructDumpSimple(pValue, pMember->Type);
            // Only the top level uses fixed column widths, which lines up one member per line.
            if (Nesting == 0)
                fprintf(pStream, "%10s %24s = %9s ", MemberType.Name, Label, pText);
            else
                fprintf(pStream, "%s %s=%s ", MemberType.Name, Label, pText);
            // Only pointer members that name a Target are followed. A null pointer shows "(null)"
            // and has nothing printed after it.
            if (pMember->Target != VYR_STRUCTTYPE_UNKNOWN && pMember->Type == VYR_STRUCTTYPE_PTR) {
                const void* pTarget = ReadValue<const void*>(pValue);
                if (pTarget && DumpTarget(pTarget, pMember->Target, pStream, Nesting) != OK)
                    return NOT_OK;
            }
            fputs(pEnd, pStream);
        }
    }
    return OK;
}

// The stream check comes first and is not reported, since the report could not be written to it
// anyway.
enumOK VyrStructDump(void* pData, enumVyrStructType Type, FILE* pStream)
{
    if (!pStream)
        return NOT_OK;
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrStructDump: null-pointer to structure");
        return NOT_OK;
    }
    if (!IsValidType(Type)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrStructDump: invalid structure type %d",
                   int(Type));
        return NOT_OK;
    }
    // Catches a list row that is out of enum order, which would otherwise dump with the wrong name
    // and layout.
    if (StructTypeList[Type].Type != Type) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructDump: inconsistent structure type at StructTypeList[%d]", int(Type));
        return NOT_OK;
    }
    const VyrStructTypeListEntry& Entry = StructTypeList[Type];
    enumOK Result = OK;
    fputs(static_DashLine, pStream);
    // A basic type prints a single line with no member name; a record gets a header line, then its
    // members.
    if (!Entry.pLayout) {
        fprintf(pStream, "%s %s = %s\n", Entry.Name, "(unnamed)", VyrStructDumpSimple(pData, Type));
    } else {
        fprintf(pStream, "struct %s (%s) (at $%p, size=%d byte)\n", Entry.Name, "complex type", pData, Entry.Size);
        Result = VyrStructDumpRecursive(static_cast<const char*>(pData), Entry.pLayout, pStream, 0);
    }
    fputs(static_DashLine, pStream);
    fflush(pStream);
    return Result;
}

// Searches the table until an entry with a null Name and returns the name stored in the table. For
// a value not found, the text is written to a static buffer that the next unmatched call
// overwrites: 7 gives "7 enum(?)".
const char* VyrStructTypeGetEnumString(int Value, const VyrStructTypeEnumTableEntry* pTable)
{
    if (!pTable) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrStructTypeGetEnumString called with null enum table pointer");
        return "<error>";
    }
    for (const VyrStructTypeEnumTableEntry* p = pTable; p->Name; p++)
        if (p->Value == Value)
            return p->Name;
    static char static_Buffer[32];
    snprintf(static_Buffer, sizeof(static_Buffer), "%d enum(?)", Value);
    return static_Buffer;
}
