// renderer_test.cpp -- the rendering engine chain: attachment by class name and its order,
// the two walks of a frame over the chain, the blit list it prepares and contracts, the D key's
// debug pages, and the teardown of the engines behind the head.
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_Log;
}  // namespace

// Logs its frame steps and input; keeps the base BlitListPrepare (so it fills the blit list).
class TestEngineA : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(TestEngineA)
public:
    ~TestEngineA() override { g_Log.push_back("deleted"); }
    enumOK InputFilter(VyrInteractionEvent* pEvent) override
    {
        g_Log.push_back(std::string(GetTypeName()) + " input " + std::to_string(pEvent->m_Data1));
        return VyrRenderingEngine::InputFilter(pEvent);
    }

protected:
    enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay) override
    {
        g_Log.push_back(std::string(GetTypeName()) + " render");
        return OK;
    }
};
VYR_IMPLEMENT_CLASS(TestEngineA, VyrRenderingEngine, nullptr)

// Marks its own rectangle instead of letting the base fill the list.
class TestEngineB : public TestEngineA {
    VYR_DECLARE_CLASS(TestEngineB)
protected:
    enumOK BlitListPrepare(VyrWorld* pWorld, VyrDisplay* pDisplay) override
    {
        g_Log.push_back("TestEngineB prepare");
        pDisplay->GetBlitList()->Merge({-4, -4, 9, 9});
        return OK;
    }
};
VYR_IMPLEMENT_CLASS(TestEngineB, TestEngineA, nullptr)

class TestEngineFail : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(TestEngineFail)
public:
    enumOK Create(void*) override { return NOT_OK; }
};
VYR_IMPLEMENT_CLASS(TestEngineFail, VyrRenderingEngine, nullptr)

namespace {
std::vector<std::string> Chain(VyrRenderingEngine* pHead)
{
    std::vector<std::string> names;
    for (VyrRenderingEngine* p = pHead->GetNext(); p; p = p->GetNext()) {
        EXPECT_EQ(p->GetPrev()->GetNext(), p);
        names.push_back(p->GetTypeName());
    }
    return names;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { g_Log.clear(); }
    void TearDown() override { m_Head.Destroy(); }
    RecordingHook m_Hook;
    VyrRenderingEngine m_Head;
};
}  // namespace

TEST_F(RendererTest, CreateAttachesTheStandardEnginesThatExistInOverlayDebugOrder)
{
    ASSERT_EQ(m_Head.Create(nullptr), OK);
    std::vector<std::string> expected;
    for (const char* pName : {"VyrRenderingEngineOverlay", "VyrRenderingEngineDebug"})
        if (VyrObjectType::GetType(pName, 0))
            expected.push_back(pName);
    EXPECT_EQ(Chain(&m_Head), expected);
    EXPECT_FALSE(m_Hook.Has("unable to instantiate")) << m_Hook.All();
}

TEST_F(RendererTest, AttachLinksLaterEnginesNearerTheHeadAndRefusesWhatIsNoEngine)
{
    EXPECT_EQ(m_Head.AttachOverlay("TestEngineA", nullptr), OK);
    EXPECT_EQ(m_Head.AttachOverlay("TestEngineB", nullptr), OK);
    EXPECT_EQ(Chain(&m_Head), (std::vector<std::string>{"TestEngineB", "TestEngineA"}));
    // An attached engine, already linked, attaches nothing in its own Create.
    EXPECT_EQ(m_Head.AttachOverlay("NoSuchEngine", nullptr), NOT_OK);
    EXPECT_TRUE(m_Hook.Entries.empty()) << m_Hook.All();
    EXPECT_EQ(m_Head.AttachOverlay("VyrWorld", nullptr), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("Class 'VyrWorld' is not a VyrRenderingEngine class")) << m_Hook.All();
    EXPECT_EQ(m_Head.AttachOverlay("TestEngineFail", nullptr), OK);
    EXPECT_TRUE(m_Hook.Has("TestEngineFail::Create() failed!")) << m_Hook.All();
    EXPECT_EQ(Chain(&m_Head), (std::vector<std::string>{"TestEngineB", "TestEngineA"}));

    g_Log.clear();
    EXPECT_EQ(m_Head.Destroy(), OK);
    EXPECT_EQ(m_Head.GetNext(), nullptr);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"deleted", "deleted"}));
    EXPECT_EQ(m_Head.Destroy(), OK);  // twice is harmless
}

TEST_F(RendererTest, AFramePreparesAllThenRendersAllThenContracts)
{
    ScopedEnvironment env({});
    VyrWorld world;
    VyrDisplayMemory display;
    VyrDisplayCreateStruct cs = {};
    cs.m_Size = sizeof(cs);
    cs.m_WindowSizeX = 64;
    cs.m_WindowSizeY = 32;
    cs.m_Flags = VYR_DISPLAY_FLAGS_DEFAULT;
    ASSERT_EQ(display.Create(&cs), OK);
    m_Head.AttachOverlay("TestEngineA", nullptr);
    m_Head.AttachOverlay("TestEngineB", nullptr);

    // B marks its own rectangle, clamped at contraction; A (no own marks) fills the list.
    EXPECT_EQ(m_Head.Update(&world, &display), OK);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"TestEngineB prepare", "TestEngineB render", "TestEngineA render"}));
    EXPECT_TRUE(display.GetBlitList()->IsFull());

    // With B alone the list holds B's rectangle, clamped to the buffer.
    display.GetBlitList()->Clear();
    VyrRenderingEngine* pA = m_Head.GetNext()->GetNext();
    pA->Remove();
    delete pA;
    g_Log.clear();
    EXPECT_EQ(m_Head.Update(&world, &display), OK);
    ASSERT_NE(display.GetBlitList()->GetHead(), nullptr);
    VyrRect r = display.GetBlitList()->GetHead()->m_Rect;
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    EXPECT_EQ(r.x2, 9);
    EXPECT_FALSE(display.GetBlitList()->IsFull());

    EXPECT_EQ(m_Head.Update(nullptr, &display), NOT_OK);
    EXPECT_EQ(m_Head.Update(&world, nullptr), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("No VyrWorld passed to VyrRenderingEngine"));
    EXPECT_TRUE(m_Hook.Has("No VyrDisplay passed to VyrRenderingEngine"));
    display.Destroy();
}

TEST_F(RendererTest, TenPressesOfDTurnTheDebugPagesRoundAndEveryEventReachesTheNextEngine)
{
    m_Head.AttachOverlay("TestEngineA", nullptr);
    for (int i = 0; i < 10; i++) {
        VyrInteractionEvent down = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_D, 0, 0};
        VyrInteractionEvent up = {VYR_EVENT_KEYUP, VYR_KEYCODE_D, 0, 0};
        EXPECT_EQ(m_Head.InputFilter(&down), NOT_OK);
        EXPECT_EQ(m_Head.InputFilter(&up), NOT_OK);
        EXPECT_EQ(m_Head.GetDebugPage(), (i + 1) % 10);
    }
    EXPECT_EQ(g_Log.size(), 20u);  // every press and release
    EXPECT_STREQ(VyrRendererDebugPageName[3], "Debug: BlitList");
    EXPECT_EQ(VyrRendererDebugPageName[10], nullptr);
}
