// archbuild.cpp -- in-memory archive images for tests. Builds on archfmt.h and the codec.
#include "tests/support/archbuild.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/diskarch/archfmt.h"

#include <string.h>

#include <algorithm>

std::string BuildArchiveImage(const ArchiveContent& Entries, uint32_t StartupID, bool bCompress)
{
    // A sorted copy puts the blocks and the directory in ID order, as the reader requires,
    // whatever order the caller used.
    ArchiveContent Sorted = Entries;
    std::sort(Sorted.begin(), Sorted.end(),
              [](const std::pair<uint32_t, std::string>& a, const std::pair<uint32_t, std::string>& b) {
                  return a.first < b.first;
              });
    std::string Blocks;
    std::string Directory;
    // One codec object encodes every entry.
    VyrCompressionCodec Codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    for (const auto& e : Sorted) {
        std::string Block = e.second;
        // Entries shorter than two bytes stay raw. An encoded block is kept only if it is strictly
        // smaller, so 10 bytes that encode to 10 stay raw. pOut is released in either case.
        if (bCompress && e.second.size() >= 2) {
            unsigned char* pOut = nullptr;
            unsigned Size = Codec.Encode(reinterpret_cast<const unsigned char*>(e.second.data()),
                                         unsigned(e.second.size()), pOut);
            if (pOut && Size < e.second.size())
                Block.assign(reinterpret_cast<char*>(pOut), Size);
            delete[] pOut;
        }
        unsigned char Entry[VYR_DISKARCHIVE_DIRENTRY_SIZE];
        // Each directory entry holds the ID, the absolute offset (header size plus the blocks
        // written so far, so the first block sits right after the header) and the block size, all
        // little-endian.
        VyrPutLE32(Entry, e.first);
        VyrPutLE32(Entry + 4, uint32_t(VYR_DISKARCHIVE_HEADER_SIZE + Blocks.size()));
        VyrPutLE32(Entry + 8, uint32_t(Block.size()));
        Directory.append(reinterpret_cast<char*>(Entry), sizeof(Entry));
        Blocks += Block;
    }
    VyrDiskArchiveHeader h = {};
    memcpy(h.m_FileFormat, "DATA", 4);
    h.m_DirEntryCount = uint32_t(Sorted.size());
    // There are as many slots as entries, which leaves no spare directory slots.
    h.m_DirSlots = uint32_t(Sorted.size());
    // An empty archive stores a directory offset of 0, not the end of the header.
    h.m_DirOffset = Sorted.empty() ? 0 : uint32_t(VYR_DISKARCHIVE_HEADER_SIZE + Blocks.size());
    h.m_Version = VYR_DISKARCHIVE_HEADER_VERSION;
    h.m_TotalSize = uint32_t(VYR_DISKARCHIVE_HEADER_SIZE + Blocks.size() + Directory.size());
    h.m_StartupID = StartupID;
    unsigned char Header[VYR_DISKARCHIVE_HEADER_SIZE];
    VyrEncodeArchiveHeader(h, Header);
    // The image is laid out as header, then blocks, then directory, which matches the offsets
    // computed above.
    return std::string(reinterpret_cast<char*>(Header), sizeof(Header)) + Blocks + Directory;
}
