// resmanag.h -- VyrResourceManager: the cache between the game and its disk archives, spread
// over 32 buckets (VyrResourceBucket) by the low five bits of the resource ID. Builds on the
// engine objects, the disk archive chain, the physical timer and the keep-alive hook.
//
// Clients ask for an ID together with a cache time: keep forever, hand the data over (detach),
// lock until released, return only if already loaded, or keep for that many milliseconds.
// Once a second the manager unloads what has expired and, 8192 ms later, forgets the entry.
// A failed look-up is remembered, so a missing resource costs one archive search per quiet
// period of 8192 ms rather than one per request.
#ifndef VYR_RESMANAG_H
#define VYR_RESMANAG_H

#include "vyrcore/debug/debug.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/timer/timer.h"

#include <stdint.h>

// Cache times: the four named values, or any larger value as milliseconds to keep the data.
enum enumVyrCacheTime : uint32_t {
    VYR_CACHETIME_FOREVER = 0,   // keep until flushed
    VYR_CACHETIME_DETACH = 1,    // the caller takes the data; the entry forgets it
    VYR_CACHETIME_LOCK = 2,      // keep until the matching ReleaseResource
    VYR_CACHETIME_IFLOADED = 3   // only if already loaded; never loads, never makes an entry
};
// The default cache time, and the wait before a failed resource is looked up again.
#define VYR_CACHETIME_DEFAULT 8192u
#define VYR_RESOURCE_RETRYDELAY 8192u
#define VYR_RESOURCE_BUCKETS 32
#define VYR_RESOURCE_SLOTSTEP 8

class VyrResourceManager;

struct VyrResourceEntry {
    unsigned ID;
    // Where it lies, with the stored length. m_DirEntryIndex = VYR_DISKARCHIVE_SEEKERROR marks
    // an entry whose look-up or load failed, or whose archive was invalidated.
    VyrDiskArchiveHandle Handle;
    unsigned LastUse;    // time of the last request (ms)
    unsigned KeepUntil;  // the data stays until then; for a failed entry, the next attempt
    void* pData;         // owned unless detached; null when not loaded
    unsigned UserCount;  // locks held
    unsigned Size;       // size of the (expanded) data in bytes
};

// One cache line each: a hit reads the bucket's index fields from one line.
class VYR_EXPORT VyrResourceBucket {
public:
    VyrResourceBucket();
    ~VyrResourceBucket();
    VyrResourceBucket(const VyrResourceBucket&) = delete;
    VyrResourceBucket& operator=(const VyrResourceBucket&) = delete;

    // pSize, when given, receives the size of the data returned (0 with no data).
    void* GetResource(unsigned ID, unsigned CacheTime, unsigned* pSize = nullptr);
    void ReleaseResource(unsigned ID);
    enumOK ResubstituteResource(unsigned ID, void* pData, unsigned Size = 0);
    // Expiry: unloads entries whose time is up, forgets unloaded ones, trims the array.
    void Compress();
    // Drops every entry nobody has locked.
    void CacheFlush();
    // Drops every entry (reporting the locked ones) and the memory: the bucket is as new.
    void Clear();
    // As CacheFlush, and locked entries are marked to be looked up afresh.
    void CacheInvalidate();
    void ReduceSize();
    int CheckConsistency();
    void Dump(FILE* pFile);

    void SetManager(VyrResourceManager* pManager) { m_pManager = pManager; }
    VyrResourceManager* GetManager() const { return m_pManager; }
    unsigned GetEntryCount() const { return m_EntryCount; }
    unsigned GetSlotCount() const { return m_SlotCount; }
    unsigned GetCacheSize() const { return m_CacheSize; }
    // The entry of an ID, or null; for inspection.
    const VyrResourceEntry* FindEntry(unsigned ID) const;
    // The hit of a request, answered inline: the data of a loaded entry found through an
    // up-to-date index, with its last use and cache time applied as GetResource applies them;
    // null when the request needs GetResource (a stale index, no entry, an entry without data).
    // Not for VYR_CACHETIME_DETACH.
    void* GetLoaded(unsigned ID, unsigned CacheTime, unsigned Now, unsigned* pSize);
    // Now + Delay, or 0xFFFFFFFF when the sum does not fit.
    static unsigned TimeAfter(unsigned Now, unsigned Delay)
    {
        unsigned Sum;
        return __builtin_add_overflow(Now, Delay, &Sum) ? 0xFFFFFFFFu : Sum;
    }
    // What a request's cache time does to an entry that holds data (not DETACH).
    static void KeepByCacheTime(VyrResourceEntry& Entry, unsigned CacheTime, unsigned Now)
    {
        switch (CacheTime) {
        case VYR_CACHETIME_FOREVER:
            Entry.KeepUntil = 0xFFFFFFFFu;
            break;
        case VYR_CACHETIME_LOCK:
            Entry.UserCount++;
            break;
        case VYR_CACHETIME_IFLOADED:
            // A look that loads nothing does not shorten the time the data was cached for.
            break;
        default:
            Entry.KeepUntil = TimeAfter(Now, CacheTime);
            break;
        }
    }

private:
    int Search(unsigned ID, int& Mid) const;
    void RebuildIndex() const;
    // A request that the index cannot answer with loaded data: look-up, insertion, loading.
    void* GetResourceFull(unsigned ID, unsigned CacheTime, unsigned* pSize, unsigned Now);
    void RemoveAt(unsigned Index);
    VyrResourceEntry* LoadEntry(unsigned ID, unsigned Now, int bLookUp);

    alignas(64) VyrResourceManager* m_pManager;
    VyrResourceEntry* m_pEntries;
    unsigned m_EntryCount;
    unsigned m_SlotCount;
    unsigned m_CacheSize;
    // Beside the sorted array, an open-addressed table of where entries end in the array (in
    // bytes; 0 = empty slot) finds the entry of a request in constant time. It is rebuilt at
    // the first search after the array changed shape (an entry inserted or removed); the IDs
    // that are never valid are left to the binary search.
    // While the table does not match the array, the bucket looks through an empty one.
    typedef unsigned IndexSlot;
    mutable IndexSlot* m_pIndex;             // the table's memory
    mutable const IndexSlot* m_pFreshIndex;  // m_pIndex while it matches the array
    mutable unsigned m_IndexSize;            // slots of m_pIndex
    mutable unsigned m_IndexMask;            // slots - 1
    mutable unsigned m_IndexShift;           // 32 - log2(slots)
    static const IndexSlot static_EmptyIndex[16];
    void MarkIndexStale() const
    {
        m_pFreshIndex = static_EmptyIndex;
        m_IndexMask = 15;
        m_IndexShift = 28;
    }
    int IsIndexFresh() const { return m_pFreshIndex != static_EmptyIndex; }
    VyrResourceEntry* EntryEndingAt(unsigned End) const
    {
        return reinterpret_cast<VyrResourceEntry*>(reinterpret_cast<char*>(m_pEntries) + End) - 1;
    }

    // The home slot of an ID: the IDs of a bucket differ in the bits above the bucket number,
    // and 32 x this factor is the golden ratio in 32 bits, so consecutive IDs land far apart
    // (a table at most half full holds them without a clash).
    static unsigned HashSlot(unsigned ID, unsigned Shift) { return (ID * 0x04F1BBCDu) >> Shift; }
};

class VYR_EXPORT VyrResourceManager : public VyrEngineObject {
    VYR_DECLARE_CLASS(VyrResourceManager)
public:
    VyrResourceManager();
    ~VyrResourceManager() override;

    enumOK Create() override;
    enumOK Destroy() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_RESOURCEMANAGER; }
    enumOK EverySecond() override;
    void Dump() override;
    int IsValid() override;

    // Attaches the archive chain (null detaches), registering with it.
    enumOK SetDiskArchive(VyrDiskArchive* pArchive);
    VyrDiskArchive* GetDiskArchive() const { return m_pDiskArchive; }

    // CacheTime: one of enumVyrCacheTime, or milliseconds (>= 4) to keep the data. The data
    // is followed by a zero byte not counted in its size (text resources end in a NUL).
    void* GetResource(unsigned ID, unsigned CacheTime)
    {
        unsigned Size;
        return GetResourceWithSize(ID, CacheTime, Size);
    }
    virtual void* GetResource(unsigned ID) { return GetResource(ID, VYR_CACHETIME_DEFAULT); }
    // As GetResource, and Size receives the size of the data in bytes (0 when there is none):
    // every reader of a record checks what it reads against it. A hit inside a play-loop
    // cycle is served inline; everything else takes RequestResource.
    void* GetResourceWithSize(unsigned ID, unsigned CacheTime, unsigned& Size)
    {
        // Inside a cycle whose clock has been read, with traces off; without Create the buckets
        // are empty, so the look-up misses.
        unsigned Now;
        if (VyrPhysicalTimer::PeekCycleTime(Now) && CacheTime != VYR_CACHETIME_DETACH && !VyrDebugTraceOn(0)) {
            VyrResourceBucket* pBucket = m_Buckets + (ID & (VYR_RESOURCE_BUCKETS - 1));
            if (void* pData = pBucket->GetLoaded(ID, CacheTime, Now, &Size))
                return pData;
        }
        return RequestResource(ID, CacheTime, Size);
    }
    // The whole request: checks, keep-alive, look-up, loading.
    void* RequestResource(unsigned ID, unsigned CacheTime, unsigned& Size);
    void ReleaseResource(unsigned ID);
    // Replaces the cached data of an unlocked, loaded resource; the cache owns pData then.
    // Size is the new data's size in bytes: the readers check records against it, so data
    // given without its size reads as empty to them.
    enumOK ResubstituteResource(unsigned ID, void* pData, unsigned Size = 0);
    // Frees a block obtained with VYR_CACHETIME_DETACH or loaded from an archive.
    static void ReleaseMemory(void* p);
    enumOK CacheFlush();
    void ComputeCacheSize();
    // Called by an archive that goes away: everything cached is forgotten or marked.
    enumOK ArchiveInvalidated();
    enumOK DetachArchive();
    void* GetResourceAsync(unsigned ID, unsigned Flags);

    unsigned GetEntryCount() const { return m_EntryCount; }
    unsigned GetSlotCount() const { return m_SlotCount; }
    unsigned GetCacheSize() const { return m_CacheSize; }
    int GetBucketCount() const { return m_BucketCount; }
    VyrResourceBucket* GetBucket(int Index) const;

private:
    VyrResourceBucket m_Buckets[VYR_RESOURCE_BUCKETS];
    VyrResourceBucket* m_pBuckets;  // m_Buckets between Create and Destroy, else null
    int m_BucketCount;
    unsigned m_EntryCount;
    unsigned m_SlotCount;
    unsigned m_CacheSize;
    VyrDiskArchive* m_pDiskArchive;
};

inline void* VyrResourceBucket::GetLoaded(unsigned ID, unsigned CacheTime, unsigned Now, unsigned* pSize)
{
    const IndexSlot* const pIndex = m_pFreshIndex;
    const char* const pEntries = reinterpret_cast<const char*>(m_pEntries);
    for (size_t Slot = HashSlot(ID, m_IndexShift);; Slot = (Slot + 1) & m_IndexMask) {
        const size_t End = pIndex[Slot];
        if (!End)
            return 0;
        VyrResourceEntry& Entry = *const_cast<VyrResourceEntry*>(
            reinterpret_cast<const VyrResourceEntry*>(pEntries + End - sizeof(VyrResourceEntry)));
        if (Entry.ID != ID)
            continue;
        if (!Entry.pData)
            return 0;
        Entry.LastUse = Now;
        if (pSize)
            *pSize = Entry.Size;
        KeepByCacheTime(Entry, CacheTime, Now);
        return Entry.pData;
    }
}

#endif
