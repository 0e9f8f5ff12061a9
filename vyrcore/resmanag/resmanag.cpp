// resmanag.cpp -- the resource cache: 32 buckets of entries sorted by ID, cache times, locks,
// hand-over, expiry, flushing and invalidation. Builds on the disk archive chain, the physical
// timer and the keep-alive hook.
//
// An entry goes: new (failed mark, no data) -> loaded -> unloaded when its time is up (handle
// kept, forgotten 8192 ms later) -> removed. A failed entry waits 8192 ms without requests
// before the archive is searched again; a locked entry never expires and is freed when its
// last user releases it.
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/error/report.h"
#include "vyrcore/timer/timer.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrResourceManager, VyrEngineObject, "ResManag.cpp")

namespace {
// Invalidation uses the same seek-error mark, so a locked entry that CacheInvalidate kept also
// reads as failed here, and ReleaseResource removes it when its last lock goes.
int IsFailed(const VyrResourceEntry& e) { return e.Handle.m_DirEntryIndex == VYR_DISKARCHIVE_SEEKERROR; }

// The next attempt is Now plus the retry delay, saturated by TimeAfter: a failure at 1000 ms gives
// KeepUntil 9192.
void MarkFailed(VyrResourceEntry& e, unsigned Now)
{
    e.Handle.m_DirEntryIndex = VYR_DISKARCHIVE_SEEKERROR;
    e.KeepUntil = VyrResourceBucket::TimeAfter(Now, VYR_RESOURCE_RETRYDELAY);
}

// One dump line into the manager's protocol.
void DumpLine(const VyrObject* pObject, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
// Lines longer than the 256-byte buffer are cut by vsnprintf, which still ends them with a NUL,
// before they go to the object's log.
void DumpLine(const VyrObject* pObject, const char* pFormat, ...)
{
    char Line[256];
    va_list args;
    va_start(args, pFormat);
    vsnprintf(Line, sizeof(Line), pFormat, args);
    va_end(args);
    pObject->Log(Line);
}
}  // namespace

// --- buckets ---------------------------------------------------------------------------------

VyrResourceBucket::VyrResourceBucket()
    : m_pManager(0), m_pEntries(0), m_EntryCount(0), m_SlotCount(0), m_CacheSize(0), m_pIndex(0), m_pFreshIndex(0),
      m_IndexSize(0), m_IndexMask(0), m_IndexShift(0)
{
    // The stale state points at the static all-zero table with mask 15 and shift 28, so HashSlot
    // yields 0..15 and GetLoaded, which reads m_pFreshIndex without a check, meets an empty slot
    // at once and returns null even before the first entry exists.
    MarkIndexStale();
}

const VyrResourceBucket::IndexSlot VyrResourceBucket::static_EmptyIndex[16] = {};

VyrResourceBucket::~VyrResourceBucket() { Clear(); }

// Each entry's data is freed even when it is still locked; locked entries are only reported first.
void VyrResourceBucket::Clear()
{
    for (unsigned i = 0; i < m_EntryCount; i++) {
        VyrResourceEntry& e = m_pEntries[i];
        if (e.UserCount)
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "Resource $%0X still has %d users at VyrResourceBucket destructor", e.ID, int(e.UserCount));
        free(e.pData);
    }
    free(m_pEntries);
    free(m_pIndex);
    m_pEntries = 0;
    m_EntryCount = m_SlotCount = m_CacheSize = 0;
    m_pIndex = 0;
    m_IndexSize = 0;
    // m_pIndex has just been freed, and this keeps m_pFreshIndex from still pointing into it.
    MarkIndexStale();
}

// Size is the smallest power of two, at least 16, that is no less than twice the entry count; each
// doubling lowers Shift by one, so HashSlot keeps the top log2(Size) bits. With 20 entries: 16 and
// 32 are below 40, so Size is 64 and Shift 26.
void VyrResourceBucket::RebuildIndex() const
{
    // At most half full, so a probe seldom meets another ID first.
    unsigned Size = 16, Shift = 28;
    while (Size < 2 * m_EntryCount) {
        Size *= 2;
        Shift--;
    }
    // A table of the same size is reused and cleared. When allocation fails, the index stays
    // stale, so every Search falls back to the binary search.
    if (!m_pIndex || Size != m_IndexSize) {
        free(m_pIndex);
        m_pIndex = static_cast<IndexSlot*>(malloc(Size * sizeof(IndexSlot)));
        m_IndexSize = m_pIndex ? Size : 0;
        if (!m_pIndex)
            return;  // the binary search serves alone
    }
    memset(m_pIndex, 0, Size * sizeof(IndexSlot));
    const unsigned Mask = Size - 1;
    for (unsigned i = 0; i < m_EntryCount; i++) {
        // Entries whose ID fails VyrIsValidResourceID get no slot and are found only by the binary
        // search.
        if (!VyrIsValidResourceID(m_pEntries[i].ID))
            continue;
        unsigned Slot = HashSlot(m_pEntries[i].ID, Shift);
        // This is linear probing with wrap-around through the mask; the table is at most half
        // full, so a free slot always exists.
        while (m_pIndex[Slot])
            Slot = (Slot + 1) & Mask;
        // The slot stores the byte offset of the entry's end, (i+1)*sizeof, so 0 can mean empty.
        // Because the offset is relative to m_pEntries, a move of the array by realloc in
        // ReduceSize leaves the table valid.
        m_pIndex[Slot] = unsigned((i + 1) * sizeof(VyrResourceEntry));
    }
    // Fresh pointer, mask and shift are set together after the table is filled, so GetLoaded never
    // sees the new table with the old mask.
    m_pFreshIndex = m_pIndex;
    m_IndexMask = Mask;
    m_IndexShift = Shift;
}

// The index finds an entry that is there; otherwise (or without an index) the binary search
// with signed bounds runs, and Mid ends at the last position it compared.
int VyrResourceBucket::Search(unsigned ID, int& Mid) const
{
    // The table is rebuilt lazily here, at the first search after an insertion or removal marked
    // it stale.
    if (!IsIndexFresh())
        RebuildIndex();
    if (IsIndexFresh()) {
        const IndexSlot* pIndex = m_pFreshIndex;
        // A probe stops at the first empty slot. A miss through the index still runs the binary
        // search, because GetResourceFull needs the Mid it leaves behind to find the insertion
        // point.
        for (unsigned Slot = HashSlot(ID, m_IndexShift); pIndex[Slot]; Slot = (Slot + 1) & m_IndexMask) {
            if (EntryEndingAt(pIndex[Slot])->ID == ID) {
                Mid = int(EntryEndingAt(pIndex[Slot]) - m_pEntries);
                return 1;
            }
        }
    }
    // Signed bounds let an empty bucket end with High = -1 and Mid = 0. On a miss, Mid is the last
    // compared position, which may lie on either side of the ID. With IDs [32, 96], searching 64
    // ends at Mid 1 (ID 96), and searching 128 also ends at Mid 1 (ID 96).
    int Low = 0, High = int(m_EntryCount) - 1;
    Mid = 0;
    while (Low <= High) {
        Mid = (Low + High) >> 1;
        if (m_pEntries[Mid].ID < ID)
            Low = Mid + 1;
        else if (m_pEntries[Mid].ID > ID)
            High = Mid - 1;
        else
            return 1;
    }
    return 0;
}

const VyrResourceEntry* VyrResourceBucket::FindEntry(unsigned ID) const
{
    int Mid;
    return (m_pEntries && Search(ID, Mid)) ? &m_pEntries[Mid] : 0;
}

// The entry's data is not freed here, so callers free it first. The shift changes the array's
// shape, so the index offsets are void.
void VyrResourceBucket::RemoveAt(unsigned Index)
{
    memmove(m_pEntries + Index, m_pEntries + Index + 1, (m_EntryCount - Index - 1) * sizeof(VyrResourceEntry));
    m_EntryCount--;
    MarkIndexStale();
}

// Loads the block of an entry, looking its ID up in the whole chain first when asked to. The
// entry keeps the handle with the stored length; Size gets the expanded length. The read calls
// the kernel's keep-alive, whose callbacks may ask this bucket for other resources and move
// its array, so no reference into the array is held across it: the entry is found again
// afterwards (null when it is gone or the load failed).
VyrResourceEntry* VyrResourceBucket::LoadEntry(unsigned ID, unsigned Now, int bLookUp)
{
    int Mid;
    if (!Search(ID, Mid))
        return 0;
    // The handle is copied by value because the array may move during the archive calls below.
    VyrDiskArchiveHandle Handle = m_pEntries[Mid].Handle;
    VyrDiskArchive* pArchive = m_pManager ? m_pManager->GetDiskArchive() : 0;
    enumOK Result = pArchive ? OK : NOT_OK;
    // With bLookUp the chain is searched for the ID afresh. Without it, the handle that Compress
    // or DETACH left in the unloaded entry is used as it is.
    if (Result == OK && bLookUp)
        Result = pArchive->GetHandle(ID, Handle, 0);
    // Loaded is a separate copy: it yields the expanded size through m_BlockSize, while the entry
    // keeps Handle with the stored length.
    VyrDiskArchiveHandle Loaded = Handle;
    void* pData = Result == OK ? pArchive->LoadFromHandle(Loaded) : 0;

    // This is the second search after the read. If the entry vanished meanwhile, the freshly
    // loaded block has no owner and is freed.
    if (!Search(ID, Mid)) {
        free(pData);
        return 0;
    }
    VyrResourceEntry& Entry = m_pEntries[Mid];
    // A failed load turns the entry into a failed entry with the retry delay; callers see null.
    if (!pData) {
        MarkFailed(Entry, Now);
        return 0;
    }
    if (Entry.pData) {
        free(pData);  // a request made during the read has loaded it already
    } else {
        Entry.pData = pData;
        Entry.Size = Loaded.m_BlockSize;
        Entry.Handle = Handle;
    }
    return &Entry;
}

void* VyrResourceBucket::GetResource(unsigned ID, unsigned CacheTime, unsigned* pSize)
{
    if (pSize)
        *pSize = 0;
    // Inside a play-loop cycle the kernel's keep-alive has had its turn at the cycle's start and
    // its interval has not passed by the cycle's clock; outside one it is called as usual.
    if (!VyrPhysicalTimer::IsInCycle())
        VyrKeepAlive();
    // Now is the cycle clock, so every request in one cycle stamps the same LastUse and KeepUntil
    // base.
    const unsigned Now = VyrPhysicalTimer::GetCycleTime();
    // The common request, a loaded entry, is served straight from the index; everything else
    // (new, unloaded, failed or handed-over entries) takes the full path.
    if (CacheTime != VYR_CACHETIME_DETACH) {
        if (void* pData = GetLoaded(ID, CacheTime, Now, pSize)) {
            VYR_TRACE(0, "=> value found at %d.\n", int(FindEntry(ID) - m_pEntries));
            return pData;
        }
    }
    return GetResourceFull(ID, CacheTime, pSize, Now);
}

void* VyrResourceBucket::GetResourceFull(unsigned ID, unsigned CacheTime, unsigned* pSize, unsigned Now)
{
    int Mid = 0;
    int Found = 0;
    // The first request of a bucket allocates 8 zeroed slots; Found stays 0 and Mid 0, so the new
    // entry goes to position 0.
    if (!m_pEntries) {
        m_pEntries = static_cast<VyrResourceEntry*>(calloc(VYR_RESOURCE_SLOTSTEP, sizeof(VyrResourceEntry)));
        if (!m_pEntries)
            return 0;
        m_SlotCount = VYR_RESOURCE_SLOTSTEP;
    } else {
        Found = Search(ID, Mid);
    }

    VyrResourceEntry* pEntry;
    if (Found) {
        VYR_TRACE(0, "=> value found at %d.\n", Mid);
        pEntry = &m_pEntries[Mid];
        // LastUse is stamped even when the request then returns null.
        pEntry->LastUse = Now;
        if (!pEntry->pData) {
            if (CacheTime == VYR_CACHETIME_IFLOADED)
                return 0;
            if (IsFailed(*pEntry)) {
                // Every request during the wait pushes the next attempt further out.
                if (Now < pEntry->KeepUntil) {
                    pEntry->KeepUntil = TimeAfter(Now, VYR_RESOURCE_RETRYDELAY);
                    return 0;
                }
                // The failed mark means the stored handle is useless, so the chain is searched
                // again. An unloaded, unfailed entry at 438 reloads through its kept handle.
                if (!(pEntry = LoadEntry(ID, Now, 1)))
                    return 0;
            } else if (!(pEntry = LoadEntry(ID, Now, 0))) {
                return 0;
            }
        }
        // A locked entry cannot be detached, since its lock holders share the data pointer.
        if (CacheTime == VYR_CACHETIME_DETACH &&
            !VYR_ASSERT_MSG(pEntry->UserCount == 0, "Flags!=VYR_CACHETIME_DETACH || m_pEntries[Current].UserCount==0"))
            return 0;
    } else {
        VYR_TRACE(0, "binary search ends with Current=%d.\n", Mid);
        if (CacheTime == VYR_CACHETIME_IFLOADED)
            return 0;
        unsigned Position = unsigned(Mid);
        // This adjusts the binary search's last Mid to the insertion point: one step right when
        // the probed ID is below the new one (see the example above Search).
        if (m_EntryCount > 0 && m_pEntries[Mid].ID < ID)
            Position++;
        // Growing copies the two halves around a one-slot gap at Position, so no memmove is needed
        // after the copy.
        if (m_EntryCount == m_SlotCount) {
            VYR_TRACE(0, "=> enlarge array and insert at %d.\n", int(Position));
            VyrResourceEntry* pNew = static_cast<VyrResourceEntry*>(
                malloc((m_SlotCount + VYR_RESOURCE_SLOTSTEP) * sizeof(VyrResourceEntry)));
            if (!pNew)
                return 0;
            memcpy(pNew, m_pEntries, Position * sizeof(VyrResourceEntry));
            memcpy(pNew + Position + 1, m_pEntries + Position, (m_EntryCount - Position) * sizeof(VyrResourceEntry));
            free(m_pEntries);
            m_pEntries = pNew;
            m_SlotCount += VYR_RESOURCE_SLOTSTEP;
        } else {
            VYR_TRACE(0, "=> value not in list. Insert at %d.\n", int(Position));
            memmove(m_pEntries + Position + 1, m_pEntries + Position,
                    (m_EntryCount - Position) * sizeof(VyrResourceEntry));
        }
        m_EntryCount++;
        MarkIndexStale();
        pEntry = &m_pEntries[Position];
        // The new entry starts zeroed and marked failed, so LoadEntry searches the chain. If that
        // fails, the entry remains as a failed entry, and later requests within the delay return
        // null without a search.
        memset(pEntry, 0, sizeof(*pEntry));
        pEntry->ID = ID;
        pEntry->LastUse = Now;
        pEntry->KeepUntil = Now;
        pEntry->Handle.m_DirEntryIndex = VYR_DISKARCHIVE_SEEKERROR;
        if (!(pEntry = LoadEntry(ID, Now, 1)))
            return 0;
    }

    void* pData = pEntry->pData;
    if (pSize && pData)
        *pSize = pEntry->Size;
    // After DETACH the caller owns the block. The entry keeps its handle, so a later request
    // reloads the data through it.
    if (CacheTime == VYR_CACHETIME_DETACH)
        pEntry->pData = 0;
    else
        KeepByCacheTime(*pEntry, CacheTime, Now);
    return pData;
}

void VyrResourceBucket::ReleaseResource(unsigned ID)
{
    int Mid;
    if (!m_pEntries || !Search(ID, Mid)) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Resource ID $%X (%d) was released but is not loaded",
                   ID, int(ID));
        return;
    }
    VyrResourceEntry& e = m_pEntries[Mid];
    if (e.UserCount == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Resource ID $%X (%d) was released too often", ID,
                   int(ID));
        return;
    }
    // The data is freed as soon as the last lock goes, whatever its KeepUntil was.
    if (--e.UserCount == 0) {
        free(e.pData);
        e.pData = 0;
        if (IsFailed(e))
            RemoveAt(unsigned(Mid));
    }
}

// Only an existing entry without locks is replaced; whether it holds data is not checked.
enumOK VyrResourceBucket::ResubstituteResource(unsigned ID, void* pData, unsigned Size)
{
    int Mid;
    if (!m_pEntries || !Search(ID, Mid)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "Cannot substitute resource ID $%X (%d) before it is loaded", ID, int(ID));
        return NOT_OK;
    }
    VyrResourceEntry& e = m_pEntries[Mid];
    if (e.UserCount != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Cannot resubstitute resource $%X (%d) while it is locked",
                   ID, int(ID));
        return NOT_OK;
    }
    // Passing the cached pointer back is not freed, so it only updates the size.
    if (e.pData != pData)
        free(e.pData);
    e.pData = pData;
    e.Size = pData ? Size : 0;
    return OK;
}

void VyrResourceBucket::Compress()
{
    // Expiry uses the live timer rather than the cycle clock, because it runs from EverySecond.
    unsigned Now = VyrPhysicalTimer::GetTime();
    for (unsigned i = 0; i < m_EntryCount;) {
        VyrResourceEntry& e = m_pEntries[i];
        // FOREVER entries have KeepUntil 0xFFFFFFFF and never pass this test. Loaded data kept
        // until 9192 is freed at a pass at 10000 with KeepUntil set to 18192; a pass at 19000
        // removes the entry.
        if (e.KeepUntil < Now && e.UserCount == 0) {
            if (e.pData) {
                free(e.pData);
                e.pData = 0;
                e.KeepUntil = TimeAfter(Now, VYR_RESOURCE_RETRYDELAY);
            } else {
                // The index is not advanced here, because RemoveAt moved the next entry into slot
                // i.
                RemoveAt(i);
                continue;
            }
        }
        i++;
    }
    // The cache size is recounted from loaded entries after trimming.
    ReduceSize();
    m_CacheSize = 0;
    for (unsigned i = 0; i < m_EntryCount; i++)
        if (m_pEntries[i].pData)
            m_CacheSize += m_pEntries[i].Size;
}

void VyrResourceBucket::CacheFlush()
{
    // Unlocked entries go, whether they are loaded, unloaded or failed; locked ones stay
    // untouched.
    for (unsigned i = 0; i < m_EntryCount;) {
        if (m_pEntries[i].UserCount == 0) {
            free(m_pEntries[i].pData);
            RemoveAt(i);
            continue;
        }
        i++;
    }
    ReduceSize();
}

void VyrResourceBucket::CacheInvalidate()
{
    for (unsigned i = 0; i < m_EntryCount;) {
        VyrResourceEntry& e = m_pEntries[i];
        if (e.UserCount == 0) {
            free(e.pData);
            RemoveAt(i);
            continue;
        }
        // A locked entry keeps its data for its users. KeepUntil 0 and the failed mark make any
        // later load search the chain at once, and the last release removes the entry.
        e.KeepUntil = 0;
        e.Handle.m_DirEntryIndex = VYR_DISKARCHIVE_SEEKERROR;
        i++;
    }
    ReduceSize();
}

void VyrResourceBucket::ReduceSize()
{
    // The target is max(2n, n+32), and the array only shrinks. With 10 entries in 80 slots it
    // becomes 42; an empty array of 40 slots becomes 32. A failed realloc keeps the old array.
    unsigned Target = 2 * m_EntryCount > m_EntryCount + 32 ? 2 * m_EntryCount : m_EntryCount + 32;
    if (!m_pEntries || Target >= m_SlotCount)
        return;
    VyrResourceEntry* pNew = static_cast<VyrResourceEntry*>(realloc(m_pEntries, Target * sizeof(VyrResourceEntry)));
    if (pNew) {
        m_pEntries = pNew;
        m_SlotCount = Target;
    }
}

int VyrResourceBucket::CheckConsistency()
{
    // Strictly ascending IDs are checked, so a duplicate ID fails too.
    for (unsigned i = 1; i < m_EntryCount; i++) {
        if (m_pEntries[i].ID <= m_pEntries[i - 1].ID) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                       "VyrResourceBucket slot %d has ID %d and is not correctly sorted (previous ID: %d)", int(i),
                       int(m_pEntries[i].ID), int(m_pEntries[i - 1].ID));
            return 0;
        }
    }
    return 1;
}

// The stream is ignored; lines go to the manager's log, and without a manager nothing is written.
void VyrResourceBucket::Dump(FILE*)
{
    if (!m_pManager)
        return;
    double Usage = m_SlotCount ? double(m_EntryCount) * 100.0 / double(m_SlotCount) : 0.0;
    DumpLine(m_pManager, "      Slots=%d, Entries=%d (-> usage %.1lf%%)\n", int(m_SlotCount), int(m_EntryCount), Usage);
    if (!m_EntryCount)
        return;
    DumpLine(m_pManager, "      %4s %9s %6s %6s %6s %10s %10s\n", "indx", "pData", "ID", "Size", "Users", "KeepUntil",
             "LastUse");
    for (unsigned i = 0; i < m_EntryCount; i++) {
        const VyrResourceEntry& e = m_pEntries[i];
        DumpLine(m_pManager, "      [%02d] $%p $%05X %6d %6d %10d %10d\n", int(i), e.pData, e.ID, int(e.Size),
                 int(e.UserCount), int(e.KeepUntil), int(e.LastUse));
    }
}

// --- the manager -----------------------------------------------------------------------------

VyrResourceManager::VyrResourceManager()
    : m_pBuckets(0), m_BucketCount(VYR_RESOURCE_BUCKETS), m_EntryCount(0), m_SlotCount(0), m_CacheSize(0),
      m_pDiskArchive(0)
{
    // The back pointer lets each bucket's LoadEntry reach the manager's archive.
    for (int i = 0; i < VYR_RESOURCE_BUCKETS; i++)
        m_Buckets[i].SetManager(this);
}

VyrResourceManager::~VyrResourceManager()
{
    VYR_ASSERT_MSG(m_pBuckets == 0, "VyrResourceManager::Destroy() was called");
    VYR_ASSERT(m_pDiskArchive == 0);
}

// Only a fresh or destroyed manager is created. The slot total starts as 32 x 8 = 256 until
// ComputeCacheSize counts the real slots.
enumOK VyrResourceManager::Create()
{
    if (!VYR_ASSERT(m_pDiskArchive == 0) || !VYR_ASSERT(m_pBuckets == 0) ||
        !VYR_ASSERT(m_EntryCount == 0 && m_SlotCount == 0 && m_CacheSize == 0))
        return NOT_OK;
    if (VyrEngineObject::Create() != OK)
        return NOT_OK;
    // Every request path checks m_pBuckets, so requests before this line see an empty cache.
    m_pBuckets = m_Buckets;
    m_BucketCount = VYR_RESOURCE_BUCKETS;
    m_SlotCount = VYR_RESOURCE_BUCKETS * VYR_RESOURCE_SLOTSTEP;
    return OK;
}

enumOK VyrResourceManager::Destroy()
{
    // The manager unregisters first, so the archive's hook no longer reaches a manager whose
    // buckets are being cleared.
    if (m_pDiskArchive)
        m_pDiskArchive->ResourceManagerUnregister(this);
    m_pDiskArchive = 0;
    // Last bucket first, as an array is destroyed.
    for (int i = m_pBuckets ? VYR_RESOURCE_BUCKETS - 1 : -1; i >= 0; i--)
        m_Buckets[i].Clear();
    m_pBuckets = 0;
    m_EntryCount = 0;
    m_SlotCount = 0;
    m_CacheSize = 0;
    return OK;
}

VyrResourceBucket* VyrResourceManager::GetBucket(int Index) const
{
    return (m_pBuckets && Index >= 0 && Index < m_BucketCount) ? &m_pBuckets[Index] : 0;
}

enumOK VyrResourceManager::SetDiskArchive(VyrDiskArchive* pArchive)
{
    if (m_pDiskArchive)
        m_pDiskArchive->ResourceManagerUnregister(this);
    m_pDiskArchive = pArchive;
    if (pArchive)
        return pArchive->ResourceManagerRegister(this);
    return OK;
}

void* VyrResourceManager::RequestResource(unsigned ID, unsigned CacheTime, unsigned& Size)
{
    Size = 0;
    if (!m_pBuckets)
        return 0;
    if (!VyrIsValidResourceID(ID)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "resource ID $%X is never a valid ID", ID);
        return 0;
    }
    // The bucket is chosen by the low five bits: ID 0x1234 goes to bucket 0x14 = 20.
    return m_pBuckets[ID & (VYR_RESOURCE_BUCKETS - 1)].GetResource(ID, CacheTime, &Size);
}

void VyrResourceManager::ReleaseResource(unsigned ID)
{
    // A release before Create or after Destroy is ignored silently.
    if (m_pBuckets)
        m_pBuckets[ID & (VYR_RESOURCE_BUCKETS - 1)].ReleaseResource(ID);
}

enumOK VyrResourceManager::ResubstituteResource(unsigned ID, void* pData, unsigned Size)
{
    if (!m_pBuckets)
        return NOT_OK;
    return m_pBuckets[ID & (VYR_RESOURCE_BUCKETS - 1)].ResubstituteResource(ID, pData, Size);
}

void VyrResourceManager::ReleaseMemory(void* p)
{
    if (!VYR_ASSERT_MSG(p != 0, "trying to release a NULL pointer!"))
        return;
    // Blocks from the cache come from malloc or calloc and are returned with free.
    free(p);
}

enumOK VyrResourceManager::CacheFlush()
{
    for (int i = 0; m_pBuckets && i < m_BucketCount; i++)
        m_pBuckets[i].CacheFlush();
    IsValid();
    Dump();
    return OK;
}

// Each bucket expires its entries first, so the totals describe what remains after this second's
// pass.
void VyrResourceManager::ComputeCacheSize()
{
    m_EntryCount = 0;
    m_SlotCount = 0;
    m_CacheSize = 0;
    for (int i = 0; m_pBuckets && i < m_BucketCount; i++) {
        m_pBuckets[i].Compress();
        m_EntryCount += m_pBuckets[i].GetEntryCount();
        m_SlotCount += m_pBuckets[i].GetSlotCount();
        m_CacheSize += m_pBuckets[i].GetCacheSize();
    }
}

namespace {
// What a manager does when an archive it is registered with voids its handles or goes away:
// it forgets what it cached; when the archive goes, a manager attached to that very archive
// detaches and one attached to the head of the chain only stops watching it.
void ArchiveChanged(VyrResourceManager* pManager, VyrDiskArchive* pArchive, int bGone)
{
    // Every hook call empties the cache. Only an archive that goes away is also detached or
    // unwatched.
    pManager->ArchiveInvalidated();
    if (!bGone)
        return;
    if (pManager->GetDiskArchive() == pArchive)
        pManager->DetachArchive();
    else
        pArchive->ResourceManagerUnregister(pManager);
}

// Installed once, when the library is loaded.
struct ManagerHookInstaller {
    // The hook is set during static initialisation of this file's library, before any manager
    // exists.
    ManagerHookInstaller() { VyrDiskArchiveSetManagerHook(&ArchiveChanged); }
} static_ManagerHookInstaller;
}  // namespace

enumOK VyrResourceManager::ArchiveInvalidated()
{
    for (int i = 0; m_pBuckets && i < m_BucketCount; i++)
        m_pBuckets[i].CacheInvalidate();
    IsValid();
    Dump();
    return OK;
}

enumOK VyrResourceManager::DetachArchive()
{
    if (m_pDiskArchive)
        m_pDiskArchive->ResourceManagerUnregister(this);
    m_pDiskArchive = 0;
    return OK;
}

// The expiry described for the cache is driven from here; the consistency check and dump follow
// each pass.
enumOK VyrResourceManager::EverySecond()
{
    ComputeCacheSize();
    IsValid();
    Dump();
    return OK;
}

int VyrResourceManager::IsValid()
{
    int Valid = 1;
    // The check continues past a bad bucket, so every unsorted bucket gets reported.
    for (int i = 0; m_pBuckets && i < m_BucketCount; i++)
        if (m_pBuckets[i].GetEntryCount() && !m_pBuckets[i].CheckConsistency())
            Valid = 0;
    return Valid;
}

void* VyrResourceManager::GetResourceAsync(unsigned ID, unsigned Flags)
{
    VYR_TRACE(0, "this=%p int32u=$%x=%d Flags=%d.\n", static_cast<void*>(this), ID, int(ID), int(Flags));
    return 0;
}

void VyrResourceManager::Dump()
{
    double Usage = m_SlotCount ? double(m_EntryCount) * 100.0 / double(m_SlotCount) : 0.0;
    DumpLine(this, "Dump of VyrResourceManager ----------------------------\n");
    DumpLine(this, "    Slots=%d, Entries=%d (-> usage %.1lf%%)\n", int(m_SlotCount), int(m_EntryCount), Usage);
    DumpLine(this, "    %d ResourceBuckets in VyrResourceManager\n", m_BucketCount);
    // Empty buckets are left out of the dump; usage above is guarded against zero slots.
    for (int i = 0; m_pBuckets && i < m_BucketCount; i++) {
        if (!m_pBuckets[i].GetEntryCount())
            continue;
        DumpLine(this, "    Dump of VyrResourceBucket %d --------------------------\n", i);
        m_pBuckets[i].Dump(0);
    }
    DumpLine(this, "End of Dump of VyrResourceManager ---------------------\n");
}
