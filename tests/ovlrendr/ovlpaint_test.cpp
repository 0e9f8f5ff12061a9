// ovlpaint_test.cpp -- the overlay painter over a render buffer in memory: pixels drawn where
// each object stands (position less hot spot, transparency kept, smaller Z on top), screen
// rectangles for the hit test, no redraw when nothing changed, and the areas that objects
// leave repainted.
#include "tests/support/ftblsrc.h"
#include "tests/support/support.h"
#include "tools/assetlib/animrec.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/overlay/overlay.h"
#include "vyrcore/world/world.h"
#include "vyrraster/ovlrendr/ovlpaint.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string Text(const VyrBytes& b)
{
    return std::string(b.begin(), b.end());
}

// A w x h bitmap of one colour with a transparent top-left pixel (key colour 0).
std::string Square(int w, int h, uint8_t color)
{
    VyrBitmapSource s;
    s.Width = w;
    s.Height = h;
    s.Pixels.assign(size_t(w * h), color);
    s.Pixels[0] = 0;
    return Text(VyrWriteBitmap(s, VYR_ENCODING_NONE));
}

// Table 10 + k shows bitmap 100 + k with its hot spot at (1, 2).
std::string Table(uint32_t id, int32_t bitmap)
{
    VyrFTblSource src;
    src.InternalID = id;
    src.States = {BitmapState(bitmap, 1, 2)};
    return Text(VyrWriteFrameTable(src));
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VyrOverlayObjectSource back, front;
        back.Name = "back";
        back.X = 11;
        back.Y = 12;
        back.Z = 9;
        back.FrameTableID = 10;
        front = back;
        front.Name = "front";
        front.X = 16;
        front.Z = 1;
        front.FrameTableID = 11;
        VyrOverlaySource ovl;
        ovl.Objects = {front, back};  // front is created first, but its smaller Z puts it on top
        VyrWadWriter w;
        std::string error;
        for (auto& e : std::vector<std::pair<uint32_t, std::string>>{{10, Table(10, 100)}, {11, Table(11, 101)},
                                                                      {100, Square(10, 8, 7)}, {101, Square(4, 4, 9)},
                                                                      {50, Text(VyrWriteOverlay(ovl))}})
            ASSERT_TRUE(w.Add(e.first, e.second, false, error)) << error;
        std::string path = m_Dir.File("p.wad");
        ASSERT_TRUE(w.WriteFile(path, error)) << error;
        ASSERT_EQ(m_World.Create(), OK);
        ASSERT_EQ(m_World.AttachDataSource(path.c_str()), OK);
        m_pOverlay.reset(new VyrOverlay(nullptr, &m_World));
        ASSERT_EQ(m_pOverlay->LoadFromArchive(50), OK) << m_Hook.All();
        ASSERT_EQ(m_Buffer.Create(m_Pixels, 64, 32, int(sizeof(m_Pixels)), 0, 1), OK);
        m_Buffer.ClearBuffer(0);
        m_Hook.Clear();
    }
    void TearDown() override
    {
        m_Painter.Release();
        m_pOverlay.reset();
        m_World.Destroy();
    }
    // One frame; the number of rectangles marked.
    int Frame()
    {
        m_pOverlay->Update();
        m_Blit.Clear();
        m_Painter.Prepare(m_pOverlay.get(), m_World.GetResourceManager(), &m_Buffer, &m_Blit);
        m_Painter.Render(m_pOverlay.get(), &m_Buffer, 1);
        int n = 0;
        for (VyrBlitRect* p = m_Blit.GetHead(); p; p = p->m_pNext)
            n++;
        return m_Blit.IsFull() ? -1 : n;
    }
    int Pixel(int x, int y) { return *m_Buffer.GetPixelAddress(x, y); }

    RecordingHook m_Hook;
    ManualClock m_Clock{1000};
    TempDir m_Dir;
    VyrWorld m_World;
    std::unique_ptr<VyrOverlay> m_pOverlay;
    unsigned char m_Pixels[64 * 32];
    VyrRenderBuffer m_Buffer;
    VyrBlitList m_Blit;
    VyrOverlayPainter m_Painter;
};

}  // namespace

TEST_F(PainterTest, DrawsWhereObjectsStandAndNothingWhenNothingMoves)
{
    EXPECT_EQ(m_pOverlay->ObjectAt(12, 12), nullptr);  // not drawn yet
    EXPECT_EQ(Frame(), -1);                            // the first frame is drawn whole
    // back: 10 x 8 at (11 - 1, 12 - 2) = (10, 10); front: 4 x 4 at (15, 10), on top.
    const struct {
        int X, Y, Color;
    } pixels[] = {{9, 10, 0},  {10, 10, 0}, {11, 10, 7}, {19, 17, 7}, {20, 17, 0}, {19, 18, 0},
                  {15, 10, 7}, {16, 10, 9}, {18, 13, 9}, {19, 13, 7}, {16, 14, 7}};
    for (const auto& p : pixels)
        EXPECT_EQ(Pixel(p.X, p.Y), p.Color) << p.X << "," << p.Y;
    VyrOverlayObject* pFront = m_pOverlay->FindObject("front");
    VyrOverlayObject* pBack = m_pOverlay->FindObject("back");
    EXPECT_EQ(m_pOverlay->ObjectAt(16, 11), pFront);
    EXPECT_EQ(m_pOverlay->ObjectAt(10, 17), pBack);
    EXPECT_EQ(m_pOverlay->ObjectAt(20, 17), nullptr);

    // Nothing changed: nothing is marked or repainted.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(m_Painter.GetRepaintCount(), 0);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(PainterTest, MovedAndRemovedObjectsRepaintWhatTheyLeave)
{
    Frame();
    VyrOverlayObject* pBack = m_pOverlay->FindObject("back");
    pBack->SetPosition(41, 22, 9);  // now 10 x 8 at (40, 20)
    EXPECT_GT(Frame(), 0);
    EXPECT_EQ(Pixel(11, 10), 0);  // the old place is cleared
    EXPECT_EQ(Pixel(16, 10), 9);  // front, which overlapped it, is drawn again whole
    EXPECT_EQ(Pixel(15, 11), 9);
    EXPECT_EQ(Pixel(41, 20), 7);
    EXPECT_EQ(m_pOverlay->ObjectAt(41, 21), pBack);

    m_pOverlay->DeleteObject(m_pOverlay->FindObject("front"));
    EXPECT_GT(Frame(), 0);
    EXPECT_EQ(Pixel(16, 10), 0);
    EXPECT_EQ(Pixel(41, 20), 7);
    EXPECT_EQ(m_Painter.GetRepaintCount(), 0);  // back does not overlap what front left
}
