// outputhd_test.cpp -- the output handler and its views, run by a kernel over a game archive
// with the memory display: how display, sound manager and video player classes are chosen
// (configuration, caller, kernel default, fallback lists; unknown, corrupt and wrong-kind
// classes), the view list (IDs, closing the middle one, a view that is not listed, closing and
// opening from inside an event), the sound manager's lifetime, the input filter chain, colour
// maps, titles, video, and the world's view, palette and video commands end to end.
#include "tests/support/archbuild.h"
#include "tests/support/game.h"
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/videoply/videoply.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"
#include "vyrraster/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_Log;
}  // namespace

// A display whose window never opens.
class FailingDisplay : public VyrDisplayMemory {
    VYR_DECLARE_CLASS(FailingDisplay)
public:
    enumOK OpenWindow() override { return NOT_OK; }
};
VYR_IMPLEMENT_CLASS(FailingDisplay, VyrDisplayMemory, nullptr)

class CorruptDisplay : public VyrDisplayMemory {
    VYR_DECLARE_CLASS(CorruptDisplay)
};
VYR_IMPLEMENT_CLASS(CorruptDisplay, VyrDisplayMemory, nullptr)

// The head of a view's chain that logs the input it sees: it consumes C, and X closes its view.
class LoggingEngine : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(LoggingEngine)
public:
    enumOK InputFilter(VyrInteractionEvent* pEvent) override
    {
        if (pEvent->m_Type != VYR_EVENT_KEYDOWN)
            return NOT_OK;
        g_Log.push_back("engine " + std::string(1, char(pEvent->m_Data1)));
        if (pEvent->m_Data1 == VYR_KEYCODE_X)
            VyrGetOutputHandler()->CloseView(m_pView);
        return pEvent->m_Data1 == VYR_KEYCODE_C ? OK : NOT_OK;
    }
};
VYR_IMPLEMENT_CLASS(LoggingEngine, VyrRenderingEngine, nullptr)

// A silent sound manager that logs what reaches it; it consumes key S.
class LoggingSoundManager : public VyrSoundManager {
    VYR_DECLARE_CLASS(LoggingSoundManager)
public:
    using VyrSoundManager::InputFilter;
    enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView) override
    {
        if (pEvent->m_Type != VYR_EVENT_KEYDOWN)
            return NOT_OK;
        const char* pKey = pView->GetWorld()->GetVariableList()->GetVariableValue("KEYCODE", 0);
        g_Log.push_back("sound " + std::string(1, char(pEvent->m_Data1)) + " after world " + (pKey ? pKey : "-"));
        return pEvent->m_Data1 == VYR_KEYCODE_S ? OK : NOT_OK;
    }
    enumOK DeviceRelease() override
    {
        g_Log.push_back("release");
        return OK;
    }
    void VyrCallback(void* pParam) override
    {
        g_Log.push_back("callback");
        VyrSoundManager::VyrCallback(pParam);
    }
};
VYR_IMPLEMENT_CLASS(LoggingSoundManager, VyrSoundManager, nullptr)

namespace {

const char* const kCreateWorld = "BEGIN TestKernel;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";

const char* const kQuietGame = R"(BEGIN Game;
ONKEYDOWN:
    IF KEYCODE == 79 THEN
        OPENVIEW 64 48;
    IFEND
    RETURN 1;
END;
)";

// The display and sound plug-ins of this build stay out of these tests: their library rows
// answer as on a machine without them, so the fallback lists are walked to their ends.
void HidePlugins()
{
    for (const char* pName : {"VyrDisplayWinDIB256", "VyrDisplayWinDIB", "VyrDisplayWinG256", "VyrDisplayWinG",
                              "VyrDisplayDirectX", "VyrSoundManagerDirectX", "VyrSoundManagerMiles",
                              "VyrSoundManagerWin31", "VyrSoundManagerWin95"})
        if (VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(pName))
            if (pLib->GetLibState() == VYR_OBJECTLIB_NOTLOADED)
                pLib->SetLibState(VYR_OBJECTLIB_NOTFOUND);
}

std::string PaletteResource()
{
    VyrRgbPalette* pPalette = VyrRgbPalette::Create(256);
    pPalette->SetColor(1, 1, 2, 3);
    std::string bytes(reinterpret_cast<const char*>(pPalette), pPalette->GetRequiredSize());
    VyrRgbPalette::Free(pPalette);
    return bytes;
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HidePlugins();
        g_Log.clear();
        VyrKernel::m_staticKernelScript = kCreateWorld;
    }
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        EXPECT_EQ(global_pKernel, nullptr);
        VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";
    }
    // Starts the engine over an archive holding the game script (ID 100) and a palette (ID 7).
    VyrKernel* Start(const std::string& ini, const char* pDisplayClass = nullptr, const char* pGame = kQuietGame)
    {
        std::string wad = m_Dir.Write("game.wad", BuildArchiveImage({{7, PaletteResource()}, {100, pGame}}, 100));
        m_Startup = {nullptr, nullptr, pDisplayClass};
        VyrKernel* pKernel = m_Game.Start(m_Dir, ini + "\nVyrSoundManager=VyrSoundManager", {wad}, &m_Startup);
        m_pWorld = pKernel ? pKernel->GetWorldList() : nullptr;
        return pKernel;
    }
    VyrOutputHandler* Handler() { return VyrGetOutputHandler(); }
    VyrView* Open(int cx = 64, int cy = 48, VyrObjectType* pRenderer = nullptr)
    {
        return Handler()->OpenView(m_pWorld, cx, cy, 0, 0, VyrDisplayMemory::m_pClassType, pRenderer, 0, nullptr, nullptr);
    }
    static VyrDisplayMemory* Memory(VyrView* pView) { return static_cast<VyrDisplayMemory*>(pView->GetDisplay()); }
    void Cycle(int n = 1) { RunCycles(m_Clock, n, 16); }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    TestGameStart m_Game;
    VyrStartupInfo m_Startup = {};
    VyrWorld* m_pWorld = nullptr;
};

}  // namespace

TEST_F(OutputTest, TheDisplayClassComesFromConfigurationCallerKernelAndFallbackList)
{
    struct Case {
        const char* pName;
        std::string Ini;
        const char* pKernelDefault;
        const char* pOpened;                // class of the display, null: no view
        std::vector<std::string> Messages;  // each reported
    } const cases[] = {
        {"configured", "DISPLAYCLASS=VyrDisplayMemory", nullptr, "VyrDisplayMemory", {}},
        {"unknown configured class: kernel default", "DISPLAYCLASS=NoSuchDisplay", "VyrDisplayMemory",
         "VyrDisplayMemory", {"Display class 'NoSuchDisplay' not found in system"}},
        {"a configured world is no display", "DISPLAYCLASS=VyrWorld", "VyrDisplayMemory", "VyrDisplayMemory",
         {"Class 'VyrWorld' is not a VyrDisplay class"}},
        {"nothing anywhere: the list is walked to its end", "", nullptr, nullptr,
         {"Display class 'VyrDisplayWinDIB256' not found in system", "Display class 'VyrDisplayXWindows' not found in system",
          "No display class avilable in system.", "unable to open view"}},
        {"a display that fails is marked corrupt", "", "FailingDisplay", nullptr,
         {"FailingDisplay::Create() failed", "Class \"FailingDisplay\" is being marked as corrupt.",
          "No display class avilable in system."}},
    };
    for (const Case& c : cases) {
        m_Hook.Clear();
        ASSERT_NE(Start(c.Ini, c.pKernelDefault), nullptr) << c.pName << "\n" << m_Hook.All();
        VyrView* pView = Handler()->OpenView(m_pWorld, 64, 48, 0, 0, nullptr, nullptr, 0, nullptr, nullptr);
        if (c.pOpened) {
            ASSERT_NE(pView, nullptr) << c.pName << "\n" << m_Hook.All();
            EXPECT_STREQ(pView->GetDisplay()->GetTypeName(), c.pOpened) << c.pName;
        } else {
            EXPECT_EQ(pView, nullptr) << c.pName;
            EXPECT_EQ(Handler()->GetViewCount(), 0) << c.pName;
        }
        for (const std::string& m : c.Messages)
            EXPECT_TRUE(m_Hook.Has(m)) << c.pName << ": " << m << "\n" << m_Hook.All();
        VyrShutdown();
    }
    // The corrupt class stays refused, also as the kernel's default.
    m_Hook.Clear();
    ASSERT_NE(Start("", "VyrDisplayMemory"), nullptr);
    EXPECT_EQ(Handler()->OpenView(m_pWorld, 64, 48, 0, 0, FailingDisplay::m_pClassType, nullptr, 0, nullptr, nullptr)
                  ->GetDisplay()
                  ->GetVyrObjectType(),
              VyrDisplayMemory::m_pClassType);
    EXPECT_TRUE(m_Hook.Has("Class 'FailingDisplay' was found in the system, but is refused")) << m_Hook.All();
}

TEST_F(OutputTest, TheFallbackWalkSkipsUnknownCorruptAndWrongKindClasses)
{
    CorruptDisplay::m_pClassType->MarkAsCorrupt();
    const char* const list[] = {"NoSuchDisplay", "VyrWorld", "CorruptDisplay", "VyrDisplayMemory", "FailingDisplay",
                                nullptr};
    m_Hook.Clear();
    EXPECT_EQ(VyrOutputHandler::FindFallbackClass(list, VyrDisplay::m_pClassType, "Display class '%s' not found in system"),
              VyrDisplayMemory::m_pClassType);
    EXPECT_TRUE(m_Hook.Has("Display class 'NoSuchDisplay' not found in system"));
    EXPECT_TRUE(m_Hook.Has("Class 'VyrWorld' is not a VyrDisplay class"));
    EXPECT_TRUE(m_Hook.Has("Class 'CorruptDisplay' was found in the system, but is refused"));
    EXPECT_FALSE(m_Hook.Has("FailingDisplay"));
    const char* const none[] = {"NoSuchDisplay", nullptr};
    EXPECT_EQ(VyrOutputHandler::FindFallbackClass(none, VyrDisplay::m_pClassType, "%s"), nullptr);
}

TEST_F(OutputTest, ViewsKeepTheirOrderWhenTheMiddleOneClosesAndAStrayViewChangesNothing)
{
    ASSERT_NE(Start(""), nullptr) << m_Hook.All();
    VyrView* pViews[3] = {Open(), Open(), Open()};
    ASSERT_TRUE(pViews[0] && pViews[1] && pViews[2]) << m_Hook.All();
    EXPECT_EQ(pViews[1]->GetViewID(), pViews[0]->GetViewID() + 1);
    EXPECT_EQ(pViews[2]->GetViewID(), pViews[0]->GetViewID() + 2);
    EXPECT_EQ(Handler()->GetViewByID(0), pViews[0]);
    EXPECT_EQ(Handler()->GetViewByID(pViews[2]->GetViewID()), pViews[2]);
    EXPECT_EQ(Handler()->GetDefaultDisplay(), pViews[0]->GetDisplay());

    int closedID = pViews[1]->GetViewID();
    EXPECT_EQ(Handler()->CloseView(pViews[1]), OK);
    ASSERT_EQ(Handler()->GetViewCount(), 2);
    EXPECT_EQ(Handler()->GetView(0), pViews[0]);
    EXPECT_EQ(Handler()->GetView(1), pViews[2]);
    EXPECT_EQ(Handler()->GetViewByID(closedID), nullptr);
    EXPECT_NE(Handler()->GetSoundManager(), nullptr);  // stays while views are open
    EXPECT_EQ(Handler()->GetView(2), nullptr);
    EXPECT_TRUE(m_Hook.Has("index out of range in GetView()"));
    EXPECT_GT(Open()->GetViewID(), pViews[2]->GetViewID());  // IDs are never given out again

    // A view that is not in the list: an assertion, and nothing changes.
    VyrView stray;
    EXPECT_EQ(Handler()->CloseView(&stray), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("error in logic"));
    Handler()->CloseView(Handler()->GetView(2));
    Handler()->CloseView(pViews[0]);
    ASSERT_EQ(Handler()->GetViewCount(), 1);
    EXPECT_EQ(Handler()->CloseView(&stray), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("m_pViewList[0]==pView"));
    ASSERT_EQ(Handler()->GetViewCount(), 1);
    EXPECT_EQ(Handler()->GetView(0), pViews[2]);
    Cycle();
    EXPECT_GT(Memory(pViews[2])->GetFramesShown(), 0);
}

TEST_F(OutputTest, TheSoundManagerGoesWithTheLastViewAndComesBackWithTheNext)
{
    ASSERT_NE(Start(""), nullptr) << m_Hook.All();
    EXPECT_NE(Handler()->GetSoundManager(), nullptr);
    VyrView* pView = Open();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(Handler()->CloseView(pView), OK);
    EXPECT_EQ(Handler()->GetSoundManager(), nullptr);
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(Handler()->GetSoundManager(), nullptr);
    Handler()->CloseAllViews();
    EXPECT_EQ(Handler()->GetSoundManager(), nullptr);
    EXPECT_EQ(Handler()->GetViewCount(), 0);
    VyrShutdown();

    m_Hook.Clear();
    ASSERT_NE(Start("NoSound=On"), nullptr);
    EXPECT_TRUE(m_Hook.Has("Warning: sound is disabled in config file."));
    EXPECT_TRUE(m_Hook.Has("VyrOutputHandler failed to create VyrSoundManager object"));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Handler()->GetSoundManager(), nullptr);
    VyrInteractionEvent key = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_A, 0, 0};
    EXPECT_EQ(Handler()->InputFilter(&key, Handler()->GetView(0)), NOT_OK);
}

TEST_F(OutputTest, SoundManagerClassesComeFromConfigurationAndTheFallbackList)
{
    ASSERT_NE(Start(""), nullptr);
    struct Case {
        std::string Ini;
        const char* pClass;  // null: none
        std::vector<std::string> Messages;
    } const cases[] = {
        {"VyrSoundManager=LoggingSoundManager", "LoggingSoundManager", {}},
        {"VyrSoundManager=NoSuchManager", nullptr,
         {"VyrSoundManager class 'NoSuchManager' (as specified in config file) not found in system",
          "SoundManager class 'VyrSoundManagerDirectX' not found in system",
          "SoundManager class 'VyrSoundManagerWin95' not found in system", "No sound driver available."}},
        {"VyrSoundManager=VyrWorld", nullptr, {"Class 'VyrWorld' is not a VyrSoundManager class"}},
    };
    for (const Case& c : cases) {
        VyrShutdown();
        m_Hook.Clear();
        // The first definition wins: the case's key comes before the fixture's.
        ASSERT_NE(Start(c.Ini), nullptr);
        VyrSoundManager* pSound = Handler()->GetSoundManager();
        if (c.pClass) {
            ASSERT_NE(pSound, nullptr) << c.Ini;
            EXPECT_STREQ(pSound->GetTypeName(), c.pClass);
        } else {
            EXPECT_EQ(pSound, nullptr) << c.Ini;
        }
        for (const std::string& m : c.Messages)
            EXPECT_TRUE(m_Hook.Has(m)) << c.Ini << ": " << m << "\n" << m_Hook.All();
    }
    // A caller's class beats the configuration.
    EXPECT_STREQ(Handler()->CreateSoundManager(LoggingSoundManager::m_pClassType, nullptr)->GetTypeName(),
                 "LoggingSoundManager");
}

// The kernel's keep-alive service drives the sound manager's callback from the manager's
// creation to its end (a replaced or destroyed manager is never called again, and none is
// left registered at shutdown), at a pace its timing check takes as normal.
TEST_F(OutputTest, TheKeepAliveServiceCallsTheSoundManagerWhileItExists)
{
    auto callbacks = [] { return std::count(g_Log.begin(), g_Log.end(), "callback"); };
    ASSERT_NE(Start("VyrSoundManager=LoggingSoundManager"), nullptr) << m_Hook.All();
    ASSERT_NE(Handler()->GetSoundManager(), nullptr);
    Cycle(10);  // 16 ms apart; the kernel's passes at least 20 ms apart
    EXPECT_GE(callbacks(), 4) << m_Hook.All();
    EXPECT_FALSE(m_Hook.Has("excessive update")) << m_Hook.All();
    EXPECT_FALSE(m_Hook.Has("starved for")) << m_Hook.All();

    // A stall of the play loop is noted by the next callback.
    m_Clock.Advance(300);
    Cycle();
    EXPECT_TRUE(m_Hook.Has("starved for 316 ms")) << m_Hook.All();

    // A replacing manager is served in place of the old one.
    ASSERT_NE(Handler()->CreateSoundManager(LoggingSoundManager::m_pClassType, nullptr), nullptr);
    g_Log.clear();
    Cycle(4);
    EXPECT_GE(callbacks(), 1);

    ASSERT_EQ(Handler()->DestroySoundManager(), OK);
    g_Log.clear();
    Cycle(4);
    EXPECT_EQ(callbacks(), 0);

    // Closing the last view takes the manager of the first view with it.
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(Handler()->GetSoundManager(), nullptr);
    ASSERT_EQ(Handler()->CloseAllViews(), OK);
    g_Log.clear();
    m_Clock.Advance(100);
    VyrKernel::KeepAlive();
    EXPECT_EQ(callbacks(), 0);
    ASSERT_NE(Open(), nullptr);
    VyrShutdown();
    EXPECT_FALSE(m_Hook.Has("did not call UpdateUnregister()")) << m_Hook.All();
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(OutputTest, EventsPassDisplayViewRenderersWorldKernelAndSoundInThatOrder)
{
    ASSERT_NE(Start("VyrSoundManager=LoggingSoundManager"), nullptr) << m_Hook.All();
    VyrView* pView = Open(64, 48, LoggingEngine::m_pClassType);
    ASSERT_NE(pView, nullptr) << m_Hook.All();
    VyrDisplayMemory* pDisplay = Memory(pView);
    pDisplay->PostEvent({VYR_EVENT_KEYDOWN, VYR_KEYCODE_Q, 0, 0});
    pDisplay->PostEvent({VYR_EVENT_KEYDOWN, VYR_KEYCODE_C, 0, 0});   // the engine consumes C
    pDisplay->PostEvent({VYR_EVENT_KEYDOWN, VYR_KEYCODE_F7, 0, 0});  // the display keeps F7
    pDisplay->PostEvent({VYR_EVENT_KEYDOWN, VYR_KEYCODE_S, 0, 0});
    Cycle();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"engine Q", "sound Q after world 81", "engine C", "engine S",
                                               "sound S after world 83"}));
    VyrInteractionEvent s = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_S, 0, 0};
    EXPECT_EQ(pDisplay->ProcessInteractionEvent(&s), OK);
    VyrInteractionEvent q = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_Q, 0, 0};
    EXPECT_EQ(pView->InputFilter(&q), NOT_OK);
}

TEST_F(OutputTest, ViewsCloseAndOpenFromInsideTheirOwnEventsSafely)
{
    ASSERT_NE(Start("", "VyrDisplayMemory"), nullptr) << m_Hook.All();
    VyrView* pFirst = Open(64, 48, LoggingEngine::m_pClassType);
    VyrView* pSecond = Open(64, 48, LoggingEngine::m_pClassType);
    ASSERT_TRUE(pFirst && pSecond);
    // O makes the world's label open a view; X makes the engine close its own view.
    Memory(pFirst)->PostKey(VYR_KEYCODE_O);
    Memory(pFirst)->PostKey(VYR_KEYCODE_X);
    Cycle();
    ASSERT_EQ(Handler()->GetViewCount(), 2);
    EXPECT_EQ(Handler()->GetView(0), pSecond);
    EXPECT_EQ(Handler()->GetView(1)->GetDisplay()->GetWindowSizeX(), 64);

    // The window's close button, and a request to end the game.
    Memory(Handler()->GetView(1))->PostClose();
    Cycle();
    ASSERT_EQ(Handler()->GetViewCount(), 1);
    EXPECT_EQ(global_pKernel->GetExitFlag(), 0);
    pSecond->GetDisplay()->RequestExit();
    Cycle();
    EXPECT_EQ(global_pKernel->GetExitFlag(), 1);
}

// An event handed to a display between cycles (as the game host does) that makes its engine
// close the view: the view goes only once the event has been handled, at the next cycle.
TEST_F(OutputTest, AViewClosedByAnEventBetweenCyclesGoesAtTheNextCycle)
{
    ASSERT_NE(Start("", "VyrDisplayMemory"), nullptr) << m_Hook.All();
    VyrView* pFirst = Open(64, 48, LoggingEngine::m_pClassType);
    VyrView* pSecond = Open(64, 48, LoggingEngine::m_pClassType);
    ASSERT_TRUE(pFirst && pSecond);
    VyrDisplayMemory* pDisplay = Memory(pFirst);
    VyrInteractionEvent x = {VYR_EVENT_KEYDOWN, VYR_KEYCODE_X, 0, 0};
    EXPECT_EQ(pDisplay->ProcessInteractionEvent(&x), NOT_OK);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"engine X"}));
    ASSERT_EQ(Handler()->GetViewCount(), 2);
    EXPECT_TRUE(pDisplay->IsCloseRequested());
    Cycle();
    ASSERT_EQ(Handler()->GetViewCount(), 1);
    EXPECT_EQ(Handler()->GetView(0), pSecond);
}

TEST_F(OutputTest, CloseAllViewsEndsEachViewOnce)
{
    ASSERT_NE(Start(""), nullptr);
    VyrDisplayMemory::m_staticInstances.clear();
    for (int i = 0; i < 3; i++)
        ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(VyrDisplayMemory::m_staticInstances.size(), 3u);
    EXPECT_EQ(Handler()->CloseAllViews(), OK);
    for (VyrDisplayMemory* p : VyrDisplayMemory::m_staticInstances)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Handler()->GetViewCount(), 0);
    EXPECT_EQ(Handler()->CloseAllViews(), OK);
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(OutputTest, TitlesAndColourMapsReachOneViewOrAll)
{
    ASSERT_NE(Start(""), nullptr);
    VyrView* pA = Open();
    VyrView* pB = Open();
    ASSERT_TRUE(pA && pB);
    EXPECT_EQ(Memory(pA)->GetTitle(), "prog: VyrWorld [VyrDisplayMemory-" + std::to_string(pA->GetViewID()) + "]");
    EXPECT_EQ(Handler()->SetViewTitle("both", 0), OK);
    EXPECT_EQ(Handler()->SetViewTitle("second", pB->GetViewID()), OK);
    EXPECT_EQ(Handler()->SetViewTitle("nobody", 9999), OK);
    EXPECT_EQ(Memory(pA)->GetTitle(), "both");
    EXPECT_EQ(Memory(pB)->GetTitle(), "second");

    EXPECT_EQ(Handler()->UpdateColormap(7, pB->GetViewID()), OK);
    EXPECT_EQ(Memory(pB)->GetPalette()->GetRgbColor(1)->m_Blue, 3);
    EXPECT_EQ(Memory(pA)->GetPalette()->GetRgbColor(1)->m_Blue, 1);  // still the grey ramp
    EXPECT_EQ(Handler()->UpdateColormapEntry(5, 10, 20, 30, 0), OK);
    for (VyrView* p : {pA, pB})
        EXPECT_EQ(Memory(p)->GetPalette()->GetRgbColor(5)->m_Green, 20);
    EXPECT_EQ(Handler()->UpdateColormap(99, 0), OK);
    EXPECT_EQ(m_Hook.Count("unable to load color palette $63 (99)"), 2) << m_Hook.All();
}

TEST_F(OutputTest, NoVideoPlayerExistsOnThisPlatform)
{
    ASSERT_NE(Start("VyrSoundManager=LoggingSoundManager"), nullptr);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Handler()->PlayVideo(nullptr, -1, -1, 0), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("invalid filename in PlayVideo()"));
    EXPECT_EQ(Handler()->PlayVideo("intro.avi", -1, -1, 9999), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("Cannot play video 'intro.avi': invalid view ID 9999"));
    EXPECT_EQ(Handler()->PlayVideo("intro.avi", -1, -1, 0), NOT_OK);
    EXPECT_TRUE(m_Hook.Has("Cannot play video \"intro.avi\" on a non-Windows VyrDisplay"));
    EXPECT_TRUE(g_Log.empty());  // the sound device was not touched

    EXPECT_EQ(Handler()->CreateVideoPlayer(nullptr), nullptr);
    EXPECT_TRUE(m_Hook.Has("VyrVideoPlayer class 'VyrVideoPlayerWin32' not found in system"));
    EXPECT_TRUE(m_Hook.Has("VyrVideoPlayer class 'VyrVideoPlayerWin32s' not found in system"));
    EXPECT_TRUE(m_Hook.Has("No video player available."));
    std::unique_ptr<VyrVideoPlayer> pBase(Handler()->CreateVideoPlayer(VyrVideoPlayer::m_pClassType));
    ASSERT_NE(pBase, nullptr);
    EXPECT_EQ(pBase->Create(nullptr, "intro.avi", 1, -1, -1), NOT_OK);
    EXPECT_EQ(pBase->Play(VYR_VIDEOSYNC_WAIT), NOT_OK);
    EXPECT_EQ(pBase->Destroy(), OK);
    VyrShutdown();

    m_Hook.Clear();
    ASSERT_NE(Start("NoVideoPlayer=On"), nullptr);
    EXPECT_EQ(Handler()->CreateVideoPlayer(VyrVideoPlayer::m_pClassType), nullptr);
    EXPECT_TRUE(m_Hook.Has("Warning: video playing is disabled in config file."));
}

TEST_F(OutputTest, TheWorldsViewPaletteAndVideoCommandsRunFromAnArchive)
{
    const char* pGame = R"(BEGIN Game;
ONSTARTUP:
    OPENVIEW;
    OPENVIEW 100 80 5 6 VyrDisplayMemory;
    OPENVIEW 100 80 5 6 NoSuchDisplay;
    OPENVIEW 100 80 5 6 VyrWorld LoggingEngine;
    OPENVIEW 200 160 0 0 100 60 0;
    OPENVIEW 1 2 3 4 5 6 7 8 9 10 11;
    OPENVIEW 55;
    LOADPALETTE 7;
    SETCOLOR 3 40 50 60;
    PLAYVIDEO "intro.avi";
    RETURN;
ONPLAYLOOPTURN:
    RETURN 1;
HIDDEN:
    OPENVIEW 100 80 0 0 VyrDisplayMemory;
    RETURN 1;
BADCOLOR:
    SETCOLOR 1 2;
    RETURN 1;
END;
)";
    ASSERT_NE(Start("", "VyrDisplayMemory", pGame), nullptr) << m_Hook.All();
    VyrOutputHandler* pHandler = Handler();
    ASSERT_EQ(pHandler->GetViewCount(), 5) << m_Hook.All();
    struct Size {
        int wx, wy, ax, ay, offX;
    } const sizes[] = {{320, 200, 320, 200, 0}, {100, 80, 100, 80, 0}, {100, 80, 100, 80, 0},
                       {100, 80, 100, 80, 0},   {200, 160, 100, 60, 50}};
    for (int i = 0; i < 5; i++) {
        VyrDisplay* pDisplay = pHandler->GetDisplay(i);
        EXPECT_STREQ(pDisplay->GetTypeName(), "VyrDisplayMemory") << i;
        EXPECT_EQ(pDisplay->GetWindowSizeX(), sizes[i].wx) << i;
        EXPECT_EQ(pDisplay->GetWindowSizeY(), sizes[i].wy) << i;
        EXPECT_EQ(pDisplay->GetAreaSizeX(), sizes[i].ax) << i;
        EXPECT_EQ(pDisplay->GetAreaSizeY(), sizes[i].ay) << i;
        EXPECT_EQ(pDisplay->GetAreaOffsetX(), sizes[i].offX) << i;
        EXPECT_EQ(Memory(pHandler->GetView(i))->GetPalette()->GetRgbColor(1)->m_Blue, 3) << i;   // LOADPALETTE
        EXPECT_EQ(Memory(pHandler->GetView(i))->GetPalette()->GetRgbColor(3)->m_Green, 50) << i;  // SETCOLOR
    }
    EXPECT_EQ(pHandler->GetDisplay(1)->GetWindowPosX(), 5);
    EXPECT_STREQ(pHandler->GetView(3)->GetRenderer()->GetTypeName(), "LoggingEngine");
    EXPECT_TRUE(m_Hook.Has("Unknown type: NoSuchDisplay"));
    EXPECT_TRUE(m_Hook.Has("Type VyrWorld is not a VyrDisplay"));
    EXPECT_TRUE(m_Hook.Has("invalid number of parameters (12 instead of 10)")) << m_Hook.All();
    EXPECT_TRUE(m_Hook.Has("unable to open view"));  // overlay 55 is not in the archive
    EXPECT_TRUE(m_Hook.Has("Cannot play video \"intro.avi\" on a non-Windows VyrDisplay"));
    EXPECT_EQ(m_pWorld->GetPreferredOverlayID(), 55u);

    EXPECT_EQ(m_pWorld->InterpretScript("BADCOLOR"), 0);
    EXPECT_TRUE(m_Hook.Has("invalid number of parameters (3 instead of 5)"));

    // While view opening is off, the display class is only remembered.
    m_pWorld->SetViewOpenEnabled(0);
    m_pWorld->InterpretScript("HIDDEN");
    EXPECT_EQ(pHandler->GetViewCount(), 5);
    EXPECT_EQ(m_pWorld->GetPendingDisplayType(), VyrDisplayMemory::m_pClassType);

    // FRAMERATE is the default display's measured rate.
    Cycle(100);
    const char* pRate = m_pWorld->GetVariableList()->GetVariableValue("FRAMERATE", 0);
    ASSERT_NE(pRate, nullptr);
    EXPECT_NEAR(atoi(pRate), 1024 / 16, 2);

    // A world that goes closes its views before it writes its save list.
    ASSERT_EQ(global_pKernel->DestroyWorld(m_pWorld), OK);
    EXPECT_EQ(pHandler->GetViewCount(), 0);
}

TEST_F(OutputTest, ThePlayLoopSleepsUntilTheNextFrameIsDue)
{
    // Thirty turns, then the game ends; with or without a view.
    auto game = [](const char* pStartup) {
        return std::string("BEGIN Game;\r\nONSTARTUP:\r\n") + pStartup +
               "    RETURN;\r\nONPLAYLOOPTURN:\r\n    turns += 1;\r\n    IF turns >= 30 THEN\r\n        EXIT;\r\n"
               "    IFEND\r\n    RETURN 1;\r\nEND;\r\n";
    };
    // A frame is due every 21 ms: the loop sleeps until each is due and draws one per cycle.
    std::string withView = game("    OPENVIEW 64 48;\r\n");
    ASSERT_NE(Start("DisplayFrameRate=50", "VyrDisplayMemory", withView.c_str()), nullptr) << m_Hook.All();
    uint64_t slept = m_Clock.SleptMs();
    EXPECT_EQ(VyrPlayloop(), OK);
    ASSERT_EQ(Handler()->GetViewCount(), 1);
    EXPECT_EQ(Memory(Handler()->GetView(0))->GetFramesShown(), 29);
    EXPECT_EQ(m_Clock.SleptMs() - slept, 29u * 21u);
    VyrShutdown();

    // Without a view there is no frame to wait for; the loop still yields a millisecond.
    std::string withoutView = game("");
    ASSERT_NE(Start("", "VyrDisplayMemory", withoutView.c_str()), nullptr);
    slept = m_Clock.SleptMs();
    EXPECT_EQ(VyrPlayloop(), OK);
    EXPECT_EQ(Handler()->GetViewCount(), 0);
    EXPECT_EQ(m_Clock.SleptMs() - slept, 29u);
}
