// wadwrite_test.cpp -- the archive writer: what it refuses, and that what it writes passes the
// reader's own checks with the directory sorted and compression kept only where it gains.
#include "tests/diskarch/archtest.h"
#include "tests/support/archbuild.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/diskarch/diskarch.h"

#include <stdlib.h>

#include <random>

TEST(WadWriter, RefusesReservedDuplicateAndEmptyEntries)
{
    VyrWadWriter w;
    std::string error;
    // The first Add succeeds, so ID 5 is taken for the duplicate case.
    ASSERT_TRUE(w.Add(5, "x", false, error));
    const struct {
        uint32_t id;
        std::string data;
        const char* message;
    } cases[] = {
        {0, "x", "resource ID 0 ($0) is reserved"},
        {0xCDCDCDCDu, "x", "is reserved"},
        {0xDDDDDDDDu, "x", "is reserved"},
        {0xFFFFFFFFu, "x", "is reserved"},
        {5, "y", "resource ID 5 is used twice"},
        {6, "", "resource 6 is empty"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(w.Add(c.id, c.data, false, error)) << c.id;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Failed Adds leave the entry list unchanged.
    EXPECT_EQ(w.GetEntries().size(), 1u);
}

TEST(WadWriter, OutputPassesTheReaderAndKeepsCompressionOnlyWhereItGains)
{
    RecordingHook hook;
    TempDir dir;
    std::mt19937 rng(7);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = char(rng());
    std::string marker("COD\0", 4);
    std::string markedText = marker + std::string(500, 'm');  // must be stored compressed

    VyrWadWriter w;
    std::string error;
    // The third argument asks for compression; the writer keeps it only when the data shrinks.
    ASSERT_TRUE(w.Add(900, std::string(50000, 'z'), true, error));
    ASSERT_TRUE(w.Add(3, noise, true, error));
    // Added without compression, yet stored compressed because the data begins with the marker.
    ASSERT_TRUE(w.Add(77, markedText, false, error));
    ASSERT_TRUE(w.Add(12, "abc", true, error));
    w.SetStartupID(12);
    std::string path = dir.File("out.wad");
    ASSERT_TRUE(w.WriteFile(path, error)) << error;

    // After WriteFile the entries are sorted by ID: 3, 12, 77, 900.
    const std::vector<VyrWadWriter::Entry>& e = w.GetEntries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].ID, 3u);
    EXPECT_FALSE(e[0].bStoredCompressed);  // noise does not shrink
    EXPECT_EQ(e[0].StoredLength, 4000u);
    EXPECT_FALSE(e[1].bStoredCompressed);  // 3 bytes cannot shrink
    EXPECT_TRUE(e[2].bStoredCompressed);   // begins with the marker
    EXPECT_TRUE(e[3].bStoredCompressed);
    // 50000 repeated 'z' bytes shrink below 1000.
    EXPECT_LT(e[3].StoredLength, 1000u);

    VyrDiskArchive a;
    a.Create();
    ASSERT_EQ(a.Open(path.c_str(), DISKARCHIVE_FLAG_READ), 1);
    EXPECT_TRUE(a.IsValid(1));
    EXPECT_EQ(a.GetStartupID(0), 12u);
    const struct {
        uint32_t id;
        std::string data;
    } expect[] = {{3, noise}, {12, "abc"}, {77, markedText}, {900, std::string(50000, 'z')}};
    for (const auto& x : expect) {
        VyrDiskArchiveHandle h;
        ASSERT_EQ(a.GetHandle(x.id, h, 0), OK);
        void* p = a.LoadFromHandle(h);
        ASSERT_NE(p, nullptr);
        // After the load m_BlockSize is the expanded size, so it bounds the comparison.
        EXPECT_EQ(std::string(static_cast<char*>(p), h.m_BlockSize), x.data) << x.id;
        free(p);
    }
    a.Destroy();
    EXPECT_EQ(hook.Entries.size(), 0u) << hook.All();
}

TEST(WadWriter, MarkerDataThatDoesNotCompressIsRefused)
{
    std::mt19937 rng(3);
    std::string data("COD\0", 4);
    for (int i = 0; i < 300; i++)
        data += char(rng());
    VyrWadWriter w;
    std::string error;
    ASSERT_TRUE(w.Add(1, data, false, error));
    std::vector<unsigned char> image;
    // Build fails for marker data that does not shrink when compressed, and names the marker in
    // its error.
    EXPECT_FALSE(w.Build(image, error));
    EXPECT_NE(error.find("begins with the compression marker"), std::string::npos) << error;
}

// The small builder other modules' tests use must give what the writer gives.
TEST(WadWriter, TestSupportBuilderMatchesTheWriter)
{
    const ArchiveContent content = {{40, std::string(9000, 'k')}, {2, "two"}, {7, "seven"}};
    // Same content with compression and startup ID 7 both ways; the two images must match byte for
    // byte.
    std::vector<unsigned char> image = BuildImage({content.begin(), content.end()}, true, 7);
    EXPECT_EQ(BuildArchiveImage(content, 7, true), std::string(image.begin(), image.end()));
}
