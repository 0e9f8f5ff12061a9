// resmanag_test.cpp -- the resource cache: buckets, every cache time, expiry and the retry
// delay on the manual clock, locks, hand-over, resubstitution, flushing and invalidation.
#include "tests/support/support.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/timer/timer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {

class ResourceCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ID 500 holds 70000 bytes and is stored compressed (see
        // TimedEntryIsUnloadedThenForgotten). IDs 1, 5 and 37 hold short texts.
        m_Path = Build("game.wad", {{1, "one"}, {5, "five"}, {37, "thirty-seven"}, {500, std::string(70000, 'w')}});
        m_Archive.Create();
        ASSERT_EQ(m_Archive.Open(m_Path.c_str(), DISKARCHIVE_FLAG_READ), 1);
        ASSERT_EQ(m_Manager.Create(), OK);
        ASSERT_EQ(m_Manager.SetDiskArchive(&m_Archive), OK);
    }
    void TearDown() override
    {
        // The manager is destroyed before the archive it is registered with. The opposite order is
        // exercised by DestroyedArchiveInvalidatesAndDetachesItsManagers.
        m_Manager.Destroy();
        m_Archive.Destroy();
    }
    std::string Build(const std::string& name, const std::vector<std::pair<uint32_t, std::string>>& entries)
    {
        VyrWadWriter w;
        std::string error;
        for (const auto& e : entries)
            EXPECT_TRUE(w.Add(e.first, e.second, true, error)) << error;
        std::string path = m_Dir.File(name);
        EXPECT_TRUE(w.WriteFile(path, error)) << error;
        return path;
    }
    // The bucket is the low five bits of the ID, so 5, 37 and every 5 + 32k share bucket 5. The
    // result is null when the bucket has no entry for the ID.
    const VyrResourceEntry* Entry(unsigned id) { return m_Manager.GetBucket(int(id & 31))->FindEntry(id); }
    // A null result becomes "<null>", so a failed request shows up in a string comparison.
    std::string Text(void* p) { return p ? std::string(static_cast<char*>(p)) : std::string("<null>"); }
    // The archive's warning for an ID it does not hold: one per look-up.
    int LookUps(unsigned id)
    {
        char text[64];
        // Builds the archive's wording for a missing ID, for example "$3E7 (999)" for 999.
        // Counting it shows how many times the archive was actually searched.
        snprintf(text, sizeof(text), "requested ID $%X (%u) not found", id, id);
        return m_Hook.Count(VYR_DIALOG_STDERR, text);
    }

    RecordingHook m_Hook;
    // The clock starts at 5000 and moves only when a test advances or sets it.
    ManualClock m_Clock{5000};
    TempDir m_Dir;
    std::string m_Path;
    VyrDiskArchive m_Archive;
    VyrResourceManager m_Manager;
};

}  // namespace

TEST_F(ResourceCache, IDsOfOneBucketStaySortedAsTheArrayGrows)
{
    EXPECT_EQ(Text(m_Manager.GetResource(37, VYR_CACHETIME_FOREVER)), "thirty-seven");
    EXPECT_EQ(Text(m_Manager.GetResource(5, VYR_CACHETIME_FOREVER)), "five");
    // Eighteen more IDs of bucket 5, absent from the archive, in scrambled order.
    for (unsigned k : {9u, 3u, 17u, 2u, 12u, 19u, 4u, 8u, 15u, 6u, 11u, 14u, 10u, 16u, 7u, 18u, 13u, 5u})
        EXPECT_EQ(m_Manager.GetResource(5 + 32 * k, 1000u), nullptr);
    VyrResourceBucket* bucket = m_Manager.GetBucket(5);
    EXPECT_EQ(bucket->GetEntryCount(), 20u);
    // Twenty entries sit in an array of 24 slots.
    EXPECT_EQ(bucket->GetSlotCount(), 24u);
    EXPECT_TRUE(bucket->CheckConsistency());
    EXPECT_TRUE(m_Manager.IsValid());
    // 37 is still found after the array grew and the eighteen IDs were inserted around it.
    EXPECT_EQ(Text(m_Manager.GetResource(37, VYR_CACHETIME_IFLOADED)), "thirty-seven");
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(m_Manager.GetBucket(i)->GetEntryCount(), i == 5 ? 20u : 0u) << i;
    }
}

TEST_F(ResourceCache, TimedEntryIsUnloadedThenForgotten)
{
    // Loaded at 5000 with 3000, the entry is kept until 8000.
    void* p = m_Manager.GetResource(500, 3000u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Entry(500)->Size, 70000u);  // the expanded size of the compressed block
    m_Clock.Advance(3000);
    m_Manager.EverySecond();
    EXPECT_EQ(Entry(500)->pData, p);  // not yet past its time
    m_Clock.Advance(1);
    // At 8001 the data is freed but the entry keeps its archive handle, and the cache size drops
    // to 0.
    m_Manager.EverySecond();
    ASSERT_NE(Entry(500), nullptr);
    EXPECT_EQ(Entry(500)->pData, nullptr);
    EXPECT_EQ(m_Manager.GetCacheSize(), 0u);

    // Loaded again from the kept handle, expanded again.
    void* again = m_Manager.GetResource(500, 1000u);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(memcmp(again, std::string(70000, 'w').data(), 70000), 0);
    // Loading does not update the cache size. Only ComputeCacheSize recounts it.
    EXPECT_EQ(m_Manager.GetCacheSize(), 0u);
    m_Manager.ComputeCacheSize();
    EXPECT_EQ(m_Manager.GetCacheSize(), 70000u);
    // Reloaded at 8001 with 1000, the data is unloaded at 9002. The entry itself is still there at
    // 9002 + 8192 = 17194 and gone at 17195.
    m_Clock.Advance(1001);
    m_Manager.EverySecond();
    EXPECT_EQ(Entry(500)->pData, nullptr);
    m_Clock.Advance(8192);
    m_Manager.EverySecond();
    EXPECT_NE(Entry(500), nullptr);
    m_Clock.Advance(1);
    m_Manager.EverySecond();
    EXPECT_EQ(Entry(500), nullptr);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(ResourceCache, LockedEntryStaysUntilReleased)
{
    void* p = m_Manager.GetResource(1, VYR_CACHETIME_LOCK);
    // The second lock returns the same pointer and raises the user count to 2.
    EXPECT_EQ(m_Manager.GetResource(1, VYR_CACHETIME_LOCK), p);
    EXPECT_EQ(Entry(1)->UserCount, 2u);
    m_Clock.Advance(1000000);
    m_Manager.EverySecond();
    // Neither expiry nor a flush frees data whose user count is above zero.
    m_Manager.CacheFlush();
    EXPECT_EQ(Entry(1)->pData, p);
    m_Manager.ReleaseResource(1);
    EXPECT_EQ(Entry(1)->pData, p);
    m_Manager.ReleaseResource(1);
    // The release that brings the count to zero frees the data without waiting for maintenance.
    EXPECT_EQ(Entry(1)->pData, nullptr);  // freed at once
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();

    // A release beyond zero is reported. So is a release of 99 ($63), which was never loaded.
    m_Manager.ReleaseResource(1);
    EXPECT_EQ(m_Hook.Count("Resource ID $1 (1) was released too often"), 1) << m_Hook.All();
    m_Manager.ReleaseResource(99);
    EXPECT_EQ(m_Hook.Count("Resource ID $63 (99) was released but is not loaded"), 1) << m_Hook.All();
}

TEST_F(ResourceCache, MissingResourceIsSearchedOncePerQuietPeriod)
{
    EXPECT_EQ(m_Manager.GetResource(999, 1000u), nullptr);
    EXPECT_EQ(LookUps(999), 1);
    for (int s = 0; s < 20; s++) {
        m_Clock.Advance(1000);
        // Requests without a cache time come 1000 apart, each inside the 8192 wait of the one
        // before, so none of them searches the archive again.
        EXPECT_EQ(m_Manager.GetResource(999), nullptr);
    }
    EXPECT_EQ(LookUps(999), 1);  // each request pushed the next attempt out
    m_Clock.Advance(8191);
    EXPECT_EQ(m_Manager.GetResource(999), nullptr);
    EXPECT_EQ(LookUps(999), 1);
    // The last request was at 25000 + 8191 = 33191, and this one comes exactly 8192 later, so it
    // searches the archive again.
    m_Clock.Advance(8192);
    EXPECT_EQ(m_Manager.GetResource(999), nullptr);
    EXPECT_EQ(LookUps(999), 2);

    // Maintenance forgets a failed entry once its wait is over.
    m_Clock.Advance(8193);
    // With 8193 passed since the last attempt, maintenance removes the failed entry.
    m_Manager.EverySecond();
    EXPECT_EQ(Entry(999), nullptr);
}

TEST_F(ResourceCache, IfLoadedNeitherLoadsNorShortensTheCacheTime)
{
    // IFLOADED on data that is not loaded returns null and does not even create an entry.
    EXPECT_EQ(m_Manager.GetResource(5, VYR_CACHETIME_IFLOADED), nullptr);
    EXPECT_EQ(m_Manager.GetBucket(5)->GetEntryCount(), 0u);
    void* p = m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    EXPECT_EQ(m_Manager.GetResource(5, VYR_CACHETIME_IFLOADED), p);
    m_Clock.Advance(100000);
    m_Manager.EverySecond();
    EXPECT_EQ(Entry(5)->pData, p);
    // The later IFLOADED request left the keep time at its FOREVER value, so 100000 later the data
    // is still there.
    EXPECT_EQ(Entry(5)->KeepUntil, 0xFFFFFFFFu);
}

TEST_F(ResourceCache, DetachHandsTheDataOverOnce)
{
    void* mine = m_Manager.GetResource(37, VYR_CACHETIME_DETACH);
    ASSERT_NE(mine, nullptr);
    // DETACH gives the caller the data and leaves the entry empty. The next DETACH loads a
    // separate copy.
    EXPECT_EQ(Entry(37)->pData, nullptr);
    void* again = m_Manager.GetResource(37, VYR_CACHETIME_DETACH);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, mine);
    EXPECT_EQ(Text(again), "thirty-seven");
    VyrResourceManager::ReleaseMemory(mine);
    VyrResourceManager::ReleaseMemory(again);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();

    // Not while somebody holds a lock.
    m_Manager.GetResource(37, VYR_CACHETIME_LOCK);
    // While the lock holds the user count at 1, DETACH is refused, and the refusal reports the
    // failed condition's text.
    EXPECT_EQ(m_Manager.GetResource(37, VYR_CACHETIME_DETACH), nullptr);
    EXPECT_EQ(m_Hook.Count("Flags!=VYR_CACHETIME_DETACH || m_pEntries[Current].UserCount==0"), 1);
    m_Manager.ReleaseResource(37);

    VyrResourceManager::ReleaseMemory(nullptr);
    EXPECT_EQ(m_Hook.Count("trying to release a NULL pointer!"), 1);
}

TEST_F(ResourceCache, FlushKeepsLockedAndInvalidationForcesAFreshLookUp)
{
    void* locked = m_Manager.GetResource(1, VYR_CACHETIME_LOCK);
    m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    m_Manager.CacheFlush();
    // Flushing removes unlocked entries completely and keeps locked ones with their data.
    EXPECT_EQ(Entry(5), nullptr);
    EXPECT_EQ(Entry(1)->pData, locked);

    m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    m_Manager.ArchiveInvalidated();
    EXPECT_EQ(Entry(5), nullptr);
    EXPECT_EQ(Entry(1)->pData, locked);
    // Invalidation keeps the locked entry's data but sets its keep time to 0 and its handle to the
    // seek-error marker. The last release then removes the entry, and the next request reads the
    // archive again.
    EXPECT_EQ(Entry(1)->KeepUntil, 0u);
    EXPECT_EQ(Entry(1)->Handle.m_DirEntryIndex, VYR_DISKARCHIVE_SEEKERROR);
    m_Manager.ReleaseResource(1);
    EXPECT_EQ(Entry(1), nullptr);  // the last release removes the marked entry
    EXPECT_EQ(Text(m_Manager.GetResource(1, VYR_CACHETIME_FOREVER)), "one");
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(ResourceCache, Resubstitution)
{
    void* fresh = malloc(8);
    memcpy(fresh, "patched", 8);
    // ID 42 has no entry, so it cannot be replaced.
    EXPECT_EQ(m_Manager.ResubstituteResource(42, fresh), NOT_OK);
    EXPECT_EQ(m_Hook.Count("Cannot substitute resource ID $2A (42) before it is loaded"), 1) << m_Hook.All();
    m_Manager.GetResource(1, VYR_CACHETIME_LOCK);
    EXPECT_EQ(m_Manager.ResubstituteResource(1, fresh), NOT_OK);
    EXPECT_EQ(m_Hook.Count("Cannot resubstitute resource $1 (1) while it is locked"), 1) << m_Hook.All();
    m_Manager.ReleaseResource(1);
    // After the release, replacement is allowed. The size given with the new data is what
    // GetResourceWithSize then reports.
    EXPECT_EQ(m_Manager.ResubstituteResource(1, fresh, 8), OK);
    unsigned size = 0;
    EXPECT_EQ(Text(m_Manager.GetResourceWithSize(1, VYR_CACHETIME_FOREVER, size)), "patched");
    EXPECT_EQ(size, 8u);  // readers check records against the new data's size, not the old
    void* unsized = malloc(2);
    // Without a size, the size is reported as 0.
    EXPECT_EQ(m_Manager.ResubstituteResource(1, unsized), OK);
    EXPECT_EQ(m_Manager.GetResourceWithSize(1, VYR_CACHETIME_FOREVER, size), unsized);
    EXPECT_EQ(size, 0u);
}

TEST_F(ResourceCache, DestroyedArchiveInvalidatesAndDetachesItsManagers)
{
    m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    EXPECT_EQ(m_Archive.GetManagerCount(), 1u);
    // Destroying the archive drops its manager registrations, clears the manager's archive pointer
    // and removes the cached entries. Later requests find no archive and return null.
    m_Archive.Destroy();
    EXPECT_EQ(m_Manager.GetDiskArchive(), nullptr);
    EXPECT_EQ(m_Archive.GetManagerCount(), 0u);
    EXPECT_EQ(Entry(5), nullptr);
    EXPECT_EQ(m_Manager.GetResource(5, VYR_CACHETIME_FOREVER), nullptr);
}

TEST_F(ResourceCache, ClosedFileLeavesNoStaleData)
{
    std::string other = Build("other.wad", {{1, "another one"}});
    // A failed open costs the cache nothing.
    void* five = m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    // A failed open returns 0 and leaves the cached entries and their data as they were.
    EXPECT_EQ(m_Archive.Open(m_Dir.File("missing.wad").c_str(), DISKARCHIVE_FLAG_READ), 0);
    ASSERT_NE(Entry(5), nullptr);
    EXPECT_EQ(Entry(5)->pData, five);
    // An archive appended after registration is watched too.
    ASSERT_EQ(m_Archive.Open(other.c_str(), DISKARCHIVE_FLAG_READ), 2);
    EXPECT_EQ(m_Archive.GetNext()->GetManagerCount(), 1u);
    EXPECT_EQ(Text(m_Manager.GetResource(1, VYR_CACHETIME_FOREVER)), "one");
    EXPECT_EQ(m_Archive.Close(0), OK);
    // After archive 0 closes, the other file opens as 1, and ID 1 now yields its text instead of
    // the cached "one".
    ASSERT_EQ(m_Archive.Open(other.c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_EQ(Text(m_Manager.GetResource(1, VYR_CACHETIME_FOREVER)), "another one");
}

TEST_F(ResourceCache, MaintenanceTrimsTheArrays)
{
    for (unsigned k = 0; k < 40; k++)
        m_Manager.GetResource(7 + 32 * k, 1000u);  // all missing, all in bucket 7
    VyrResourceBucket* bucket = m_Manager.GetBucket(7);
    // Forty failed entries fill forty slots in bucket 7.
    EXPECT_EQ(bucket->GetSlotCount(), 40u);
    m_Clock.Advance(8193);
    m_Manager.EverySecond();
    EXPECT_EQ(bucket->GetEntryCount(), 0u);
    // Once maintenance has removed all forty, the array shrinks to 32 slots rather than to none.
    EXPECT_EQ(bucket->GetSlotCount(), 32u);
    EXPECT_EQ(m_Manager.GetEntryCount(), 0u);
}

TEST_F(ResourceCache, ReservedIDsAreRefused)
{
    EXPECT_EQ(m_Manager.GetResource(0, VYR_CACHETIME_FOREVER), nullptr);
    EXPECT_EQ(m_Manager.GetResource(0xDDDDDDDDu, VYR_CACHETIME_FOREVER), nullptr);
    // Both IDs are refused with a report. ID 0 also leaves no entry in its bucket.
    EXPECT_EQ(m_Hook.Count("is never a valid ID"), 2);
    EXPECT_EQ(m_Manager.GetBucket(0)->GetEntryCount(), 0u);
    EXPECT_EQ(m_Manager.GetResourceAsync(1, 0), nullptr);
}

TEST_F(ResourceCache, SizeComesWithTheDataForEveryCacheTime)
{
    struct Case {
        unsigned id;
        unsigned cacheTime;
        unsigned size;
    } cases[] = {{5, VYR_CACHETIME_FOREVER, 4},     {500, 1000u, 70000},  {1, VYR_CACHETIME_LOCK, 3},
                 {5, VYR_CACHETIME_IFLOADED, 4},    {37, VYR_CACHETIME_DETACH, 12}, {999, 1000u, 0},
                 {37, VYR_CACHETIME_IFLOADED, 0}};
    for (const Case& c : cases) {
        // 12345 shows that the size is written even when nothing is returned. The cases run in
        // order on one cache, so later rows depend on earlier ones: 5 is already loaded for its
        // IFLOADED row, and 37 has no data left after DETACH, so its IFLOADED row gives 0.
        // "thirty-seven" is 12 bytes.
        unsigned size = 12345;
        void* p = m_Manager.GetResourceWithSize(c.id, c.cacheTime, size);
        EXPECT_EQ(size, c.size) << "resource " << c.id << " cache time " << c.cacheTime;
        EXPECT_EQ(p != nullptr, c.size != 0) << "resource " << c.id;
        if (c.cacheTime == VYR_CACHETIME_DETACH)
            VyrResourceManager::ReleaseMemory(p);
    }
    // Balances the lock taken on ID 1 by the third case.
    m_Manager.ReleaseResource(1);
}

// Loaded entries are found through the bucket's index while entries are inserted in front of
// them and removed around them (each change moves the positions the index holds): IDs that
// follow each other, and IDs far apart whose places in the index clash.
TEST_F(ResourceCache, HitsFollowInsertionsAndRemovals)
{
    struct Pattern {
        unsigned bucket;
        unsigned (*step)(unsigned);
    } patterns[] = {{7, [](unsigned j) { return j; }}, {9, [](unsigned j) { return j * j; }}};
    for (const Pattern& pattern : patterns) {
        std::vector<std::pair<uint32_t, std::string>> entries;
        for (unsigned k = 0; k < 60; k++)  // one bucket, falling IDs
            entries.push_back({pattern.bucket + 32 * pattern.step(60 - k), "r" + std::to_string(k)});
        VyrDiskArchive archive;
        archive.Create();
        ASSERT_EQ(archive.Open(Build("bucket.wad", entries).c_str(), DISKARCHIVE_FLAG_READ), 1);
        ASSERT_EQ(m_Manager.SetDiskArchive(&archive), OK);
        for (size_t i = 0; i < entries.size(); i++) {
            // Every second one is kept briefly, so maintenance removes it later.
            ASSERT_EQ(Text(m_Manager.GetResource(entries[i].first, i % 2 ? 100u : VYR_CACHETIME_FOREVER)),
                      entries[i].second);
            // After each insertion, every seventh earlier entry must still be found through
            // IFLOADED.
            for (size_t j = 0; j <= i; j += 7)
                ASSERT_EQ(Text(m_Manager.GetResource(entries[j].first, VYR_CACHETIME_IFLOADED)), entries[j].second);
        }
        m_Clock.Advance(101);
        m_Manager.EverySecond();  // unloads the brief ones
        m_Clock.Advance(8193);
        m_Manager.EverySecond();  // and forgets them
        // The thirty odd-indexed entries, kept for 100, are unloaded and then forgotten. The
        // thirty kept FOREVER remain.
        EXPECT_EQ(m_Manager.GetBucket(int(pattern.bucket))->GetEntryCount(), 30u);
        VyrPhysicalTimer::StartCycle();
        for (size_t i = 0; i < entries.size(); i++)
            EXPECT_EQ(Text(m_Manager.GetResource(entries[i].first, VYR_CACHETIME_IFLOADED)),
                      i % 2 ? "<null>" : entries[i].second)
                << entries[i].first;
        VyrPhysicalTimer::EndCycle();
        EXPECT_TRUE(m_Manager.IsValid());
        // The fixture's archive is registered again before the temporary one is destroyed.
        m_Manager.SetDiskArchive(&m_Archive);
        archive.Destroy();
    }
}

// A request for a loaded entry inside a cycle does to the entry exactly what it does outside
// one, for every cache time, and so do requests that find no loaded data.
TEST_F(ResourceCache, RequestsInsideACycleActAsOutsideOne)
{
    struct Case {
        unsigned id;
        unsigned cacheTime;
    } cases[] = {{5, VYR_CACHETIME_FOREVER}, {5, VYR_CACHETIME_LOCK},  {5, VYR_CACHETIME_IFLOADED},
                 {5, 1000u},                 {5, 0xFFFFFFF0u},         {5, VYR_CACHETIME_DETACH},
                 {37, VYR_CACHETIME_IFLOADED}, {999, 1000u},           {0, 1000u}};
    struct State {
        std::string text;
        unsigned size, lastUse, keepUntil, users;
        int reports;
        bool operator==(const State& o) const
        {
            return text == o.text && size == o.size && lastUse == o.lastUse && keepUntil == o.keepUntil &&
                   users == o.users && reports == o.reports;
        }
    };
    for (const Case& c : cases) {
        State states[2];
        for (int inCycle = 0; inCycle < 2; inCycle++) {
            // Both runs of a case start the same way: empty cache, no reports, and ID 5 loaded at
            // 5000 and kept until 5100. The clock then moves to 6000, past that time, without
            // maintenance running.
            m_Manager.CacheFlush();
            m_Hook.Clear();
            m_Clock.Set(5000);
            m_Manager.GetResource(5, 100u);  // loaded, kept briefly
            m_Clock.Set(6000);
            if (inCycle)
                VyrPhysicalTimer::StartCycle();
            unsigned size = 12345;
            void* p = m_Manager.GetResourceWithSize(c.id, c.cacheTime, size);
            VyrPhysicalTimer::EndCycle();
            const VyrResourceEntry* e = Entry(c.id);
            // Each run records the returned text, the size, the entry's use stamp, keep time and
            // user count, and the number of reports.
            states[inCycle] = {Text(p), size, e ? e->LastUse : 0, e ? e->KeepUntil : 0, e ? e->UserCount : 0,
                               int(m_Hook.Entries.size())};
            // Undoes a lock or a hand-over, so the next run starts from the same state.
            if (c.cacheTime == VYR_CACHETIME_LOCK)
                m_Manager.ReleaseResource(c.id);
            if (c.cacheTime == VYR_CACHETIME_DETACH)
                VyrResourceManager::ReleaseMemory(p);
        }
        EXPECT_TRUE(states[0] == states[1]) << "resource " << c.id << " cache time " << c.cacheTime << ": "
                                            << states[1].lastUse << "/" << states[1].keepUntil << " inside, "
                                            << states[0].lastUse << "/" << states[0].keepUntil << " outside";
    }
}

// The debug log shows every hit, inside a cycle as outside one.
TEST_F(ResourceCache, HitsAreTracedWhileTheDebugLogIsOn)
{
    void* p = m_Manager.GetResource(5, VYR_CACHETIME_FOREVER);
    DebugLog log(1);
    VyrPhysicalTimer::StartCycle();
    EXPECT_EQ(m_Manager.GetResource(5, VYR_CACHETIME_FOREVER), p);
    EXPECT_EQ(m_Manager.GetResource(5, VYR_CACHETIME_FOREVER), p);
    VyrPhysicalTimer::EndCycle();
    std::string text = log.Text();
    // The hit line must appear once per request made inside the cycle.
    const std::string line = "VyrResourceBucket::GetResource() => value found at 0.\n";
    size_t hits = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        hits++;
    EXPECT_EQ(hits, 2u) << text;
}

// Inside a play-loop cycle requests are stamped with the cycle's time and leave the keep-alive
// alone; outside one they read the clock and call it.
TEST_F(ResourceCache, InsideACycleRequestsUseTheCyclesClock)
{
    // The hook is a lambda without captures, which cannot use a non-static local, so the counter
    // is static and is reset on every run.
    static int static_KeepAlives;
    static_KeepAlives = 0;
    VyrSetKeepAliveHook([] { static_KeepAlives++; });
    VyrPhysicalTimer::StartCycle();
    m_Clock.Advance(10);
    // With the cycle started at 5000 and the clock at 5010, the load stamps 5010.
    ASSERT_EQ(Text(m_Manager.GetResource(5, 1000u)), "five");  // loading calls the keep-alive itself
    int afterLoad = static_KeepAlives;
    m_Clock.Advance(40);
    ASSERT_EQ(Text(m_Manager.GetResource(5, 1000u)), "five");
    // At 5050, the request inside the cycle leaves the use stamp at 5010 and the keep time at
    // 6010, and it does not call the keep-alive.
    EXPECT_EQ(static_KeepAlives, afterLoad);
    EXPECT_EQ(Entry(5)->LastUse, 5010u);
    EXPECT_EQ(Entry(5)->KeepUntil, 6010u);
    VyrPhysicalTimer::EndCycle();
    ASSERT_EQ(Text(m_Manager.GetResource(5, 1000u)), "five");
    // Outside the cycle, the request at 5050 calls the keep-alive once and sets the keep time to
    // 5050 + 1000.
    EXPECT_EQ(static_KeepAlives, afterLoad + 1);
    EXPECT_EQ(Entry(5)->LastUse, 5050u);
    EXPECT_EQ(Entry(5)->KeepUntil, 6050u);
    // Removes the hook so that later tests do not run it.
    VyrSetKeepAliveHook(nullptr);
}
