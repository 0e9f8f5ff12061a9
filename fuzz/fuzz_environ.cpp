// fuzz_environ.cpp -- configuration text of any shape: each line goes through the line parser,
// then every name is looked up in its text, integer and switch forms.
// Builds on the configuration environment.
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/environ/environ.h"

#include <stdint.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 65536)
        return 0;
    VyrEnvironment env;
    env.Create();
    std::vector<std::string> names;
    std::string line;
    for (size_t i = 0; i <= Size; i++) {
        if (i == Size || pData[i] == '\n') {
            names.push_back(line.substr(0, line.find('=')));
            std::vector<char> buf(line.begin(), line.end());
            buf.push_back(0);
            env.Insert(buf.data());
            line.clear();
        } else if (pData[i] != 0) {
            line += char(pData[i]);
        }
    }
    for (const std::string& name : names) {
        env.Search(name.c_str());
        env.Search(name.c_str(), 7);
        env.SearchSwitch(name.c_str(), 0);
    }
    env.Destroy();
    return 0;
}
