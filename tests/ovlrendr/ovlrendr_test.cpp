// ovlrendr_test.cpp -- overlays end to end: a kernel runs a game whose world script opens a view
// on the memory display with OPENVIEW and an overlay; the overlay rendering engine of the view's
// renderer chain draws the objects into the display's render buffer where they stand, the mouse
// reaches them through the display's event pump, hovering repaints only the object it changes,
// a click runs the object's label and is kept from the world, an object destroys itself from
// its own label, and the overlay's script replaces the overlay with LOADOVERLAY.
#include "tests/support/archbuild.h"
#include "tests/support/ftblsrc.h"
#include "tests/support/game.h"
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "tools/assetlib/animrec.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/overlay/overlay.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"
#include "vyrraster/ovlrendr/ovlrendr.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const uint32_t kWorldScript = 1;
const uint32_t kOverlayScript = 2;
const uint32_t kSecondScript = 3;
const uint32_t kTable = 10;
const uint32_t kOverlay = 50;
const uint32_t kSecondOverlay = 51;

// Frame-table states 0, 1, 2 show 8 x 8 squares of colours 7, 9 and 11 (bitmaps 100 ... 102),
// each with its top-left pixel transparent and its hot spot at (2, 3).
const uint8_t kColor[3] = {7, 9, 11};

std::string Text(const VyrBytes& b)
{
    return std::string(b.begin(), b.end());
}

std::string Square(uint8_t color)
{
    VyrBitmapSource s;
    s.Width = s.Height = 8;
    s.Pixels.assign(64, color);
    s.Pixels[0] = 0;
    return Text(VyrWriteBitmap(s, VYR_ENCODING_NONE));
}

std::string Table()
{
    VyrFTblSource src;
    src.InternalID = kTable;
    for (int k = 0; k < 3; k++)
        src.States.push_back(BitmapState(100 + k, 2, 3, uint32_t(k)));
    return Text(VyrWriteFrameTable(src));
}

// An object whose top-left pixel lands on (left, top): entering shows state 1, a press state 2.
VyrOverlayObjectSource Object(const std::string& name, int left, int top)
{
    VyrOverlayObjectSource o;
    o.Name = name;
    o.X = left + 2;
    o.Y = top + 3;
    o.Z = 5;
    o.FrameTableID = kTable;
    const uint32_t map[VYR_OVERLAY_OBJECT_STATES] = {0, 0, 0, 1, 0, 2, 1};
    for (int i = 0; i < VYR_OVERLAY_OBJECT_STATES; i++)
        o.StateMap[i] = map[i];
    return o;
}

std::string Overlay(uint32_t script, std::vector<VyrOverlayObjectSource> objects)
{
    VyrOverlaySource ovl;
    ovl.ScriptID = script;
    ovl.WindowSizeX = ovl.AreaSizeX = 64;
    ovl.WindowSizeY = ovl.AreaSizeY = 48;
    ovl.DisplayFlags = VYR_DISPLAY_FLAGS_DEFAULT;
    ovl.Objects = objects;
    return Text(VyrWriteOverlay(ovl));
}

// Where the first overlay's objects (button, other, bomb, door) put their top-left pixels.
struct Point {
    int x, y;
};
const Point kFirstObjects[] = {{10, 10}, {40, 30}, {24, 10}, {10, 30}};

const char* const kCreateWorld = "BEGIN TestKernel;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";

const char* const kGame = R"(BEGIN Game;
ONSTARTUP:
    OPENVIEW 50;
    RETURN;
ONBUTTONDOWN:
    world_down += 1;
    RETURN;
END;
)";

// Every label counts its runs in a variable of its own name (the world's variable list).
const char* const kOverlayScriptText = R"(BEGIN Ovl;
ONSTARTUP:
    started += 1;
    RETURN;
ONBUTTONDOWN_button:
    button_down += 1;
    RETURN;
ONBUTTONDOWN:
    empty_down += 1;
    RETURN;
ONMOUSEENTER_bomb:
    bomb_enter += 1;
    RETURN;
ONBUTTONDOWN_bomb:
    DESTROYOBJECT bomb;
    bomb_down += 1;
    RETURN;
ONMOUSELEAVE_bomb:
    bomb_leave += 1;
    RETURN;
ONLEAVEOBJECT:
    leaves += 1;
    RETURN;
ONBUTTONDOWN_door:
    LOADOVERLAY 51;
    after_load += 1;
    RETURN;
END;
)";

const char* const kSecondScriptText = R"(BEGIN Room;
ONSTARTUP:
    room_started += 1;
    RETURN;
END;
)";

class OverlayViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VyrKernel::m_staticKernelScript = kCreateWorld;
        ArchiveContent content = {
            {kOverlayScript, kOverlayScriptText},
            {kSecondScript, kSecondScriptText},
            {kTable, Table()},
            {kOverlay, Overlay(kOverlayScript, {Object("button", 10, 10), Object("other", 40, 30),
                                                Object("bomb", 24, 10), Object("door", 10, 30)})},
            {kSecondOverlay, Overlay(kSecondScript, {Object("room", 30, 20)})},
            {kWorldScript, kGame},
        };
        for (int k = 0; k < 3; k++)
            content.push_back({uint32_t(100 + k), Square(kColor[k])});
        std::sort(content.begin(), content.end());
        std::string wad = m_Dir.Write("game.wad", BuildArchiveImage(content, kWorldScript));
        const char* pIni = "DISPLAYCLASS=VyrDisplayMemory\nVyrSoundManager=VyrSoundManager";
        ASSERT_NE(m_Game.Start(m_Dir, pIni, {wad}, &m_Startup), nullptr) << m_Hook.All();
        ASSERT_EQ(VyrGetOutputHandler()->GetViewCount(), 1) << m_Hook.All();
        m_pView = VyrGetOutputHandler()->GetView(0);
        m_pDisplay = static_cast<VyrDisplayMemory*>(m_pView->GetDisplay());
        ASSERT_NE(m_pView->GetRenderer()->GetNext(), nullptr) << m_Hook.All();
        m_pEngine = static_cast<VyrRenderingEngineOverlay*>(m_pView->GetRenderer()->GetNext());
        ASSERT_TRUE(m_pEngine->IsKindOf(VyrRenderingEngineOverlay::m_pClassType));
        m_Hook.Clear();  // start-up notices (no save-game list and such)
    }
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        EXPECT_EQ(global_pKernel, nullptr);
        VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";
    }
    void Cycle(int n = 1) { RunCycles(m_Clock, n, 16); }
    // Posts the event and runs two cycles: the first delivers it (the display's event pump
    // runs after its frame), the second draws what it changed.
    void Input(int type, int x, int y)
    {
        m_pDisplay->PostEvent({type, x, y, 1});
        Cycle(2);
    }
    int Pixel(int x, int y) { return *m_pDisplay->GetRenderBuffer()->GetPixelAddress(x, y); }
    // The 8 x 8 square at (left, top) shows colour c (its transparent corner shows 0).
    void ExpectSquare(int left, int top, int c)
    {
        EXPECT_EQ(Pixel(left, top), 0) << left << "," << top;
        EXPECT_EQ(Pixel(left + 1, top), c) << left << "," << top;
        EXPECT_EQ(Pixel(left + 7, top + 7), c) << left << "," << top;
    }
    int Var(const char* pName)
    {
        // A missing variable reads as its own name.
        const char* p = m_pView->GetWorld()->GetVariableList()->GetVariableValue(pName, 0);
        return p && strcmp(p, pName) != 0 ? atoi(p) : 0;
    }
    // The rectangles the last frame copied, "x1,y1-x2,y2 " each.
    std::string Blitted()
    {
        std::string text;
        for (const VyrRect& r : m_pDisplay->GetLastBlitRects())
            text += std::to_string(r.x1) + "," + std::to_string(r.y1) + "-" + std::to_string(r.x2) + "," +
                    std::to_string(r.y2) + " ";
        return text;
    }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    TestGameStart m_Game;
    VyrStartupInfo m_Startup = {};
    VyrView* m_pView = nullptr;
    VyrDisplayMemory* m_pDisplay = nullptr;
    VyrRenderingEngineOverlay* m_pEngine = nullptr;
};

}  // namespace

TEST_F(OverlayViewTest, ObjectsAreDrawnWhereTheyStandAndNothingIsRedrawnWhileNothingChanges)
{
    // The overlay's record gave the window; the chain is head -> overlay engine.
    EXPECT_EQ(m_pDisplay->GetBufferSizeX(), 64);
    EXPECT_EQ(m_pDisplay->GetBufferSizeY(), 48);
    EXPECT_EQ(m_pView->GetOverlay()->ObjectAt(11, 11), nullptr);  // nothing drawn yet

    Cycle();
    EXPECT_TRUE(m_pDisplay->GetLastBlitWasFull());
    for (const Point& at : kFirstObjects)
        ExpectSquare(at.x, at.y, kColor[0]);
    EXPECT_EQ(Pixel(9, 10), 0);
    EXPECT_EQ(Pixel(18, 17), 0);
    EXPECT_STREQ(m_pView->GetOverlay()->ObjectAt(17, 17)->GetName(), "button");
    EXPECT_EQ(m_pView->GetOverlay()->ObjectAt(18, 17), nullptr);

    // Nothing changes: an empty blit list, nothing repainted.
    Cycle(3);
    EXPECT_FALSE(m_pDisplay->GetLastBlitWasFull());
    EXPECT_EQ(Blitted(), "");
    EXPECT_EQ(m_pEngine->GetPainter().GetRepaintCount(), 0);
    EXPECT_EQ(Var("started"), 1);
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
}

TEST_F(OverlayViewTest, HoveringRepaintsOnlyThatObjectAndAClickRunsItsLabelWithoutTheWorld)
{
    Cycle();
    Input(VYR_EVENT_MOUSEMOVE, 13, 13);
    ExpectSquare(10, 10, kColor[1]);
    EXPECT_EQ(Blitted(), "10,10-17,17 ");
    EXPECT_EQ(m_pEngine->GetPainter().GetRepaintCount(), 1);
    ExpectSquare(40, 30, kColor[0]);

    Input(VYR_EVENT_BUTTONDOWN, 13, 13);
    EXPECT_EQ(Var("button_down"), 1);
    EXPECT_EQ(Var("world_down"), 0);  // consumed by the overlay
    ExpectSquare(10, 10, kColor[2]);
    EXPECT_EQ(Blitted(), "10,10-17,17 ");

    // Over empty space the press goes on to the world.
    Input(VYR_EVENT_BUTTONDOWN, 60, 2);
    EXPECT_EQ(Var("empty_down"), 1);
    EXPECT_EQ(Var("world_down"), 1);
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
}

TEST_F(OverlayViewTest, AnObjectDestroyedByItsOwnLabelVanishesAndIsNeverLeft)
{
    Cycle();
    Input(VYR_EVENT_MOUSEMOVE, 26, 12);
    EXPECT_EQ(Var("bomb_enter"), 1);
    Input(VYR_EVENT_BUTTONDOWN, 26, 12);
    EXPECT_EQ(Var("bomb_down"), 1);  // the label ran on after the object was gone
    EXPECT_EQ(m_pView->GetOverlay()->FindObject("bomb"), nullptr);
    EXPECT_EQ(Pixel(26, 12), 0);
    EXPECT_EQ(Blitted(), "24,10-31,17 ");

    // The pointer was over the bomb: moving on raises no leave event for what is gone.
    Input(VYR_EVENT_MOUSEMOVE, 60, 2);
    EXPECT_EQ(Var("bomb_leave"), 0);
    EXPECT_EQ(Var("leaves"), 0);
    EXPECT_EQ(m_pView->GetOverlay()->GetMouseObjectID(), 0u);
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
}

TEST_F(OverlayViewTest, LoadOverlayFromTheOverlaysScriptReplacesItsObjectsAfterTheLabel)
{
    Cycle();
    Input(VYR_EVENT_BUTTONDOWN, 12, 32);  // the door
    EXPECT_EQ(Var("after_load"), 1);      // the rest of the label still ran
    EXPECT_EQ(Var("room_started"), 1);
    VyrOverlay* pOverlay = m_pView->GetOverlay();
    EXPECT_EQ(pOverlay->GetOverlayID(), kSecondOverlay);
    ASSERT_EQ(pOverlay->GetObjectCount(), 1);
    EXPECT_STREQ(pOverlay->GetFirstObject()->GetName(), "room");
    // The old objects are cleared from the picture, the new one drawn.
    for (const Point& at : kFirstObjects)
        EXPECT_EQ(Pixel(at.x + 1, at.y + 1), 0) << at.x << "," << at.y;
    ExpectSquare(30, 20, kColor[0]);
    EXPECT_STREQ(pOverlay->ObjectAt(31, 21)->GetName(), "room");
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
}
