// overlay_test.cpp -- overlays loaded from archives written with the asset library: the
// resource checks at their exact boundaries, the object list and ObjectAt's Z rule, the mouse
// and key events with their labels and states, the overlay commands, objects destroyed by
// their own labels, LOADOVERLAY from the overlay's own script, due script messages and the
// draw list. Screen rectangles are set here as the overlay rendering engine would set them.
#include "tests/support/ftblsrc.h"
#include "tests/support/support.h"
#include "tools/assetlib/animrec.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/overlay/overlay.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/world/world.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>

namespace {

// Exercises the overlay against a real archive: each test builds one with the asset and archive
// writers, attaches it to a fresh world, and drives a VyrOverlay through loading, input, script
// commands, messages and drawing. The fixture's Open writes the world script, the overlay script,
// a seven-state frame table and two overlays (50 and 51), plus any extra resources a test passes
// in. Draw stands in for the renderer: it sets each object's screen rectangle from the draw list,
// and ObjectAt hit tests depend on those rectangles. The overlay script counts each label's runs
// in a world variable, and Var reads those counts back. The hook records the engine's messages,
// which the tests match or require to be empty.
const uint32_t kWorldScript = 1;
const uint32_t kOverlayScript = 2;
const uint32_t kTable = 10;
const uint32_t kOverlay = 50;

// Seven looping states; state k shows bitmap 100 + k with its hot spot at (2, 3).
std::string Table()
{
    // Every state uses the same hot spot, so each drawn object's top-left is its position less (2,
    // 3) whatever its state.
    VyrFTblSource src;
    src.InternalID = kTable;
    for (int k = 0; k < 7; k++)
        src.States.push_back(BitmapState(100 + k, 2, 3, uint32_t(k)));
    VyrBytes b = VyrWriteFrameTable(src);
    return std::string(b.begin(), b.end());
}

VyrOverlayObjectSource Object(const std::string& name, int x, int y, int z, uint32_t flags = 0)
{
    VyrOverlayObjectSource o;
    o.Name = name;
    o.X = x;
    o.Y = y;
    o.Z = z;
    o.Flags = flags;
    o.FrameTableID = kTable;
    // Identity map, so object state k selects frame-table state k and bitmap 100 + k.
    for (int i = 0; i < VYR_OVERLAY_OBJECT_STATES; i++)
        o.StateMap[i] = uint32_t(i);
    return o;
}

std::string Text(const VyrBytes& b)
{
    return std::string(b.begin(), b.end());
}

// Every label counts its runs in a variable of its own name.
const char* const kOverlayScriptText = R"(BEGIN Ovl;
ONSTARTUP:
    started += 1;
    RETURN;
ONMOUSEMOVE:
    moves += 1;
    RETURN;
ONENTEROBJECT:
    enters += 1;
    entered = OBJECTID;
    RETURN;
ONLEAVEOBJECT:
    leaves += 1;
    RETURN;
ONMOUSEENTER_a:
    enter_a += 1;
    RETURN;
ONMOUSEOVER_a:
    over_a += 1;
    RETURN;
ONMOUSELEAVE_a:
    leave_a += 1;
    RETURN;
ONMOUSEENTER_b:
    enter_b += 1;
    RETURN;
ONMOUSELEAVE_b:
    leave_b += 1;
    RETURN;
ONBUTTONDOWN_a:
    down_a += 1;
    RETURN;
ONBUTTONUP_a:
    up_a += 1;
    RETURN;
ONOBJECTCLICK:
    clicks += 1;
    RETURN;
ONOBJECTRELEASE:
    releases += 1;
    RETURN;
ONBUTTONDOWN:
    emptydown += 1;
    RETURN;
ONBUTTONUP:
    emptyup += 1;
    RETURN;
ONKEYDOWN:
    key = KEYCODE;
    RETURN;
ONBUTTONDOWN_b:
    DESTROYOBJECT b;
    after_destroy += 1;
    RETURN;
ONMOUSEENTER_c:
    DESTROYOBJECT c;
    RETURN;
TICK:
    ticks += 1;
    SENDMESSAGE ovl TICK 100;
    RETURN;
CLEAR:
    CLEARMESSAGES;
    RETURN 1;
GO:
    LOADOVERLAY 51;
    after_load += 1;
    RETURN;
END;
)";

class OverlayTest : public ::testing::Test {
protected:
    // The archive holds the world script, the overlay script, the frame table and the overlays.
    void Open(std::vector<std::pair<uint32_t, std::string>> extra = {})
    {
        // The header values are arbitrary and distinct, so LoadBuildsObjectsFromTheRecords can
        // tell each field apart when it reads them back.
        VyrOverlaySource ovl;
        ovl.ScriptID = kOverlayScript;
        ovl.PaletteID = 7;
        ovl.CursorID = 8;
        ovl.FontID = 9;
        ovl.Param1 = 11;
        ovl.Param2 = 12;
        ovl.WindowSizeX = 800;
        ovl.WindowSizeY = 600;
        ovl.AreaSizeX = 320;
        ovl.AreaSizeY = 200;
        ovl.DisplayFlags = 0x34;
        // a and b share position and Z and differ only in creation order; the cursor record
        // carries flag 4 and loads as not interactive.
        ovl.Objects = {Object("a", 10, 10, 5), Object("b", 10, 10, 5), Object("cursor", 0, 0, 0, 4)};
        // Overlay 51 has one object, z, and runs the same script, so loading it runs ONSTARTUP
        // again.
        VyrOverlaySource other;
        other.ScriptID = kOverlayScript;
        other.Objects = {Object("z", 1, 1, 1)};
        std::vector<std::pair<uint32_t, std::string>> entries = {
            {kWorldScript, "BEGIN World;\r\nONSTARTUP:\r\n  RETURN;\r\nEND;"},
            {kOverlayScript, kOverlayScriptText},
            {kTable, Table()},
            {kOverlay, Text(VyrWriteOverlay(ovl))},
            {51, Text(VyrWriteOverlay(other))}};
        // Extra entries are appended after the standard ones, so a test can add resources but
        // keeps IDs 1, 2, 10, 50 and 51.
        for (auto& e : extra)
            entries.push_back(e);
        VyrWadWriter w;
        std::string error;
        for (const auto& e : entries)
            ASSERT_TRUE(w.Add(e.first, e.second, false, error)) << error;
        std::string path = m_Dir.File("ovl.wad");
        ASSERT_TRUE(w.WriteFile(path, error)) << error;
        // The world is created, given the archive and given its script before the overlay is built
        // on it, because the overlay's script runs on the world's variable list.
        ASSERT_EQ(m_World.Create(), OK);
        ASSERT_EQ(m_World.AttachDataSource(path.c_str()), OK);
        ASSERT_EQ(m_World.AttachScript(kWorldScript), OK) << m_Hook.All();
        m_pOverlay.reset(new VyrOverlay(nullptr, &m_World));
        m_bOpen = true;
        // Clearing here lets a test require an empty hook and count only what its own steps
        // report.
        m_Hook.Clear();  // the setting up's notes (no physical timer, no debugger)
    }
    void TearDown() override
    {
        // The overlay is released before the world it points to is shut down.
        m_pOverlay.reset();
        // Only a test that called Open has a world to shut down; NewOverlayHoldsTheDefaultSizes
        // never does.
        if (m_bOpen) {
            m_World.OnShutdown();
            m_World.Destroy();
        }
    }
    std::string Var(const char* pName)
    {
        const char* p = m_World.GetVariableList()->GetVariableValue(pName, 0);
        // A null result, or one equal to the variable's own name, is read as unset and returns "",
        // so a label that never ran compares as "".
        return p && strcmp(p, pName) != 0 ? p : "";
    }
    // What the overlay rendering engine does: every object drawn as a 20 x 20 bitmap.
    void Draw()
    {
        // Update rebuilds the draw list, and the loop then turns each entry into a 20 x 20
        // inclusive rectangle, left to left + 19. An entry with bitmap 0 has its rectangle cleared
        // so ObjectAt can no longer hit it.
        m_pOverlay->Update();
        for (int i = 0; i < m_pOverlay->GetDrawEntryCount(); i++) {
            const VyrOverlayDrawEntry* e = m_pOverlay->GetDrawEntry(i);
            if (!e->m_pObject)
                continue;
            if (e->m_BitmapID)
                e->m_pObject->SetScreenRect(e->m_Left, e->m_Top, e->m_Left + 19, e->m_Top + 19);
            else
                e->m_pObject->ClearScreenRect();
        }
    }
    enumOK Event(int type, int a, int b = 0, int c = 0)
    {
        // The fields are type, then three parameters: x, y and button for mouse events, or the key
        // code for keys. OK means the overlay consumed the event, and NOT_OK means it passed it
        // on.
        VyrInteractionEvent e = {type, a, b, c};
        return m_pOverlay->InputFilter(&e);
    }
    unsigned FtblState(const char* pName)
    {
        VyrOverlayObject* p = m_pOverlay->FindObject(pName);
        // 999 stands for no object or no motor, so a missing object never matches a real state.
        return p && p->GetMotor() ? p->GetMotor()->GetState() : 999u;
    }

    RecordingHook m_Hook;
    // The clock starts at 10000 and moves only when a test advances it, which makes message due
    // times exact.
    ManualClock m_Clock{10000};
    TempDir m_Dir;
    VyrWorld m_World;
    std::unique_ptr<VyrOverlay> m_pOverlay;
    // Set only by Open; TearDown reads it.
    bool m_bOpen = false;
};

}  // namespace

TEST_F(OverlayTest, NewOverlayHoldsTheDefaultSizes)
{
    // Built with no world and no loaded resource, so only the constructor's defaults show.
    VyrOverlay ovl(nullptr, nullptr);
    EXPECT_FALSE(ovl.IsLoaded());
    EXPECT_EQ(ovl.GetWindowSizeX(), 640);
    EXPECT_EQ(ovl.GetWindowSizeY(), 480);
    EXPECT_EQ(ovl.GetAreaSizeX(), 640);
    EXPECT_EQ(ovl.GetAreaSizeY(), 480);
    EXPECT_EQ(ovl.GetPaletteID() | ovl.GetCursorID() | ovl.GetFontID() | ovl.GetDisplayFlags(), 0u);
}

TEST_F(OverlayTest, LoadBuildsObjectsFromTheRecords)
{
    // A name of 64 bytes without its zero keeps 63.
    VyrOverlaySource longName;
    // The name is 64 bytes, one more than the 63 the overlay keeps.
    longName.Objects = {Object(std::string(64, 'n'), 1, 2, 3)};
    VyrBytes b = VyrWriteOverlay(longName);
    // Fills 64 bytes from offset 48 of the first record with 'n', so the stored name has no
    // terminating zero and the loader must cut it at 63.
    memset(&b[VYR_OVERLAY_HEADER_SIZE + 48], 'n', 64);
    Open({{60, Text(b)}});

    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK) << m_Hook.All();
    EXPECT_TRUE(m_pOverlay->IsLoaded());
    EXPECT_EQ(m_pOverlay->GetPaletteID(), 7u);
    EXPECT_EQ(m_pOverlay->GetCursorID(), 8u);
    EXPECT_EQ(m_pOverlay->GetFontID(), 9u);
    EXPECT_EQ(m_pOverlay->GetWindowSizeX(), 800);
    EXPECT_EQ(m_pOverlay->GetAreaSizeY(), 200);
    EXPECT_EQ(m_pOverlay->GetDisplayFlags(), 0x34u);
    EXPECT_EQ(m_pOverlay->GetParam1(), 11u);
    EXPECT_EQ(m_pOverlay->GetParam2(), 12u);
    // Loading runs ONSTARTUP once, which increments started.
    EXPECT_EQ(Var("started"), "1");

    // The last record is created last, so it stands first in the list.
    ASSERT_EQ(m_pOverlay->GetObjectCount(), 3);
    VyrOverlayObject* p = m_pOverlay->GetFirstObject();
    EXPECT_STREQ(p->GetName(), "cursor");
    EXPECT_STREQ(p->GetNext()->GetName(), "b");
    EXPECT_STREQ(p->GetNext()->GetNext()->GetName(), "a");
    EXPECT_FALSE(p->IsInteractive());
    // IDs grow with creation order, so the cursor, created last, holds the largest ID.
    EXPECT_LT(p->GetNext()->GetID(), p->GetID());
    ASSERT_NE(p->GetMotor(), nullptr);
    EXPECT_EQ(p->GetMotor()->GetFrameTableID(), kTable);

    // Reloading replaces the whole object list, and the header fields come from the new resource;
    // longName left its palette at 0.
    ASSERT_EQ(m_pOverlay->LoadFromArchive(60), OK);
    ASSERT_EQ(m_pOverlay->GetObjectCount(), 1);  // the old objects are gone
    EXPECT_EQ(std::string(m_pOverlay->GetFirstObject()->GetName()), std::string(63, 'n'));
    EXPECT_EQ(m_pOverlay->GetPaletteID(), 0u);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(OverlayTest, ResourceChecksAtTheirBoundaries)
{
    VyrOverlaySource two;
    two.Objects = {Object("p", 0, 0, 0), Object("q", 0, 0, 0)};
    VyrBytes good = VyrWriteOverlay(two);
    // 356 = a 60-byte header plus two 148-byte records, as the wrap check below confirms.
    ASSERT_EQ(good.size(), 356u);
    auto Patch = [](VyrBytes b, size_t at, uint32_t v) {
        memcpy(&b[at], &v, 4);
        return b;
    };
    VyrBytes longer = good;
    longer.push_back(0);
    // 60 + 148 x 0x40000002 wraps to 356 in 32 bits.
    const uint32_t wrapping = 0x40000002u;
    // 148 x 0x40000002 = 0x9400000128, which truncates to 0x128 = 296, and 60 + 296 = 356. A
    // loader that multiplies in 32 bits would accept this count.
    ASSERT_EQ(uint32_t(60u + 148u * wrapping), 356u);
    VyrBytes badMarker = good;
    badMarker[0] = 'X';
    const struct {
        uint32_t ID;
        VyrBytes Data;
        const char* Message;
    } cases[] = {
        {61, Patch(longer, 8, 357), "Overlay $3D (61) has invalid file format"},
        {62, VyrBytes(good.begin(), good.end() - 1), "Overlay $3E (62) has invalid file format"},
        {63, Patch(good, 12, wrapping), "Overlay $3F (63) has invalid file format"},
        {64, badMarker, "Overlay $40 (64) has invalid file format marker (not OVL)"},
        {65, Patch(good, 4, 3), "Overlay $41 (65) has invalid version 3 (current: 2)"},
        {66, VyrBytes(good.begin(), good.begin() + 59), "Overlay $42 (66) has invalid file format marker"},
    };
    std::vector<std::pair<uint32_t, std::string>> extra = {{67, Text(good)}, {68, Text(longer)}};
    for (const auto& c : cases)
        extra.push_back({c.ID, Text(c.Data)});
    Open(extra);
    // Overlay 50 is loaded first so each refusal below can be seen to leave its three objects in
    // place.
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    for (const auto& c : cases) {
        m_Hook.Clear();
        EXPECT_EQ(m_pOverlay->LoadFromArchive(c.ID), NOT_OK) << c.ID;
        EXPECT_EQ(m_Hook.Count(c.Message), 1) << m_Hook.All();
        // A refused resource leaves the overlay as it was.
        EXPECT_EQ(m_pOverlay->GetObjectCount(), 3) << c.ID;
    }
    m_Hook.Clear();
    EXPECT_EQ(m_pOverlay->LoadFromArchive(404), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("Overlay $194 (404) not available")) << m_Hook.All();
    // Exactly 356 bytes, and a longer block whose header is right, load.
    EXPECT_EQ(m_pOverlay->LoadFromArchive(67), OK) << m_Hook.All();
    EXPECT_EQ(m_pOverlay->LoadFromArchive(68), OK) << m_Hook.All();
    EXPECT_EQ(m_pOverlay->GetObjectCount(), 2);
}

TEST_F(OverlayTest, ObjectAtTakesTheSmallestZThenTheNewest)
{
    Open();
    VyrOverlay& o = *m_pOverlay;
    // Creation order decides ties: pNew is created after pOld with the same Z.
    VyrOverlayObject* pBack = o.CreateObject(0, 0, 10);
    VyrOverlayObject* pOld = o.CreateObject(0, 0, 2);
    VyrOverlayObject* pNew = o.CreateObject(0, 0, 2);
    // No rectangle has been set yet, so no object can be hit.
    EXPECT_EQ(o.ObjectAt(5, 5), nullptr);  // nothing drawn yet: nothing is hit
    pBack->SetScreenRect(0, 0, 99, 99);
    pOld->SetScreenRect(10, 10, 20, 20);
    pNew->SetScreenRect(15, 15, 30, 30);
    const struct {
        int X, Y;
        VyrOverlayObject* pHit;
    } cases[] = {{5, 5, pBack}, {10, 10, pOld}, {20, 20, pNew}, {15, 15, pNew}, {30, 30, pNew},
                 {31, 31, pBack}, {99, 99, pBack}, {100, 99, nullptr}, {-1, 0, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(o.ObjectAt(c.X, c.Y), c.pHit) << c.X << "," << c.Y;
    EXPECT_EQ(o.FindObject(pOld->GetID()), pOld);
    EXPECT_EQ(o.DeleteObject(pNew), OK);
    // Once pNew is deleted, the overlap falls to pOld.
    EXPECT_EQ(o.ObjectAt(20, 20), pOld);
    // A null object is refused, and the refusal is reported through the hook.
    EXPECT_EQ(o.DeleteObject(nullptr), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("Invalid object in DeleteObject()"));
}

TEST_F(OverlayTest, PointerEntersMovesOverAndLeavesObjects)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    // b lies over a (equal Z, created later); a also reaches further right. The cursor object
    // covers the whole area but takes no part in mouse interaction.
    m_pOverlay->FindObject("a")->SetPosition(30, 10, 5);
    Draw();
    // Set after Draw, so the cursor covers every test point; only its lack of interaction keeps it
    // from being hit.
    m_pOverlay->FindObject("cursor")->SetScreenRect(0, 0, 639, 479);
    const unsigned a = m_pOverlay->FindObject("a")->GetID();

    // ONMOUSEMOVE runs only while the pointer is over no object; moves reaches only 2 across all
    // the moves in this test. Mouse moves are never consumed.
    EXPECT_EQ(Event(VYR_EVENT_MOUSEMOVE, 300, 300), NOT_OK);
    EXPECT_EQ(Var("moves"), "1");
    // OBJECTID is 0 when the event concerns no object.
    EXPECT_EQ(Var("OBJECTID"), "0");

    Event(VYR_EVENT_MOUSEMOVE, 40, 20);  // onto a only
    EXPECT_EQ(Var("enter_a"), "1");
    EXPECT_EQ(Var("enters"), "1");
    // ONENTEROBJECT runs together with the object's own ONMOUSEENTER_ label, with OBJECTID holding
    // the object's ID.
    EXPECT_EQ(Var("entered"), std::to_string(a));
    EXPECT_EQ(FtblState("a"), unsigned(VYR_OVERLAY_STATE_MOUSEENTER));
    // Further moves inside a run ONMOUSEOVER_a once each; the move that entered a did not count.
    for (int x = 41; x < 44; x++)
        EXPECT_EQ(Event(VYR_EVENT_MOUSEMOVE, x, 20), NOT_OK);
    EXPECT_EQ(Var("over_a"), "3");
    EXPECT_EQ(Var("leave_a"), "");

    // (20, 20) is outside a's x range 28..47 and inside b's 8..27, so a is left and b is entered
    // in one event.
    Event(VYR_EVENT_MOUSEMOVE, 20, 20);  // onto b, which lies over a there
    EXPECT_EQ(Var("enter_b"), "1");
    EXPECT_EQ(Var("leave_a"), "1");
    EXPECT_EQ(Var("leaves"), "1");
    EXPECT_EQ(FtblState("a"), unsigned(VYR_OVERLAY_STATE_MOUSELEAVE));

    // Leaving b resets the mouse object ID to 0; b has no ONMOUSEOVER_ label, so over_a stays at
    // 3.
    Event(VYR_EVENT_MOUSEMOVE, 500, 400);  // into empty space: b is left
    EXPECT_EQ(Var("leave_b"), "1");
    EXPECT_EQ(Var("moves"), "2");
    EXPECT_EQ(m_pOverlay->GetMouseObjectID(), 0u);
    EXPECT_EQ(Var("over_a"), "3");
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(OverlayTest, ButtonsOverObjectsAreConsumed)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    // a moves to (100, 100), so its rectangle, 98..117 by 97..116, contains the test point and b
    // stays away at (10, 10).
    m_pOverlay->FindObject("a")->SetPosition(100, 100, 5);
    Draw();
    // The third parameter is the button, which the script sees as MOUSEBUTTON. A press over an
    // object runs both its ONBUTTONDOWN_ label and ONOBJECTCLICK, and moves its motor to the
    // button-down state.
    EXPECT_EQ(Event(VYR_EVENT_BUTTONDOWN, 100, 100, 1), OK);
    EXPECT_EQ(Var("down_a"), "1");
    EXPECT_EQ(Var("clicks"), "1");
    EXPECT_EQ(Var("MOUSEBUTTON"), "1");
    EXPECT_EQ(FtblState("a"), unsigned(VYR_OVERLAY_STATE_BUTTONDOWN));
    EXPECT_EQ(Event(VYR_EVENT_BUTTONUP, 100, 100, 1), OK);
    EXPECT_EQ(Var("up_a"), "1");
    EXPECT_EQ(Var("releases"), "1");
    EXPECT_EQ(FtblState("a"), unsigned(VYR_OVERLAY_STATE_BUTTONUP));

    // Over empty space, presses and releases run the plain ONBUTTONDOWN and ONBUTTONUP labels and
    // are not consumed.
    EXPECT_EQ(Event(VYR_EVENT_BUTTONDOWN, 600, 400), NOT_OK);
    EXPECT_EQ(Event(VYR_EVENT_BUTTONUP, 600, 400), NOT_OK);
    EXPECT_EQ(Var("emptydown"), "1");
    EXPECT_EQ(Var("emptyup"), "1");
    EXPECT_EQ(Var("OBJECTID"), "0");

    // Key events go to ONKEYDOWN with KEYCODE set from the first parameter, and they are not
    // consumed.
    EXPECT_EQ(Event(VYR_EVENT_KEYDOWN, VYR_KEYCODE_SPACE), NOT_OK);
    EXPECT_EQ(Var("key"), std::to_string(VYR_KEYCODE_SPACE));
}

TEST_F(OverlayTest, ObjectsDestroyedByTheirOwnLabels)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    m_pOverlay->FindObject("b")->SetPosition(200, 200, 1);
    // c is created by hand at Z 1 and given the frame table so Draw gives it a rectangle.
    VyrOverlayObject* pC = m_pOverlay->CreateObject(400, 400, 1);
    pC->SetName("c");
    pC->SetFrameTableID(kTable);
    Draw();
    const unsigned c = pC->GetID();

    // b's button label destroys b and goes on; the release over its old place hits nothing.
    Event(VYR_EVENT_MOUSEMOVE, 200, 200);
    // The press is still consumed, although its own label destroyed b part way through.
    EXPECT_EQ(Event(VYR_EVENT_BUTTONDOWN, 200, 200), OK);
    EXPECT_EQ(m_pOverlay->FindObject("b"), nullptr);
    EXPECT_EQ(Var("after_destroy"), "1");
    // b's rectangle went with b, so the release at the same point hits nothing and is not
    // consumed.
    EXPECT_EQ(Event(VYR_EVENT_BUTTONUP, 200, 200), NOT_OK);
    // Leaving the destroyed object raises nothing for it.
    Event(VYR_EVENT_MOUSEMOVE, 600, 50);
    EXPECT_EQ(Var("leave_b"), "");

    // c destroys itself when the pointer enters it; the next move finds it gone.
    Event(VYR_EVENT_MOUSEMOVE, 400, 400);
    EXPECT_EQ(m_pOverlay->FindObject(c), nullptr);
    Event(VYR_EVENT_MOUSEMOVE, 600, 50);
    // Only a and the cursor remain, and the rebuilt draw list holds just those two.
    EXPECT_EQ(m_pOverlay->GetObjectCount(), 2);
    Draw();
    EXPECT_EQ(m_pOverlay->GetDrawEntryCount(), 2);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(OverlayTest, CommandsOfTheOverlayScript)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    VyrScriptEngine* pEngine = m_pOverlay->GetScriptEngine();
    ASSERT_NE(pEngine, nullptr);
    // A separate engine shares the world's variable list and runs START with the overlay as its
    // target. It returns the label's RETURN value, 1, or 0 when an error ended the run.
    auto Run = [&](const std::string& commands) {
        VyrScriptEngine engine;
        engine.SetVariableList(m_World.GetVariableList(), 0);
        std::string text = "BEGIN;\r\nSTART:\r\n" + commands + "\r\nRETURN 1;\r\nEND;";
        EXPECT_EQ(engine.Create(&text[0], 0), OK);
        return engine.RunLabel("START", m_pOverlay.get());
    };

    // CREATEOBJECT takes the name, frame table ID, X, Y and Z. MOVETO with X and Y keeps a's Z at
    // 5, and MOVEBY 1 1 1 then gives a (2, 3, 6).
    EXPECT_EQ(Run("CREATEOBJECT \"btn\" 10 5 6 7; MOVEBY btn 3; MOVETO a 1 2; MOVEBY a 1 1 1;"), 1) << m_Hook.All();
    VyrOverlayObject* pBtn = m_pOverlay->FindObject("btn");
    ASSERT_NE(pBtn, nullptr);
    // btn was created at X 5, so MOVEBY 3 leaves it at 8 and keeps Y and Z.
    EXPECT_EQ(pBtn->GetX(), 8);  // MOVEBY with one value moves X only
    EXPECT_EQ(pBtn->GetY(), 6);
    EXPECT_EQ(pBtn->GetZ(), 7);
    EXPECT_EQ(pBtn->GetMotor()->GetFrameTableID(), kTable);
    VyrOverlayObject* pA = m_pOverlay->FindObject("a");
    EXPECT_EQ(pA->GetX(), 2);
    EXPECT_EQ(pA->GetY(), 3);
    EXPECT_EQ(pA->GetZ(), 6);

    EXPECT_EQ(Run("SETFRAMETABLESTATE btn 4; DESTROYOBJECT a;"), 1);
    // With btn's identity state map, state 4 reaches the motor unchanged.
    EXPECT_EQ(pBtn->GetMotor()->GetState(), 4u);
    EXPECT_EQ(m_pOverlay->FindObject("a"), nullptr);
    EXPECT_EQ(Run("DESTROYOBJECTID " + std::to_string(pBtn->GetID()) + ";"), 1);
    EXPECT_EQ(m_pOverlay->FindObject("btn"), nullptr);
    // Frame table ID 0 leaves b its motor but removes its table.
    EXPECT_EQ(Run("SETFRAMETABLEID b 0;"), 1);
    EXPECT_EQ(m_pOverlay->FindObject("b")->GetMotor()->GetTable(), nullptr);
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();

    // Unknown objects are reported and the run goes on.
    const struct {
        const char* Command;
        const char* Message;
    } unknown[] = {{"SETFRAMETABLEID nobody 3;", "invalid object name 'nobody'"},
                   {"DESTROYOBJECT nobody;", "no object 'nobody'"},
                   {"DESTROYOBJECTID 999999;", "invalid object ID"},
                   {"MOVETO nobody 1;", "unknown object 'nobody'"}};
    for (const auto& u : unknown) {
        m_Hook.Clear();
        EXPECT_EQ(Run(u.Command), 1) << u.Command;
        EXPECT_TRUE(m_Hook.Has(u.Message)) << u.Command << "\n" << m_Hook.All();
    }
    // A wrong count ends the run with the count expected.
    const struct {
        const char* Command;
        int Given, Wanted;
    } counts[] = {{"CLEARVARIABLES x;", 2, 1}, {"MOVEBY b;", 2, 3}, {"MOVETO b 1 2 3 4;", 6, 3},
                  {"CREATEOBJECT x 1 2 3;", 5, 6}, {"LOADOVERLAY;", 1, 2}, {"SETFRAMETABLEID b;", 2, 3}};
    for (const auto& c : counts) {
        m_Hook.Clear();
        EXPECT_EQ(Run(c.Command), 0) << c.Command;
        char text[96];
        snprintf(text, sizeof(text), "invalid number of parameters (%d instead of %d)", c.Given, c.Wanted);
        EXPECT_TRUE(m_Hook.Has(text)) << c.Command << "\n" << m_Hook.All();
    }
    // Other commands go to the world, and on to the kernel when the world does not know them.
    m_Hook.Clear();
    // SETPALETTEID is not an overlay command, so it reaches the world and changes the world's
    // palette.
    EXPECT_EQ(Run("SETPALETTEID 42;"), 1);
    EXPECT_EQ(m_World.GetPaletteID(), 42u);
    // Unknown everywhere, it is reported and ends the run with 0.
    EXPECT_EQ(Run("NOSUCHCOMMAND;"), 0);
    EXPECT_TRUE(m_Hook.Has("invalid keyword 'NOSUCHCOMMAND'")) << m_Hook.All();

    m_World.GetVariableList()->SetVariable("keep", 1);
    // With no parameters, the variable set just before is removed.
    EXPECT_EQ(Run("CLEARVARIABLES;"), 1);
    EXPECT_EQ(Var("keep"), "");
}

TEST_F(OverlayTest, ObjectWithoutFrameTableCannotChangeState)
{
    Open();
    // CreateObject gives no frame table and no state mapping, unlike the objects loaded from
    // records.
    VyrOverlayObject* p = m_pOverlay->CreateObject(0, 0, 0);
    EXPECT_EQ(p->SetState(1), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("No ftbl motor in VyrOverlayObject"));
    EXPECT_EQ(p->SetFrameTableID(kTable), OK);
    // 7 is outside the object state range, and the failed assertion text is reported.
    EXPECT_EQ(p->SetState(7), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("NewState>=0 && NewState<VYR_OVERLAY_OBJECT_STATES"));
    EXPECT_EQ(p->SetState(2), OK);
    // CreateObject's state map is all 0, so object state 2 drives the motor to state 0.
    EXPECT_EQ(p->GetMotor()->GetState(), 0u);  // the state map is all 0
}

TEST_F(OverlayTest, LoadOverlayFromItsOwnScriptWaitsForTheRunToEnd)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    // A delay of 0 makes GO due at the next Update.
    m_pOverlay->GetMessageQueue()->QueueMessage("ovl", "GO", 0);
    m_pOverlay->Update();
    // LOADOVERLAY is held until GO returns, so after_load still increments on the old overlay.
    EXPECT_EQ(Var("after_load"), "1");  // the rest of the label ran first
    EXPECT_EQ(m_pOverlay->GetOverlayID(), 51u);
    ASSERT_EQ(m_pOverlay->GetObjectCount(), 1);
    EXPECT_STREQ(m_pOverlay->GetFirstObject()->GetName(), "z");
    // Variables live in the world, so started continues from 1: ONSTARTUP of overlay 51 makes it
    // 2.
    EXPECT_EQ(Var("started"), "2");
    // The draw list holds the new overlay's objects only.
    ASSERT_EQ(m_pOverlay->GetDrawEntryCount(), 1);
    EXPECT_EQ(m_pOverlay->GetDrawEntry(0)->m_pObject, m_pOverlay->GetFirstObject());
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}

TEST_F(OverlayTest, DueMessagesRunTheirLabelsOncePerTurn)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    // TICK sends itself a TICK due 100 ms later: one run per due message, never a loop.
    m_pOverlay->GetMessageQueue()->QueueMessage("ovl", "\"TICK\"", 50);
    m_pOverlay->Update();
    EXPECT_EQ(Var("ticks"), "");
    m_Clock.Advance(50);
    // At 10050 the message is due. Its label queues the next TICK for 10150, and that one does not
    // run in the same Update.
    m_pOverlay->Update();
    EXPECT_EQ(Var("ticks"), "1");
    // The same time again: nothing new is due, so ticks stays 1.
    m_pOverlay->Update();
    EXPECT_EQ(Var("ticks"), "1");
    m_Clock.Advance(100);
    m_pOverlay->Update();
    EXPECT_EQ(Var("ticks"), "2");
    // The second run has queued the third TICK, which is still pending.
    EXPECT_EQ(m_pOverlay->GetMessageQueue()->GetMessageCount(), 1);
    // CLEARMESSAGES empties the overlay's queue, and the label's RETURN 1 comes back through
    // RunLabel.
    EXPECT_EQ(m_pOverlay->RunLabel("CLEAR"), 1);
    EXPECT_EQ(m_pOverlay->GetMessageQueue()->GetMessageCount(), 0);
}

TEST_F(OverlayTest, DrawListFollowsZAndTheMotors)
{
    Open();
    ASSERT_EQ(m_pOverlay->LoadFromArchive(kOverlay), OK);
    m_pOverlay->FindObject("a")->SetPosition(50, 60, 5);
    m_pOverlay->Update();
    ASSERT_EQ(m_pOverlay->GetDrawEntryCount(), 3);
    // Top first: the cursor (Z 0), then b before a (equal Z, b is newer).
    const char* order[] = {"cursor", "b", "a"};
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(m_pOverlay->GetDrawEntry(i)->m_pObject->GetName(), order[i]) << i;
    const VyrOverlayDrawEntry* e = m_pOverlay->GetDrawEntry(2);
    EXPECT_EQ(e->m_BitmapID, 100u);
    // 50 - 2 = 48 and 60 - 3 = 57.
    EXPECT_EQ(e->m_Left, 48);  // the position less the hot spot (2, 3)
    EXPECT_EQ(e->m_Top, 57);
    EXPECT_EQ(m_pOverlay->FindObject("a")->SetState(VYR_OVERLAY_STATE_BUTTONDOWN), OK);
    // The serial changes when Update rebuilds the list after a state change, so a renderer can
    // compare it to spot a new list.
    unsigned serial = m_pOverlay->GetDrawListSerial();
    m_pOverlay->Update();
    EXPECT_NE(m_pOverlay->GetDrawListSerial(), serial);
    // a's identity map sends the button-down state to frame-table state 5, whose bitmap is 100 +
    // 5.
    EXPECT_EQ(m_pOverlay->GetDrawEntry(2)->m_BitmapID, 105u);
}

TEST_F(OverlayTest, PreloadFtblKeepsTheTableAndItsFrames)
{
    std::vector<std::pair<uint32_t, std::string>> bitmaps;
    for (uint32_t id = 100; id < 107; id++)
        bitmaps.push_back({id, "bitmap"});
    Open(bitmaps);
    VyrResourceManager* pManager = m_World.GetResourceManager();
    auto Cached = [&](unsigned id) {
        // Entries are found in bucket id & 31. A cached entry has data and no user, meaning it is
        // kept although nothing holds it.
        const VyrResourceEntry* e = pManager->GetBucket(int(id & 31))->FindEntry(id);
        return e && e->pData && e->UserCount == 0;
    };
    for (const char* command : {"PRELOADFTBL", "PRELOADFTBLASYNC"}) {
        // The cache is flushed before each command, so whatever is cached afterwards was loaded by
        // that command.
        pManager->CacheFlush();
        VyrScriptEngine engine;
        engine.SetVariableList(m_World.GetVariableList(), 0);
        std::string text = std::string("BEGIN;\r\nSTART:\r\n") + command + " 10;\r\nRETURN 1;\r\nEND;";
        ASSERT_EQ(engine.Create(&text[0], 0), OK);
        // Both commands are run against the world, not the overlay. The asynchronous form is also
        // checked right after the run returns, and the table and all seven frames must be cached
        // by then.
        EXPECT_EQ(engine.RunLabel("START", &m_World), 1) << command;
        EXPECT_TRUE(Cached(kTable)) << command;
        for (unsigned id = 100; id < 107; id++)
            EXPECT_TRUE(Cached(id)) << command << " " << id;
    }
    EXPECT_EQ(m_Hook.Entries.size(), 0u) << m_Hook.All();
}
