// diskarch.h -- VyrDiskArchive: reads ".wad" archives (format in archfmt.h), keeps each
// archive's directory in memory and loads resources by ID, expanding compressed blocks.
// Builds on the engine objects, the data rings, the path utilities, the codec, the
// keep-alive hook and the physical timer.
//
// Archives form a chain. The head object (archive ID 1) belongs to the world; every further
// file opened through the head is appended as a new object with the next ID (2, 3, ...). A
// lookup with archive ID 0 walks the chain in order, so a resource in an earlier archive hides
// one with the same ID in a later archive. The engine only reads archives.
#ifndef VYR_DISKARCH_H
#define VYR_DISKARCH_H

#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/diskarch/archfmt.h"

#include <stdio.h>

class VyrResourceManager;
class VyrDataRing;

// Where a resource lies: copied by value and kept by the resource manager while it is cached.
struct VyrDiskArchiveHandle {
    uint32_t m_ArchiveID;      // the archive that holds it, 0 = none
    uint32_t m_DirEntryIndex;  // index into that archive's directory
    uint32_t m_BlockSize;      // block length; after a decompressing load the expanded length
};

enum enumDiskArchiveFlags {
    DISKARCHIVE_FLAG_UNKNOWN = 0,    // closed
    DISKARCHIVE_FLAG_READ = 1,       // open read-only ("rb")
    DISKARCHIVE_FLAG_READWRITE = 2   // open for update ("r+b")
};

// Samples kept for the read statistics.
#define VYR_DISKARCHIVE_RINGSIZE 50
// A block is read with one positioned read per piece of this size, with a keep-alive call
// between pieces.
#define VYR_DISKARCHIVE_PIECESIZE (256u * 1024u)
// A load slower than this (ms) gives the slow-access notice.
#define VYR_DISKARCHIVE_SLOWACCESS 200u

class VYR_EXPORT VyrDiskArchive : public VyrDataSource {
    VYR_DECLARE_CLASS(VyrDiskArchive)
public:
    VyrDiskArchive();
    ~VyrDiskArchive() override;

    enumOK Create() override;
    enumOK Destroy() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_DISKARCHIVE; }
    virtual void* GetResource(unsigned ID) { return Load(ID); }
    // Null: an archive does not hand out sizes this way (use a handle).
    virtual void* GetResource(unsigned ID, unsigned& Size);
    // No data-center items.
    int GetDataValue(unsigned) override { return 0; }
    enumOK SetDataValue(unsigned, int) override { return NOT_OK; }
    int IsValid() override { return IsValid(1); }

    // Opens a file (default extension ".wad"); a further file is appended to the chain.
    // Result: the ID of the archive holding the file, 0 on failure.
    int Open(const char* Filename, enumDiskArchiveFlags Flags);
    // 0: close and delete every archive behind this one, then close this file; this ID: close
    // only this file; another ID: close and delete the archives behind this one.
    enumOK Close(unsigned ArchiveID);

    enumOK GetHandle(unsigned ID, VyrDiskArchiveHandle& Handle, unsigned ArchiveID);
    // Resolves in the whole chain and loads (decompressing). The caller owns the block and
    // frees it with free() or VyrResourceManager::ReleaseMemory. Every loaded block is followed
    // by one zero byte that its size does not count, so text resources end in a NUL.
    void* Load(unsigned ID);
    // Loads the whole block (decompressing); sets Handle.m_BlockSize to the result's size.
    void* LoadFromHandle(VyrDiskArchiveHandle& Handle);
    // Copies a byte range of a stored block into caller memory, without decompression.
    enumOK LoadFromHandle(void* pDest, VyrDiskArchiveHandle Handle, unsigned Offset, unsigned Length);
    static unsigned GetBlockSize(VyrDiskArchiveHandle Handle) { return Handle.m_BlockSize; }

    int GetVersion(unsigned ArchiveID);
    unsigned GetStartupID() override { return GetStartupID(0); }
    unsigned GetStartupID(unsigned ArchiveID);
    void SetStartupID(unsigned ID, unsigned ArchiveID);
    enumOK GetDirectory(VyrDiskArchiveDirEntry*& pDir, unsigned& Count, unsigned ArchiveID);
    int IsWriteable() override { return IsWriteable(0); }
    int IsWriteable(unsigned ArchiveID);
    int IsAvailable() override { return IsAvailable(0); }
    int IsAvailable(unsigned ArchiveID);
    int GetArchiveCount();
    void GetStats(unsigned& Entries, unsigned& Bytes, unsigned ArchiveID);
    void ProcessStatistics(unsigned ArchiveID);
    // Managers registered here hear when the archive's handles become void (its file closes)
    // and when it is destroyed, through the hook their module installs (below).
    enumOK ResourceManagerRegister(VyrResourceManager* pManager);
    enumOK ResourceManagerUnregister(VyrResourceManager* pManager);
    int IsValid(int);

    // Read-side figures.
    unsigned GetArchiveID() const { return m_ArchiveID; }
    const char* GetFilename() const { return m_pFilename; }
    enumDiskArchiveFlags GetFileFlags() const { return m_FileFlags; }
    int GetAccessLatency() const { return m_AccessLatency; }
    int GetThroughput() const { return m_Throughput; }
    unsigned GetLoadCount() const { return m_LoadCount; }
    VyrDataRing* GetReadSizeRing() const { return m_pReadSizeRing; }
    VyrDataRing* GetReadTimeRing() const { return m_pReadTimeRing; }
    const VyrDiskArchiveHeader* GetHeader() const { return m_pHeader; }
    unsigned GetManagerCount() const { return m_ManagerCount; }

    // The chain.
    VyrDiskArchive* GetNext() const { return m_pNext; }
    VyrDiskArchive* GetPrev() const { return m_pPrev; }
    void InsertBefore(VyrDiskArchive* pNew);  // pNew directly in front of this one
    void InsertAfter(VyrDiskArchive* pNew);   // pNew directly behind this one
    void InsertAtHead(VyrDiskArchive* pNew);  // pNew in front of the first of this chain
    void InsertAtTail(VyrDiskArchive* pNew);  // pNew behind the last of this chain
    VyrDiskArchive* Remove();                 // takes this one out, joining its neighbours
    void RemoveFrom();                        // cuts the chain in front of this one
    void Unlink();                            // forgets both links without touching others

private:
    enumOK SearchDirectory(unsigned& ID);
    enumOK LoadDirect(void* pDest, unsigned Index, unsigned Offset, unsigned Length);
    void CloseFile();
    void CloseChainBehind();
    VyrDiskArchive* FindArchive(unsigned ArchiveID);
    void FailOpen();

    VyrDiskArchive* m_pNext;
    VyrDiskArchive* m_pPrev;
    FILE* m_pFile;
    enumDiskArchiveFlags m_FileFlags;
    unsigned m_ArchiveID;
    char* m_pFilename;
    int m_HeaderChanged;
    unsigned m_LockCount;
    VyrDiskArchiveHeader* m_pHeader;
    VyrDiskArchiveDirEntry* m_pDirCache;
    VyrDiskArchiveFreeBlock* m_pFreeBlockList;
    unsigned m_DirCacheSlots;
    unsigned m_FreeBlockSlots;
    VyrResourceManager** m_pManagerList;
    unsigned m_ManagerCount;
    VyrDataRing* m_pReadSizeRing;
    VyrDataRing* m_pReadTimeRing;
    int m_AccessLatency;
    int m_Throughput;
    unsigned m_LoadCount;
    FILE* m_pAccessLog;
    // Set once opening the access log was tried, so a read-only folder costs one attempt.
    int m_bAccessLogTried;
    // When the access log was last flushed (it is flushed a second later at the earliest).
    unsigned m_AccessLogFlushTime;
    // Size of the open file as found on disk: no block is read beyond it.
    uint32_t m_FileSize;
};

// How an archive speaks to a registered resource manager: its handles are void (bGone 0: the
// file closed), or the archive is being destroyed (bGone 1: a manager attached to it detaches,
// any other stops watching it). The resource manager's module installs it when the library
// loads, so the archive needs no more of the manager than its name.
typedef void (*VyrDiskArchiveManagerHook)(VyrResourceManager* pManager, VyrDiskArchive* pArchive, int bGone);
VYR_EXPORT void VyrDiskArchiveSetManagerHook(VyrDiskArchiveManagerHook pfnHook);

#endif
