// structyp_test.cpp -- structure dumps: basic values, records with pointers followed as far as
// their layout says (byte-exact on this build), the type list dumped by its own description,
// and every refusal.
#include "vyrcore/structyp/structyp.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

// Runs a dump into memory; returns what it wrote.
std::string Dump(void* pData, int Type, enumOK* pResult = nullptr)
{
    // open_memstream gives a FILE that writes into a buffer that grows as needed.
    char* pBuffer = nullptr;
    size_t Size = 0;
    FILE* f = open_memstream(&pBuffer, &Size);
    enumOK Result = VyrStructDump(pData, enumVyrStructType(Type), f);
    // The FILE is closed before pBuffer and Size are read, because they are only final after the
    // flush. The buffer is then released with free.
    fclose(f);
    std::string Text(pBuffer, Size);
    free(pBuffer);
    // The result is optional; the caller passes a pointer only when it checks the return value.
    if (pResult)
        *pResult = Result;
    return Text;
}

std::string Hex(const void* p)
{
    char Text[32];
    // The "$%p" form matches how the dump writes addresses, so the expected text can be built from
    // the real addresses of this run.
    snprintf(Text, sizeof(Text), "$%p", p);
    return Text;
}

// Every dump begins and ends with this line, as BasicValuesByType shows.
const std::string Dashes = "------------------------------------------------------\n";

}  // namespace

TEST(StructDump, BasicValuesByType)
{
    RecordingHook hook;
    int16_t minusTwo = -2;
    int8_t minusTwoByte = -2;
    uint16_t word = 0xBEEF;
    uint32_t dword = 0xCAFEF00Du;
    int minusSeven = -7;
    void* pNull = nullptr;
    const struct {
        void* pData;
        int Type;
        std::string Line;
    } cases[] = {
        {&minusTwo, VYR_STRUCTTYPE_INT16S, "int16s (unnamed) = -2\n"},
        {&minusTwoByte, VYR_STRUCTTYPE_INT8S, "int8s (unnamed) = $FE\n"},
        {&word, VYR_STRUCTTYPE_INT16U, "int16u (unnamed) = $BEEF\n"},
        {&dword, VYR_STRUCTTYPE_INT32U, "int32u (unnamed) = $CAFEF00D\n"},
        {&minusSeven, VYR_STRUCTTYPE_INT, "int (unnamed) = -7\n"},
        {&pNull, VYR_STRUCTTYPE_PTR, "ptr (unnamed) = (null)\n"},
    };
    // Signed 16-bit values and int print in decimal, while int8s and the unsigned types print in
    // hex with "$". For example, -2 as int8s gives $FE, but as int16s it gives -2.
    for (const auto& c : cases) {
        enumOK result = NOT_OK;
        EXPECT_EQ(Dump(c.pData, c.Type, &result), Dashes + c.Line + Dashes);
        EXPECT_EQ(result, OK);
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // "void" has no value to show.
    EXPECT_EQ(Dump(&minusSeven, VYR_STRUCTTYPE_VOID), Dashes + "void (unnamed) = error\n" + Dashes);
    EXPECT_EQ(hook.Count("VyrStructDumpSimple: trying to dump complex data type 'void'"), 1) << hook.All();
}

TEST(StructDump, RecordFollowsPointersAsFarAsTheirLayoutSays)
{
    RecordingHook hook;
    // Deeper records run on in one line: "type name=value " and a blank after each member.
    // A two-letter name: only its three bytes (with the terminator) may be read.
    char* pShortName = static_cast<char*>(malloc(3));
    memcpy(pShortName, "ab", 3);
    // The fields appear in the dump as Type, Name, Target, Info and Offset. The terminating entry
    // is all unknown or zero.
    VyrStructLayoutEntry layout[2] = {{VYR_STRUCTTYPE_INT16S, pShortName, VYR_STRUCTTYPE_UNKNOWN, 3, 8},
                                      {VYR_STRUCTTYPE_UNKNOWN, nullptr, VYR_STRUCTTYPE_UNKNOWN, 0, 0}};
    VyrStructTypeListEntry entry = {VYR_STRUCTTYPE_VYRSTRUCTTYPELISTENTRY, "Record", 8, layout};

    enumOK result = NOT_OK;
    std::string text = Dump(&entry, VYR_STRUCTTYPE_VYRSTRUCTTYPELISTENTRY, &result);
    EXPECT_EQ(result, OK);
    // The pLayout pointer is followed to one layout record, which is printed inline in parentheses
    // on the same line as "type name=value " pieces. The enum members print as numbers.
    EXPECT_EQ(text, Dashes + "struct VyrStructTypeListEntry (complex type) (at " + Hex(&entry) +
                        ", size=" + std::to_string(sizeof(entry)) + " byte)\n"
                        "enumVyrStructType                     Type =        14 \n"
                        "       ptr                     Name = " + Hex(entry.Name) + " ($52 $65 $63 $6F )\n"
                        "       int                     Size =         8 \n"
                        "       ptr                  pLayout = " + Hex(layout) +
                        " (enumVyrStructType Type=9  ptr Name=" + Hex(pShortName) +
                        " ($61 $62 $0 ) enumVyrStructType Target=0  int Info=3  int Offset=8  )\n" + Dashes);

    // An array member shows each element with its index; a null pointer is not followed.
    struct Pair {
        int16_t Values[3];
        void* pNothing;
    } pair = {{1, -1, 300}, nullptr};
    VyrStructLayoutEntry pairLayout[3] = {
        {VYR_STRUCTTYPE_INT16S, "Values", VYR_STRUCTTYPE_UNKNOWN, 3, int(offsetof(Pair, Values))},
        {VYR_STRUCTTYPE_PTR, "pNothing", VYR_STRUCTTYPE_INT, 0, int(offsetof(Pair, pNothing))},
        {VYR_STRUCTTYPE_UNKNOWN, nullptr, VYR_STRUCTTYPE_UNKNOWN, 0, 0}};
    // The shared table entry for VyrStructLayoutEntry is pointed at Pair for a moment. It is
    // restored right after the dump and before any check, so later tests see the real entry.
    VyrStructTypeListEntry saved = StructTypeList[VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY];
    StructTypeList[VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY].pLayout = pairLayout;
    StructTypeList[VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY].Size = int(sizeof(Pair));
    text = Dump(&pair, VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY, &result);
    StructTypeList[VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY] = saved;
    EXPECT_EQ(result, OK);
    EXPECT_EQ(text, Dashes + "struct VyrStructLayoutEntry (complex type) (at " + Hex(&pair) + ", size=" +
                        std::to_string(sizeof(Pair)) + " byte)\n"
                        "    int16s                Values[0] =         1 \n"
                        "    int16s                Values[1] =        -1 \n"
                        "    int16s                Values[2] =       300 \n"
                        "       ptr                 pNothing =    (null) \n" + Dashes);
    free(pShortName);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

// The type list describes itself: dumping every entry of it reads only what is there.
TEST(StructDump, TypeListDumpsItself)
{
    RecordingHook hook;
    // Each entry of the type list is dumped with the list's own entry type, so every layout must
    // describe only what is really there.
    for (int type = 0; type < VYR_STRUCTTYPE_COUNT; type++) {
        enumOK result = NOT_OK;
        std::string text = Dump(&StructTypeList[type], VYR_STRUCTTYPE_VYRSTRUCTTYPELISTENTRY, &result);
        EXPECT_EQ(result, OK) << type;
        // The Size value is right-aligned in ten columns: a size of 8 gives "Size =", nine blanks
        // and "8".
        EXPECT_NE(text.find(std::string("Size =") + std::string(10 - std::to_string(StructTypeList[type].Size).size(), ' ') +
                            std::to_string(StructTypeList[type].Size)),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(StructTypeList[VYR_STRUCTTYPE_PTR].Size, int(sizeof(void*)));
    EXPECT_EQ(StructTypeList[VYR_STRUCTTYPE_VYRSTRUCTLAYOUTENTRY].Size, int(sizeof(VyrStructLayoutEntry)));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(StructDump, Refusals)
{
    RecordingHook hook;
    int value = 1;
    // A null FILE gives NOT_OK with no notice, before the data or the type is checked.
    EXPECT_EQ(VyrStructDump(&value, VYR_STRUCTTYPE_INT, nullptr), NOT_OK);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    const struct {
        void* pData;
        int Type;
        const char* pMessage;
    } cases[] = {
        {nullptr, VYR_STRUCTTYPE_INT, "VyrStructDump: null-pointer to structure"},
        {&value, 16, "VyrStructDump: invalid structure type 16"},
        {&value, -1, "VyrStructDump: invalid structure type -1"},
    };
    // For a null pointer and for types 16 and -1, nothing is written, the result is NOT_OK, and
    // exactly one notice is raised.
    for (const auto& c : cases) {
        hook.Clear();
        enumOK result = OK;
        EXPECT_EQ(Dump(c.pData, c.Type, &result), "");
        EXPECT_EQ(result, NOT_OK);
        EXPECT_EQ(hook.Count(c.pMessage), 1) << hook.All();
    }

    hook.Clear();
    // Entry 7, the one for VYR_STRUCTTYPE_INT, is given a Type that no longer matches its index.
    // It is put back before the checks.
    StructTypeList[VYR_STRUCTTYPE_INT].Type = VYR_STRUCTTYPE_INT32S;
    enumOK result = OK;
    EXPECT_EQ(Dump(&value, VYR_STRUCTTYPE_INT, &result), "");
    StructTypeList[VYR_STRUCTTYPE_INT].Type = VYR_STRUCTTYPE_INT;
    EXPECT_EQ(result, NOT_OK);
    EXPECT_EQ(hook.Count("VyrStructDump: inconsistent structure type at StructTypeList[7]"), 1) << hook.All();
}

TEST(StructDump, EnumStrings)
{
    RecordingHook hook;
    // The table ends with a null name. A value in the table gives its string, while an unknown
    // value gives the number followed by " enum(?)".
    const VyrStructTypeEnumTableEntry table[] = {{1, "one"}, {-4, "minus four"}, {0, nullptr}};
    EXPECT_STREQ(VyrStructTypeGetEnumString(-4, table), "minus four");
    EXPECT_STREQ(VyrStructTypeGetEnumString(7, table), "7 enum(?)");
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
    // A null table gives "<error>" and one notice.
    EXPECT_STREQ(VyrStructTypeGetEnumString(1, nullptr), "<error>");
    EXPECT_EQ(hook.Count("VyrStructTypeGetEnumString called with null enum table pointer"), 1) << hook.All();
}
