// structyp.h -- structure type descriptors and dumps: a fixed list of basic and record types,
// a member layout for each record type, and a dump that prints any listed record member by
// member (following pointers as far as their layout says) to a C stream, for debugging.
// The two table types describe themselves, so the tables can be dumped with the same code.
// Builds on the reporting macros.
#ifndef VYR_STRUCTYP_H
#define VYR_STRUCTYP_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdio.h>

enum enumVyrStructType {
    VYR_STRUCTTYPE_UNKNOWN = 0,
    VYR_STRUCTTYPE_VOID = 1,
    VYR_STRUCTTYPE_PTR = 2,
    VYR_STRUCTTYPE_UNSIGNEDINT = 3,
    VYR_STRUCTTYPE_INT32U = 4,
    VYR_STRUCTTYPE_INT16U = 5,
    VYR_STRUCTTYPE_INT8U = 6,
    VYR_STRUCTTYPE_INT = 7,
    VYR_STRUCTTYPE_INT32S = 8,
    VYR_STRUCTTYPE_INT16S = 9,
    VYR_STRUCTTYPE_INT8S = 10,
    VYR_STRUCTTYPE_ENUM = 11,
    VYR_STRUCTTYPE_ENUMVYRSTRUCTTYPE = 12,
    VYR_STRUCTTYPE_ENUM2 = 13,
    VYR_STRUCTTYPE_VYRSTRUCTTYPELISTENTRY = 14,
    VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY = 15,
    VYR_STRUCTTYPE_COUNT = 16
};

// One member of a record. A layout is an array of these ending with an entry of type 0.
// Offsets come from the compiler (offsetof), so padding and pointer width are always right.
struct VyrStructLayoutEntry {
    enumVyrStructType Type;    // the member's type
    const char* Name;          // the member's name
    enumVyrStructType Target;  // for a pointer member: the type it points to, else 0
    int Info;                  // number of array elements; 0 or 1: a single element
    int Offset;                // byte offset of the member in its record
};

// One entry of the type list. Size is the compiler's size of the type (0 for "unknown" and
// "void").
struct VyrStructTypeListEntry {
    enumVyrStructType Type;
    const char* Name;
    int Size;
    const VyrStructLayoutEntry* pLayout;  // first member; null for a basic type
};

// The type list, indexed by enumVyrStructType; every entry's Type equals its index.
extern VYR_EXPORT VyrStructTypeListEntry StructTypeList[VYR_STRUCTTYPE_COUNT];

// One {value, name} pair of an enum table; a table ends with a null name.
struct VyrStructTypeEnumTableEntry {
    int Value;
    const char* Name;
};

// Prints the record at pData as type Type: a dash line, the value or the record's header and
// members, a dash line. NOT_OK (with a report) for null data, a bad type or a bad type list;
// NOT_OK silently without a stream.
VYR_EXPORT enumOK VyrStructDump(void* pData, enumVyrStructType Type, FILE* pStream);
// The name of Value in the table, or "%d enum(?)" (in a static buffer) when it is missing.
VYR_EXPORT const char* VyrStructTypeGetEnumString(int Value, const VyrStructTypeEnumTableEntry* pTable);

#endif
