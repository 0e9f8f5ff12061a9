// wadwrite.cpp -- building ".wad" archive images: entries sorted by ID, optional compression
// kept only where it gains, the directory behind the blocks; files are streamed into the
// archive one block at a time. Builds on archfmt.h and the codec.
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/diskarch/archfmt.h"
#include "vyrcore/platform/platform.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

VyrWadWriter::VyrWadWriter() : m_StartupID(0), m_pProgress(0), m_pProgressUser(0) {}

// Checks run in a fixed order: reserved ID, reuse (a linear scan over the entries so far), empty
// size, then size limit. Only the first problem is reported.
bool VyrWadWriter::CheckNewEntry(uint32_t ID, uint64_t Size, std::string& Error) const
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
    if (Size > Limit) {
        snprintf(Text, sizeof(Text), "resource %u is too large for an archive (%llu bytes, at most %llu)", ID,
                 (unsigned long long)Size, (unsigned long long)Limit);
        Error = Text;
        return false;
    }
    return true;
}

// Offset, StoredLength and bStoredCompressed are placeholders until MakeBlock and the build loop
// fill them in.
static VyrWadWriter::Entry NewEntry(uint32_t ID, uint64_t Size, bool bCompress)
{
    VyrWadWriter::Entry e;
    e.ID = ID;
    e.Size = Size;
    e.bCompress = bCompress;
    e.bStoredCompressed = false;
    e.StoredLength = 0;
    e.Offset = 0;
    return e;
}

bool VyrWadWriter::Add(uint32_t ID, const void* pData, size_t Size, bool bCompress, std::string& Error)
{
    if (!CheckNewEntry(ID, Size, Error))
        return false;
    Entry e = NewEntry(ID, Size, bCompress);
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    // The bytes are copied, so the caller's buffer may go away after Add returns.
    e.Data.assign(p, p + Size);
    m_Entries.push_back(std::move(e));
    return true;
}

// Only the path and the size from stat are recorded here. The contents are read later in
// MakeBlock, so the file must still exist with the same size when the archive is written.
bool VyrWadWriter::AddFile(uint32_t ID, const std::string& Path, bool bCompress, std::string& Error)
{
    struct stat st;
    if (stat(Path.c_str(), &st) != 0) {
        Error = "cannot read '" + Path + "': " + strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = "cannot read '" + Path + "': " + (S_ISDIR(st.st_mode) ? strerror(EISDIR) : "not a regular file");
        return false;
    }
    if (!CheckNewEntry(ID, uint64_t(st.st_size), Error)) {
        // CheckNewEntry's message names only the ID, so the path is prefixed to it.
        Error = "'" + Path + "': " + Error;
        return false;
    }
    Entry e = NewEntry(ID, uint64_t(st.st_size), bCompress);
    e.Path = Path;
    m_Entries.push_back(std::move(e));
    return true;
}

void VyrWadWriter::SortEntries()
{
    // IDs are unique after CheckNewEntry, so there are no ties and the unstable sort still gives
    // one fixed order.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.ID < b.ID; });
}

// Reads a file entry whole; its size must still be the one it had when it was added.
static bool ReadEntryFile(const VyrWadWriter::Entry& e, std::vector<unsigned char>& Data, std::string& Error)
{
    FILE* f = fopen(e.Path.c_str(), "rb");
    if (!f) {
        Error = "cannot read '" + e.Path + "': " + strerror(errno);
        return false;
    }
    Data.resize(size_t(e.Size));
    size_t Got = fread(Data.data(), 1, Data.size(), f);
    // Reading one byte past the recorded size detects growth, and a short Got detects shrinking.
    bool bMore = fgetc(f) != EOF;
    bool bError = ferror(f) != 0;
    // errno is saved first because fclose may overwrite it.
    int Saved = errno;
    fclose(f);
    if (bError) {
        Error = "cannot read '" + e.Path + "': " + strerror(Saved);
        return false;
    }
    if (Got != Data.size() || bMore) {
        Error = "'" + e.Path + "' changed its size while the archive was written";
        return false;
    }
    return true;
}

bool VyrWadWriter::MakeBlock(Entry& e, VyrCompressionCodec& Codec, std::vector<unsigned char>& Block,
                             std::string& Error)
{
    std::vector<unsigned char> FileData;
    if (!e.Path.empty() && !ReadEntryFile(e, FileData, Error))
        return false;
    // An empty Path marks an entry added from memory by Add.
    const std::vector<unsigned char>& Data = e.Path.empty() ? e.Data : FileData;
    const unsigned Size = unsigned(Data.size());
    // Data that itself begins with the marker would be taken for a compressed block: it
    // can only be stored compressed.
    bool bMustCompress = VyrCompressionCodec::IsCompressed(Data.data(), Size) != 0;
    e.bStoredCompressed = false;
    Block.clear();
    if ((e.bCompress || bMustCompress) && Size >= 2) {
        unsigned char* pBlock = 0;
        unsigned BlockSize = Codec.Encode(Data.data(), Size, pBlock);
        // A compressed block is kept only when it is strictly smaller, unless the marker forces
        // it. For example, 100 bytes that encode to 100 are stored raw.
        if (pBlock && BlockSize > 0 && (BlockSize < Size || bMustCompress)) {
            Block.assign(pBlock, pBlock + BlockSize);
            e.bStoredCompressed = true;
        }
        // The buffer from Encode is released here whether or not it was kept.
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
        Block = Data;
    }
    // The directory records only ID, offset and this length. A reader can tell a compressed block
    // only by its leading marker, which is why raw data starting with that marker must be
    // compressed.
    e.StoredLength = uint32_t(Block.size());
    return true;
}

// The directory gets exactly one slot per entry and no free-block list. An empty archive reports
// directory offset 0.
static VyrDiskArchiveHeader MakeHeader(size_t Count, uint64_t DirOffset, uint64_t FileSize, uint32_t StartupID)
{
    VyrDiskArchiveHeader h;
    memcpy(h.m_FileFormat, "DATA", 4);
    h.m_DirEntryCount = uint32_t(Count);
    h.m_DirSlots = uint32_t(Count);
    h.m_DirOffset = Count == 0 ? 0 : uint32_t(DirOffset);
    h.m_DirCheckSum = 0;
    h.m_Version = VYR_DISKARCHIVE_HEADER_VERSION;
    h.m_Flags = 0;
    h.m_TotalSize = uint32_t(FileSize);
    h.m_FreeBlockCount = 0;
    h.m_FreeBlockSlots = 0;
    h.m_FreeBlockOffset = 0;
    h.m_StartupID = StartupID;
    return h;
}

static void PutDirEntry(unsigned char* pDir, const VyrWadWriter::Entry& e)
{
    VyrPutLE32(pDir, e.ID);
    VyrPutLE32(pDir + 4, e.Offset);
    VyrPutLE32(pDir + 8, e.StoredLength);
}

static const char* const static_TooLarge = "the archive would be larger than 4 GB, the most its 32-bit offsets can address";

// The whole image is built in memory: a zeroed header is reserved, each block is appended in ID
// order, the directory follows the blocks, and the real header is encoded over the start last.
bool VyrWadWriter::Build(std::vector<unsigned char>& Out, std::string& Error)
{
    SortEntries();
    uint64_t Total = 0;
    for (const Entry& e : m_Entries)
        Total += e.Size;
    const uint64_t DirSize = uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * m_Entries.size();
    Out.assign(VYR_DISKARCHIVE_HEADER_SIZE, 0);
    uint64_t Done = 0;
    std::vector<unsigned char> Block;
    VyrCompressionCodec Codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    for (Entry& e : m_Entries) {
        if (!MakeBlock(e, Codec, Block, Error))
            return false;
        // The directory is counted here too, so every later directory entry still lies within
        // 32-bit offsets.
        if (Out.size() + Block.size() + DirSize > 0xFFFFFFFFull) {
            Error = static_TooLarge;
            return false;
        }
        e.Offset = uint32_t(Out.size());
        Out.insert(Out.end(), Block.begin(), Block.end());
        // Progress counts original sizes, not stored ones, so Done reaches Total exactly at the
        // end.
        Done += e.Size;
        if (m_pProgress)
            m_pProgress(Done, Total, m_pProgressUser);
    }
    const uint64_t DirOffset = Out.size();
    Out.resize(size_t(DirOffset + DirSize));
    for (size_t i = 0; i < m_Entries.size(); i++)
        PutDirEntry(Out.data() + DirOffset + i * VYR_DISKARCHIVE_DIRENTRY_SIZE, m_Entries[i]);
    // The header comes last because the directory offset and total size are known only now.
    VyrEncodeArchiveHeader(MakeHeader(m_Entries.size(), DirOffset, Out.size(), m_StartupID), Out.data());
    return true;
}

// The archive is streamed into Path + ".tmp" with one block in memory at a time, and it replaces
// Path only once it is complete.
bool VyrWadWriter::WriteFile(const std::string& Path, std::string& Error)
{
    SortEntries();
    uint64_t Total = 0, Stored = 0;
    for (const Entry& e : m_Entries) {
        Total += e.Size;
        // Entries not marked for compression are normally stored at full size, which gives a lower
        // bound on the archive size.
        if (!e.bCompress)
            Stored += e.Size;
    }
    const uint64_t DirSize = uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * m_Entries.size();
    // Entries kept as they are decide the size before any of them is read.
    if (VYR_DISKARCHIVE_HEADER_SIZE + Stored + DirSize > 0xFFFFFFFFull) {
        Error = std::string(static_TooLarge) + " (the stored entries alone have " + std::to_string(Stored) + " bytes)";
        return false;
    }
    std::string Temp = Path + ".tmp";
    FILE* f = fopen(Temp.c_str(), "wb");
    if (!f) {
        Error = "cannot create '" + Temp + "': " + strerror(errno);
        return false;
    }
    // Fail is used only while f is open: it closes the file, deletes the partial temp file and
    // reports Why.
    auto Fail = [&](const std::string& Why) {
        fclose(f);
        remove(Temp.c_str());
        Error = Why;
        return false;
    };
    auto WriteFailed = [&]() { return Fail("cannot write '" + Temp + "': " + strerror(errno)); };
    // The zeroed header holds the space at offset 0 until the directory position is known.
    unsigned char Head[VYR_DISKARCHIVE_HEADER_SIZE] = {};
    if (fwrite(Head, 1, sizeof(Head), f) != sizeof(Head))
        return WriteFailed();
    uint64_t Offset = VYR_DISKARCHIVE_HEADER_SIZE, Done = 0;
    std::vector<unsigned char> Block;
    VyrCompressionCodec Codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    for (Entry& e : m_Entries) {
        std::string Why;
        if (!MakeBlock(e, Codec, Block, Why))
            return Fail(Why);
        if (Offset + Block.size() + DirSize > 0xFFFFFFFFull)
            return Fail(static_TooLarge);
        e.Offset = uint32_t(Offset);
        if (fwrite(Block.data(), 1, Block.size(), f) != Block.size())
            return WriteFailed();
        Offset += Block.size();
        Done += e.Size;
        if (m_pProgress)
            m_pProgress(Done, Total, m_pProgressUser);
    }
    std::vector<unsigned char> Dir(static_cast<size_t>(DirSize));
    for (size_t i = 0; i < m_Entries.size(); i++)
        PutDirEntry(Dir.data() + i * VYR_DISKARCHIVE_DIRENTRY_SIZE, m_Entries[i]);
    if (!Dir.empty() && fwrite(Dir.data(), 1, Dir.size(), f) != Dir.size())
        return WriteFailed();
    VyrEncodeArchiveHeader(MakeHeader(m_Entries.size(), Offset, Offset + DirSize, m_StartupID), Head);
    // fflush surfaces buffered write errors before the file is closed.
    if (fseek(f, 0, SEEK_SET) != 0 || fwrite(Head, 1, sizeof(Head), f) != sizeof(Head) || fflush(f) != 0)
        return WriteFailed();
    // f is already closed here, so Fail, which would close it again, is not used.
    if (fclose(f) != 0) {
        Error = "cannot write '" + Temp + "': " + strerror(errno);
        remove(Temp.c_str());
        return false;
    }
    // Path is touched only after the temp file has been written and closed without error.
    if (!VyrPlatformReplaceFile(Temp.c_str(), Path.c_str())) {
        Error = "cannot replace '" + Path + "': " + VyrPlatformGetErrorText(VyrPlatformGetLastError());
        remove(Temp.c_str());
        return false;
    }
    return true;
}
