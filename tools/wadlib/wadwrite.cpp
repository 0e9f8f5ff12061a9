// wadwrite.cpp -- building ".wad" archive images: entries sorted by ID, optional compression
// kept only where it gains, the directory behind the blocks. Builds on archfmt.h and the codec.
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/diskarch/archfmt.h"
#include "vyrcore/platform/platform.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

VyrWadWriter::VyrWadWriter() : m_StartupID(0), m_pProgress(0), m_pProgressUser(0) {}

bool VyrWadWriter::Add(uint32_t ID, const void* pData, size_t Size, bool bCompress, std::string& Error)
{
    char Text[160];
    if (!VyrIsValidResourceID(ID)) {
        snprintf(Text, sizeof(Text), "resource ID %u ($%X) is reserved and cannot be used", ID, ID);
        Error = Text;
        return false;
    }
    for (const Entry& e : m_Entries) {
        if (e.ID == ID) {
            snprintf(Text, sizeof(Text), "resource ID %u is used twice", ID);
            Error = Text;
            return false;
        }
    }
    if (Size == 0) {
        snprintf(Text, sizeof(Text), "resource %u is empty (a stored block needs at least one byte)", ID);
        Error = Text;
        return false;
    }
    // The header and one directory entry must still fit beside the block in a 32-bit file.
    const uint64_t Limit = 0xFFFFFFFFull - VYR_DISKARCHIVE_HEADER_SIZE - VYR_DISKARCHIVE_DIRENTRY_SIZE;
    if (uint64_t(Size) > Limit) {
        snprintf(Text, sizeof(Text), "resource %u is too large for an archive (%llu bytes, at most %llu)", ID,
                 (unsigned long long)Size, (unsigned long long)Limit);
        Error = Text;
        return false;
    }
    Entry e;
    e.ID = ID;
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    e.Data.assign(p, p + Size);
    e.bCompress = bCompress;
    e.bStoredCompressed = false;
    e.StoredLength = 0;
    m_Entries.push_back(std::move(e));
    return true;
}

bool VyrWadWriter::Build(std::vector<unsigned char>& Out, std::string& Error)
{
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.ID < b.ID; });
    uint64_t Total = 0;
    for (const Entry& e : m_Entries)
        Total += e.Data.size();

    std::vector<std::vector<unsigned char>> Blocks(m_Entries.size());
    VyrCompressionCodec Codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    uint64_t Done = 0;
    uint64_t Offset = VYR_DISKARCHIVE_HEADER_SIZE;
    for (size_t i = 0; i < m_Entries.size(); i++) {
        Entry& e = m_Entries[i];
        const unsigned Size = unsigned(e.Data.size());
        // Data that itself begins with the marker would be taken for a compressed block: it
        // can only be stored compressed.
        bool bMustCompress = VyrCompressionCodec::IsCompressed(e.Data.data(), Size) != 0;
        e.bStoredCompressed = false;
        if ((e.bCompress || bMustCompress) && Size >= 2) {
            unsigned char* pBlock = 0;
            unsigned BlockSize = Codec.Encode(e.Data.data(), Size, pBlock);
            if (pBlock && BlockSize > 0 && (BlockSize < Size || bMustCompress)) {
                Blocks[i].assign(pBlock, pBlock + BlockSize);
                e.bStoredCompressed = true;
            }
            delete[] pBlock;
        }
        if (!e.bStoredCompressed) {
            if (bMustCompress) {
                char Text[200];
                snprintf(Text, sizeof(Text),
                         "resource %u begins with the compression marker \"COD\\0\" and does not compress, so it "
                         "cannot be stored",
                         e.ID);
                Error = Text;
                return false;
            }
            Blocks[i] = e.Data;
        }
        e.StoredLength = uint32_t(Blocks[i].size());
        Offset += Blocks[i].size();
        Done += Size;
        if (m_pProgress)
            m_pProgress(Done, Total, m_pProgressUser);
    }
    const uint64_t DirOffset = Offset;
    const uint64_t FileSize = DirOffset + uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * m_Entries.size();
    if (FileSize > 0xFFFFFFFFull) {
        Error = "the archive would be larger than 4 GB, the most its 32-bit offsets can address";
        return false;
    }

    VyrDiskArchiveHeader h;
    memcpy(h.m_FileFormat, "DATA", 4);
    h.m_DirEntryCount = uint32_t(m_Entries.size());
    h.m_DirSlots = uint32_t(m_Entries.size());
    h.m_DirOffset = m_Entries.empty() ? 0 : uint32_t(DirOffset);
    h.m_DirCheckSum = 0;
    h.m_Version = VYR_DISKARCHIVE_HEADER_VERSION;
    h.m_Flags = 0;
    h.m_TotalSize = uint32_t(FileSize);
    h.m_FreeBlockCount = 0;
    h.m_FreeBlockSlots = 0;
    h.m_FreeBlockOffset = 0;
    h.m_StartupID = m_StartupID;

    Out.clear();
    Out.resize(size_t(FileSize));
    VyrEncodeArchiveHeader(h, Out.data());
    uint64_t Position = VYR_DISKARCHIVE_HEADER_SIZE;
    for (size_t i = 0; i < m_Entries.size(); i++) {
        unsigned char* pDir = Out.data() + DirOffset + i * VYR_DISKARCHIVE_DIRENTRY_SIZE;
        VyrPutLE32(pDir, m_Entries[i].ID);
        VyrPutLE32(pDir + 4, uint32_t(Position));
        VyrPutLE32(pDir + 8, uint32_t(Blocks[i].size()));
        memcpy(Out.data() + Position, Blocks[i].data(), Blocks[i].size());
        Position += Blocks[i].size();
    }
    return true;
}

bool VyrWadWriter::WriteFile(const std::string& Path, std::string& Error)
{
    std::vector<unsigned char> Image;
    if (!Build(Image, Error))
        return false;
    std::string Temp = Path + ".tmp";
    FILE* f = fopen(Temp.c_str(), "wb");
    if (!f) {
        Error = "cannot create '" + Temp + "': " + VyrPlatformGetErrorText(VyrPlatformGetLastError());
        return false;
    }
    bool bOk = fwrite(Image.data(), 1, Image.size(), f) == Image.size();
    bOk = (fclose(f) == 0) && bOk;
    if (!bOk) {
        Error = "cannot write '" + Temp + "': " + VyrPlatformGetErrorText(VyrPlatformGetLastError());
        remove(Temp.c_str());
        return false;
    }
    if (!VyrPlatformReplaceFile(Temp.c_str(), Path.c_str())) {
        Error = "cannot replace '" + Path + "': " + VyrPlatformGetErrorText(VyrPlatformGetLastError());
        remove(Temp.c_str());
        return false;
    }
    return true;
}
