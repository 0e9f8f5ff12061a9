// display_test.cpp -- the display base through the memory display: sizes, the creation record,
// frame pacing on the manual clock, the redraw protocol (re-entry, failed frames), F7
// screenshots, key translation, and the class record and library rows of the display classes.
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/display/display.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/world/world.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a creation record whose m_Size is the engine's own struct size, with zoom 1.0 on both
// axes and every other field zeroed; tests that want a refusal overwrite fields after the call.
VyrDisplayCreateStruct Record(int wx, int wy, int ax, int ay, unsigned flags)
{
    VyrDisplayCreateStruct cs = {};
    cs.m_Size = sizeof(cs);
    cs.m_WindowSizeX = wx;
    cs.m_WindowSizeY = wy;
    cs.m_AreaSizeX = ax;
    cs.m_AreaSizeY = ay;
    cs.m_Flags = flags;
    cs.m_ZoomX = cs.m_ZoomY = 1.0;
    return cs;
}

// Members are built in declaration order, so m_Dir exists before m_Env's initializer calls Config,
// which reads m_Dir.Path(); moving m_Env above m_Dir would read an unbuilt directory.
class DisplayTest : public ::testing::Test {
protected:
    explicit DisplayTest(std::vector<std::string> config = {}) : m_Env(Config(config)) {}
    // Appends GamePath pointing at the fixture's temporary directory to whatever keys a derived
    // fixture passes in, so screenshots and other files land there.
    std::vector<std::string> Config(std::vector<std::string> config)
    {
        config.push_back("GamePath=" + m_Dir.Path());
        return config;
    }
    void TearDown() override
    {
        m_Display.Destroy();
        m_Renderer.Destroy();
    }
    // One engine cycle later.
    enumOK Cycle(uint32_t ms)
    {
        // The clock moves first, so Update sees the elapsed time and can decide whether a frame is
        // due.
        m_Clock.Advance(ms);
        return m_Display.Update(&m_World, &m_Renderer);
    }

    TempDir m_Dir;
    ScopedEnvironment m_Env;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    VyrWorld m_World;
    VyrRenderingEngine m_Renderer;
    VyrDisplayMemory m_Display;
};

}  // namespace

// Worked cases: a 640x480 window with a 322-wide area gives width 320 and offsets (640-320)/2=160
// and (480-200)/2=140; a 641 window with flags 0x10|0xC0 gives area width 640, with the 200-high
// area centred at offset 140. The buffer always matches the area here.
TEST_F(DisplayTest, SizesFollowWindowFlagsAndZoom)
{
    struct Case {
        const char* pName;
        int wx, wy, ax, ay;
        unsigned flags;
        int areaX, areaY, offX, offY;
    } const cases[] = {
        {"width follows a 641 window", 641, 480, 300, 200, 0x10 | 0xC0, 640, 200, 0, 140},
        {"area centred", 640, 480, 320, 200, 0, 320, 200, 160, 140},
        {"default flags: area is the window", 400, 300, 200, 100, VYR_DISPLAY_FLAGS_DEFAULT, 400, 300, 0, 0},
        {"area width rounded to 4", 640, 480, 322, 200, 0xC0, 320, 200, 160, 140},
    };
    for (const Case& c : cases) {
        VyrDisplayMemory d;
        VyrDisplayCreateStruct cs = Record(c.wx, c.wy, c.ax, c.ay, c.flags);
        ASSERT_EQ(d.Create(&cs), OK) << c.pName;
        EXPECT_EQ(d.GetAreaSizeX(), c.areaX) << c.pName;
        EXPECT_EQ(d.GetAreaSizeY(), c.areaY) << c.pName;
        EXPECT_EQ(d.GetAreaOffsetX(), c.offX) << c.pName;
        EXPECT_EQ(d.GetAreaOffsetY(), c.offY) << c.pName;
        EXPECT_EQ(d.GetBufferSizeX(), c.areaX) << c.pName;
        EXPECT_EQ(d.GetBufferSizeY(), c.areaY) << c.pName;
        EXPECT_EQ(d.GetZoomX(), 1.0) << c.pName;
        EXPECT_EQ(d.GetZoomY(), 1.0) << c.pName;
        EXPECT_EQ(d.Destroy(), OK);
    }

    // No record: a 640x480 picture on the memory display's "screen".
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    // Without a record the display takes the default flags and a 640x480 buffer.
    EXPECT_EQ(m_Display.GetFlags(), VYR_DISPLAY_FLAGS_DEFAULT);
    EXPECT_EQ(m_Display.GetBufferSizeX(), 640);
    EXPECT_EQ(m_Display.GetBufferSizeY(), 480);
    // A window shrunk to nothing keeps the picture it had (no division by a zero size).
    m_Display.ResizeWindow(2, 0);
    EXPECT_EQ(m_Display.GetAreaSizeX(), 640);
    EXPECT_EQ(m_Display.GetBufferSizeY(), 480);
    EXPECT_EQ(m_Display.GetZoomX(), 1.0);
    EXPECT_TRUE(m_Hook.Has("Size=(2,0).")) << m_Hook.All();
    // A 323 width is rounded down to 320, and the render buffer is resized to match.
    m_Display.ResizeWindow(323, 200);
    EXPECT_EQ(m_Display.GetBufferSizeX(), 320);
    EXPECT_EQ(m_Display.GetRenderBuffer()->GetSizeX(), 320);
}

TEST_F(DisplayTest, ARecordShorterThanTheEnginesIsRefusedAndDestroyLeavesNothing)
{
    VyrDisplayCreateStruct cs = Record(64, 64, 0, 0, 0);
    // 40 is smaller than the engine's struct, so Create refuses it and the log shows both sizes.
    cs.m_Size = 40;
    EXPECT_EQ(m_Display.Create(&cs), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("VyrDisplayCreateStruct has invalid m_Size 40 (correct: " + std::to_string(sizeof(cs)) + ")"))
        << m_Hook.All();
    // Destroy after a failed Create returns OK, and a second call does too.
    EXPECT_EQ(m_Display.Destroy(), OK);
    EXPECT_EQ(m_Display.Destroy(), OK);

    // A picture too large for one buffer is refused, not computed in an overflowing int.
    VyrDisplayMemory huge;
    // 100000 x 100000 is 10^10 pixels, beyond a 32-bit int, so Create must refuse it; the refusal
    // is reported as an OpenWindow failure.
    VyrDisplayCreateStruct big = Record(100000, 100000, 0, 0, VYR_DISPLAY_FLAGS_DEFAULT);
    EXPECT_EQ(huge.Create(&big), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("picture of 100000 x 100000 pixels is too large")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("OpenWindow() failed in VyrDisplay subclass"));
    EXPECT_EQ(huge.Destroy(), OK);

    // The flag is static and shared by every memory display, so it is reset straight after the one
    // Create it should fail; otherwise later Creates would fail as well.
    VyrDisplayMemory::m_staticFailOpenWindow = 1;
    VyrDisplayMemory failing;
    EXPECT_EQ(failing.Create(nullptr), NOT_OK);
    VyrDisplayMemory::m_staticFailOpenWindow = 0;
    EXPECT_TRUE(m_Hook.Has("OpenWindow() failed in VyrDisplay subclass"));
    EXPECT_EQ(failing.Destroy(), OK);
    EXPECT_EQ(failing.GetDataRing(), nullptr);
}

class FrameRateTest : public DisplayTest, public ::testing::WithParamInterface<std::pair<int, unsigned>> {
protected:
    // The first value of the pair becomes the DisplayFrameRate key; the base fixture adds GamePath
    // to it.
    FrameRateTest() : DisplayTest({"DisplayFrameRate=" + std::to_string(GetParam().first)}) {}
};

// DisplayFrameRate, and the distance in ms that a frame needs (more than 1024 / rate).
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest,
                         ::testing::Values(std::make_pair(0, 10u), std::make_pair(100, 10u), std::make_pair(50, 20u),
                                           std::make_pair(2000, 0u)));

// Worked case for rate 50: 1024/50 is 20.48, so a frame needs 21 ms. At start the wait is 21;
// after 20 ms there is no frame, one more ms draws the first, and 21 more ms draw the second. The
// ring's second item holds that 21 ms gap. Rates 0 and 100 both give 10, and rate 2000 gives 0, so
// the next cycle draws.
TEST_P(FrameRateTest, AFrameIsDrawnOnlyOnceMoreThanItsDistanceHasPassed)
{
    const unsigned distance = GetParam().second;
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    EXPECT_EQ(m_Display.GetTimeUntilNextFrame(m_Clock.GetMilliseconds()), distance + 1);
    EXPECT_EQ(Cycle(distance), OK);
    EXPECT_EQ(m_Display.GetTotalFrames(), 0);
    EXPECT_EQ(Cycle(1), OK);
    EXPECT_EQ(m_Display.GetTotalFrames(), 1);
    EXPECT_EQ(m_Display.GetFramesShown(), 1);
    EXPECT_EQ(Cycle(distance + 1), OK);
    EXPECT_EQ(m_Display.GetTotalFrames(), 2);
    ASSERT_NE(m_Display.GetDataRing(), nullptr);
    ASSERT_EQ(m_Display.GetDataRing()->GetItemCount(), 2);
    EXPECT_EQ(m_Display.GetDataRing()->GetItem(1), int(distance + 1));
}

TEST_F(DisplayTest, MeasuresTheFrameRateAndDrawsNothingWhileTheWorldsVideoIsOff)
{
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    for (int i = 0; i < 300; i++)
        Cycle(16);
    // 300 cycles of 16 ms should measure about 1024/16 = 64 frames, and the ring stops at its
    // sample count.
    EXPECT_NEAR(m_Display.GetMeasuredFrameRate(), 1024 / 16, 2);
    EXPECT_EQ(m_Display.GetDataRing()->GetItemCount(), VYR_DISPLAY_FRAMETIME_SAMPLES);

    int shown = m_Display.GetFramesShown();
    int total = m_Display.GetTotalFrames();
    // With video off, a cycle still counts a frame in the total but does not add to the frames
    // shown.
    m_World.SetVideoEnabled(0);
    Cycle(16);
    EXPECT_EQ(m_Display.GetTotalFrames(), total + 1);
    EXPECT_EQ(m_Display.GetFramesShown(), shown);
}

// Draws by asking its display to redraw again, as a careless engine might.
class ReentrantEngine : public VyrRenderingEngine {
public:
    // Holds the result of the nested Redraw so the test can check that it returned OK at once.
    enumOK m_Inner = NOT_OK;

protected:
    // Calls Redraw on the very display that is redrawing; the outer call must still show exactly
    // one frame.
    enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay) override
    {
        m_Inner = pDisplay->Redraw(pWorld, this);
        return OK;
    }
};

TEST_F(DisplayTest, ARedrawFromInsideARedrawReturnsAtOnce)
{
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    ReentrantEngine engine;
    EXPECT_EQ(m_Display.Redraw(&m_World, &engine), OK);
    EXPECT_EQ(engine.m_Inner, OK);
    EXPECT_EQ(m_Display.GetFramesShown(), 1);
}

TEST_F(DisplayTest, AFailedFrameEmptiesTheBlitListAndTheNextCopiesEverything)
{
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    m_Display.GetBlitList()->Merge({1, 1, 5, 5});
    // Cycles of 11 ms clear the default 10 ms frame distance, so each one tries a frame;
    // FailPrepares(1) makes only the first of them fail.
    m_Display.FailPrepares(1);
    EXPECT_EQ(Cycle(11), NOT_OK);
    EXPECT_EQ(m_Display.GetBlitList()->GetHead(), nullptr);
    // The failed frame drops its rectangles and marks the list full, so the next successful frame
    // copies the whole buffer and then clears the full mark.
    EXPECT_TRUE(m_Display.GetBlitList()->IsFull());
    EXPECT_EQ(Cycle(11), OK);
    EXPECT_TRUE(m_Display.GetLastBlitWasFull());
    EXPECT_FALSE(m_Display.GetBlitList()->IsFull());

    // A frame without a renderer fails the same way.
    m_Display.GetBlitList()->Merge({1, 1, 5, 5});
    m_Clock.Advance(11);
    // A null renderer makes the frame fail in the same way, emptying the list.
    EXPECT_EQ(m_Display.Update(&m_World, nullptr), NOT_OK);
    EXPECT_EQ(m_Display.GetBlitList()->GetHead(), nullptr);
}

// A display whose device will not close: the base still frees its frame-time ring.
class StubbornDisplay : public VyrDisplayMemory {
public:
    // Closes the memory device as usual but reports failure, so Destroy returns NOT_OK while the
    // frame ring must still be freed.
    enumOK CloseDisplay() override
    {
        VyrDisplayMemory::CloseDisplay();
        return NOT_OK;
    }
};

TEST_F(DisplayTest, DestroyFreesTheFrameRingEvenWhenTheDisplayWillNotClose)
{
    StubbornDisplay d;
    ASSERT_EQ(d.Create(nullptr), OK);
    ASSERT_NE(d.GetDataRing(), nullptr);
    EXPECT_EQ(d.Destroy(), NOT_OK);
    EXPECT_EQ(d.GetDataRing(), nullptr);
}

TEST_F(DisplayTest, F7TakesAScreenshotOnItsReleaseIntoTheNextFreeFile)
{
    ASSERT_EQ(m_Display.Create(nullptr), OK);
    // With scrn0001.bmp already present, the screenshot has to take the next free name,
    // scrn0002.bmp, and leave the old file's text as it was.
    m_Dir.Write("scrn0001.bmp", "taken");
    VyrInteractionEvent down = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_F7, 0, 0};
    VyrInteractionEvent up = {VYR_EVENT_KEYUP, VYR_KEYCODE_F7, 0, 0};
    EXPECT_EQ(m_Display.ProcessInteractionEvent(&down), OK);
    EXPECT_FALSE(m_Display.IsScreenShotRequested());
    // Only the release of F7 requests a shot; the key-down alone does not.
    EXPECT_EQ(m_Display.ProcessInteractionEvent(&up), OK);
    EXPECT_TRUE(m_Display.IsScreenShotRequested());
    VyrInteractionEvent other = {VYR_EVENT_KEYUP, VYR_KEYCODE_F6, 0, 0};
    // An F6 release is not handled by the display and returns NOT_OK.
    EXPECT_EQ(m_Display.ProcessInteractionEvent(&other), NOT_OK);

    EXPECT_EQ(Cycle(11), OK);
    EXPECT_FALSE(m_Display.IsScreenShotRequested());
    EXPECT_EQ(m_Display.GetLastScreenShot(), m_Dir.File("scrn0002.bmp"));
    std::string bmp = ReadFileText(m_Dir.File("scrn0002.bmp"));
    // At least the 54-byte BMP header, a 256-entry palette of 4 bytes each and one byte per pixel
    // of the 640x480 buffer.
    ASSERT_GT(bmp.size(), 54u + 1024u + 640u * 480u - 1u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(ReadFileText(m_Dir.File("scrn0001.bmp")), "taken");
}

class NoTableDisplay : public VyrDisplayMemory {
public:
    // Reports no translation table, so every lookup yields VYR_KEYCODE_NONE and a warning is
    // logged.
    const VyrKeyCodeEntry* GetKeyCodeTable() override { return nullptr; }
};

TEST_F(DisplayTest, KeyCodesTranslateThroughTheDisplaysTable)
{
    EXPECT_EQ(m_Display.XlatKeyCode(VYR_KEYCODE_F7), VYR_KEYCODE_F7);
    EXPECT_EQ(m_Display.XlatKeyCode(VYR_KEYCODE_Z), VYR_KEYCODE_Z);
    // Codes missing from the table, including VYR_KEYCODE_LAST itself, translate to
    // VYR_KEYCODE_NONE.
    EXPECT_EQ(m_Display.XlatKeyCode(4711), VYR_KEYCODE_NONE);
    EXPECT_EQ(m_Display.XlatKeyCode(VYR_KEYCODE_LAST), VYR_KEYCODE_NONE);
    NoTableDisplay d;
    EXPECT_EQ(d.XlatKeyCode(65), VYR_KEYCODE_NONE);
    EXPECT_TRUE(m_Hook.Has("No Keycode <-> MonitorCode translation table defined for this architecture"));
}

TEST(DisplayClass, TheDisplayBaseHasItsOwnRecordAndNamesTheDisplayPlugins)
{
    ASSERT_NE(VyrDisplay::m_pClassType, VyrObject::m_pClassType);
    EXPECT_EQ(VyrObjectType::GetType("VyrDisplay", 0), VyrDisplay::m_pClassType);
    EXPECT_TRUE(VyrDisplayMemory::m_pClassType->IsKindOf(VyrDisplay::m_pClassType));
    EXPECT_FALSE(VyrWorld::m_pClassType->IsKindOf(VyrDisplay::m_pClassType));
    // The base class is abstract, so its record creates no object.
    EXPECT_EQ(VyrDisplay::m_pClassType->CreateObject(), nullptr);  // abstract

    // Each row gives a display class, the plug-in library that provides it, and the library that
    // plug-in needs, or null when it needs none.
    struct Row {
        const char *pClass, *pLib, *pRequired;
    } const rows[] = {
        {"VyrDisplayWinG", "vyrwing.dll", "wing32.dll"},        {"VyrDisplayWinG256", "vyrwing.dll", "wing32.dll"},
        {"VyrDisplayWinDIB", "vyrwindisp.dll", nullptr},        {"VyrDisplayWinDIB256", "vyrwindisp.dll", nullptr},
        {"VyrDisplayWinExt", "vyrwinext.dll", nullptr},         {"VyrDisplayWinExt256", "vyrwinext.dll", nullptr},
        {"VyrDisplayDirectX", "vyrddraw.dll", "ddraw.dll"},
    };
    for (const Row& r : rows) {
        VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(r.pClass);
        ASSERT_NE(pLib, nullptr) << r.pClass;
        EXPECT_STREQ(pLib->GetLibName(), r.pLib);
        if (r.pRequired)
            EXPECT_STREQ(pLib->GetRequiredLibName(), r.pRequired);
        else
            EXPECT_EQ(pLib->GetRequiredLibName(), nullptr);
    }
}
