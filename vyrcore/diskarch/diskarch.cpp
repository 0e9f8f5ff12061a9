// diskarch.cpp -- VyrDiskArchive: opening and checking ".wad" archives, the archive chain,
// directory search, block loading with decompression, the access log and the read statistics.
// Builds on archfmt.h, the data rings, the path utilities, the codec, the keep-alive hook,
// the physical timer and the hook through which registered resource managers hear of it.
//
// Every number taken from the file is checked before it is used: header fields when opening,
// directory entries and block lengths before a block is allocated or read. Blocks never extend
// past the end of the file as it is on disk, and a compressed block is only expanded when its
// stated size is within what its code stream could possibly yield, so a damaged archive gives
// its message and a failed load, never an out-of-bounds access or a runaway allocation.
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/error/report.h"
#include "vyrcore/platform/platform.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/utils/paths.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Manages a chain of opened ".wad" archives whose IDs run 1, 2, 3… from the head, as IsValid
// checks. Open passes a file that the current object already holds by another name down the chain,
// and adds a new tail object when needed. A load goes from GetHandle through SearchDirectory's
// binary search to LoadFromHandle and LoadDirect's piecewise reads, expanding compressed blocks on
// the way. Each successful read adds its size and time to two rings, which ProcessStatistics turns
// into throughput and latency. Registered resource managers hear through an installed hook when a
// file closes or an archive is destroyed.
VYR_IMPLEMENT_CLASS(VyrDiskArchive, VyrDataSource, "DiskArch.cpp")

namespace {
// Installed by the resource manager's module (VyrDiskArchiveSetManagerHook).
VyrDiskArchiveManagerHook static_pfnManagerHook = 0;

// Calls the hook only when one is installed; otherwise managers hear nothing. bGone is 1 from
// Destroy and 0 from CloseFile.
void TellManager(VyrResourceManager* pManager, VyrDiskArchive* pArchive, int bGone)
{
    if (static_pfnManagerHook)
        static_pfnManagerHook(pManager, pArchive, bGone);
}

// Gives the errno text only when the stream's error flag is set and errno is nonzero; any other
// short read is reported as end of file.
const char* ErrorText(FILE* pFile)
{
    if (pFile && ferror(pFile) && errno)
        return strerror(errno);
    return "unexpected end of file";
}

// Maps bytes outside printable ASCII to '?', so the report on a damaged format tag always prints
// four plain characters.
char Printable(char c) { return (c >= 32 && c < 127) ? c : '?'; }

// The largest uncompressed size a code stream of StreamBytes bytes can yield: at most one code
// per 9 bits, and no code's string is longer than the dictionary.
uint64_t MaxExpandedSize(uint32_t StreamBytes)
{
    // Multiplies before dividing, in 64 bits, so no product wraps. For example, 9 stream bytes
    // give 72 bits and 72/9 = 8 codes, so the bound is 8 × VYR_COMPRESS_MAX_CODES.
    return uint64_t(StreamBytes) * 8u / 9u * VYR_COMPRESS_MAX_CODES;
}
}  // namespace

// A fresh object carries ID 1, so an object on its own is the head of a chain. Its flags stay
// unknown until Open succeeds.
VyrDiskArchive::VyrDiskArchive()
    : m_pNext(0), m_pPrev(0), m_pFile(0), m_FileFlags(DISKARCHIVE_FLAG_UNKNOWN), m_ArchiveID(1),
      m_pFilename(0), m_HeaderChanged(0), m_LockCount(0), m_pHeader(0), m_pDirCache(0),
      m_pFreeBlockList(0), m_DirCacheSlots(0), m_FreeBlockSlots(0), m_pManagerList(0),
      m_ManagerCount(0), m_pReadSizeRing(0), m_pReadTimeRing(0), m_AccessLatency(0),
      m_Throughput(0), m_LoadCount(0), m_pAccessLog(0), m_bAccessLogTried(0), m_AccessLogFlushTime(0), m_FileSize(0)
{
}

// The destructor only checks and frees nothing itself, so Destroy must run before delete to
// release the file, the lists, the rings and the chain behind.
VyrDiskArchive::~VyrDiskArchive()
{
    VYR_ASSERT(m_pFile == 0);
    VYR_ASSERT(m_pNext == 0);
    VYR_ASSERT(m_pHeader == 0);
    VYR_ASSERT(m_pDirCache == 0);
    VYR_ASSERT(m_pFreeBlockList == 0);
    VYR_ASSERT(m_pFilename == 0);
    VYR_ASSERT(m_pManagerList == 0);
    VYR_ASSERT(m_pReadSizeRing == 0 && m_pReadTimeRing == 0);
    VYR_ASSERT(m_pAccessLog == 0);
}

// Only the base class is set up here; a file is attached later by Open.
enumOK VyrDiskArchive::Create() { return VyrDataSource::Create(); }

// Always answers with size 0 and null. Data of this class comes through Load and LoadFromHandle
// instead.
void* VyrDiskArchive::GetResource(unsigned, unsigned& Size)
{
    Size = 0;
    return 0;
}

// --- the chain -----------------------------------------------------------------------------

void VyrDiskArchive::InsertBefore(VyrDiskArchive* pNew)
{
    // Overwrites pNew's links without looking at them, so pNew should be unlinked first. IDs are
    // not touched; callers keep them consecutive, as Open does by setting ID+1 before InsertAfter.
    pNew->m_pPrev = m_pPrev;
    pNew->m_pNext = this;
    if (m_pPrev)
        m_pPrev->m_pNext = pNew;
    m_pPrev = pNew;
}

void VyrDiskArchive::InsertAfter(VyrDiskArchive* pNew)
{
    pNew->m_pNext = m_pNext;
    pNew->m_pPrev = this;
    if (m_pNext)
        m_pNext->m_pPrev = pNew;
    m_pNext = pNew;
}

// Walks back to the head first, so it works from any member of the chain.
void VyrDiskArchive::InsertAtHead(VyrDiskArchive* pNew)
{
    VyrDiskArchive* p = this;
    while (p->m_pPrev)
        p = p->m_pPrev;
    p->InsertBefore(pNew);
}

// Walks forward to the tail first, so it works from any member of the chain.
void VyrDiskArchive::InsertAtTail(VyrDiskArchive* pNew)
{
    VyrDiskArchive* p = this;
    while (p->m_pNext)
        p = p->m_pNext;
    p->InsertAfter(pNew);
}

// Joins the neighbours and clears this object's own links. It returns this so the caller can
// delete it at once.
VyrDiskArchive* VyrDiskArchive::Remove()
{
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    Unlink();
    return this;
}

// Cuts the chain in front of this object. The previous object becomes a tail, and this object
// keeps its m_pNext as the head of the part behind.
void VyrDiskArchive::RemoveFrom()
{
    if (m_pPrev)
        m_pPrev->m_pNext = 0;
    m_pPrev = 0;
}

void VyrDiskArchive::Unlink()
{
    m_pNext = 0;
    m_pPrev = 0;
}

// ID 0: the first archive from here on that has an open file and a directory.
VyrDiskArchive* VyrDiskArchive::FindArchive(unsigned ArchiveID)
{
    // Searches only forward from this object. Archive 2 asked for ID 1 returns 0, and ID 0 skips
    // objects that hold no file or no directory.
    for (VyrDiskArchive* p = this; p; p = p->m_pNext) {
        if (ArchiveID == 0 ? (p->m_pFile && p->m_pDirCache) : p->m_ArchiveID == ArchiveID)
            return p;
    }
    return 0;
}

// --- opening and closing ---------------------------------------------------------------------

int VyrDiskArchive::Open(const char* Filename, enumDiskArchiveFlags Flags)
{
    // Returns the ID of the archive that holds the file, or 0 on any failure.
    if (!VYR_ASSERT_MSG(Filename && Filename[0], "Filename was NULL or zero-length"))
        return 0;
    // The path helper's result is freed here, so this call owns it; the final name is its resolved
    // form in Resolved.
    char* pPath = VyrMakeValidPathname(0, Filename, ".wad");
    if (!pPath)
        return 0;
    // Resolving changes the letter case and the separators; it never makes a path longer. The
    // open file is compared by its resolved name, so "data\game" and "data/game" are one file.
    size_t PathLen = strlen(pPath) + 16;
    char* Resolved = static_cast<char*>(malloc(PathLen));
    if (!Resolved) {
        free(pPath);
        return 0;
    }
    VyrPlatformResolveFileName(pPath, Resolved, int(PathLen));
    free(pPath);

    // This object already holds a file. The same resolved name, compared without case, returns the
    // existing ID; any other name is passed down the chain.
    if (m_pFile) {
        int bSame = m_pFilename && strcasecmp(Resolved, m_pFilename) == 0;
        free(Resolved);
        if (bSame)
            return int(m_ArchiveID);
        VyrDiskArchive* pCreated = 0;
        // A new object is made only at the tail. Otherwise the next object either matches, passes
        // the name on, or opens the file itself when it holds none.
        if (!m_pNext) {
            pCreated = new VyrDiskArchive;
            pCreated->Create();
            pCreated->m_ArchiveID = m_ArchiveID + 1;
            InsertAfter(pCreated);
            // A manager that watches this archive watches the new one too, so that it hears
            // when the new one goes away.
            for (unsigned i = 0; i < m_ManagerCount; i++)
                pCreated->ResourceManagerRegister(m_pManagerList[i]);
        }
        int Result = m_pNext->Open(Filename, Flags);
        // The object just added is removed again, so a failed open never leaves an empty tail.
        // Emptying its manager list before Destroy keeps Destroy from calling the hook.
        if (Result == 0 && pCreated) {
            // It never held a file: nothing for the managers to forget.
            free(pCreated->m_pManagerList);
            pCreated->m_pManagerList = 0;
            pCreated->m_ManagerCount = 0;
            pCreated->Destroy();
            pCreated->Remove();
            delete pCreated;
        }
        return Result;
    }

    // Opening is refused while the object is locked.
    if (!VYR_ASSERT(m_LockCount == 0)) {
        free(Resolved);
        return 0;
    }
    if (Flags != DISKARCHIVE_FLAG_READ && Flags != DISKARCHIVE_FLAG_READWRITE) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "invalid flags in VyrDiskArchive::Open()");
        free(Resolved);
        return 0;
    }

    FILE* pFile = 0;
    // If "r+b" fails, for example on a write-protected file, the open falls back to read-only.
    // m_FileFlags records the mode actually obtained, which IsWriteable reports.
    if (Flags == DISKARCHIVE_FLAG_READWRITE) {
        pFile = fopen(Resolved, "r+b");
        if (!pFile)
            Flags = DISKARCHIVE_FLAG_READ;
    }
    if (!pFile)
        pFile = fopen(Resolved, "rb");
    if (!pFile) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_WARNING, "unable to open archive '%s': %s", Resolved,
                   strerror(errno));
        free(Resolved);
        return 0;
    }
    m_pFile = pFile;
    m_FileFlags = Flags;
    m_pFilename = Resolved;
    m_FileSize = 0;
    // The size is measured once and clamped: a 5 GB file yields 4294967295. A failed ftell or an
    // empty file leaves 0, so every later block bounds check refuses.
    if (fseek(pFile, 0, SEEK_END) == 0) {
        long End = ftell(pFile);
        if (End > 0)
            m_FileSize = uint64_t(End) > UINT32_MAX ? UINT32_MAX : uint32_t(End);
    }
    // Rewinds to offset 0 so the header read starts at the top of the file.
    fseek(pFile, 0, SEEK_SET);

    // The header, in one read.
    unsigned char Raw[VYR_DISKARCHIVE_HEADER_SIZE];
    // A short read closes the file and frees the name again through FailOpen.
    if (fread(Raw, 1, sizeof(Raw), pFile) != sizeof(Raw)) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "Error reading archive header: %s", ErrorText(pFile));
        FailOpen();
        return 0;
    }
    // The header is allocated before the checks so that FailOpen deletes it on each failure path
    // below.
    m_pHeader = new VyrDiskArchiveHeader;
    VyrDecodeArchiveHeader(Raw, *m_pHeader);
    VyrDiskArchiveHeader& h = *m_pHeader;
    if (memcmp(h.m_FileFormat, "DATA", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Unknown disk archive file format (%c%c%c%c)",
                   Printable(h.m_FileFormat[0]), Printable(h.m_FileFormat[1]), Printable(h.m_FileFormat[2]),
                   Printable(h.m_FileFormat[3]));
        FailOpen();
        return 0;
    }
    if (h.m_Version != VYR_DISKARCHIVE_HEADER_VERSION) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR,
                   "Archive file %s has invalid version %d (current: %d). Please relink the archive file with a "
                   "new version of the Designer tool.",
                   m_pFilename, int(h.m_Version), VYR_DISKARCHIVE_HEADER_VERSION);
        FailOpen();
        return 0;
    }
    if (h.m_DirCheckSum != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive file %s has invalid directory checksum",
                   m_pFilename);
        FailOpen();
        return 0;
    }
    // The file is accepted and its total size repaired to the end of the reserved directory. For
    // example, DirOffset 1000 and 10 slots give 1000 + 120 = 1120, summed in 64 bits and capped at
    // UINT32_MAX.
    if (h.m_TotalSize < h.m_DirOffset) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR,
                   "VyrDiskArchive file %s has invalid 'total size' entry in header, trying anyway", m_pFilename);
        uint64_t Repaired = uint64_t(h.m_DirOffset) + uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * h.m_DirSlots;
        h.m_TotalSize = Repaired > UINT32_MAX ? UINT32_MAX : uint32_t(Repaired);
    }
    const char* pHeaderError = 0;
    // Checks run in this order and the first failure is named. Slots must cover counts, and the
    // free-block offset and slot count must be both zero or both nonzero.
    if (h.m_DirSlots < h.m_DirEntryCount)
        pHeaderError = "dir entry count";
    else if (h.m_FreeBlockSlots < h.m_FreeBlockCount)
        pHeaderError = "free-block count";
    else if (h.m_FreeBlockOffset == 0 && h.m_FreeBlockSlots != 0)
        pHeaderError = "free-block list offset";
    else if (h.m_FreeBlockOffset != 0 && h.m_FreeBlockSlots == 0)
        pHeaderError = "free-block slotcount";
    if (pHeaderError) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive file %s has invalid '%s' in header",
                   m_pFilename, pHeaderError);
        FailOpen();
        return 0;
    }

    // The directory. Slots that could not lie inside the file are never used by a reader, so
    // the cache holds no more of them than the file can supply (at least the 32 of an empty
    // directory).
    if (h.m_DirSlots == 0) {
        // An empty directory still gets 32 zeroed slots, so m_pDirCache is non-null and
        // IsAvailable and FindArchive(0) count the archive.
        m_DirCacheSlots = 32;
        m_pDirCache = static_cast<VyrDiskArchiveDirEntry*>(calloc(m_DirCacheSlots, sizeof(VyrDiskArchiveDirEntry)));
    } else {
        // Counts the whole entries that lie between DirOffset and the end of the file. A 2000-byte
        // file with DirOffset 1000 holds 1000/12 = 83.
        uint32_t InFile = m_FileSize > h.m_DirOffset ? (m_FileSize - h.m_DirOffset) / VYR_DISKARCHIVE_DIRENTRY_SIZE : 0;
        uint32_t ToRead = h.m_DirEntryCount < InFile ? h.m_DirEntryCount : InFile;
        // Cache slots are min(DirSlots, InFile), raised to 32 unless DirSlots is smaller. DirSlots
        // 100 with InFile 83 gives 83; with InFile 10 it gives 32; DirSlots 5 with InFile 2 gives
        // 5.
        m_DirCacheSlots = h.m_DirSlots < InFile ? h.m_DirSlots : InFile;
        if (m_DirCacheSlots < 32)
            m_DirCacheSlots = h.m_DirSlots < 32 ? h.m_DirSlots : 32;
        m_pDirCache = static_cast<VyrDiskArchiveDirEntry*>(calloc(m_DirCacheSlots, sizeof(VyrDiskArchiveDirEntry)));
        if (!m_pDirCache) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "Error reading directory of '%s': %s (%d items read)",
                       m_pFilename, "out of memory", 0);
            FailOpen();
            return 0;
        }
        if (fseek(pFile, long(h.m_DirOffset), SEEK_SET) != 0) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "cannot seek to directory of '%s': %s", m_pFilename,
                       strerror(errno));
            FailOpen();
            return 0;
        }
        // All entries come in one read, then each entry's three words are turned into host order
        // in place.
        uint32_t Read = ToRead ? uint32_t(fread(m_pDirCache, VYR_DISKARCHIVE_DIRENTRY_SIZE, ToRead, pFile)) : 0;
        VyrDecodeArchiveWords(m_pDirCache, Read * 3u);
        // Reading nothing when entries are expected fails the open. A partial read is only warned
        // about below.
        if (h.m_DirEntryCount != 0 && Read == 0) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "Error reading directory of '%s': %s (%d items read)",
                       m_pFilename, ErrorText(pFile), 0);
            FailOpen();
            return 0;
        }
        if (Read < h.m_DirEntryCount) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_WARNING,
                       "Warning: using truncated directory of '%s' (%d items missing)", m_pFilename,
                       int(h.m_DirEntryCount - Read));
            // From here on, searches and loads see only the entries actually read.
            h.m_DirEntryCount = Read;
        }
    }

    // The free-block list is only of use to an archive opened for update.
    if (Flags == DISKARCHIVE_FLAG_READWRITE && h.m_FreeBlockSlots != 0 && h.m_FreeBlockOffset != 0) {
        if (fseek(pFile, long(h.m_FreeBlockOffset), SEEK_SET) != 0) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "cannot seek to free-block list of '%s': %s",
                       m_pFilename, strerror(errno));
            FailOpen();
            return 0;
        }
        // Unlike the directory, a free-block list that cannot fit in the file is refused outright
        // rather than truncated.
        uint32_t InFile = m_FileSize > h.m_FreeBlockOffset
                              ? (m_FileSize - h.m_FreeBlockOffset) / VYR_DISKARCHIVE_FREEBLOCK_SIZE
                              : 0;
        if (h.m_FreeBlockCount > InFile) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "cannot read free-block list of '%s': %s",
                       m_pFilename, "unexpected end of file");
            FailOpen();
            return 0;
        }
        // The slot count is at least 1, so calloc gets a nonzero count and an archive opened for
        // update holds a list even with zero free blocks.
        m_FreeBlockSlots = h.m_FreeBlockSlots < InFile ? h.m_FreeBlockSlots : InFile;
        if (m_FreeBlockSlots == 0)
            m_FreeBlockSlots = 1;
        m_pFreeBlockList =
            static_cast<VyrDiskArchiveFreeBlock*>(calloc(m_FreeBlockSlots, sizeof(VyrDiskArchiveFreeBlock)));
        uint32_t Read = h.m_FreeBlockCount && m_pFreeBlockList
                            ? uint32_t(fread(m_pFreeBlockList, VYR_DISKARCHIVE_FREEBLOCK_SIZE, h.m_FreeBlockCount, pFile))
                            : 0;
        if (!m_pFreeBlockList || Read != h.m_FreeBlockCount) {
            VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "cannot read free-block list of '%s': %s",
                       m_pFilename, ErrorText(pFile));
            FailOpen();
            return 0;
        }
        // Each free-block entry has two words to bring into host order.
        VyrDecodeArchiveWords(m_pFreeBlockList, Read * 2u);
    } else {
        // Without a loaded list, the header's free-block fields are zeroed, so a read-only archive
        // carries no free list and IsValid's "no list means count 0" check holds.
        h.m_FreeBlockCount = 0;
        h.m_FreeBlockSlots = 0;
        h.m_FreeBlockOffset = 0;
    }

    // The rings survive a failed open and are made only once; CloseFile destroys them.
    if (!m_pReadSizeRing) {
        m_pReadSizeRing = new VyrDataRing;
        m_pReadSizeRing->Create(VYR_DISKARCHIVE_RINGSIZE);
    }
    if (!m_pReadTimeRing) {
        m_pReadTimeRing = new VyrDataRing;
        m_pReadTimeRing->Create(VYR_DISKARCHIVE_RINGSIZE);
    }
    VYR_TRACE(0, "opened archive %u '%s' with %u entries.\n", m_ArchiveID, m_pFilename, h.m_DirEntryCount);
    return int(m_ArchiveID);
}

// An open that failed after the file was opened leaves the object closed again.
void VyrDiskArchive::FailOpen()
{
    // Releases everything Open acquired and resets each pointer and count to 0, so a second call
    // finds nothing left to release. The rings and the access log are left to CloseFile.
    delete m_pHeader;
    m_pHeader = 0;
    free(m_pFilename);
    m_pFilename = 0;
    free(m_pDirCache);
    m_pDirCache = 0;
    free(m_pFreeBlockList);
    m_pFreeBlockList = 0;
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = 0;
    m_FileFlags = DISKARCHIVE_FLAG_UNKNOWN;
    m_DirCacheSlots = 0;
    m_FreeBlockSlots = 0;
    m_FileSize = 0;
}

// CloseFile calls the hook with bGone 0, but only when a file was open.
void VyrDiskArchive::CloseFile()
{
    // Handles into this file are void from now on: the managers forget what they cached from
    // it, so that a file opened later in this place is never read through a stale handle.
    if (m_pFile) {
        for (unsigned i = 0; i < m_ManagerCount; i++)
            TellManager(m_pManagerList[i], this, 0);
    }
    FailOpen();
    // Closing the stream writes out any IDs still waiting in its buffer. Clearing the tried flag
    // lets the next open try the log again.
    if (m_pAccessLog)
        fclose(m_pAccessLog);
    m_pAccessLog = 0;
    m_bAccessLogTried = 0;
    if (m_pReadSizeRing) {
        m_pReadSizeRing->Destroy();
        delete m_pReadSizeRing;
        m_pReadSizeRing = 0;
    }
    if (m_pReadTimeRing) {
        m_pReadTimeRing->Destroy();
        delete m_pReadTimeRing;
        m_pReadTimeRing = 0;
    }
    // A startup ID changed since opening is dropped here with the flag.
    m_HeaderChanged = 0;
}

// Closes and deletes every archive behind this one.
void VyrDiskArchive::CloseChainBehind()
{
    // Always takes the current tail, so Remove only has to relink a predecessor. Close(0) on a
    // tail finds nothing behind it and closes just its file.
    while (m_pNext) {
        VyrDiskArchive* pLast = m_pNext;
        while (pLast->m_pNext)
            pLast = pLast->m_pNext;
        pLast->Close(0);
        pLast->Destroy();
        pLast->Remove();
        delete pLast;
    }
}

enumOK VyrDiskArchive::Close(unsigned ArchiveID)
{
    if (!VYR_ASSERT(m_LockCount == 0))
        return NOT_OK;
    // ID 0 closes everything from here on. This object's own ID closes only its file and keeps the
    // archives behind it.
    if (ArchiveID == 0) {
        CloseChainBehind();
        CloseFile();
        return OK;
    }
    if (ArchiveID == m_ArchiveID) {
        CloseFile();
        return OK;
    }
    // Another archive: it and every archive behind it go, so that the IDs stay consecutive.
    VyrDiskArchive* pTarget = m_pNext ? m_pNext->FindArchive(ArchiveID) : 0;
    if (!pTarget) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot close archive %d: not found", int(ArchiveID));
        return NOT_OK;
    }
    // pTarget was found behind this object, so it always has a predecessor.
    VyrDiskArchive* pBefore = pTarget->m_pPrev;
    pBefore->CloseChainBehind();
    return OK;
}

enumOK VyrDiskArchive::Destroy()
{
    // Every registered manager forgets what it cached; a manager attached to this very
    // archive detaches, one attached to the head of the chain only stops watching this one.
    unsigned Count = m_ManagerCount;
    // The loop works on a copy, so a hook call that changes m_pManagerList does not disturb the
    // loop.
    VyrResourceManager** pList = 0;
    if (Count) {
        pList = new VyrResourceManager*[Count];
        memcpy(pList, m_pManagerList, Count * sizeof(VyrResourceManager*));
    }
    for (unsigned i = 0; i < Count; i++)
        TellManager(pList[i], this, 1);
    delete[] pList;
    free(m_pManagerList);
    m_pManagerList = 0;
    m_ManagerCount = 0;
    // The chain behind is removed only after the managers were told about this archive.
    CloseChainBehind();
    CloseFile();
    return OK;
}

// --- look-up ---------------------------------------------------------------------------------

enumOK VyrDiskArchive::SearchDirectory(unsigned& ID)
{
    // Rejects the same four values as VyrIsValidResourceID. ID is both input and output: the found
    // index on OK, and otherwise the index where the ID would be inserted.
    if (!VYR_ASSERT(ID != 0) || !VYR_ASSERT(ID != 0xCDCDCDCDu) || !VYR_ASSERT(ID != 0xDDDDDDDDu) ||
        !VYR_ASSERT(ID != 0xFFFFFFFFu)) {
        ID = VYR_DISKARCHIVE_SEEKERROR;
        return NOT_OK;
    }
    VYR_TRACE(2, "File=%p ID=$%08X.\n", static_cast<void*>(m_pFile), ID);
    if (!m_pDirCache || !m_pHeader) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING,
                   "cannot search in VyrDiskArchive without a cache: not implemented");
        ID = VYR_DISKARCHIVE_SEEKERROR;
        return NOT_OK;
    }
    // Binary search over the directory, which is sorted strictly by ID.
    int Count = int(m_pHeader->m_DirEntryCount);
    int Low = 0, High = Count - 1, Mid = 0;
    while (Low <= High) {
        Mid = (Low + High) >> 1;
        uint32_t EntryID = m_pDirCache[Mid].m_ID;
        if (ID < EntryID)
            High = Mid - 1;
        else if (ID > EntryID)
            Low = Mid + 1;
        else {
            ID = unsigned(Mid);
            return OK;
        }
    }
    // With IDs {10,20,30}, searching 25 ends with Mid 2 at entry 30, giving 2. Searching 35 ends
    // with Mid 2 at entry 30, which is less than 35, giving 3. An empty directory gives 0.
    ID = (Count > 0 && m_pDirCache[Mid].m_ID < ID) ? unsigned(Mid + 1) : unsigned(Mid);
    return NOT_OK;
}

enumOK VyrDiskArchive::GetHandle(unsigned ID, VyrDiskArchiveHandle& Handle, unsigned ArchiveID)
{
    // A specific archive ID is passed down until the matching object, and only that object's
    // directory is searched.
    if (ArchiveID != 0 && ArchiveID != m_ArchiveID) {
        if (m_pNext)
            return m_pNext->GetHandle(ID, Handle, ArchiveID);
        Handle.m_ArchiveID = 0;
        Handle.m_BlockSize = 0;
        Handle.m_DirEntryIndex = ID;
        return NOT_OK;
    }
    unsigned Index = ID;
    if (SearchDirectory(Index) == OK) {
        Handle.m_ArchiveID = m_ArchiveID;
        Handle.m_DirEntryIndex = Index;
        Handle.m_BlockSize = m_pDirCache[Index].m_Length;
        return OK;
    }
    // With ID 0 the search continues down the chain, so the first archive that holds the ID wins
    // and shadows later ones.
    if (ArchiveID == 0 && m_pNext)
        return m_pNext->GetHandle(ID, Handle, 0);
    // A failed handle has archive ID 0 and size 0, and its index is the insertion point from the
    // last directory searched.
    Handle.m_ArchiveID = 0;
    Handle.m_BlockSize = 0;
    Handle.m_DirEntryIndex = Index;
    // Only archive 1 warns, so the warning appears when a search ends at archive 1: a chain of one
    // archive, or an explicit request for archive 1.
    if (m_ArchiveID == 1) {
        VYR_TRACE(0, "WARNING: requested ID $%X (%d) not found.\n", ID, int(ID));
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING,
                   "VyrDiskArchive::SearchDirectory() requested ID $%X (%d) not found", ID, int(ID));
    }
    return NOT_OK;
}

// --- loading ---------------------------------------------------------------------------------

void* VyrDiskArchive::Load(unsigned ID)
{
    // Meant for the head of the chain; it searches every archive and returns memory to be released
    // with free, ending in a zero byte.
    VYR_ASSERT(m_ArchiveID == 1);
    if (ID == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "trying to load resource with ID zero");
        return 0;
    }
    VyrDiskArchiveHandle Handle;
    if (GetHandle(ID, Handle, 0) != OK)
        return 0;
    return LoadFromHandle(Handle);
}

void* VyrDiskArchive::LoadFromHandle(VyrDiskArchiveHandle& Handle)
{
    // Handles are passed forward only, so a handle for an earlier archive is not found from a
    // later object.
    if (Handle.m_ArchiveID != m_ArchiveID) {
        if (m_pNext)
            return m_pNext->LoadFromHandle(Handle);
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "attempt to load from VyrDiskArchive using invalid handle");
        return 0;
    }
    if (!m_pFile || !m_pDirCache || !m_pHeader)
        return 0;
    // The handle's size must be at least the directory length, because a handle filled by an
    // earlier load may hold the expanded size. The size is then reset from the directory.
    if (!VYR_ASSERT(Handle.m_BlockSize > 0) || !VYR_ASSERT(Handle.m_DirEntryIndex < m_pHeader->m_DirEntryCount) ||
        !VYR_ASSERT(Handle.m_BlockSize >= m_pDirCache[Handle.m_DirEntryIndex].m_Length))
        return 0;
    const VyrDiskArchiveDirEntry& Entry = m_pDirCache[Handle.m_DirEntryIndex];
    Handle.m_BlockSize = Entry.m_Length;
    // LoadDirect is called here only to report the zero length.
    if (Entry.m_Length == 0) {
        LoadDirect(0, Handle.m_DirEntryIndex, 0, 0);  // reports the zero length
        return 0;
    }
    // A block that cannot lie inside the file is refused before anything is allocated.
    if (Entry.m_Offset == 0 || uint64_t(Entry.m_Offset) + Entry.m_Length > m_FileSize ||
        uint64_t(Entry.m_Offset) + Entry.m_Length > m_pHeader->m_TotalSize) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive could not load data (%s)",
                   "directory entry points outside the archive");
        VYR_TRACE(0, "Error at: Index=%d ID=$%x Offset=%06d Length=%06d.\n", int(Handle.m_DirEntryIndex), Entry.m_ID,
                  int(Entry.m_Offset), int(Entry.m_Length));
        return 0;
    }
    // One spare zero byte behind every block: text resources can be scanned safely.
    unsigned char* pBlock = static_cast<unsigned char*>(malloc(size_t(Entry.m_Length) + 1));
    if (!pBlock)
        return 0;
    pBlock[Entry.m_Length] = 0;
    if (LoadDirect(pBlock, Handle.m_DirEntryIndex, 0, Entry.m_Length) != OK) {
        free(pBlock);
        return 0;
    }
    // An uncompressed block is returned as read, with its spare zero byte.
    if (!VyrCompressionCodec::IsCompressed(pBlock, Entry.m_Length))
        return pBlock;

    uint32_t StoredLength = Entry.m_Length;
    unsigned char* pDecoded = 0;
    uint32_t Size = 0;
    // Decoding is tried only when the block covers the codec header and the stated size is
    // nonzero, below UINT32_MAX so that Size+1 cannot wrap, and within what the stream can yield.
    if (StoredLength >= VYR_COMPRESS_HEADER_SIZE) {
        Size = VyrCompressionCodec::GetOriginalSize(pBlock);
        if (Size != 0 && Size < UINT32_MAX && Size <= MaxExpandedSize(StoredLength - VYR_COMPRESS_HEADER_SIZE)) {
            // A fresh codec is made for each block with fixed table sizes; its output is released
            // with delete[].
            VyrCompressionCodec* pCodec = new VyrCompressionCodec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
            pDecoded = pCodec->Decode(pBlock, StoredLength);
            delete pCodec;
        }
    }
    // The decoded bytes are copied into a malloc buffer with a zero byte behind them, so every
    // block Load returns is released the same way whether it was compressed or not.
    free(pBlock);
    unsigned char* pResult = pDecoded ? static_cast<unsigned char*>(malloc(size_t(Size) + 1)) : 0;
    if (!pResult) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "Unable to decompress entry %d (archive %d, %d byte)",
                   int(Handle.m_DirEntryIndex), int(m_ArchiveID), int(StoredLength));
        delete[] pDecoded;
        return 0;
    }
    memcpy(pResult, pDecoded, Size);
    pResult[Size] = 0;
    delete[] pDecoded;
    // A 100-byte stored block that expands to 300 bytes leaves 300 in the handle and returns a
    // 301-byte buffer.
    Handle.m_BlockSize = Size;
    return pResult;
}

// Reads Length bytes starting at Offset within the block into the caller's buffer. The handle size
// must equal the directory length exactly, so a handle that carries an expanded size is refused.
enumOK VyrDiskArchive::LoadFromHandle(void* pDest, VyrDiskArchiveHandle Handle, unsigned Offset, unsigned Length)
{
    if (!pDest) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "Trying to load from archive to memory location NULL");
        return NOT_OK;
    }
    if (Handle.m_ArchiveID != m_ArchiveID) {
        if (m_pNext)
            return m_pNext->LoadFromHandle(pDest, Handle, Offset, Length);
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "attempt to load from VyrDiskArchive using invalid handle");
        return NOT_OK;
    }
    if (!m_pFile || !m_pDirCache || !m_pHeader)
        return NOT_OK;
    if (!VYR_ASSERT(Handle.m_BlockSize > 0) || !VYR_ASSERT(Handle.m_DirEntryIndex < m_pHeader->m_DirEntryCount) ||
        !VYR_ASSERT(Handle.m_BlockSize == m_pDirCache[Handle.m_DirEntryIndex].m_Length) ||
        !VYR_ASSERT(uint64_t(Offset) + Length <= Handle.m_BlockSize))
        return NOT_OK;
    const VyrDiskArchiveDirEntry& Entry = m_pDirCache[Handle.m_DirEntryIndex];
    // A length of 0 passes this check and is refused by LoadDirect.
    if (Length != 0 && (Entry.m_Offset == 0 || uint64_t(Entry.m_Offset) + Offset + Length > m_FileSize)) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive could not load data (%s)",
                   "directory entry points outside the archive");
        return NOT_OK;
    }
    if (LoadDirect(pDest, Handle.m_DirEntryIndex, Offset, Length) != OK)
        return NOT_OK;
    // The bytes just read are tested for the compressed-block mark. They stay in pDest, but the
    // call still returns NOT_OK.
    if (VyrCompressionCodec::IsCompressed(static_cast<unsigned char*>(pDest), Length)) {
        VYR_ASSERT_MSG(false, "loading compressed chunk but bypassing decompressor!");
        return NOT_OK;
    }
    return OK;
}

enumOK VyrDiskArchive::LoadDirect(void* pDest, unsigned Index, unsigned Offset, unsigned Length)
{
    // The index must name an entry in use; a failed search's SEEKERROR is caught here too.
    if (Index == VYR_DISKARCHIVE_SEEKERROR || !m_pHeader || Index >= m_pHeader->m_DirEntryCount) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrDiskArchive::Load(): request to load Index VYR_DISKARCHIVE_SEEKERROR.");
        return NOT_OK;
    }
    const VyrDiskArchiveDirEntry& Entry = m_pDirCache[Index];
    VYR_TRACE(0, "transfer %05d byte of ID $%08X to address $%p from offset %06d+%04d.\n", int(Length), Entry.m_ID,
              pDest, int(Entry.m_Offset), int(Offset));
    if (Length == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrDiskArchive::Load(): request to load block with length zero");
        return NOT_OK;
    }
    // Reads are refused while the archive is locked.
    if (m_LockCount != 0)
        return NOT_OK;

    // The access log lies beside the archive: "game.wad" logs to "game.log". An archive that
    // is itself named ".log" keeps no log, which would be appended to the archive file.
    if (!m_pAccessLog && !m_bAccessLogTried && m_pFilename) {
        // The flag limits this to one attempt per open, even when the log cannot be created.
        m_bAccessLogTried = 1;
        const char* pName = 0;
        const char* pExt = 0;
        if (VyrAnalyzePath(m_pFilename, pName, pExt) == OK && pExt && strcasecmp(pExt, ".log") != 0) {
            // pExt points into m_pFilename at the extension's dot. "data/game.wad" gives Stem 9,
            // and 5 more bytes hold ".log" and its terminator.
            size_t Stem = size_t(pExt - m_pFilename);
            char* pLogName = static_cast<char*>(malloc(Stem + 5));
            if (pLogName) {
                memcpy(pLogName, m_pFilename, Stem);
                memcpy(pLogName + Stem, ".log", 5);
                m_pAccessLog = fopen(pLogName, "a+");
                free(pLogName);
                if (m_pAccessLog)
                    fprintf(m_pAccessLog, "\n%d\n", 0);
                // The flush clock starts even when the log failed to open.
                m_AccessLogFlushTime = VyrPhysicalTimer::GetTime();
            }
        }
    }
    VyrKeepAlive();
    unsigned Start = VyrPhysicalTimer::GetTime();
    // The access log is written through its stream's buffer and flushed when a second has
    // passed since the last flush, and when the archive closes.
    if (m_pAccessLog) {
        fprintf(m_pAccessLog, "%d\n", int(Entry.m_ID));
        // Unsigned subtraction stays correct when the timer wraps: a flush at 4294967000 followed
        // by Start 500 gives 796 ms.
        if (Start - m_AccessLogFlushTime >= 1000u) {
            fflush(m_pAccessLog);
            m_AccessLogFlushTime = Start;
        }
    }

    // One positioned read per piece; a block larger than a piece serves the kernel's keep-alive
    // between its pieces.
    unsigned Done = 0;
    // Every piece is read at its absolute position, Entry.m_Offset + Offset + Done. With 2.5
    // pieces of data the loop reads two full pieces and a half.
    uint64_t Position = uint64_t(Entry.m_Offset) + Offset;
    unsigned char* pOut = static_cast<unsigned char*>(pDest);
    while (Done < Length) {
        unsigned Piece = Length - Done < VYR_DISKARCHIVE_PIECESIZE ? Length - Done : VYR_DISKARCHIVE_PIECESIZE;
        size_t Got = VyrPlatformReadAt(m_pFile, Position + Done, pOut + Done, Piece);
        Done += unsigned(Got);
        // The first short piece ends the loop, and Done then falls short of Length.
        if (Got != Piece)
            break;
        if (Done < Length)
            VyrKeepAlive();
    }
    if (Done != Length) {
        // The platform's error text is used when it has one; otherwise the shortfall is reported
        // as end of file.
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive could not load data (%s)",
                   VyrPlatformGetLastError() ? VyrPlatformGetErrorText(VyrPlatformGetLastError())
                                             : "unexpected end of file");
        VYR_TRACE(0, "Error at: Index=%d ID=$%x Offset=%06d Length=%06d.\n", int(Index), Entry.m_ID, int(Entry.m_Offset),
                  int(Length));
        return NOT_OK;
    }
    // Only successful reads are counted and timed.
    unsigned Elapsed = VyrPhysicalTimer::GetTime() - Start;
    m_LoadCount++;
    // The slow-access note gives the block's full directory length in kB, which may differ from
    // the bytes read in this call.
    if (Elapsed > VYR_DISKARCHIVE_SLOWACCESS)
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "slow access warning: loaded ID %d (%d kB) in %d ms",
                   int(Entry.m_ID), int(Entry.m_Length / 1024u), int(Elapsed));
    VYR_TRACE(0, "read %d byte in %d ms\n", int(Length), int(Elapsed));
    // The rings take int samples, so sizes and times are clamped to INT_MAX.
    if (m_pReadSizeRing)
        m_pReadSizeRing->Insert(int(Length > INT_MAX ? INT_MAX : Length));
    if (m_pReadTimeRing)
        m_pReadTimeRing->Insert(int(Elapsed > INT_MAX ? INT_MAX : Elapsed));
    VyrKeepAlive();
    return OK;
}

// --- header figures --------------------------------------------------------------------------

int VyrDiskArchive::GetVersion(unsigned ArchiveID)
{
    // The lookup starts at this object; ID 0 means the first open archive. Without a header the
    // answer is 0.
    VyrDiskArchive* p = FindArchive(ArchiveID);
    return (p && p->m_pHeader) ? int(p->m_pHeader->m_Version) : 0;
}

unsigned VyrDiskArchive::GetStartupID(unsigned ArchiveID)
{
    VyrDiskArchive* p = FindArchive(ArchiveID);
    return (p && p->m_pHeader) ? p->m_pHeader->m_StartupID : 0;
}

// The change stays in memory and sets m_HeaderChanged only when the value really changes.
void VyrDiskArchive::SetStartupID(unsigned ID, unsigned ArchiveID)
{
    VyrDiskArchive* p = FindArchive(ArchiveID);
    if (!p || !p->m_pHeader)
        return;
    if (p->m_pHeader->m_StartupID != ID) {
        p->m_pHeader->m_StartupID = ID;
        p->m_HeaderChanged = 1;
    }
}

// The pointer goes into the cache, which FailOpen frees when the archive closes. Count is the
// number of entries in use.
enumOK VyrDiskArchive::GetDirectory(VyrDiskArchiveDirEntry*& pDir, unsigned& Count, unsigned ArchiveID)
{
    VyrDiskArchive* p = FindArchive(ArchiveID);
    if (!p || !p->m_pFile || !p->m_pDirCache || !p->m_pHeader)
        return NOT_OK;
    pDir = p->m_pDirCache;
    Count = p->m_pHeader->m_DirEntryCount;
    return OK;
}

// True only when the archive was opened for update and "r+b" succeeded.
int VyrDiskArchive::IsWriteable(unsigned ArchiveID)
{
    VyrDiskArchive* p = FindArchive(ArchiveID);
    return p && p->m_pFile && p->m_pDirCache && p->m_FileFlags == DISKARCHIVE_FLAG_READWRITE;
}

int VyrDiskArchive::IsAvailable(unsigned ArchiveID)
{
    VyrDiskArchive* p = FindArchive(ArchiveID);
    return p && p->m_pFile && p->m_pDirCache;
}

// Counts, from this object on, the archives that hold a file and a directory.
int VyrDiskArchive::GetArchiveCount()
{
    int Count = 0;
    for (VyrDiskArchive* p = this; p; p = p->m_pNext)
        Count += (p->m_pFile && p->m_pDirCache) ? 1 : 0;
    return Count;
}

// ID 0 sums every archive from here on; objects without a header add nothing. Bytes uses the
// header's total size, which may have been repaired during Open.
void VyrDiskArchive::GetStats(unsigned& Entries, unsigned& Bytes, unsigned ArchiveID)
{
    Entries = 0;
    Bytes = 0;
    for (VyrDiskArchive* p = this; p; p = p->m_pNext) {
        if (ArchiveID != 0 && p->m_ArchiveID != ArchiveID)
            continue;
        if (p->m_pHeader) {
            Entries += p->m_pHeader->m_DirEntryCount;
            Bytes += p->m_pHeader->m_TotalSize;
        }
    }
}

// --- statistics ------------------------------------------------------------------------------

void VyrDiskArchive::ProcessStatistics(unsigned ArchiveID)
{
    // A specific ID is passed down to its archive. ID 0 first processes the archives behind this
    // one, then this one.
    if (ArchiveID != 0 && ArchiveID != m_ArchiveID) {
        if (m_pNext)
            m_pNext->ProcessStatistics(ArchiveID);
        return;
    }
    if (ArchiveID == 0 && m_pNext)
        m_pNext->ProcessStatistics(0);
    if (!m_pReadSizeRing || !m_pReadTimeRing)
        return;
    m_pReadSizeRing->Process();
    m_pReadTimeRing->Process();
    // Throughput in bytes per second: 2,000,000 bytes in 500 ms gives 4,000,000. T is kept at
    // least 1 so the division never takes 0.
    int64_t T = m_pReadTimeRing->GetSum();
    if (T < 1)
        T = 1;
    int64_t Throughput = int64_t(m_pReadSizeRing->GetSum()) * 1000 / T;
    m_Throughput = Throughput > INT_MAX ? INT_MAX : int(Throughput);
    m_AccessLatency = 0;
    // The line through the average and the largest sample, taken at size 0.
    double dS = double(m_pReadSizeRing->GetMaximum()) - double(m_pReadSizeRing->GetAverage());
    double dT = double(m_pReadTimeRing->GetMaximum()) - double(m_pReadTimeRing->GetAverage());
    if (dS != 0) {
        double Latency = double(m_pReadTimeRing->GetAverage()) -
                         double(int64_t(double(m_pReadSizeRing->GetAverage()) * (dT / dS)));
        m_AccessLatency = Latency < 0 ? 0 : (Latency > INT_MAX ? INT_MAX : int(Latency));
    }
}

// --- resource managers -----------------------------------------------------------------------

enumOK VyrDiskArchive::ResourceManagerRegister(VyrResourceManager* pManager)
{
    // Adds the manager to this archive and each one behind it that lacks it, so it is never listed
    // twice. If realloc fails, the archives already done keep it.
    if (!VYR_ASSERT(pManager != 0))
        return NOT_OK;
    for (VyrDiskArchive* p = this; p; p = p->m_pNext) {
        int Known = 0;
        for (unsigned i = 0; i < p->m_ManagerCount; i++)
            Known |= p->m_pManagerList[i] == pManager;
        if (Known)
            continue;
        VyrResourceManager** pNew = static_cast<VyrResourceManager**>(
            realloc(p->m_pManagerList, (p->m_ManagerCount + 1) * sizeof(VyrResourceManager*)));
        if (!pNew)
            return NOT_OK;
        p->m_pManagerList = pNew;
        p->m_pManagerList[p->m_ManagerCount++] = pManager;
    }
    return OK;
}

// Removes the first entry for the manager in each archive from here on. OK only when this object
// listed it: a manager known only to archive 2, unregistered through archive 1, is removed yet
// gives NOT_OK.
enumOK VyrDiskArchive::ResourceManagerUnregister(VyrResourceManager* pManager)
{
    enumOK Result = NOT_OK;
    for (VyrDiskArchive* p = this; p; p = p->m_pNext) {
        for (unsigned i = 0; i < p->m_ManagerCount; i++) {
            if (p->m_pManagerList[i] != pManager)
                continue;
            memmove(p->m_pManagerList + i, p->m_pManagerList + i + 1,
                    (p->m_ManagerCount - i - 1) * sizeof(VyrResourceManager*));
            p->m_ManagerCount--;
            if (p == this)
                Result = OK;
            break;
        }
        // An emptied list is released, so a list with no managers is always null.
        if (p->m_ManagerCount == 0) {
            free(p->m_pManagerList);
            p->m_pManagerList = 0;
        }
    }
    return Result;
}

// --- consistency -----------------------------------------------------------------------------

int VyrDiskArchive::IsValid(int)
{
    // &= lets every check run and report, instead of stopping at the first failure. The call
    // recurses down the chain, so on the head it checks all archives.
    int Valid = 1;
    Valid &= VYR_ASSERT(m_ArchiveID > 0);
    if (!m_pPrev) {
        Valid &= VYR_ASSERT(m_ArchiveID == 1);
    } else {
        Valid &= VYR_ASSERT(m_pPrev->m_pNext == this);
        Valid &= VYR_ASSERT(m_ArchiveID == m_pPrev->m_ArchiveID + 1);
    }
    if (m_pNext) {
        Valid &= VYR_ASSERT(m_pNext->m_pPrev == this);
        Valid &= VYR_ASSERT(m_ArchiveID == m_pNext->m_ArchiveID - 1);
    }

    // A closed object must hold nothing that Open acquires.
    if (!m_pFile) {
        Valid &= VYR_ASSERT(m_pDirCache == 0);
        Valid &= VYR_ASSERT(m_pHeader == 0);
        Valid &= VYR_ASSERT(m_pFilename == 0);
        Valid &= VYR_ASSERT(m_pFreeBlockList == 0);
        Valid &= VYR_ASSERT(m_FileFlags == DISKARCHIVE_FLAG_UNKNOWN);
    } else {
        Valid &= VYR_ASSERT(m_pFilename != 0);
        if (!m_pHeader) {
            Valid &= VYR_ASSERT(m_pFile == 0);
        } else {
            const VyrDiskArchiveHeader& h = *m_pHeader;
            Valid &= VYR_ASSERT(h.m_Version == VYR_DISKARCHIVE_HEADER_VERSION);
            Valid &= VYR_ASSERT(h.m_Flags == 0);
            Valid &= VYR_ASSERT(h.m_DirCheckSum == 0);
            if (!m_pDirCache) {
                VYR_ASSERT(h.m_DirEntryCount == 0 && h.m_DirSlots == 0 && h.m_DirOffset == 0);
                VYR_ASSERT(m_DirCacheSlots == 0);
                VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrDiskArchive '%s' has no directory cache",
                           m_pFilename ? m_pFilename : "");
                Valid = 0;
            } else {
                // Header, reserved slots and blocks must fit the total size. Ten directory slots
                // and two free-block slots give 44 + 120 + 16 = 180 before the block lengths are
                // added.
                uint64_t Used = VYR_DISKARCHIVE_HEADER_SIZE + uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * h.m_DirSlots +
                                uint64_t(VYR_DISKARCHIVE_FREEBLOCK_SIZE) * h.m_FreeBlockSlots;
                // The loop is bounded by both the entry count and the cache size.
                for (uint32_t i = 0; i < h.m_DirEntryCount && i < m_DirCacheSlots; i++) {
                    const VyrDiskArchiveDirEntry& e = m_pDirCache[i];
                    if (i > 0)
                        Valid &= VYR_ASSERT_MSG(m_pDirCache[i - 1].m_ID < e.m_ID, "directory sorted by ID");
                    Valid &= VYR_ASSERT(e.m_Length > 0);
                    Valid &= VYR_ASSERT(e.m_Offset > 0);
                    Valid &= VYR_ASSERT(uint64_t(e.m_Offset) + e.m_Length <= h.m_TotalSize);
                    Used += e.m_Length;
                }
                Valid &= VYR_ASSERT_MSG(Used <= h.m_TotalSize, "header, directory, free list and blocks fit in total size");
                if (m_pFreeBlockList) {
                    for (uint32_t i = 0; i < h.m_FreeBlockCount && i < m_FreeBlockSlots; i++) {
                        const VyrDiskArchiveFreeBlock& f = m_pFreeBlockList[i];
                        if (i > 0)
                            Valid &= VYR_ASSERT_MSG(m_pFreeBlockList[i - 1].m_ByteSize <= f.m_ByteSize,
                                                    "free-block list sorted by size");
                        Valid &= VYR_ASSERT(f.m_Offset > 0);
                        Valid &= VYR_ASSERT(f.m_Offset != 0xCDCDCDCDu);
                        Valid &= VYR_ASSERT(f.m_ByteSize != 0xCDCDCDCDu);
                    }
                    Valid &= VYR_ASSERT(h.m_FreeBlockCount <= m_FreeBlockSlots);
                } else {
                    Valid &= VYR_ASSERT(h.m_FreeBlockCount == 0);
                    Valid &= VYR_ASSERT(m_FreeBlockSlots == 0);
                }
                Valid &= VYR_ASSERT(h.m_FreeBlockCount <= h.m_FreeBlockSlots);
                Valid &= VYR_ASSERT(h.m_DirEntryCount <= m_DirCacheSlots);
            }
        }
    }
    if (m_pNext)
        Valid &= m_pNext->IsValid(0);
    return Valid;
}

// Installing a null hook silences TellManager, since it checks the hook before calling.
void VyrDiskArchiveSetManagerHook(VyrDiskArchiveManagerHook pfnHook) { static_pfnManagerHook = pfnHook; }
