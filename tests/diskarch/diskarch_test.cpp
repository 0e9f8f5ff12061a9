// diskarch_test.cpp -- the archive reader: opening and its refusals, look-ups and insertion
// positions, loading with and without decompression, damaged directories and blocks, the
// chain, statistics, the access log and the consistency check.
#include "tests/diskarch/archtest.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/startup/startup.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Builds the string from exactly n bytes, so embedded zero bytes are kept, which constructing from
// a C string would cut off.
std::string Bytes(const void* p, unsigned n) { return std::string(static_cast<const char*>(p), n); }

// Owns a head archive and tears it down the engine's way.
struct Head {
    VyrDiskArchive a;
    // Create runs before any Open, and the destructor pairs it with Destroy, so each test's
    // archives are closed even when an ASSERT returns early.
    Head() { a.Create(); }
    ~Head() { a.Destroy(); }
};

// A long run of zero bytes shrinks under compression, so the tests use it wherever an entry must
// be stored compressed.
std::string Zeros(size_t n) { return std::string(n, '\0'); }

}  // namespace

TEST(DiskArchive, LoadsWhatTheWriterStored)
{
    RecordingHook hook;
    TempDir dir;
    std::string text = "BEGIN; START: RETURN; END;";
    // The last two arguments ask for compression and make 10 the startup ID; the directory comes
    // out sorted, so IDs 10, 20, 30 sit at indexes 0, 1, 2.
    std::string path = WriteArchive(dir, "game.wad", {{30, "thirty"}, {10, text}, {20, Zeros(100000)}}, true, 10);
    Head h;
    // Open returns the archive's 1-based position in the chain, or 0 on failure; the head's own
    // first file is 1.
    ASSERT_EQ(h.a.Open(path.c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_EQ(h.a.GetVersion(0), 3);
    EXPECT_EQ(h.a.GetStartupID(0), 10u);
    EXPECT_EQ(h.a.GetArchiveCount(), 1);
    EXPECT_TRUE(h.a.IsAvailable(0));
    EXPECT_TRUE(h.a.IsValid(1));

    // Load returns a heap block that the caller releases with free.
    char* p = static_cast<char*>(h.a.Load(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), text);  // blocks end in a spare zero byte
    free(p);

    // The compressed entry comes back expanded, with the expanded size in the handle.
    VyrDiskArchiveHandle handle;
    ASSERT_EQ(h.a.GetHandle(20, handle, 0), OK);
    EXPECT_EQ(handle.m_ArchiveID, 1u);
    EXPECT_EQ(handle.m_DirEntryIndex, 1u);
    // Before loading, m_BlockSize is the stored size, which is below the 100000 expanded bytes.
    EXPECT_LT(handle.m_BlockSize, 100000u);
    // LoadFromHandle rewrites m_BlockSize in the handle it is given, so this copy keeps the stored
    // size for the ranged load below.
    VyrDiskArchiveHandle stored = handle;
    void* big = h.a.LoadFromHandle(handle);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(handle.m_BlockSize, 100000u);
    EXPECT_EQ(Bytes(big, 100000), Zeros(100000));
    free(big);

    // The ranged load reads stored bytes and refuses a compressed block.
    char buf[16] = {0};
    EXPECT_EQ(h.a.LoadFromHandle(buf, stored, 0, 8), NOT_OK);
    EXPECT_EQ(hook.Count("loading compressed chunk but bypassing decompressor!"), 1);
    VyrDiskArchiveHandle h30;
    ASSERT_EQ(h.a.GetHandle(30, h30, 0), OK);
    // Offset 2, length 3 of the stored "thirty" is "irt"; this entry is read as stored, so the
    // ranged load accepts it.
    EXPECT_EQ(h.a.LoadFromHandle(buf, h30, 2, 3), OK);
    EXPECT_EQ(std::string(buf, 3), "irt");
    // The bypass refusal is the only message logged in the whole test.
    EXPECT_EQ(hook.Entries.size(), 1u) << hook.All();

    unsigned entries = 0, bytes = 0;
    h.a.GetStats(entries, bytes, 0);
    EXPECT_EQ(entries, 3u);
    EXPECT_EQ(bytes, h.a.GetHeader()->m_TotalSize);
    // The ID exists, yet GetResource gives nullptr here.
    EXPECT_EQ(h.a.GetResource(30, entries), nullptr);
}

TEST(DiskArchive, HeaderRefusalsAndRepairs)
{
    // Each case patches a fresh three-entry image, opens it with its flags, and states whether the
    // open succeeds and which single message is logged (nullptr for none).
    struct Case {
        const char* name;
        void (*patch)(std::vector<unsigned char>&);
        enumDiskArchiveFlags flags;
        bool opens;
        const char* message;
    };
    // Header fields as the cases patch them, little-endian 32-bit: 8 directory offset, 12
    // directory slots, 16 checksum, 24 total size, 28 free-block count, 32 free-block slots, 36
    // free-block list offset; byte 20 is the version.
    const Case cases[] = {
        {"marker", [](std::vector<unsigned char>& i) { memcpy(i.data(), "JUNK", 4); }, DISKARCHIVE_FLAG_READ, false,
         "Unknown disk archive file format (JUNK)"},
        {"version 2", [](std::vector<unsigned char>& i) { i[20] = 2; }, DISKARCHIVE_FLAG_READ, false,
         "has invalid version 2 (current: 3). Please relink"},
        {"version 4", [](std::vector<unsigned char>& i) { i[20] = 4; }, DISKARCHIVE_FLAG_READ, false,
         "has invalid version 4 (current: 3)"},
        {"checksum", [](std::vector<unsigned char>& i) { PatchLE32(i, 16, 1); }, DISKARCHIVE_FLAG_READ, false,
         "has invalid directory checksum"},
        {"slots below count", [](std::vector<unsigned char>& i) { PatchLE32(i, 12, 1); }, DISKARCHIVE_FLAG_READ, false,
         "has invalid 'dir entry count' in header"},
        {"free count above slots", [](std::vector<unsigned char>& i) { PatchLE32(i, 28, 1); }, DISKARCHIVE_FLAG_READ,
         false, "has invalid 'free-block count' in header"},
        {"free slots without offset", [](std::vector<unsigned char>& i) { PatchLE32(i, 32, 2); },
         DISKARCHIVE_FLAG_READ, false, "has invalid 'free-block list offset' in header"},
        {"free offset without slots", [](std::vector<unsigned char>& i) { PatchLE32(i, 36, 44); },
         DISKARCHIVE_FLAG_READ, false, "has invalid 'free-block slotcount' in header"},
        {"short header", [](std::vector<unsigned char>& i) { i.resize(20); }, DISKARCHIVE_FLAG_READ, false,
         "Error reading archive header"},
        {"directory past the end", [](std::vector<unsigned char>& i) { PatchLE32(i, 8, 900000); PatchLE32(i, 24, 999999); },
         DISKARCHIVE_FLAG_READ, false, "Error reading directory of"},
        {"free list past the end",
         [](std::vector<unsigned char>& i) { PatchLE32(i, 28, 3); PatchLE32(i, 32, 3); PatchLE32(i, 36, 900000); },
         DISKARCHIVE_FLAG_READWRITE, false, "cannot read free-block list of"},
        // Read-only opens ignore the free-block list altogether.
        {"free list ignored read-only",
         [](std::vector<unsigned char>& i) { PatchLE32(i, 28, 3); PatchLE32(i, 32, 3); PatchLE32(i, 36, 900000); },
         DISKARCHIVE_FLAG_READ, true, nullptr},
        {"total size below directory", [](std::vector<unsigned char>& i) { PatchLE32(i, 24, 10); },
         DISKARCHIVE_FLAG_READ, true, "has invalid 'total size' entry in header, trying anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHook hook;
        TempDir dir;
        std::vector<unsigned char> image = BuildImage({{1, "one"}, {2, "two"}, {3, "three"}});
        c.patch(image);
        std::string path = WriteImage(dir, "a.wad", image);
        Head h;
        int id = h.a.Open(path.c_str(), c.flags);
        EXPECT_EQ(id != 0, c.opens);
        if (c.message) {
            EXPECT_EQ(hook.Count(c.message), 1) << hook.All();
        }
        // Exactly one log entry when a message is expected and none otherwise, so each patch trips
        // only its own check.
        EXPECT_EQ(hook.Entries.size(), c.message ? 1u : 0u) << hook.All();
        if (!c.opens) {
            // A refused open leaves the head with no header and no file name.
            EXPECT_FALSE(h.a.IsAvailable(0));
            EXPECT_EQ(h.a.GetHeader(), nullptr);
            EXPECT_EQ(h.a.GetFilename(), nullptr);
        } else {
            // ID 3 is the last entry; loading it shows that an ignored or repaired field leaves
            // the data readable.
            char* p = static_cast<char*>(h.a.Load(3));
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(p, "three");
            free(p);
        }
    }
}

TEST(DiskArchive, RepairedTotalSizeEndsAtTheDirectory)
{
    RecordingHook hook;
    TempDir dir;
    std::vector<unsigned char> image = BuildImage({{1, "one"}, {2, "two"}});
    uint32_t dirOffset = VyrGetLE32(image.data() + 8);
    // One below the directory offset puts the total size under the start of the directory.
    PatchLE32(image, 24, dirOffset - 1);
    Head h;
    ASSERT_EQ(h.a.Open(WriteImage(dir, "a.wad", image).c_str(), DISKARCHIVE_FLAG_READ), 1);
    // The size is repaired to the end of the directory: its offset plus two 12-byte entries.
    EXPECT_EQ(h.a.GetHeader()->m_TotalSize, dirOffset + 2 * 12);
}

TEST(DiskArchive, TruncatedDirectoryKeepsWhatWasRead)
{
    RecordingHook hook;
    TempDir dir;
    ArchEntries entries;
    for (uint32_t id = 1; id <= 10; id++)
        entries.push_back({id * 10, "resource " + std::to_string(id)});
    std::vector<unsigned char> image = BuildImage(entries);
    // Cut after seven whole 12-byte entries plus 5 bytes of the eighth, so 7 of the 10 entries
    // survive and 3 are missing.
    image.resize(VyrGetLE32(image.data() + 8) + 7 * 12 + 5);
    Head h;
    ASSERT_EQ(h.a.Open(WriteImage(dir, "a.wad", image).c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_EQ(hook.Count("Warning: using truncated directory of"), 1) << hook.All();
    EXPECT_EQ(hook.Count("(3 items missing)"), 1);
    VyrDiskArchiveDirEntry* pDir = nullptr;
    unsigned count = 0;
    ASSERT_EQ(h.a.GetDirectory(pDir, count, 0), OK);
    EXPECT_EQ(count, 7u);
    // ID 70 is the seventh and last entry kept.
    char* p = static_cast<char*>(h.a.Load(70));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "resource 7");
    free(p);
}

TEST(DiskArchive, ArchiveWithoutDirectoryFindsNothing)
{
    RecordingHook hook;
    TempDir dir;
    std::vector<unsigned char> image = BuildImage({});
    // With no entries the image is just the 44-byte header.
    ASSERT_EQ(image.size(), 44u);
    Head h;
    ASSERT_EQ(h.a.Open(WriteImage(dir, "empty.wad", image).c_str(), DISKARCHIVE_FLAG_READ), 1);
    VyrDiskArchiveHandle handle;
    EXPECT_EQ(h.a.GetHandle(7, handle, 0), NOT_OK);
    // A failed look-up still fills the handle; with no directory it reports archive 0 and index 0.
    EXPECT_EQ(handle.m_ArchiveID, 0u);
    EXPECT_EQ(handle.m_DirEntryIndex, 0u);
    EXPECT_EQ(h.a.Load(7), nullptr);
    EXPECT_TRUE(h.a.IsValid(1));
}

TEST(DiskArchive, MissingIDsGiveTheirInsertionPosition)
{
    RecordingHook hook;
    TempDir dir;
    Head h;
    ASSERT_EQ(h.a.Open(WriteArchive(dir, "a.wad", {{10, "a"}, {20, "b"}, {30, "c"}}).c_str(), DISKARCHIVE_FLAG_READ), 1);
    const struct {
        unsigned id;
        enumOK result;
        unsigned index;
    } cases[] = {{25, NOT_OK, 2}, {5, NOT_OK, 0}, {35, NOT_OK, 3}, {10, OK, 0}, {20, OK, 1}, {30, OK, 2}};
    for (const auto& c : cases) {
        VyrDiskArchiveHandle handle;
        EXPECT_EQ(h.a.GetHandle(c.id, handle, 0), c.result) << c.id;
        EXPECT_EQ(handle.m_DirEntryIndex, c.index) << c.id;
    }
    // Each of the three missing IDs is logged once, in hex and in decimal: $19 is 25.
    EXPECT_EQ(hook.Count("VyrDiskArchive::SearchDirectory() requested ID $19 (25) not found"), 1) << hook.All();
    EXPECT_EQ(hook.Entries.size(), 3u) << hook.All();

    hook.Clear();
    // ID zero is refused before any search takes place.
    EXPECT_EQ(h.a.Load(0), nullptr);
    EXPECT_EQ(hook.Count("trying to load resource with ID zero"), 1);
}

TEST(DiskArchive, DamagedEntriesAndBlocksFailTheirLoad)
{
    struct Case {
        const char* name;
        // The patch gets the directory offset d; entry fields sit at d+0 ID, d+4 block offset, d+8
        // stored length; the expanded-size case writes into the first block at 44+4, just past the
        // header.
        void (*patch)(std::vector<unsigned char>&, uint32_t dirOffset);
        const char* message;
    };
    // Entry 0 holds 100000 zero bytes, compressed.
    const Case cases[] = {
        {"offset past the end", [](std::vector<unsigned char>& i, uint32_t d) { PatchLE32(i, d + 4, 0x7FFFFFF0); },
         "VyrDiskArchive could not load data"},
        {"huge length", [](std::vector<unsigned char>& i, uint32_t d) { PatchLE32(i, d + 8, 0xFFFFFFF0); },
         "VyrDiskArchive could not load data"},
        {"offset zero", [](std::vector<unsigned char>& i, uint32_t d) { PatchLE32(i, d + 4, 0); },
         "VyrDiskArchive could not load data"},
        {"absurd expanded size", [](std::vector<unsigned char>& i, uint32_t) { PatchLE32(i, 44 + 4, 0xFFFFFFF0); },
         "Unable to decompress entry 0 (archive 1,"},
        {"cut code stream",
         [](std::vector<unsigned char>& i, uint32_t d) { PatchLE32(i, d + 8, VyrGetLE32(i.data() + d + 8) - 20); },
         "Unable to decompress entry 0 (archive 1,"},
        {"marker without size", [](std::vector<unsigned char>& i, uint32_t d) { PatchLE32(i, d + 8, 6); },
         "Unable to decompress entry 0 (archive 1, 6 byte)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHook hook;
        TempDir dir;
        std::vector<unsigned char> image = BuildImage({{1, Zeros(100000)}, {2, "fine"}}, true);
        c.patch(image, VyrGetLE32(image.data() + 8));
        Head h;
        ASSERT_EQ(h.a.Open(WriteImage(dir, "a.wad", image).c_str(), DISKARCHIVE_FLAG_READ), 1);
        // Only entry 0 is damaged, so only its load fails, with its message logged once.
        EXPECT_EQ(h.a.Load(1), nullptr);
        EXPECT_EQ(hook.Count(c.message), 1) << hook.All();
        hook.Clear();
        // Loading ID 2 after the failure shows the damage stays confined to its own entry.
        char* p = static_cast<char*>(h.a.Load(2));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p, "fine");
        free(p);
    }
}

TEST(DiskArchive, ChainAppendsHidesAndCloses)
{
    RecordingHook hook;
    TempDir dir;
    std::string a = WriteArchive(dir, "a.wad", {{1, "a1"}, {5, "a5"}});
    std::string b = WriteArchive(dir, "b.wad", {{1, "b1"}, {2, "b2"}});
    std::string c = WriteArchive(dir, "c.wad", {{3, "c3"}});
    Head h;
    EXPECT_EQ(h.a.Open(a.c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_EQ(h.a.Open(b.c_str(), DISKARCHIVE_FLAG_READ), 2);
    EXPECT_EQ(h.a.Open(c.c_str(), DISKARCHIVE_FLAG_READ), 3);
    // Opening a file that is already in the chain returns its existing ID and adds nothing.
    EXPECT_EQ(h.a.Open(b.c_str(), DISKARCHIVE_FLAG_READ), 2);  // already open: nothing reopened
    // The default extension is added to a name without one.
    std::string stem = dir.File("a");
    // The stem "a" gains the default extension and so matches a.wad, which is already open.
    EXPECT_EQ(h.a.Open(stem.c_str(), DISKARCHIVE_FLAG_READ), 1);
    // Written with the other separator it is still the same file.
    std::string spelled = a;
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    // The path with backslashes matches a.wad too, so the chain still holds three archives.
    EXPECT_EQ(h.a.Open(spelled.c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_EQ(h.a.GetArchiveCount(), 3);
    EXPECT_TRUE(h.a.IsValid(1));

    // An earlier archive hides the same ID in a later one; an explicit archive ID reaches it.
    char* p = static_cast<char*>(h.a.Load(1));
    EXPECT_STREQ(p, "a1");
    free(p);
    p = static_cast<char*>(h.a.Load(3));
    EXPECT_STREQ(p, "c3");
    free(p);
    VyrDiskArchiveHandle handle;
    // An explicit archive ID of 2 searches only b.wad, reaching the ID 1 that a.wad hides.
    ASSERT_EQ(h.a.GetHandle(1, handle, 2), OK);
    EXPECT_EQ(handle.m_ArchiveID, 2u);
    p = static_cast<char*>(h.a.LoadFromHandle(handle));
    EXPECT_STREQ(p, "b1");
    free(p);
    // No archive has ID 7, so the look-up fails.
    EXPECT_EQ(h.a.GetHandle(1, handle, 7), NOT_OK);
    EXPECT_EQ(handle.m_DirEntryIndex, 1u);
    EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();

    // A failed open leaves no archive object behind.
    EXPECT_EQ(h.a.Open(dir.File("missing.wad").c_str(), DISKARCHIVE_FLAG_READ), 0);
    EXPECT_EQ(hook.Count("unable to open archive '"), 1) << hook.All();
    // The chain still holds exactly three objects: the head and two linked archives.
    EXPECT_EQ(h.a.GetNext()->GetNext()->GetNext(), nullptr);
    // The already-open check comes before the flags check, so invalid flags 7 still return 1 here,
    // while a new file with the same flags is refused.
    EXPECT_EQ(h.a.Open(a.c_str(), enumDiskArchiveFlags(7)), 1);  // same file: answered before the flags
    EXPECT_EQ(h.a.Open(dir.File("other.wad").c_str(), enumDiskArchiveFlags(7)), 0);
    EXPECT_EQ(hook.Count("invalid flags in VyrDiskArchive::Open()"), 1);

    // Closing archive 2 takes 3 with it; closing an unknown archive is an error.
    hook.Clear();
    // Archives are chained in opening order, so closing 2 also unlinks 3, leaving only the head.
    EXPECT_EQ(h.a.Close(2), OK);
    EXPECT_EQ(h.a.GetNext(), nullptr);
    EXPECT_EQ(h.a.GetArchiveCount(), 1);
    EXPECT_EQ(h.a.Close(9), NOT_OK);
    EXPECT_EQ(hook.Count("Cannot close archive 9: not found"), 1);

    // Closing its own file keeps the object, which can open again.
    EXPECT_EQ(h.a.Close(1), OK);
    EXPECT_FALSE(h.a.IsAvailable(0));
    EXPECT_EQ(h.a.Open(b.c_str(), DISKARCHIVE_FLAG_READ), 1);
    p = static_cast<char*>(h.a.Load(2));
    EXPECT_STREQ(p, "b2");
    free(p);
}

TEST(DiskArchive, ReadOnlyFileIsNotWriteable)
{
    TempDir dir;
    std::string path = WriteArchive(dir, "a.wad", {{1, "x"}});
    Head rw;
    ASSERT_EQ(rw.a.Open(path.c_str(), DISKARCHIVE_FLAG_READWRITE), 1);
    EXPECT_TRUE(rw.a.IsWriteable(0));
    // The superuser can write a 0444 file, so the read-only case cannot be shown as root.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write read-only files";
    chmod(path.c_str(), 0444);
    Head ro;
    ASSERT_EQ(ro.a.Open(path.c_str(), DISKARCHIVE_FLAG_READWRITE), 1);
    // Asked for read-write on a file it cannot write, Open falls back to read-only instead of
    // failing.
    EXPECT_EQ(ro.a.GetFileFlags(), DISKARCHIVE_FLAG_READ);
    EXPECT_FALSE(ro.a.IsWriteable(0));
}

TEST(DiskArchive, SlowAccessNoticeAfter200ms)
{
    RecordingHook hook;
    TempDir dir;
    Head h;
    ASSERT_EQ(h.a.Open(WriteArchive(dir, "a.wad", {{42, std::string(3000, 'x')}}).c_str(), DISKARCHIVE_FLAG_READ), 1);
    {
        // Each clock reading moves on by the step, so a load measures exactly one step: 200 ms is
        // not reported, 201 ms is.
        StepClock clock(200);
        free(h.a.Load(42));
    }
    EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
    {
        StepClock clock(201);
        free(h.a.Load(42));
    }
    // 3000 bytes print as 2 kB: 3000 / 1024, truncated.
    EXPECT_EQ(hook.Count("slow access warning: loaded ID 42 (2 kB) in 201 ms"), 1) << hook.All();
    EXPECT_EQ(h.a.GetLoadCount(), 2u);
}

TEST(DiskArchive, StatisticsFromTheReadRings)
{
    TempDir dir;
    Head h;
    ASSERT_EQ(h.a.Open(WriteArchive(dir, "a.wad", {{1, std::string(100, 'a')}, {2, std::string(1000, 'b')}}).c_str(),
                       DISKARCHIVE_FLAG_READ),
              1);
    // Every load measures 10 ms.
    StepClock clock(10);
    for (int i = 0; i < 3; i++)
        free(h.a.Load(1));
    h.a.ProcessStatistics(0);
    // Three loads of 100 bytes in 10 ms each: 300 bytes in 30 ms, 300 * 1000 / 30 = 10000 bytes
    // per second.
    EXPECT_EQ(h.a.GetThroughput(), 300 * 1000 / 30);
    EXPECT_EQ(h.a.GetAccessLatency(), 0);  // equal sizes: no slope

    // Sizes 100,100,100,1000 in 10,10,10,40 ms: averages 325 bytes / 17 ms, maxima 1000 / 40;
    // latency = 17 - trunc(325 * 23 / 675) = 17 - 11.
    clock.SetStep(40);
    free(h.a.Load(2));
    h.a.ProcessStatistics(1);
    // The ring holds all four reads, the three small ones and the large one.
    EXPECT_EQ(h.a.GetReadSizeRing()->GetItemCount(), 4);
    // 1300 bytes in 70 ms: 1300 * 1000 / 70 = 18571 after integer division.
    EXPECT_EQ(h.a.GetThroughput(), 1300 * 1000 / 70);
    EXPECT_EQ(h.a.GetAccessLatency(), 6);
}

// The log is buffered: it reaches the file a second after the last flush at the earliest, and
// at close.
TEST(DiskArchive, AccessLogBesideTheArchive)
{
    TempDir dir;
    ManualClock clock;
    Head h;
    ASSERT_EQ(h.a.Open(WriteArchive(dir, "game.wad", {{7, "x"}, {9, "y"}}).c_str(), DISKARCHIVE_FLAG_READ), 1);
    // Opening alone creates no log file.
    EXPECT_FALSE(FileExists(dir.File("game.log")));
    free(h.a.Load(9));
    free(h.a.Load(7));
    // Within the first second nothing has reached the file yet.
    EXPECT_EQ(ReadFileText(dir.File("game.log")), "");
    clock.Advance(999);
    free(h.a.Load(9));
    EXPECT_EQ(ReadFileText(dir.File("game.log")), "");
    clock.Advance(1);
    free(h.a.Load(7));
    // A full second after the start the buffered IDs are written in load order.
    EXPECT_EQ(ReadFileText(dir.File("game.log")), "\n0\n9\n7\n9\n7\n");
    free(h.a.Load(9));
    h.a.Close(0);
    // Close writes out the last load even though a second has not passed since the flush.
    EXPECT_EQ(ReadFileText(dir.File("game.log")), "\n0\n9\n7\n9\n7\n9\n");

    // An archive that is itself named ".log" is never written into.
    std::vector<unsigned char> image = BuildImage({{7, "x"}});
    std::string named = WriteImage(dir, "patch.log", image);
    Head h2;
    ASSERT_EQ(h2.a.Open(named.c_str(), DISKARCHIVE_FLAG_READ), 1);
    free(h2.a.Load(7));
    // The .log archive's bytes are unchanged after a load.
    EXPECT_EQ(ReadFileText(named), std::string(image.begin(), image.end()));
}

TEST(DiskArchive, ConsistencyCheckFindsUnsortedDirectory)
{
    RecordingHook hook;
    TempDir dir;
    std::vector<unsigned char> image = BuildImage({{1, "a"}, {2, "b"}});
    uint32_t d = VyrGetLE32(image.data() + 8);
    PatchLE32(image, d, 3);  // entry 0 now claims ID 3, ahead of ID 2
    Head h;
    ASSERT_EQ(h.a.Open(WriteImage(dir, "a.wad", image).c_str(), DISKARCHIVE_FLAG_READ), 1);
    // IsValid runs the consistency check on archive 1; the out-of-order IDs make it fail and log.
    EXPECT_FALSE(h.a.IsValid(1));
    EXPECT_EQ(hook.Count("directory sorted by ID"), 1) << hook.All();
}

// Long reads go in pieces and serve the kernel's keep-alive between them.
class KeepAliveCounter : public VyrObject {
public:
    int Calls = 0;
    // Counts how often the kernel calls back the registered object.
    void VyrCallback(void*) override { Calls++; }
};

TEST(DiskArchive, LongReadsKeepTheKernelAlive)
{
    RecordingHook hook;
    TempWorkDir dir;
    // Just under five pieces, so the read takes 5 pieces with 4 gaps between them.
    std::string wad =
        WriteArchive(dir, "a.wad", {{1, std::string(5 * VYR_DISKARCHIVE_PIECESIZE - 100, 'k')}, {2, "short"}});
    {
        StepClock clock(25);  // every reading of the clock is a keep-alive period later
        // The program path and the ini file are passed as argv; the ini file sends the kernel's
        // logging into the temporary folder.
        std::string program = dir.File("prog"), ini = dir.Write("game.ini", "LOGGINGPATH=" + dir.Path() + "\n");
        char* argv[] = {&program[0], &ini[0], nullptr};
        VyrKernel* pKernel = VyrStartup(nullptr, 2, argv);
        ASSERT_NE(pKernel, nullptr) << hook.All();
        KeepAliveCounter counter;
        ASSERT_EQ(pKernel->UpdateRegister(&counter, 20, nullptr), OK);
        Head h;
        ASSERT_EQ(h.a.Open(wad.c_str(), DISKARCHIVE_FLAG_READ), 1);
        free(h.a.Load(2));
        // A short load also produces callbacks, so its count becomes the baseline the long load
        // must exceed.
        int perShortLoad = counter.Calls;
        counter.Calls = 0;
        free(h.a.Load(1));
        EXPECT_GE(counter.Calls, perShortLoad + 4);  // one more call between each two of the 5 pieces
        pKernel->UpdateUnregister(&counter);
        // Shutdown runs inside the block, before the clock's scope closes.
        VyrShutdown();
    }
}
