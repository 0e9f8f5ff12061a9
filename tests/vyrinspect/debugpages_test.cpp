// debugpages_test.cpp -- the debug pages drawn over a view's picture: a kernel runs a game
// archive, one view shows it on the memory display, and each frame's pixels and copied
// rectangles are read back. The D key and page changes, page 0, the palette grid and its
// colours, the blit list page, the texts of the system and sound pages in a test font, and the
// frames that go on where a page cannot be drawn.
#include "tests/support/archbuild.h"
#include "tests/support/game.h"
#include "tests/support/memdisp.h"
#include "tests/support/support.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"
#include "vyrinspect/rendrdbg/rendrdbg.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {
std::vector<VyrRect> g_Marks;  // what MarkingEngine marks each frame
}  // namespace

// A scene engine that changes the given rectangles each frame (it sits before the debug engine).
class MarkingEngine : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(MarkingEngine)
protected:
    enumOK BlitListPrepare(VyrWorld*, VyrDisplay* pDisplay) override
    {
        for (const VyrRect& r : g_Marks)
            pDisplay->GetBlitList()->Merge(r);
        return OK;
    }
};
VYR_IMPLEMENT_CLASS(MarkingEngine, VyrRenderingEngine, nullptr)

namespace {

const char* const kCreateWorld = "BEGIN TestKernel;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";
const char* const kGame = "BEGIN Game;\r\nONKEYDOWN:\r\n  RETURN 1;\r\nEND;";
const int kSizeX = 320, kSizeY = 240;
// Grey-ramp indices of the page colours (the memory display's palette without a palette resource).
const int kLightGrey = 200, kDarkGrey = 100, kWhite = 255, kBlack = 0, kRed = 85;

// A font of the characters ' ' ... '~', 4 x 7 pixels each, every glyph its own pattern.
std::string TestFont()
{
    const int first = 32, last = 126, width = 4, height = 7, count = last - first + 1;
    std::string b(size_t(24 + 8 * count), '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    memcpy(&b[0], "FONT", 4);
    put(4, first, 2);
    put(6, last, 2);
    put(8, height, 4);
    put(12, 24, 4);
    put(16, uint32_t(24 + 8 * count), 4);
    put(20, uint32_t(count * width * height), 4);
    for (int i = 0; i < count; i++) {
        put(size_t(24 + 8 * i), uint32_t(first + i), 2);
        put(size_t(24 + 8 * i + 2), width, 2);
        put(size_t(24 + 8 * i + 4), uint32_t(i * width * height), 4);
    }
    for (int i = 0; i < count; i++)
        for (int p = 0; p < width * height; p++)  // 0 = ink; the blank has none
            b.push_back(char(i > 0 && (p * 7 + i * 13) % 5 < 2 ? 0 : 1));
    return b;
}

// Resources 1, 2 and 3 of the archive, so its figures are known.
std::string Filler(int size)
{
    return std::string(size_t(size), 'x');
}

class DebugPages : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (global_pKernel)
            VyrShutdown();
        EXPECT_EQ(global_pKernel, nullptr);
        VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\n\r\n\r\nEND;";
    }
    // Starts the engine over an archive of the game script (ID 100) and `content`, and opens one
    // view of 320 x 240 on the memory display.
    void Start(const std::string& ini, ArchiveContent content = {})
    {
        // The sound plug-ins of this build stay out of every test of the binary: once loaded,
        // their classes would be found by the sound page's "no driver" case.
        for (const char* pName : {"VyrSoundManagerDirectX", "VyrSoundManagerMiles", "VyrSoundManagerWin31",
                                  "VyrSoundManagerWin95"})
            if (VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(pName))
                if (pLib->GetLibState() == VYR_OBJECTLIB_NOTLOADED)
                    pLib->SetLibState(VYR_OBJECTLIB_NOTFOUND);
        VyrKernel::m_staticKernelScript = kCreateWorld;
        content.push_back({100, kGame});
        std::string wad = m_Dir.Write("game.wad", BuildArchiveImage(content, 100));
        m_Startup = {};
        VyrKernel* pKernel = m_Game.Start(m_Dir, ini, {wad}, &m_Startup);
        ASSERT_NE(pKernel, nullptr);
        m_pWorld = pKernel->GetWorldList();
        ASSERT_NE(m_pWorld, nullptr);
        m_pView = VyrGetOutputHandler()->OpenView(m_pWorld, kSizeX, kSizeY, 0, 0, VyrDisplayMemory::m_pClassType,
                                                  nullptr, 0, nullptr, nullptr);
        ASSERT_NE(m_pView, nullptr);
        m_pDisplay = static_cast<VyrDisplayMemory*>(m_pView->GetDisplay());
        for (VyrRenderingEngine* p = m_pView->GetRenderer(); p; p = p->GetNext())
            if (p->IsInstanceOf("VyrRenderingEngineDebug"))
                m_pEngine = static_cast<VyrRenderingEngineDebug*>(p);
        ASSERT_NE(m_pEngine, nullptr);
        ASSERT_EQ(m_pEngine->GetNext(), nullptr);  // the last of the chain: it draws after the scene
    }
    void Cycle(int n = 1) { RunCycles(m_Clock, n, 16); }
    // The page's first frame, then one more: the steady picture of the page.
    void Show(int page)
    {
        m_pEngine->SetDebugPage(page);
        Cycle(2);
    }
    int Pixel(int x, int y) const { return *m_pDisplay->GetRenderBuffer()->GetPixelAddress(x, y); }
    bool Blitted(const VyrRect& r) const
    {
        for (const VyrRect& b : m_pDisplay->GetLastBlitRects())
            if (b.x1 <= r.x1 && b.y1 <= r.y1 && b.x2 >= r.x2 && b.y2 >= r.y2)
                return true;
        return m_pDisplay->GetLastBlitWasFull();
    }
    // Where the picture's text box at (x, y) differs from `text` in the test font (ink black, the
    // rest light grey): "" when it matches, else what was found.
    std::string TextAt(int x, int y, const std::string& text)
    {
        std::string font = TestFont();
        std::vector<unsigned char> pixels(size_t(kSizeX * kSizeY), 0);
        VyrRenderBuffer scratch;
        scratch.Create(pixels.data(), kSizeX, kSizeY, int(pixels.size()), 0, 1);
        scratch.RenderText(reinterpret_cast<const VyrBitmapFont*>(font.data()), x, y, text.c_str(), 1, 0,
                           unsigned(font.size()));
        for (int row = y; row < y + 7; row++)
            for (int col = x; col < x + 4 * int(text.size()); col++) {
                int expected = *scratch.GetPixelAddress(col, row) ? kBlack : kLightGrey;
                if (Pixel(col, row) != expected)
                    return "'" + text + "' differs at (" + std::to_string(col) + "," + std::to_string(row) + ")";
            }
        return "";
    }

    TempWorkDir m_Dir;
    RecordingHook m_Hook;
    ManualClock m_Clock;
    TestGameStart m_Game;
    VyrStartupInfo m_Startup = {};
    VyrWorld* m_pWorld = nullptr;
    VyrView* m_pView = nullptr;
    VyrDisplayMemory* m_pDisplay = nullptr;
    VyrRenderingEngineDebug* m_pEngine = nullptr;
};

// The world's resource manager, taken away and given back by a test.
struct WorldInsides : VyrWorld {
    static VyrResourceManager* VyrWorld::*ResourceManager() { return &WorldInsides::m_pResourceManager; }
};

}  // namespace

TEST_F(DebugPages, DTurnsThePagesEachChangeIsOneFullCopyAndPageZeroDrawsNothing)
{
    Start("");
    Cycle(3);
    // Page 0: not a pixel drawn, nothing marked.
    for (int y = 0; y < kSizeY; y++)
        for (int x = 0; x < kSizeX; x++)
            ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
    EXPECT_FALSE(m_pDisplay->GetLastBlitWasFull());
    EXPECT_TRUE(m_pDisplay->GetLastBlitRects().empty());

    for (int press = 1; press <= 10; press++) {
        const int page = press % 10;
        m_pDisplay->PostKey(VYR_KEYCODE_D);
        Cycle();  // the frame comes before the events of a cycle
        ASSERT_EQ(m_pEngine->GetDebugPage(), page);
        const int frames = m_pDisplay->GetFramesShown();
        Cycle();
        EXPECT_EQ(m_pEngine->GetLastPage(), page);
        EXPECT_TRUE(m_pDisplay->GetLastBlitWasFull()) << "page " << page;
        Cycle();
        EXPECT_EQ(m_pDisplay->GetFramesShown(), frames + 2);
        // Afterwards only the page's own panels are copied (the blit list page copies all).
        EXPECT_EQ(m_pDisplay->GetLastBlitWasFull(), page == VYR_DEBUGPAGE_BLITLIST) << "page " << page;
        if (page == VYR_DEBUGPAGE_NONE)
            EXPECT_TRUE(m_pDisplay->GetLastBlitRects().empty());
        else
            EXPECT_TRUE(Blitted({1, 1, 48, 20})) << "page " << page;  // the frame rate
    }
    // Back on page 0 the picture is the scene's again: every page gave back what it drew over.
    for (int y = 0; y < kSizeY; y++)
        for (int x = 0; x < kSizeX; x++)
            ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(DebugPages, PaletteGridShowsEveryIndexInItsPanelAndFollowsANewPalette)
{
    Start("");  // no font: frames and squares only
    Show(VYR_DEBUGPAGE_PALETTE);
    // 10-pixel cells from (5, 27), 9 pixels filled, in a panel from (1, 23) to (169, 191).
    for (int i = 0; i < 256; i++) {
        int x = 5 + (i % 16) * 10, y = 27 + (i / 16) * 10;
        ASSERT_EQ(Pixel(x, y), i);
        ASSERT_EQ(Pixel(x + 8, y + 8), i);
        ASSERT_EQ(Pixel(x + 9, y + 9), kLightGrey) << i;
    }
    EXPECT_EQ(Pixel(1, 23), kWhite);
    EXPECT_EQ(Pixel(169, 191), kDarkGrey);
    EXPECT_EQ(Pixel(1, 1), kWhite);  // the header
    EXPECT_EQ(Pixel(318, 20), kDarkGrey);
    EXPECT_TRUE(Blitted({1, 23, 169, 191}));
    EXPECT_TRUE(Blitted({1, 1, 318, 20}));
    EXPECT_FALSE(m_pDisplay->GetLastBlitWasFull());

    // A palette whose light grey is entry 7: the panels take it from the next frame on.
    VyrRgbPalette* pPalette = VyrRgbPalette::Create(256);
    for (unsigned i = 0; i < 256; i++)
        pPalette->SetColor(i, i / 2, i / 2, 255 - i / 2);
    pPalette->SetColor(7, 200, 200, 200);
    m_pDisplay->SetRgbPalette(pPalette, 1);
    Cycle();
    EXPECT_EQ(Pixel(14, 36), 7);
    EXPECT_EQ(Pixel(5, 27), 0);
}

TEST_F(DebugPages, BlitListPageFramesTheSceneRectanglesAndShowsTheirCoverage)
{
    Start("DefaultFontID=9", {{9, TestFont()}});
    ASSERT_EQ(m_pView->GetRenderer()->AttachOverlay("MarkingEngine", nullptr), OK);
    // 160 x 120 and 40 x 40 pixels: 27% of the picture.
    g_Marks = {{10, 30, 169, 149}, {200, 30, 239, 69}};
    Show(VYR_DEBUGPAGE_BLITLIST);
    EXPECT_TRUE(m_pDisplay->GetLastBlitWasFull());
    EXPECT_EQ(Pixel(10, 30), kRed);
    EXPECT_EQ(Pixel(169, 149), kRed);
    EXPECT_EQ(Pixel(239, 50), kRed);
    EXPECT_EQ(Pixel(100, 100), 0);  // inside: the scene
    // "Blitlist: 02 rectangles" in a panel from (1, 154) to (150, 174); the bar beside it.
    EXPECT_EQ(TextAt(5, 161, "Blitlist: 02 rectangles"), "");
    EXPECT_EQ(Pixel(156 + 26, 165), kDarkGrey);
    EXPECT_EQ(Pixel(156 + 27, 165), kLightGrey);
    // The frame times below: one frame every 16 ms.
    VyrDataRing* pRing = m_pDisplay->GetDataRing();
    pRing->Process();
    EXPECT_EQ(TextAt(5, 184, "Avg: " + std::to_string(pRing->GetAverage()) + " ms/frame"), "");

    // A full list is one rectangle covering the whole picture.
    g_Marks = {{0, 0, kSizeX - 1, kSizeY - 1}, {0, 0, 9, 9}};
    Cycle();
    EXPECT_EQ(TextAt(5, 161, "Blitlist: 01 rectangles"), "");
    EXPECT_EQ(Pixel(156 + 99, 165), kDarkGrey);
    EXPECT_EQ(Pixel(156 + 100, 165), kDarkGrey);  // the 100% mark
    EXPECT_EQ(Pixel(156 + 101, 165), kLightGrey);
    g_Marks.clear();
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
}

TEST_F(DebugPages, HeaderAndSystemPageTextsComeFromTheCacheAndTheArchive)
{
    Start("DefaultFontID=9", {{9, TestFont()}, {20, Filler(3000)}});
    Show(VYR_DEBUGPAGE_SYSTEM);
    EXPECT_EQ(TextAt(56, 7, "Debug: System"), "");
    VyrResourceManager* pResMan = m_pWorld->GetResourceManager();
    char line[96];
    snprintf(line, sizeof(line), "VyrResourceManager: %2.3lf MB (%3d items)", pResMan->GetCacheSize() / 1048576.0,
             int(pResMan->GetEntryCount()));
    EXPECT_EQ(TextAt(5, 25, line), "");
    EXPECT_EQ(TextAt(5, 45, "index"), "");
    EXPECT_EQ(TextAt(275, 45, "reads"), "");
    // The only archive: index 0, ID 1, 0 MB, 3 items, and its reads so far.
    VyrDiskArchive* pArchive = pResMan->GetDiskArchive();
    EXPECT_EQ(TextAt(5, 65, "0"), "");
    EXPECT_EQ(TextAt(45, 65, "1"), "");
    EXPECT_EQ(TextAt(72, 65, "0 MB"), "");
    EXPECT_EQ(TextAt(120, 65, "3"), "");
    EXPECT_EQ(TextAt(162, 65, std::to_string(pArchive->GetThroughput() / 1024) + " kb/s"), "");
    EXPECT_EQ(TextAt(232, 65, std::to_string(pArchive->GetAccessLatency()) + " ms"), "");
    EXPECT_EQ(TextAt(275, 65, std::to_string(pArchive->GetLoadCount())), "");
    // Its graph below the table, with the archive's ID.
    EXPECT_EQ(Pixel(1, 89), kWhite);
    EXPECT_EQ(TextAt(5, 91, "ID 1"), "");
}

TEST_F(DebugPages, SoundPageNamesTheManagerOrWhyThereIsNone)
{
    // The sound plug-ins stay out (Start): "Nope" then finds no class at all.
    const struct {
        const char* m_pIni;
        const char* m_pText;
    } cases[] = {
        {"VyrSoundManager=VyrSoundManager", "VyrSoundManager"},
        {"NoSound=On", "disabled in config file"},
        {"VyrSoundManager=Nope", "no driver interface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pIni);
        Start(std::string(c.m_pIni) + "\nDefaultFontID=9", {{9, TestFont()}});
        Show(VYR_DEBUGPAGE_SOUND);
        EXPECT_EQ(TextAt(5, 23 + 7, c.m_pText), "");
        VyrSoundManager* pSound = VyrGetOutputHandler()->GetSoundManager();
        if (pSound) {
            // The intervals between the manager's callbacks, below its name.
            pSound->GetDataRing()->Process();
            EXPECT_EQ(TextAt(5, 53, "Avg: " + std::to_string(pSound->GetDataRing()->GetAverage()) + " ms/update"),
                      "");
        } else {
            EXPECT_EQ(Pixel(5, 60), 0);  // no graph
        }
        VyrShutdown();
        m_pEngine = nullptr;
    }
}

TEST_F(DebugPages, APageThatCannotDrawLetsTheFrameGoOn)
{
    Start("");
    VyrResourceManager* VyrWorld::*pMember = WorldInsides::ResourceManager();
    VyrResourceManager* pResMan = m_pWorld->*pMember;
    m_pWorld->*pMember = nullptr;
    const int frames = m_pDisplay->GetFramesShown();
    Show(VYR_DEBUGPAGE_PALETTE);
    Cycle();
    m_pWorld->*pMember = pResMan;
    EXPECT_EQ(m_pDisplay->GetFramesShown(), frames + 3);
    EXPECT_EQ(Pixel(5, 27), 0);  // nothing drawn
    EXPECT_EQ(m_Hook.Count("debug page 4 is not drawn: no resource manager"), 1) << m_Hook.All();
    EXPECT_EQ(m_Hook.Assertions(), 0) << m_Hook.All();
    // With its resource manager back the page is drawn.
    Cycle();
    EXPECT_EQ(Pixel(5 + 10, 27), 1);
}
