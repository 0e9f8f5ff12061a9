// Save-game list: the file layout, fresh lists, loading checks and safe writing.
#include "vyrcore/kernel/loadstor.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

namespace {
// Reads the 4-byte field at byte offset at in the machine's own byte order; memcpy is used because
// the offset need not be aligned for a uint32_t.
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}
}  // namespace

TEST(LoadStoreList, FreshListWrittenWithForceHasTheDocumentedLayout)
{
    TempDir dir;
    VyrLoadStoreList list;
    list.SetFilename(dir.File("gamelist.sav").c_str());
    ASSERT_EQ(OK, list.CreateNew());
    ASSERT_EQ(OK, list.WriteToDisk(1));
    std::string img = ReadFileText(dir.File("gamelist.sav"));
    // A forced write of a fresh list gives a file of exactly 3516 bytes, with the entry count 9 at
    // offset 8 and the same total size 3516 repeated at offset 12.
    ASSERT_EQ(3516u, img.size());
    EXPECT_EQ("GAME", img.substr(0, 4));
    EXPECT_EQ(1, img[4]);
    EXPECT_EQ(9u, U32(img, 8));
    EXPECT_EQ(3516u, U32(img, 12));
    EXPECT_EQ(0u, U32(img, 16));  // entry 0 overlays the entry-size and header-size fields
    EXPECT_EQ(0u, U32(img, 20));
    EXPECT_EQ(9, list.GetLoadStoreInfoCount());
}

TEST(LoadStoreList, WithoutForceAndNoSlotInUseNothingIsWritten)
{
    TempDir dir;
    VyrLoadStoreList list;
    list.SetFilename(dir.File("gamelist.sav").c_str());
    list.CreateNew();
    // Without force, a list with no slot in use returns OK but creates no file at all.
    EXPECT_EQ(OK, list.WriteToDisk(0));
    EXPECT_FALSE(FileExists(dir.File("gamelist.sav")));
}

TEST(LoadStoreList, SlotsRoundTripThroughTheFile)
{
    TempDir dir;
    RecordingHook hook;
    {
        VyrLoadStoreList list;
        list.SetFilename(dir.File("gamelist.sav").c_str());
        list.CreateNew();
        list.SetLoadStoreIndex(2);
        VyrLoadStoreInfo* p = list.GetLoadStoreInfo();
        p->SetDefaultFilename(2);
        // The nickname is 70 characters long so that the load below can show it coming back cut to
        // 63.
        p->SetNickname(std::string(70, 'n').c_str());
        p->m_bInUse = 1;
        ASSERT_EQ(OK, list.WriteToDisk(0));
    }
    VyrLoadStoreList list;
    list.SetFilename(dir.File("gamelist.sav").c_str());
    ASSERT_EQ(OK, list.LoadFromDisk());
    VyrLoadStoreInfo* p = list.GetLoadStoreInfo(2);
    ASSERT_NE(nullptr, p);
    EXPECT_NE(0u, p->m_bInUse);
    EXPECT_EQ(std::string(63, 'n'), p->m_Nickname);
    std::string name = p->m_Filename;
    // Slot index 2 ends in game0003.sav, so the default file name numbers slots from one.
    EXPECT_EQ("game0003.sav", name.substr(name.size() - 12));
    EXPECT_EQ(0u, list.GetLoadStoreInfo(1)->m_bInUse);
    // The write and the load of a valid list must raise no assertion at all.
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
}

TEST(LoadStoreList, DamagedFilesAreRefused)
{
    // Builds a minimal valid image with the same fields as the layout test: the magic, byte 4 set
    // to 1, count 9 and size 3516, all other bytes zero; each case below damages just one part of
    // it.
    std::string good(3516, '\0');
    memcpy(&good[0], "GAME", 4);
    good[4] = 1;
    uint32_t v = 9;
    memcpy(&good[8], &v, 4);
    v = 3516;
    memcpy(&good[12], &v, 4);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut short", good.substr(0, 10)},
        {"size beyond the file", good.substr(0, 3000)},
        {"count beyond the size", [&] { std::string s = good; uint32_t c = 10; memcpy(&s[8], &c, 4); return s; }()},
        {"huge count", [&] { std::string s = good; uint32_t c = 0xFFFFFFFFu; memcpy(&s[8], &c, 4); return s; }()},
        {"not a list", [&] { std::string s = good; s[0] = 'X'; return s; }()},
        // It would be written back shorter than its own header.
        {"size below the header", [&] {
             std::string s = good;
             uint32_t z = 0, t = 16;
             memcpy(&s[8], &z, 4);
             memcpy(&s[12], &t, 4);
             return s;
         }()},
    };
    // Each case gets a fresh folder and hook, so a count of exactly 1 means one report per refused
    // load, and the list must stay empty afterwards.
    for (const Case& c : cases) {
        TempDir dir;
        RecordingHook hook;
        VyrLoadStoreList list;
        list.SetFilename(dir.Write("gamelist.sav", c.bytes).c_str());
        EXPECT_EQ(NOT_OK, list.LoadFromDisk()) << c.name;
        EXPECT_EQ(1, hook.Count("Cannot load savegame-list")) << c.name << "\n" << hook.All();
        EXPECT_EQ(0, list.GetLoadStoreInfoCount()) << c.name;
    }
    // A file that does not exist is refused with the same message, checked only for presence.
    TempDir dir;
    RecordingHook hook;
    VyrLoadStoreList list;
    list.SetFilename(dir.File("missing.sav").c_str());
    EXPECT_EQ(NOT_OK, list.LoadFromDisk());
    EXPECT_TRUE(hook.Has("Cannot load savegame-list")) << hook.All();
}

TEST(LoadStoreList, AFailedWriteLeavesThePreviousListIntact)
{
    TempDir dir;
    RecordingHook hook;
    VyrLoadStoreList list;
    list.SetFilename(dir.File("gamelist.sav").c_str());
    list.CreateNew();
    ASSERT_EQ(OK, list.WriteToDisk(1));
    std::string before = ReadFileText(dir.File("gamelist.sav"));
    // A directory in the way of the temporary file makes the write fail.
    ASSERT_EQ(0, mkdir(dir.File("gamelist.sav.tmp").c_str(), 0777));
    // Marking slot 0 in use changes the list, so a write that went through would differ from the
    // saved bytes.
    list.GetLoadStoreInfo(0)->m_bInUse = 1;
    EXPECT_EQ(NOT_OK, list.WriteToDisk(1));
    EXPECT_EQ(1, hook.Count("Cannot write savegame-list")) << hook.All();
    // The list's file keeps its earlier bytes, because the write failed at the temporary file
    // before the list's own file was replaced.
    EXPECT_EQ(before, ReadFileText(dir.File("gamelist.sav")));
}
