// archive.cpp -- rows of the peer table for the data side: loading 4 KiB resources from an
// archive in the page cache beside one system read of the same bytes, and hits
// of the resource cache (100 and 10 000 resources: how the cost grows) beside
// std::unordered_map. The hits are asked as a game asks them: 64 to a play-loop cycle (whose
// clock the first one reads), with the game's keep-alive and a debug center at level 0; each
// hit also stamps its entry's last use and cache time, which a map's find does not. Builds on
// the disk archive, the resource manager, the debug center, the physical timer and harness.h.
#include "harness.h"

#include "vyrcore/debug/debug.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/timer/timer.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

namespace {

// An archive file of `count` resources (IDs 1 ... count) of `size` bytes each.
std::string WriteArchive(const std::string& path, unsigned count, unsigned size)
{
    std::vector<unsigned char> image(VYR_DISKARCHIVE_HEADER_SIZE, 0);
    std::vector<VyrDiskArchiveDirEntry> dir;
    for (unsigned id = 1; id <= count; id++) {
        VyrDiskArchiveDirEntry e = {id, uint32_t(image.size()), size};
        dir.push_back(e);
        for (unsigned i = 0; i < size; i++)
            image.push_back((unsigned char)(id * 7 + i));
    }
    VyrDiskArchiveHeader h = {};
    memcpy(h.m_FileFormat, "DATA", 4);
    h.m_DirEntryCount = count;
    h.m_DirOffset = uint32_t(image.size());
    h.m_DirSlots = count;
    h.m_Version = VYR_DISKARCHIVE_HEADER_VERSION;
    for (const VyrDiskArchiveDirEntry& e : dir) {
        unsigned char raw[12];
        VyrPutLE32(raw, e.m_ID);
        VyrPutLE32(raw + 4, e.m_Offset);
        VyrPutLE32(raw + 8, e.m_Length);
        image.insert(image.end(), raw, raw + 12);
    }
    h.m_TotalSize = uint32_t(image.size());
    VyrEncodeArchiveHeader(h, image.data());
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(image.data(), 1, image.size(), f);
        fclose(f);
    }
    return path;
}

std::string TempFolder()
{
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/vyrpeers-XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
    }
    return folder;
}

// The engine's keep-alive as a game has it: the kernel's hook reads the clock and serves its
// registered objects when 20 ms have passed.
unsigned static_LastKeepAlive = 0;
void GameKeepAlive()
{
    unsigned now = VyrPhysicalTimer::GetTime();
    if (now - static_LastKeepAlive >= 20)
        static_LastKeepAlive = now;
}

struct ArchiveCase {
    unsigned Count, Size;
    std::string Path;
    VyrDiskArchive Archive;
    VyrResourceManager Manager;
    std::vector<std::vector<unsigned char>> Copies;  // the peer's bytes in memory
    std::unordered_map<unsigned, void*> Map;          // the peer's cache
    std::vector<unsigned> Order;                      // IDs in a scattered order
    VyrDebugCenter Debug;                             // a game's, at level 0
    std::vector<uint32_t> Offsets;                    // where each resource lies in the file
    int Fd = -1;                                      // the peer's descriptor of the file
    size_t Next = 0;

    ArchiveCase(unsigned count, unsigned size) : Count(count), Size(size) {}
    void Prepare(bool cache)
    {
        global_pDebugCenter = &Debug;
        VyrSetKeepAliveHook(&GameKeepAlive);
        Path = WriteArchive(TempFolder() + "/peer" + std::to_string(Count) + ".wad", Count, Size);
        Archive.Create();
        Archive.Open(Path.c_str(), DISKARCHIVE_FLAG_READ);
        uint32_t seed = 99;
        for (unsigned i = 0; i < Count; i++)
            Order.push_back(1 + i);
        for (unsigned i = Count; i > 1; i--) {
            seed = seed * 1103515245u + 12345u;
            std::swap(Order[i - 1], Order[(seed >> 8) % i]);
        }
        if (!cache) {
            Fd = open(Path.c_str(), O_RDONLY);
            for (unsigned id = 1; id <= Count; id++) {
                Offsets.push_back(uint32_t(VYR_DISKARCHIVE_HEADER_SIZE + (id - 1) * Size));
                unsigned char* p = static_cast<unsigned char*>(Archive.Load(id));
                Copies.push_back(std::vector<unsigned char>(p, p + Size));
                free(p);
            }
            return;
        }
        Manager.Create();
        Manager.SetDiskArchive(&Archive);
        for (unsigned id = 1; id <= Count; id++)
            Map[id] = Manager.GetResource(id, VYR_CACHETIME_DEFAULT);
    }
    ~ArchiveCase()
    {
        if (global_pDebugCenter == &Debug)
            global_pDebugCenter = nullptr;
        Debug.DebugDumpFile = nullptr;
        if (Manager.GetBucket(0)) {
            Manager.CacheFlush();
            Manager.Destroy();
        }
        Archive.Destroy();
        if (Fd >= 0)
            close(Fd);
        if (!Path.empty()) {
            remove(Path.c_str());
            remove((Path.substr(0, Path.size() - 4) + ".log").c_str());
        }
    }
    unsigned NextID()
    {
        unsigned id = Order[Next];
        Next = Next + 1 == Order.size() ? 0 : Next + 1;
        return id;
    }
};

const int kLookups = 64;  // cache hits per timed call

void Rows(std::vector<VyrBenchRow>& rows)
{
    std::shared_ptr<ArchiveCase> load = std::make_shared<ArchiveCase>(64, 4096);
    // The peer reads the same bytes from the same file with one system read: the copy out of
    // the page cache that any loader pays.
    rows.push_back({"archive load, 4 KiB resources (page cache)", "malloc + pread of the same bytes",
                    [load] {
                        void* p = load->Archive.Load(load->NextID());
                        VyrBenchKeep(p);
                        free(p);
                    },
                    [load] {
                        unsigned id = load->NextID();
                        unsigned char* p = static_cast<unsigned char*>(malloc(load->Size + 1));
                        ssize_t got = pread(load->Fd, p, load->Size, off_t(load->Offsets[id - 1]));
                        p[load->Size] = 0;
                        VyrBenchKeep(got);
                        free(p);
                    },
                    0.5, ">= 0.5",
                    [load] {
                        unsigned id = load->NextID();
                        unsigned char* p = static_cast<unsigned char*>(load->Archive.Load(id));
                        bool same = p && memcmp(p, load->Copies[id - 1].data(), load->Size) == 0;
                        free(p);
                        return same;
                    },
                    [load] { load->Prepare(false); }});

    for (unsigned count : {100u, 10000u}) {
        std::shared_ptr<ArchiveCase> c = std::make_shared<ArchiveCase>(count, 16);
        std::string path = "resource-cache hit, " + std::to_string(count) + " resources";
        rows.push_back({path, "std::unordered_map find",
                        [c] {
                            // Inside a play-loop cycle, as a game asks.
                            VyrPhysicalTimer::StartCycle();
                            for (int i = 0; i < kLookups; i++)
                                VyrBenchKeep(c->Manager.GetResource(c->NextID(), VYR_CACHETIME_DEFAULT));
                            VyrPhysicalTimer::EndCycle();
                        },
                        [c] {
                            for (int i = 0; i < kLookups; i++)
                                VyrBenchKeep(c->Map.find(c->NextID())->second);
                        },
                        1 / 1.5, ">= 0.67",
                        [c] {
                            for (unsigned i = 0; i < c->Count; i++) {
                                unsigned id = c->NextID();
                                if (c->Manager.GetResource(id, VYR_CACHETIME_DEFAULT) != c->Map[id])
                                    return false;
                            }
                            return true;
                        },
                        [c] { c->Prepare(true); }});
    }
}

VyrBenchRegistrar static_Registrar(30, &Rows);

}  // namespace
