// fuzz_archive.cpp -- libFuzzer target for the archive reader. The input is written to a file
// and opened as a ".wad" archive, once read-only and once for update (which also reads the
// free-block list); every directory entry is then loaded whole (expanding compressed blocks)
// and in part, a few IDs are looked up and the consistency check runs. Messages are swallowed:
// what is looked for is a crash, a hang, an out-of-bounds access or a leak. Builds on the
// archive reader and the platform's dialog hook.
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/diskarch/diskarch.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {


std::string ArchivePath()
{
    const char* pBase = getenv("TMPDIR");
    return std::string(pBase && *pBase ? pBase : "/tmp") + "/fuzz_archive." + std::to_string(getpid()) + ".wad";
}

void Exercise(const std::string& Path, enumDiskArchiveFlags Flags)
{
    VyrDiskArchive Archive;
    Archive.Create();
    if (Archive.Open(Path.c_str(), Flags) == 1) {
        Archive.IsValid(1);
        VyrDiskArchiveDirEntry* pDir = nullptr;
        unsigned Count = 0;
        if (Archive.GetDirectory(pDir, Count, 0) == OK) {
            for (unsigned i = 0; i < Count && i < 64; i++) {
                VyrDiskArchiveHandle Handle = {1, i, pDir[i].m_Length};
                free(Archive.LoadFromHandle(Handle));
                unsigned char Part[16];
                VyrDiskArchiveHandle Ranged = {1, i, pDir[i].m_Length};
                unsigned Length = pDir[i].m_Length < sizeof(Part) ? pDir[i].m_Length : unsigned(sizeof(Part));
                Archive.LoadFromHandle(Part, Ranged, 0, Length);
                unsigned ID = pDir[i].m_ID;
                if (VyrIsValidResourceID(ID))
                    free(Archive.Load(ID));
                if (VyrIsValidResourceID(ID + 1))
                    free(Archive.Load(ID + 1));
            }
        }
        free(Archive.Load(1));
        Archive.ProcessStatistics(0);
    }
    Archive.Destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static const std::string static_Path = ArchivePath();
    VyrFuzzSilenceDialogs();

    FILE* f = fopen(static_Path.c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        fwrite(pData, 1, Size, f);
    fclose(f);
    Exercise(static_Path, DISKARCHIVE_FLAG_READ);
    Exercise(static_Path, DISKARCHIVE_FLAG_READWRITE);
    remove(static_Path.c_str());
    // The reader keeps an access log beside the archive.
    std::string Log = static_Path.substr(0, static_Path.size() - 4) + ".log";
    remove(Log.c_str());
    return 0;
}
