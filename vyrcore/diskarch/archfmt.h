// archfmt.h -- the ".wad" archive file format: the 44-byte header, the 12-byte directory entry
// and the 8-byte free-block entry, with their little-endian encoding. Shared by the engine's
// reader and the archive writer of the tools. Builds on nothing but <stdint.h>.
//
// An archive is one flat file: the header at offset 0, the data blocks of the resources, the
// directory (sorted by resource ID, strictly ascending) and an optional free-block list (sorted
// by size). All numbers are little-endian, all fields unsigned 32-bit unless noted. A data
// block that begins with "COD\0" holds a compressed resource.
#ifndef VYR_ARCHFMT_H
#define VYR_ARCHFMT_H

#include <stdint.h>
#include <string.h>

#define VYR_DISKARCHIVE_HEADER_VERSION 3
#define VYR_DISKARCHIVE_HEADER_SIZE 44u
#define VYR_DISKARCHIVE_DIRENTRY_SIZE 12u
#define VYR_DISKARCHIVE_FREEBLOCK_SIZE 8u
// The directory index that means "no entry"; also never a resource ID.
#define VYR_DISKARCHIVE_SEEKERROR 0xFFFFFFFFu

// Values that are never resource IDs: 0 means "no resource", the other two are the fill
// patterns of uninitialised and freed memory.
inline int VyrIsValidResourceID(uint32_t ID)
{
    return ID != 0 && ID != 0xCDCDCDCDu && ID != 0xDDDDDDDDu && ID != 0xFFFFFFFFu;
}

struct VyrDiskArchiveHeader {
    char m_FileFormat[4];       // "DATA"
    uint32_t m_DirEntryCount;   // directory entries in use
    uint32_t m_DirOffset;       // file offset of the directory (0 only without directory)
    uint32_t m_DirSlots;        // 12-byte slots reserved at m_DirOffset, >= m_DirEntryCount
    uint32_t m_DirCheckSum;     // always 0
    uint16_t m_Version;         // VYR_DISKARCHIVE_HEADER_VERSION
    uint16_t m_Flags;           // always 0
    uint32_t m_TotalSize;       // size of the file in bytes
    uint32_t m_FreeBlockCount;  // free-block entries in use
    uint32_t m_FreeBlockSlots;  // 8-byte slots reserved at m_FreeBlockOffset
    uint32_t m_FreeBlockOffset; // file offset of the free-block list, 0 = none
    uint32_t m_StartupID;       // resource ID of the starting world script, 0 = none
};
static_assert(sizeof(VyrDiskArchiveHeader) == VYR_DISKARCHIVE_HEADER_SIZE, "archive header is 44 bytes");

struct VyrDiskArchiveDirEntry {
    uint32_t m_ID;      // resource ID
    uint32_t m_Offset;  // file offset of the data block
    uint32_t m_Length;  // stored length of the block (compressed length when compressed)
};
static_assert(sizeof(VyrDiskArchiveDirEntry) == VYR_DISKARCHIVE_DIRENTRY_SIZE, "directory entry is 12 bytes");

struct VyrDiskArchiveFreeBlock {
    uint32_t m_Offset;    // file offset of a free stretch
    uint32_t m_ByteSize;  // its length
};
static_assert(sizeof(VyrDiskArchiveFreeBlock) == VYR_DISKARCHIVE_FREEBLOCK_SIZE, "free-block entry is 8 bytes");

// --- little-endian encoding ----------------------------------------------------------------
inline uint32_t VyrGetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t VyrGetLE16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void VyrPutLE32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}
inline void VyrPutLE16(unsigned char* p, uint16_t v)
{
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
}

inline void VyrDecodeArchiveHeader(const unsigned char* p, VyrDiskArchiveHeader& h)
{
    memcpy(h.m_FileFormat, p, 4);
    h.m_DirEntryCount = VyrGetLE32(p + 4);
    h.m_DirOffset = VyrGetLE32(p + 8);
    h.m_DirSlots = VyrGetLE32(p + 12);
    h.m_DirCheckSum = VyrGetLE32(p + 16);
    h.m_Version = VyrGetLE16(p + 20);
    h.m_Flags = VyrGetLE16(p + 22);
    h.m_TotalSize = VyrGetLE32(p + 24);
    h.m_FreeBlockCount = VyrGetLE32(p + 28);
    h.m_FreeBlockSlots = VyrGetLE32(p + 32);
    h.m_FreeBlockOffset = VyrGetLE32(p + 36);
    h.m_StartupID = VyrGetLE32(p + 40);
}

inline void VyrEncodeArchiveHeader(const VyrDiskArchiveHeader& h, unsigned char* p)
{
    memcpy(p, h.m_FileFormat, 4);
    VyrPutLE32(p + 4, h.m_DirEntryCount);
    VyrPutLE32(p + 8, h.m_DirOffset);
    VyrPutLE32(p + 12, h.m_DirSlots);
    VyrPutLE32(p + 16, h.m_DirCheckSum);
    VyrPutLE16(p + 20, h.m_Version);
    VyrPutLE16(p + 22, h.m_Flags);
    VyrPutLE32(p + 24, h.m_TotalSize);
    VyrPutLE32(p + 28, h.m_FreeBlockCount);
    VyrPutLE32(p + 32, h.m_FreeBlockSlots);
    VyrPutLE32(p + 36, h.m_FreeBlockOffset);
    VyrPutLE32(p + 40, h.m_StartupID);
}

// Directory entries and free-block entries are read into their arrays with one read each; this
// turns the file's byte order into the host's in place (nothing to do on little-endian hosts).
inline void VyrDecodeArchiveWords(void* pRecords, uint32_t WordCount)
{
    unsigned char* p = static_cast<unsigned char*>(pRecords);
    for (uint32_t i = 0; i < WordCount; i++, p += 4) {
        uint32_t v = VyrGetLE32(p);
        memcpy(p, &v, 4);
    }
}

#endif
