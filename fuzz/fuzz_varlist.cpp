// fuzz_varlist.cpp -- variable text of any shape read into a variable list; its lines are then
// used as operands and assignments, every variable is read back as a value, an integer and an
// array element, and the list is written out and read in again.
// Builds on the variable list.
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/varlist/varlist.h"

#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 65536)
        return 0;
    const char* pText = reinterpret_cast<const char*>(pData);

    VyrVariableList list;
    list.InsertFromMemory(pText, int(Size));

    // Each line as an operand, and each pair of lines as an assignment.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Size; i++) {
        if (pText[i] == '\n' || pText[i] == 0) {
            lines.push_back(line);
            line.clear();
        } else {
            line += pText[i];
        }
    }
    lines.push_back(line);
    for (size_t i = 0; i + 1 < lines.size() && i < 64; i += 2) {
        int value = 0;
        list.SetVariable(lines[i].c_str(), lines[i + 1].c_str());
        list.GetVariableValue(lines[i + 1].c_str(), 0);
        list.GetVariableInt(lines[i].c_str(), value, 1);
        list.SetVariable(lines[i].c_str(), value);
    }

    std::vector<std::string> names;
    for (unsigned b = 0; b < list.GetBucketCount(); b++) {
        VyrVariableBucket* pBucket = list.GetBucket(b);
        for (unsigned i = 0; pBucket->GetEntry(i); i++)
            names.push_back(pBucket->GetEntry(i)->Name);
    }
    for (const std::string& name : names) {
        int value = 0;
        list.GetVariableValue(name.c_str(), 0);
        list.GetVariableInt(name.c_str(), value, 0);
        list.GetVariableValue((name + "[2]").c_str(), 0);
        list.SetVariableString((name + "[3]").c_str(), "x|y");
    }

    int len = 0;
    char* pWritten = list.WriteToMemory(len);
    if (pWritten) {
        VyrVariableList copy;
        copy.InsertFromMemory(pWritten, len);
        copy.CheckConsistency();
        free(pWritten);
    }
    list.CheckConsistency();
    return 0;
}
