// wadwrite.h -- VyrWadWriter: builds ".wad" archives in memory or into a file for the tools and
// the tests (the engine itself only reads archives). Builds on the archive format records
// (archfmt.h) and the engine's compression codec.
//
// The result always satisfies the reader's validity rules: the header is followed by the data
// blocks in ID order, then the directory, sorted by ID, with exactly one slot per entry; there
// is no free-block list; the total size is the file size. An entry asked to be compressed is
// stored compressed only when the block (header included) is smaller than the data.
#ifndef VYR_WADWRITE_H
#define VYR_WADWRITE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class VyrCompressionCodec;

class VyrWadWriter {
public:
    struct Entry {
        uint32_t ID;
        std::vector<unsigned char> Data;  // the resource as the engine will see it (empty for a file)
        std::string Path;                 // a file read only while its block is written, or ""
        uint64_t Size;                    // bytes of the resource
        bool bCompress;                   // try to compress
        bool bStoredCompressed;           // set by Build: the block holds a compressed copy
        uint32_t StoredLength;            // set by Build: length of the stored block
        uint32_t Offset;                  // set by Build: where the block starts
    };
    // Called while building with the bytes handled so far and the total.
    typedef void (*ProgressFunc)(uint64_t Done, uint64_t Total, void* pUser);

    VyrWadWriter();

    // Adds a resource. Refused (false, with a message in Error) for the IDs that are never
    // resource IDs (0, 0xCDCDCDCD, 0xDDDDDDDD, 0xFFFFFFFF), an ID added before, empty data and
    // data too large for the format.
    bool Add(uint32_t ID, const void* pData, size_t Size, bool bCompress, std::string& Error);
    bool Add(uint32_t ID, const std::string& Data, bool bCompress, std::string& Error)
    {
        return Add(ID, Data.data(), Data.size(), bCompress, Error);
    }
    // Adds a file as a resource; only its size is read now. Refused as Add refuses, and for a
    // file that cannot be read ("cannot read 'PATH': REASON").
    bool AddFile(uint32_t ID, const std::string& Path, bool bCompress, std::string& Error);
    void SetStartupID(uint32_t ID) { m_StartupID = ID; }
    uint32_t GetStartupID() const { return m_StartupID; }
    void SetProgress(ProgressFunc pFunc, void* pUser)
    {
        m_pProgress = pFunc;
        m_pProgressUser = pUser;
    }

    // Builds the archive image. False with a message when it cannot be made (a resource that
    // begins with the compression marker and does not compress, or a file over 4 GB).
    bool Build(std::vector<unsigned char>& Out, std::string& Error);
    // Builds and writes the file (through a temporary file that replaces the target at the end),
    // one block at a time: memory holds one resource and its compressed copy, files are read
    // only when their block is written, and the 4 GB limit stops the work at the block that
    // crosses it (or before anything is read, when the stored entries alone cross it).
    bool WriteFile(const std::string& Path, std::string& Error);

    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    bool CheckNewEntry(uint32_t ID, uint64_t Size, std::string& Error) const;
    // The block of entry e: its data, compressed where that gains (or where it must be).
    bool MakeBlock(Entry& e, VyrCompressionCodec& Codec, std::vector<unsigned char>& Block, std::string& Error);
    void SortEntries();
    std::vector<Entry> m_Entries;
    uint32_t m_StartupID;
    ProgressFunc m_pProgress;
    void* m_pProgressUser;
};

#endif
