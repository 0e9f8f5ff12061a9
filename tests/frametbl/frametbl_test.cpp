// frametbl_test.cpp -- frame tables built with the asset library's writer and played by the
// motor from an archive: slices, looping and next states on the manual clock, sounds once per
// slice, the orientation and direction tables, the preload, the checks a table passes at load
// (damaged tables, versions, absent states) and the dump.
#include "tests/support/support.h"
#include "tools/assetlib/animrec.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/resmanag/resmanag.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

VyrFTblItem Atom(uint16_t type, std::initializer_list<int32_t> values)
{
    VyrFTblItem item;
    item.Type = type;
    int i = 0;
    for (int32_t v : values)
        item.Values[i++] = v;
    return item;
}

VyrFTblItem Mipmap(int32_t id, int32_t x = 0, int32_t y = 0)
{
    return Atom(FTBL_TYPE_ATOM_MIPMAP, {id, x, y});
}

VyrFTblItem Sound(int32_t id)
{
    return Atom(FTBL_TYPE_ATOM_SOUND, {id, 100, 1});
}

VyrFTblItem Node(uint16_t type, std::vector<VyrFTblItem> children)
{
    VyrFTblItem item;
    item.Type = type;
    item.ChildType = children.empty() ? uint16_t(FTBL_TYPE_ATOM_MIPMAP) : children[0].Type;
    item.Children = std::move(children);
    return item;
}

// Bitmaps base, base + 1, ... as the slices of a 2D track.
VyrFTblItem Slices2D(int count, int32_t base)
{
    std::vector<VyrFTblItem> atoms;
    for (int i = 0; i < count; i++)
        atoms.push_back(Mipmap(base + i, i, -i));
    return Node(FTBL_TYPE_TRACK_2D, atoms);
}

VyrFTblStateSource State(uint32_t duration, uint32_t next)
{
    VyrFTblStateSource s;
    s.Duration = duration;
    s.NextState = next;
    return s;
}

void SetTrack(VyrFTblStateSource& s, int track, VyrFTblItem item)
{
    s.HasTrack[track] = true;
    s.Track[track] = std::move(item);
}

std::string Bytes(const VyrBytes& b)
{
    return std::string(b.begin(), b.end());
}

// State 0: 1000 ms looping, four bitmaps 100... and four sounds 500...; state 1: 200 ms, then
// state 2; state 2: 300 ms looping, bitmaps 200...
VyrFTblSource Walker(uint32_t id)
{
    VyrFTblSource src;
    src.InternalID = id;
    src.BitmapID = 77;
    src.PaletteID = 78;
    VyrFTblStateSource s0 = State(1000, 0);
    SetTrack(s0, FTBL_TRACK_2D, Slices2D(4, 100));
    SetTrack(s0, FTBL_TRACK_SOUND, Node(FTBL_TYPE_TRACK_SOUND, {Sound(500), Sound(501), Sound(502), Sound(503)}));
    SetTrack(s0, FTBL_TRACK_COLLISION_BOX,
             Node(FTBL_TYPE_TRACK_COLLISION_BOX, {Atom(FTBL_TYPE_ATOM_COLLISION_BOX, {-1, -2, -3, 4, 5, 6})}));
    VyrFTblStateSource s1 = State(200, 2);
    SetTrack(s1, FTBL_TRACK_2D, Slices2D(1, 150));
    VyrFTblStateSource s2 = State(300, 2);
    SetTrack(s2, FTBL_TRACK_2D, Slices2D(3, 200));
    src.States = {s0, s1, s2};
    return src;
}

class MotorTest : public ::testing::Test {
protected:
    // Writes the archive and opens a resource manager over it.
    void Open(const std::vector<std::pair<uint32_t, std::string>>& entries)
    {
        VyrWadWriter w;
        std::string error;
        for (const auto& e : entries)
            ASSERT_TRUE(w.Add(e.first, e.second, false, error)) << error;
        std::string path = m_Dir.File("anim.wad");
        ASSERT_TRUE(w.WriteFile(path, error)) << error;
        m_Archive.Create();
        ASSERT_EQ(m_Archive.Open(path.c_str(), DISKARCHIVE_FLAG_READ), 1);
        ASSERT_EQ(m_Manager.Create(), OK);
        ASSERT_EQ(m_Manager.SetDiskArchive(&m_Archive), OK);
        m_bOpen = true;
    }
    void TearDown() override
    {
        if (m_bOpen) {
            m_Manager.Destroy();
            m_Archive.Destroy();
        }
    }
    unsigned Locks(unsigned id)
    {
        const VyrResourceEntry* e = m_Manager.GetBucket(int(id & 31))->FindEntry(id);
        return e ? e->UserCount : 0;
    }
    static int Bitmap(VyrFrameTableMotor& m, unsigned time)
    {
        unsigned count = 0;
        VyrFrameTableAtomMipmap* p = m.GetFTblAtom2D(count, time);
        return p ? int(p->ResourceID) : 0;
    }
    static int SoundAt(VyrFrameTableMotor& m, unsigned time)
    {
        unsigned count = 0;
        VyrFrameTableAtomSound* p = m.GetFTblAtomSound(count, time);
        return p ? int(p->ResourceID) : 0;
    }

    RecordingHook m_Hook;
    ManualClock m_Clock{5000};
    TempDir m_Dir;
    VyrDiskArchive m_Archive;
    VyrResourceManager m_Manager;
    bool m_bOpen = false;
};

}  // namespace

TEST_F(MotorTest, SlicesLoopsAndNextStates)
{
    Open({{10, Bytes(VyrWriteFrameTable(Walker(10)))}, {500, "s0"}, {501, "s1"}, {502, "s2"}, {503, "s3"}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(10, 1000, 61440);
    ASSERT_NE(motor.GetTable(), nullptr) << m_Hook.All();
    EXPECT_EQ(Locks(10), 1u);
    EXPECT_EQ(motor.GetStateCount(), 3u);
    EXPECT_EQ(motor.GetDefaultBitmapID(), 77u);
    EXPECT_EQ(motor.GetDefaultPaletteID(), 78u);
    EXPECT_EQ(motor.GetStateDuration(), 1000u);

    // Four slices of 250 ms, then the loop goes round (time is relative to the start, 1000).
    const struct {
        unsigned Time;
        int Bitmap;
    } cases[] = {{1000, 100}, {1249, 100}, {1250, 101}, {1499, 101}, {1750, 103}, {1999, 103}, {2250, 101}, {2000, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(Bitmap(motor, c.Time), c.Bitmap) << "time " << c.Time;
    EXPECT_EQ(motor.GetState(), 0u);
    VyrFrameTableAtomColBox* pBox = motor.GetFTblAtomColBox(2000);
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->OffsetX1, -1);
    EXPECT_EQ(pBox->OffsetZ2, 6);

    // The other state: 200 ms, then state 2 starts at the query time with its first slice.
    motor.SetState(1, 3000);
    EXPECT_EQ(Bitmap(motor, 3199), 150);
    EXPECT_EQ(Bitmap(motor, 3260), 200);
    EXPECT_EQ(motor.GetState(), 2u);
    EXPECT_EQ(motor.GetStartTime(), 3260u);
    EXPECT_EQ(Bitmap(motor, 3260 + 100), 201);
    EXPECT_EQ(Bitmap(motor, 3260 + 300 + 250), 202);  // state 2 loops

    // The current ID again only restarts the table.
    motor.SetFrameTableID(10, 9000, 61440);
    EXPECT_EQ(motor.GetState(), 0u);
    EXPECT_EQ(motor.GetStartTime(), 9000u);
    EXPECT_EQ(Locks(10), 1u);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(MotorTest, EachSoundSliceOncePerPassOfTheLoop)
{
    Open({{10, Bytes(VyrWriteFrameTable(Walker(10)))}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(10, 0, 61440);
    EXPECT_EQ(SoundAt(motor, 0), 500);
    EXPECT_EQ(SoundAt(motor, 10), 0);  // the same slice: handed out already
    EXPECT_EQ(SoundAt(motor, 260), 501);
    EXPECT_EQ(SoundAt(motor, 300), 0);
    EXPECT_EQ(SoundAt(motor, 1010), 500);  // the next pass plays it again
    EXPECT_EQ(SoundAt(motor, 1020), 0);
    EXPECT_EQ(SoundAt(motor, 1760), 503);
    // The sounds were preloaded with the table; the bitmaps were not.
    for (unsigned id : {500u, 501u, 502u, 503u})
        EXPECT_NE(m_Manager.GetBucket(int(id & 31))->FindEntry(id), nullptr) << id;
    EXPECT_EQ(m_Manager.GetBucket(100 & 31)->FindEntry(100), nullptr);
}

TEST_F(MotorTest, LongStatesWithManySlicesKeepTheirSlices)
{
    // 0xF0000000 ms in 100 slices: elapsed x 100 does not fit in 32 bits.
    VyrFTblSource src;
    src.InternalID = 11;
    VyrFTblStateSource s = State(0xF0000000u, 0);
    SetTrack(s, FTBL_TRACK_2D, Slices2D(100, 1000));
    src.States = {s};
    Open({{11, Bytes(VyrWriteFrameTable(src))}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(11, 0, 61440);
    EXPECT_EQ(Bitmap(motor, 0xE0000000u), 1000 + int(uint64_t(0xE0000000u) * 100 / 0xF0000000u));
    EXPECT_EQ(Bitmap(motor, 0xEFFFFFFFu), 1099);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(MotorTest, ZeroDurationIsPatchedToOneMillisecond)
{
    VyrFTblSource src;
    src.InternalID = 12;
    VyrFTblStateSource s = State(0, 0);
    SetTrack(s, FTBL_TRACK_2D, Slices2D(2, 10));
    src.States = {s};
    Open({{12, Bytes(VyrWriteFrameTable(src))}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(12, 0, 61440);
    EXPECT_TRUE(m_Hook.Has("m_State 0 of frametable $C (12) has invalid duration ZERO")) << m_Hook.All();
    EXPECT_EQ(motor.GetStateDuration(), 1u);
    EXPECT_EQ(Bitmap(motor, 5), 10);
    motor.SetStateDuration(0);  // never back to 0
    EXPECT_EQ(motor.GetStateDuration(), 1u);
}

TEST_F(MotorTest, OrientationAndDirectionChooseTheAspect)
{
    // State 0: an 8-aspect mux; state 1: a 10-aspect mux; state 2: a 6-aspect mux with only
    // four aspects. Aspect k shows bitmap 10 x (state + 1) + k.
    VyrFTblSource src;
    src.InternalID = 13;
    const uint16_t muxes[] = {FTBL_TYPE_MUX_2D_8_ASPECT, FTBL_TYPE_MUX_2D_10_ASPECT, FTBL_TYPE_MUX_2D_6_ASPECT};
    const int aspects[] = {8, 10, 4};
    for (int s = 0; s < 3; s++) {
        std::vector<VyrFTblItem> views;
        for (int k = 0; k < aspects[s]; k++)
            views.push_back(Mipmap(10 * (s + 1) + k));
        VyrFTblStateSource st = State(1000, uint32_t(s));
        SetTrack(st, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {Node(muxes[s], views)}));
        src.States.push_back(st);
    }
    Open({{13, Bytes(VyrWriteFrameTable(src))}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(13, 0, 61440);
    unsigned count = 0;

    const struct {
        unsigned short In, Out;
        int Bitmap;
    } angles[] = {{0x3000, 0x4000, 12}, {0xF000, 0, 10}, {0x0FFF, 0, 10}, {0x1000, 0x2000, 11}, {0x8000, 0x8000, 14}};
    for (const auto& a : angles) {
        unsigned short o = a.In;
        VyrFrameTableAtomMipmap* p = motor.GetFTblAtom2D_Orientation(count, o, 5);
        ASSERT_NE(p, nullptr) << a.In;
        EXPECT_EQ(int(p->ResourceID), a.Bitmap) << a.In;
        EXPECT_EQ(o, a.Out) << a.In;
    }
    // The direction tables work on 6- and 10-aspect muxes only.
    EXPECT_EQ(motor.GetFTblAtom2D_Octant(count, 13, 5), nullptr);

    motor.SetState(1, 0);
    const struct {
        int Code, Bitmap;
    } tenAspect[] = {{13, 20}, {0, 29}, {9, 26}, {15, 28}, {17, 22}, {26, 20}, {27, 0}, {-1, 0}};
    for (const auto& c : tenAspect) {
        VyrFrameTableAtomMipmap* p = motor.GetFTblAtom2D_Octant(count, c.Code, 5);
        EXPECT_EQ(p ? int(p->ResourceID) : 0, c.Bitmap) << "code " << c.Code;
    }
    unsigned short o = 0x4000;
    EXPECT_EQ(int(motor.GetFTblAtom2D_Orientation(count, o, 5)->ResourceID), 20);  // first aspect
    EXPECT_EQ(o, 0);

    // Six aspects named, four present: aspects past the children give no atom.
    motor.SetState(2, 0);
    const struct {
        int Code, Bitmap;
    } sixAspect[] = {{13, 30}, {12, 0}, {0, 0}, {14, 32}, {15, 31}, {9, 33}};
    for (const auto& c : sixAspect) {
        VyrFrameTableAtomMipmap* p = motor.GetFTblAtom2D_Octant(count, c.Code, 5);
        EXPECT_EQ(p ? int(p->ResourceID) : 0, c.Bitmap) << "code " << c.Code;
    }
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(MotorTest, SubframesHandOutTheirAtomsBackToBack)
{
    VyrFTblSource src;
    src.InternalID = 14;
    VyrFTblStateSource s = State(100, 0);
    VyrFTblItem frame = Node(FTBL_TYPE_FRAME, {Node(FTBL_TYPE_SUBFRAME, {Mipmap(1), Mipmap(2), Mipmap(3)})});
    SetTrack(s, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {frame}));
    // The second sound slice nests a subframe in a subframe, which the queries and the
    // preload walk down alike.
    SetTrack(s, FTBL_TRACK_SOUND,
             Node(FTBL_TYPE_TRACK_SOUND, {Node(FTBL_TYPE_SUBFRAME, {Sound(7), Sound(8)}),
                                          Node(FTBL_TYPE_SUBFRAME, {Node(FTBL_TYPE_SUBFRAME, {Sound(9)})})}));
    src.States = {s};
    Open({{14, Bytes(VyrWriteFrameTable(src))}, {7, "s7"}, {8, "s8"}, {9, "s9"}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(14, 0, 61440);
    unsigned count = 0;
    VyrFrameTableAtomMipmap* pMip = motor.GetFTblAtom2D(count, 0);
    ASSERT_NE(pMip, nullptr) << m_Hook.All();
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(pMip[2].ResourceID, 3u);
    VyrFrameTableAtomSound* pSound = motor.GetFTblAtomSound(count, 0);
    ASSERT_NE(pSound, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(pSound[1].ResourceID, 8u);
    pSound = motor.GetFTblAtomSound(count, 50);
    ASSERT_NE(pSound, nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(pSound->ResourceID, 9u);
    for (unsigned id : {7u, 8u, 9u})
        EXPECT_NE(m_Manager.GetBucket(int(id & 31))->FindEntry(id), nullptr) << id;
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(MotorTest, AnAspectOfAFrameIsASingleAtom)
{
    // A frame of three 8-aspect muxes: the aspect chosen is one atom, not three back to back
    // (the muxes' atoms lie apart, the last one at the table's end).
    VyrFTblSource src;
    src.InternalID = 15;
    VyrFTblStateSource s = State(100, 0);
    std::vector<VyrFTblItem> muxes;
    for (int m = 0; m < 3; m++)
        muxes.push_back(Node(FTBL_TYPE_MUX_2D_8_ASPECT, {Mipmap(10 * m + 1), Mipmap(10 * m + 2)}));
    SetTrack(s, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {Node(FTBL_TYPE_FRAME, muxes)}));
    src.States = {s};
    Open({{15, Bytes(VyrWriteFrameTable(src))}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(15, 0, 61440);
    unsigned count = 0;
    unsigned short angle = 0x2000;
    VyrFrameTableAtomMipmap* p = motor.GetFTblAtom2D_Orientation(count, angle, 0);
    ASSERT_NE(p, nullptr) << m_Hook.All();
    EXPECT_EQ(p->ResourceID, 2u);
    EXPECT_EQ(count, 1u);
    p = motor.GetFTblAtom2D(count, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ResourceID, 1u);
    EXPECT_EQ(count, 1u);
}

TEST_F(MotorTest, RefusedTablesAreReportedAndReleasedOnce)
{
    VyrFTblSource old = Walker(21);
    old.Version = 3;
    VyrFTblSource gap = Walker(22);
    gap.States[1].Present = false;  // state 0 is fine, state 1 is absent
    Open({{20, Bytes(VyrWriteFrameTable(Walker(99)))}, {21, Bytes(VyrWriteFrameTable(old))},
          {22, Bytes(VyrWriteFrameTable(gap))}});

    VyrFrameTableMotor motor(&m_Manager);
    // A different internal ID is only a warning.
    motor.SetFrameTableID(20, 0, 61440);
    EXPECT_TRUE(m_Hook.Has("Frametable $14 (20) has different internal ID $63 (99)")) << m_Hook.All();
    EXPECT_EQ(Bitmap(motor, 0), 100);

    motor.SetFrameTableID(21, 0, 61440);
    EXPECT_TRUE(m_Hook.Has("Frametable $15 (21) has invalid version (3, current: 4)")) << m_Hook.All();
    EXPECT_EQ(motor.GetTable(), nullptr);
    EXPECT_EQ(Locks(20), 0u);
    EXPECT_EQ(Locks(21), 0u);

    motor.SetFrameTableID(404, 0, 61440);
    EXPECT_TRUE(m_Hook.Has("cannot load frametable (ID 404)"));
    EXPECT_EQ(motor.GetFrameTableID(), 0u);

    // An absent state and one past the count are invalid states: the table is dropped.
    for (unsigned bad : {1u, 3u}) {
        m_Hook.Clear();
        motor.SetFrameTableID(22, 0, 61440);
        ASSERT_NE(motor.GetTable(), nullptr);
        motor.SetState(bad, 0);
        EXPECT_EQ(m_Hook.Count("invalid state " + std::to_string(bad) + " in frametable (ID $16)"), 1) << m_Hook.All();
        EXPECT_EQ(motor.GetTable(), nullptr);
        EXPECT_EQ(Locks(22), 0u);
        EXPECT_EQ(Bitmap(motor, 0), 0);
        motor.SetFrameTableID(0, 0, 61440);
    }
    EXPECT_FALSE(m_Hook.Has("released too often")) << m_Hook.All();
}

TEST_F(MotorTest, ALockIsGivenBackToTheManagerThatGaveIt)
{
    Open({{20, Bytes(VyrWriteFrameTable(Walker(20)))}});
    VyrResourceManager other;
    ASSERT_EQ(other.Create(), OK);
    {
        VyrFrameTableMotor motor(&m_Manager);
        motor.SetFrameTableID(20, 0, 61440);
        EXPECT_EQ(Locks(20), 1u);
        motor.SetResourceManager(&other);  // the table stays in use, held by the first manager
        EXPECT_EQ(Bitmap(motor, 0), 100);
    }
    EXPECT_EQ(Locks(20), 0u);
    EXPECT_FALSE(m_Hook.Has("released too often")) << m_Hook.All();
    other.Destroy();
}

TEST_F(MotorTest, DamagedTablesAreRefusedAtLoad)
{
    const VyrBytes good = VyrWriteFrameTable(Walker(30));
    ASSERT_TRUE(VyrFrameTableValidate(good.data(), unsigned(good.size())));
    const uint32_t state0 = 28 + 4 * 3;
    auto Patch32 = [](VyrBytes b, size_t at, uint32_t v) {
        memcpy(&b[at], &v, 4);
        return b;
    };
    const VyrFrameTableState* pState = reinterpret_cast<const VyrFrameTableState*>(&good[state0]);
    const uint32_t trackAt = state0 + pState->m_TrackOffset[FTBL_TRACK_2D];

    // A cycle: a subframe whose only child is itself.
    VyrFTblSource loop;
    loop.InternalID = 30;
    VyrFTblStateSource ls = State(100, 0);
    SetTrack(ls, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {Node(FTBL_TYPE_SUBFRAME, {Node(FTBL_TYPE_SUBFRAME, {})})}));
    loop.States = {ls};
    // One state: root and offset 32 bytes, the state 36, the track 12, then the subframe.
    const uint32_t firstSub = 32 + 36 + 12;
    VyrBytes cyc = Patch32(VyrWriteFrameTable(loop), firstSub + 8, 0);  // its child is itself
    // Five nested levels of frames below the track.
    VyrFTblItem deep = Mipmap(1);
    for (int i = 0; i < 5; i++)
        deep = Node(FTBL_TYPE_FRAME, {deep});
    VyrFTblSource tooDeep;
    VyrFTblStateSource ds = State(100, 0);
    SetTrack(ds, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {deep}));
    tooDeep.States = {ds};
    // Subframe atoms that are not back to back.
    VyrFTblSource apart;
    VyrFTblStateSource as = State(100, 0);
    SetTrack(as, FTBL_TRACK_2D, Node(FTBL_TYPE_TRACK_2D, {Node(FTBL_TYPE_SUBFRAME, {Mipmap(1), Mipmap(2)})}));
    apart.States = {as};
    VyrBytes apartBytes = VyrWriteFrameTable(apart);
    apartBytes = Patch32(apartBytes, firstSub + 12, 8 + 8 + 24);  // the second atom 4 bytes on

    const struct {
        const char* Name;
        VyrBytes Data;
        const char* Why;
    } cases[] = {
        {"short", VyrBytes(good.begin(), good.begin() + 27), "shorter than its 28-byte root"},
        {"state count", Patch32(good, 12, 0x40000000), "state offsets do not fit"},
        {"state past end", Patch32(good, 28, uint32_t(good.size()) - 8), "state 0 lies outside"},
        {"state misaligned", Patch32(good, 28, state0 + 2), "state 0 lies outside"},
        {"slots", Patch32(good, state0, 4), "has 4 track slots instead of 5"},
        {"track past end", Patch32(good, state0 + 16 + 4 * FTBL_TRACK_2D, 0xFFFFFFF0u), "lies outside"},
        {"children", Patch32(good, trackAt + 4, 0x10000000), "child offsets"},
        {"child past end", Patch32(good, trackAt + 8, 0x7FFFFFF0), "FTBL_TYPE_ATOM_MIPMAP in state 0 lies outside"},
        {"cycle", cyc, "form a cycle"},
        {"deep", VyrWriteFrameTable(tooDeep), "more than 4 levels"},
        {"apart", apartBytes, "not back to back"},
    };
    for (const auto& c : cases) {
        char why[160];
        EXPECT_FALSE(VyrFrameTableValidate(c.Data.data(), unsigned(c.Data.size()), why, int(sizeof(why)))) << c.Name;
        EXPECT_NE(std::string(why).find(c.Why), std::string::npos) << c.Name << ": " << why;
    }

    // The motor refuses such a table with the reason and holds no lock on it.
    Open({{31, Bytes(cases[4].Data)}});
    VyrFrameTableMotor motor(&m_Manager);
    motor.SetFrameTableID(31, 0, 61440);
    EXPECT_TRUE(m_Hook.Has("Frametable $1F (31) is damaged: state 0 has 4 track slots instead of 5")) << m_Hook.All();
    EXPECT_EQ(motor.GetTable(), nullptr);
    EXPECT_EQ(Locks(31), 0u);
}

TEST_F(MotorTest, DumpWritesEveryStateTrackAndAtom)
{
    VyrFTblSource src = Walker(40);
    // A 3D track: a film of a model, a child type the dump does not know.
    VyrFTblItem model;
    model.Type = FTBL_TYPE_ATOM_3D_MODEL;
    SetTrack(src.States[2], FTBL_TRACK_3D, Node(FTBL_TYPE_TRACK_3D, {Node(FTBL_TYPE_FILM, {model})}));
    Open({{40, Bytes(VyrWriteFrameTable(src))}});
    ScopedEnvironment env({"LOGGINGPATH=" + m_Dir.Path()});
    VyrFrameTableMotor motor(&m_Manager);
    EXPECT_EQ(motor.CheckConsistency(), NOT_OK);
    motor.SetFrameTableID(40, 0, 61440);
    ASSERT_EQ(motor.CheckConsistency(), OK) << m_Hook.All();
    ASSERT_EQ(motor.CheckConsistency(), OK);  // the file holds the last dump only
    std::string dump = ReadFileText(m_Dir.File("ftbldump.log"));
    EXPECT_EQ(dump.find("\nDump of Frametable at $"), 0u) << dump;
    EXPECT_EQ(dump.find("Dump of Frametable at $", 5), std::string::npos);
    const char* lines[] = {
        "  VersionNumber     = 4\n",
        "  StateCount        = 3\n",
        "  State 0 at offset $28:\n    m_ChildCount      = 5\n    NextState       = 0\n"
        "    Duration        = 1000 msec\n    SyncType        = FTBL_SYNC_TIME\n",
        "    Track 1 (FTBL_TRACK_COLLISION_SHAPE) at offset $0:\n",
        "      m_ChildCount  = 4\n      m_ChildType   = FTBL_TYPE_ATOM_MIPMAP\n      m_ItemType    = FTBL_TYPE_TRACK_2D\n"
        "        FTBL_TYPE_ATOM_MIPMAP 0 at offset $",
        "          OffsetX     = 1\n          OffsetY     = -1\n          ResourceID  = 101\n",
        "          ResourceID  = 503\n          Priority    = 1\n          Volume      = 100\n",
        "          OffsetX1    = -1\n",
        "          VYR_ERROR: undefined child type!\n",
        "End of Dump of Frametable---------------------\n\n",
    };
    for (const char* l : lines)
        EXPECT_NE(dump.find(l), std::string::npos) << l << "\n--- in ---\n" << dump;
}
