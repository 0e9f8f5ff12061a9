// fuzz_inifile.cpp -- any bytes as a whole configuration file, read by the environment's file
// loader (lines longer than its line buffer arrive in pieces); then every name of the text
// is looked up in its text, integer and switch forms.
// Builds on the configuration environment.
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/environ/environ.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::string path = VyrFuzzWriteFile(pData, Size, ".ini");
    if (path.empty())
        return 0;
    VyrEnvironment env;
    env.Create();
    env.Load(path.c_str());
    std::string name;
    for (size_t i = 0; i <= Size; i++) {
        if (i == Size || pData[i] == '\n' || pData[i] == '=') {
            if (!name.empty() && name.size() < 600) {
                env.Search(name.c_str());
                env.Search(name.c_str(), 7);
                env.SearchSwitch(name.c_str(), 0);
            }
            name.clear();
        } else if (pData[i] != 0) {
            name += char(pData[i]);
        }
    }
    env.Destroy();
    remove(path.c_str());
    return 0;
}
