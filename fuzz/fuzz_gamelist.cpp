// fuzz_gamelist.cpp -- any bytes as the save-game list file "gamelist.sav": a list the loader
// accepts is walked slot by slot, every name read within its field.
// Builds on the save-game list.
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/kernel/loadstor.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::string path = VyrFuzzWriteFile(pData, Size, ".sav");
    if (path.empty())
        return 0;
    VyrLoadStoreList list;
    list.SetFilename(path.c_str());
    if (list.LoadFromDisk() == OK) {
        size_t used = 0;
        for (int i = 0; i < list.GetLoadStoreInfoCount(); i++) {
            VyrLoadStoreInfo* pInfo = list.GetLoadStoreInfo(unsigned(i));
            used += pInfo->m_bInUse != 0;
            used += strnlen(pInfo->m_Nickname, sizeof(pInfo->m_Nickname));
            used += strnlen(pInfo->m_Filename, sizeof(pInfo->m_Filename));
            list.SetLoadStoreIndex(i);
            list.IsCurrentInUse();
        }
        if (list.GetLoadStoreInfoCount() > 0)
            list.GetLoadStoreInfo(0u)->SetNickname("fuzz");
        // Writing back is the safe writer's business (a flush to disk per input): not here.
        (void)used;
    }
    remove(path.c_str());
    return 0;
}
