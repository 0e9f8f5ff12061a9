// display_test.cpp -- the window display classes loaded by name from the plug-in, under SDL's
// dummy video driver: the picture in the window surface through the palette, dirty
// rectangles, zoom, the window scale and fullscreen, resizing to nothing and back, input
// events, close and exit requests, screenshots, and SDL stopped after every display closed.
#include "tests/support/support.h"
#include "tests/vyrwindisp/sdlevents.h"
#include "vyrcore/display/display.h"
#include "vyrcore/vyrobj/vyrobj.h"
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The two window display classes each open-and-close round uses; the first test also checks that
// the second's base type is the first.
const char* const kClasses[] = {"VyrDisplayWinDIB", "VyrDisplayWinDIB256"};

// Colour of pixel value i: (i, 255 - i, 3 * i).
VyrRgbPalette* MakePalette()
{
    // Entry i gets (i, 255 - i, 3 i), with the blue byte kept in 0..255 by the mask. For example,
    // entry 100 is (100, 155, 44), since 300 & 255 = 44. Colour() below computes the same triple,
    // so window pixels can be checked against it.
    VyrRgbPalette* p = VyrRgbPalette::Create(256);
    for (int i = 0; i < 256; i++)
        p->SetColor(unsigned(i), unsigned(i), unsigned(255 - i), unsigned(3 * i) & 255);
    return p;
}

VyrDisplay* OpenDisplay(const char* pClass, int sizeX, int sizeY, unsigned flags)
{
    // An unknown class name gives null here, and OpenDisplay then returns null so the caller's
    // ASSERT_NE reports the class.
    VyrObjectType* pType = VyrObjectType::GetType(pClass, 1);
    if (!pType)
        return nullptr;
    VyrDisplay* pDisplay = static_cast<VyrDisplay*>(pType->CreateObject());
    // The struct is zeroed first so every field not set here is 0. m_Size must hold the struct's
    // own size: a Create given m_Size 4 fails with "invalid m_Size".
    VyrDisplayCreateStruct cs = {};
    cs.m_Size = int32_t(sizeof(cs));
    cs.m_WindowSizeX = sizeX;
    cs.m_WindowSizeY = sizeY;
    cs.m_BitsPerPixel = 8;
    cs.m_Flags = flags;
    // Zoom starts at 1 on both axes; the resize test expects 2.0 once the window is twice as wide.
    cs.m_ZoomX = cs.m_ZoomY = 1.0;
    // If either Create or the palette fails, the display is destroyed and deleted before null is
    // returned. Destroy after a failed Create is allowed, as AFailedCreateIsDestroyedQuietly
    // checks.
    if (pDisplay->Create(&cs) != OK || pDisplay->SetRgbPalette(MakePalette(), 1) != OK) {
        pDisplay->Destroy();
        delete pDisplay;
        return nullptr;
    }
    return pDisplay;
}

// Destroy and delete always go together here; several tests expect SDL_WasInit(0) to be 0 once
// every display is closed this way.
void CloseDisplay(VyrDisplay* pDisplay)
{
    pDisplay->Destroy();
    delete pDisplay;
}

// The display's window: the SDL window whose title the test gave it.
SDL_Window* WindowOf(VyrDisplay* pDisplay)
{
    // The counter makes each title unique, so two open displays (as in the events test) get
    // different windows. The call renames the window, then window IDs 1 to 255 are searched for
    // that title; the result is null if none matches.
    static int counter = 0;
    std::string title = "vyr-test-" + std::to_string(++counter);
    pDisplay->SetWindowTitle(title.c_str());
    for (Uint32 id = 1; id < 256; id++) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && title == SDL_GetWindowTitle(w))
            return w;
    }
    return nullptr;
}

// One frame: prepare, let `draw` change the render buffer, copy.
template <class Draw>
enumOK Frame(VyrDisplay* pDisplay, Draw draw)
{
    // When prepare fails, `draw` never runs and the frame returns NOT_OK. Otherwise the result is
    // that of the copy.
    if (pDisplay->RedrawBufferPrepare() != OK)
        return NOT_OK;
    draw(pDisplay->GetRenderBuffer());
    return pDisplay->RedrawBufferUnprepare(1);
}

Uint32 SurfacePixel(SDL_Window* w, int x, int y)
{
    // The surface is read as 32-bit pixels. pitch is in bytes, so pitch / 4 is the row length in
    // Uint32: with pitch 256, pixel (3, 2) is element 2 * 64 + 3 = 131.
    SDL_Surface* s = SDL_GetWindowSurface(w);
    return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
}

Uint32 Colour(SDL_Window* w, int index)
{
    SDL_Surface* s = SDL_GetWindowSurface(w);
    // SDL_MapRGB gives the surface format's raw value for MakePalette's colour, so it compares
    // directly with SurfacePixel.
    return SDL_MapRGB(s->format, uint8_t(index), uint8_t(255 - index), uint8_t((3 * index) & 255));
}

// Every picture pixel shows its palette colour at (offset + k * position) of the window.
::testing::AssertionResult PictureShown(VyrDisplay* pDisplay, SDL_Window* w, int k, int offX, int offY)
{
    VyrRenderBuffer* pBuffer = pDisplay->GetRenderBuffer();
    for (int y = 0; y < pBuffer->GetSizeY(); y++)
        for (int x = 0; x < pBuffer->GetSizeX(); x++) {
            int value = *pBuffer->GetPixelAddress(x, y);
            // The window cell of picture pixel x starts at offX + (area offset + x) * k. For
            // example, k = 3 with no offsets puts x = 7 at column 21.
            int wx = offX + (pDisplay->GetAreaOffsetX() + x) * k, wy = offY + (pDisplay->GetAreaOffsetY() + y) * k;
            // The last pixel of each k-by-k cell is sampled (column 23 for the example above), so
            // a picture drawn only one window pixel per picture pixel would fail for k > 1.
            Uint32 got = SurfacePixel(w, wx + k - 1, wy + k - 1);
            if (got != Colour(w, value))
                return ::testing::AssertionFailure()
                       << "picture (" << x << "," << y << ") value " << value << ": expected " << Colour(w, value)
                       << ", got " << got << " at window (" << wx << "," << wy << ")";
        }
    return ::testing::AssertionSuccess();
}

void Pattern(VyrRenderBuffer* pBuffer)
{
    // Value x * 5 + y * 17, cut to a byte. Pixel (1, 0) is 5 and pixel (0, 1) is 17, which the
    // palette test relies on.
    for (int y = 0; y < pBuffer->GetSizeY(); y++)
        for (int x = 0; x < pBuffer->GetSizeX(); x++)
            *pBuffer->GetPixelAddress(x, y) = uint8_t(x * 5 + y * 17);
}

}  // namespace

TEST(WindowDisplay, EveryClassLoadsByNameOpensAndClosesTwiceAndStopsSdl)
{
    RecordingHook hook;
    // Two rounds show that a class can be opened again after its display closed and SDL was
    // stopped.
    for (int round = 0; round < 2; round++)
        for (const char* pClass : kClasses) {
            VyrDisplay* pDisplay = OpenDisplay(pClass, 64, 48, VYR_DISPLAY_FLAGS_DEFAULT);
            ASSERT_NE(nullptr, pDisplay) << pClass << "\n" << hook.All();
            EXPECT_TRUE(pDisplay->IsKindOf(VyrDisplay::m_pClassType));
            EXPECT_TRUE(pDisplay->IsInstanceOf(pClass));
            EXPECT_EQ(OK, Frame(pDisplay, Pattern));
            CloseDisplay(pDisplay);
        }
    // Looked up with a second argument of 0, unlike OpenDisplay's 1; the class is already known
    // from the loop.
    VyrObjectType* p256 = VyrObjectType::GetType("VyrDisplayWinDIB256", 0);
    ASSERT_NE(nullptr, p256);
    EXPECT_STREQ("VyrDisplayWinDIB", p256->GetBaseType()->GetTypeName());
    // SDL_WasInit(0) returns the mask of SDL subsystems still running; 0 means the last close
    // stopped them all.
    EXPECT_EQ(0u, SDL_WasInit(0));
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
}

// The output handler destroys a display whose Create failed, and Destroy may run twice.
TEST(WindowDisplay, AFailedCreateIsDestroyedQuietly)
{
    RecordingHook hook;
    VyrDisplay* pDisplay = static_cast<VyrDisplay*>(VyrObjectType::GetType("VyrDisplayWinDIB", 1)->CreateObject());
    VyrDisplayCreateStruct cs = {};
    // Four bytes is too small for the struct, so Create must fail before it opens any window.
    cs.m_Size = 4;
    EXPECT_EQ(NOT_OK, pDisplay->Create(&cs));
    EXPECT_TRUE(hook.Has("VyrDisplayCreateStruct has invalid m_Size 4"));
    // The second Destroy must do nothing harmful; the assertion count below checks that neither
    // call raised one.
    pDisplay->Destroy();
    pDisplay->Destroy();
    delete pDisplay;
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
    EXPECT_EQ(0u, SDL_WasInit(0));
}

TEST(WindowDisplay, WindowShowsTheRenderBufferThroughThePalette)
{
    RecordingHook hook;
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB256", 64, 48, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    SDL_Window* w = WindowOf(pDisplay);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    EXPECT_TRUE(PictureShown(pDisplay, w, 1, 0, 0));

    // A changed entry reaches the window; the render buffer keeps the display's palette.
    ASSERT_EQ(OK, pDisplay->UpdateColormapEntry(5, 1, 2, 3, 0));
    // An empty draw still runs a copy, which is what carries the changed palette entry to the
    // window.
    ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer*) {}));
    SDL_Surface* s = SDL_GetWindowSurface(w);
    // Pattern gave pixel (1, 0) value 5, so the window there now shows entry 5's new colour (1, 2,
    // 3).
    EXPECT_EQ(SDL_MapRGB(s->format, 1, 2, 3), SurfacePixel(w, 1, 0));  // pixel (1,0) has value 5

    // Entry 256 of a 256-colour palette does not exist.
    EXPECT_EQ(NOT_OK, pDisplay->UpdateColormapEntry(256, 1, 2, 3, 0));
    EXPECT_TRUE(hook.Has("unable to change color entry: index 256 out of range"));

    // A new palette replaces the old one in the render buffer too: a screenshot after the
    // change reads the new palette, never the freed one.
    VyrRgbPalette* pGrey = VyrRgbPalette::Create(256);
    // A grey ramp: entry i is (i, i, i).
    for (int i = 0; i < 256; i++)
        pGrey->SetColor(unsigned(i), unsigned(i), unsigned(i), unsigned(i));
    ASSERT_EQ(OK, pDisplay->SetRgbPalette(pGrey, 1));
    EXPECT_EQ(pGrey, pDisplay->GetRenderBuffer()->GetPalette());
    int size = 0;
    // The screenshot is a malloc'd BMP released with free below. Its palette starts at byte 54
    // (14-byte file header plus 40-byte info header), with 4 bytes per entry in blue, green, red
    // order. Entry 7's blue byte is therefore 7 in the grey ramp.
    void* pShot = pDisplay->GetRenderBuffer()->ScreenShot(size, 1);
    ASSERT_NE(nullptr, pShot);
    EXPECT_EQ(7, static_cast<uint8_t*>(pShot)[54 + 4 * 7]);  // blue byte of colour 7: grey
    free(pShot);
    ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer*) {}));
    // Pattern gave pixel (0, 1) value 17, which the grey palette shows as (17, 17, 17).
    EXPECT_EQ(SDL_MapRGB(s->format, 17, 17, 17), SurfacePixel(w, 0, 1));
    CloseDisplay(pDisplay);
}

TEST(WindowDisplay, OnlyDirtyRectanglesAreCopiedClampedToThePicture)
{
    RecordingHook hook;
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB", 64, 48, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    SDL_Window* w = WindowOf(pDisplay);
    // The first frame fills the whole window with 20. The second clears the buffer to 30, but only
    // the merged rectangles reach the window.
    ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer* b) { b->ClearBuffer(20); }));
    ASSERT_EQ(OK, Frame(pDisplay, [&](VyrRenderBuffer* b) {
        b->ClearBuffer(30);
        // As the checks below show, both corners are inclusive: (19, 14) shows 30, while (20, 14)
        // and (19, 15) keep 20.
        pDisplay->GetBlitList()->Merge(VyrRect{10, 10, 19, 14});
        // This rectangle is cut to the 64 x 48 picture: (63, 47) is copied, and (59, 47), left of
        // x = 60, keeps 20.
        pDisplay->GetBlitList()->Merge(VyrRect{60, 40, 1000, 1000});  // past the picture
    }));
    EXPECT_EQ(Colour(w, 30), SurfacePixel(w, 10, 10));
    EXPECT_EQ(Colour(w, 30), SurfacePixel(w, 19, 14));
    EXPECT_EQ(Colour(w, 20), SurfacePixel(w, 20, 14));
    EXPECT_EQ(Colour(w, 20), SurfacePixel(w, 19, 15));
    EXPECT_EQ(Colour(w, 30), SurfacePixel(w, 63, 47));
    EXPECT_EQ(Colour(w, 20), SurfacePixel(w, 59, 47));
    // After the copy the blit list is empty, so the next frame starts with no dirty rectangles.
    EXPECT_EQ(nullptr, pDisplay->GetBlitList()->GetHead());
    CloseDisplay(pDisplay);
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
}

TEST(WindowDisplay, ResizingZoomsShrinksToNothingAndComesBack)
{
    RecordingHook hook;
    // Picture area follows the window, zoom allowed, resizable.
    unsigned flags = VYR_DISPLAY_FLAG_CAPTION | VYR_DISPLAY_FLAG_RESIZABLE | VYR_DISPLAY_FLAG_FOLLOWWIDTH |
                     VYR_DISPLAY_FLAG_FOLLOWHEIGHT;
    // Opened at 32 x 24 with the picture area following both window axes and zoom allowed.
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB", 32, 24, flags);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    SDL_Window* w = WindowOf(pDisplay);
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    ASSERT_EQ(32, pDisplay->GetBufferSizeX());

    // Twice as wide: the 32-pixel picture is stretched onto 64 columns.
    SDL_SetWindowSize(w, 64, 24);
    // The display only learns of the new window size through its event loop, before the next
    // frame.
    pDisplay->EventLoop();
    ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer*) {}));
    EXPECT_EQ(2.0, pDisplay->GetZoomX());
    EXPECT_EQ(1.0, pDisplay->GetZoomY());
    VyrRenderBuffer* pBuffer = pDisplay->GetRenderBuffer();
    // At zoom 2, picture column 7 covers window columns 14 and 15, so both show the same colour.
    EXPECT_EQ(Colour(w, *pBuffer->GetPixelAddress(7, 3)), SurfacePixel(w, 14, 3));
    EXPECT_EQ(Colour(w, *pBuffer->GetPixelAddress(7, 3)), SurfacePixel(w, 15, 3));

    // A window with no room for a picture keeps the old one; frames go on.
    SDL_SetWindowSize(w, 2, 1);
    pDisplay->EventLoop();
    EXPECT_EQ(OK, Frame(pDisplay, Pattern));
    EXPECT_EQ(32, pDisplay->GetBufferSizeX());
    EXPECT_EQ(24, pDisplay->GetBufferSizeY());

    SDL_SetWindowSize(w, 40, 30);
    pDisplay->EventLoop();
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    // After the resize back to 40 x 30, the picture area matches the window at zoom 1.
    EXPECT_EQ(40, pDisplay->GetAreaSizeX());
    EXPECT_EQ(30, pDisplay->GetAreaSizeY());
    CloseDisplay(pDisplay);
    EXPECT_EQ(0, hook.Count(VYR_DIALOG_ASSERTION, "")) << hook.All();
    EXPECT_FALSE(hook.Has("Fatal")) << hook.All();
}

// The mouse is confined (flag 0x01) to the picture as the real window shows it.
::testing::AssertionResult ConfinedTo(SDL_Window* w, int x, int y, int width, int height)
{
    // SDL_GetWindowMouseRect returns null when the window has no mouse confinement rectangle.
    const SDL_Rect* r = SDL_GetWindowMouseRect(w);
    if (!r)
        return ::testing::AssertionFailure() << "the mouse is not confined";
    if (r->x != x || r->y != y || r->w != width || r->h != height)
        return ::testing::AssertionFailure() << "confined to " << r->x << "," << r->y << " " << r->w << "x" << r->h;
    return ::testing::AssertionSuccess();
}

TEST(WindowDisplay, WindowScaleAndFullscreenKeepPicturePixelsSharpAndMouseInPicturePixels)
{
    RecordingHook hook;
    // With WindowScale=3, the 40 x 20 window opens as 120 x 60, while the engine keeps reporting
    // 40.
    ScopedEnvironment env({"WindowScale=3"});
    VyrDisplay* pDisplay =
        OpenDisplay("VyrDisplayWinDIB256", 40, 20, VYR_DISPLAY_FLAGS_DEFAULT | VYR_DISPLAY_FLAG_CONFINEMOUSE);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    SDL_Window* w = WindowOf(pDisplay);
    int sx, sy;
    SDL_GetWindowSize(w, &sx, &sy);
    EXPECT_EQ(120, sx);
    EXPECT_EQ(60, sy);
    EXPECT_TRUE(ConfinedTo(w, 0, 0, 120, 60));
    EXPECT_EQ(40, pDisplay->GetWindowSizeX());
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    EXPECT_TRUE(PictureShown(pDisplay, w, 3, 0, 0));
    // Window point (23, 15) divided by 3 and truncated is picture pixel (7, 5).
    Push(Motion(w, 3 * 7 + 2, 3 * 5));
    pDisplay->EventLoop();
    EXPECT_EQ(7, pDisplay->GetMouseX());
    EXPECT_EQ(5, pDisplay->GetMouseY());

    // Alt+Enter: fullscreen at the largest whole factor, centred; the engine's sizes stay.
    Push(KeyEvent(w, SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
    Push(KeyEvent(w, SDL_KEYUP, SDLK_RETURN, KMOD_LALT));
    pDisplay->EventLoop();
    pDisplay->EventLoop();
    ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer*) {}));
    SDL_GetWindowSize(w, &sx, &sy);
    // The largest whole factor that fits both axes. For example, 1024 x 768 gives min(25, 38) =
    // 25, so offX = (1024 - 1000) / 2 = 12 and offY = (768 - 500) / 2 = 134.
    int k = std::min(sx / 40, sy / 20);
    int offX = (sx - 40 * k) / 2, offY = (sy - 20 * k) / 2;
    EXPECT_EQ(40, pDisplay->GetWindowSizeX());
    EXPECT_TRUE(PictureShown(pDisplay, w, k, offX, offY)) << sx << "x" << sy;
    EXPECT_TRUE(ConfinedTo(w, offX, offY, 40 * k, 20 * k));
    EXPECT_EQ(SDL_MapRGB(SDL_GetWindowSurface(w)->format, 0, 0, 0), SurfacePixel(w, 0, 0));
    // The start of the k-sized cell of picture pixel (9, 2) maps back to (9, 2).
    Push(Motion(w, offX + k * 9, offY + k * 2));
    pDisplay->EventLoop();
    EXPECT_EQ(9, pDisplay->GetMouseX());
    EXPECT_EQ(2, pDisplay->GetMouseY());
    CloseDisplay(pDisplay);
}

TEST(WindowDisplay, EventsBecomeMousePositionsRequestsAndActivation)
{
    RecordingHook hook;
    VyrDisplay* pA = OpenDisplay("VyrDisplayWinDIB", 64, 48, VYR_DISPLAY_FLAGS_DEFAULT);
    VyrDisplay* pB = OpenDisplay("VyrDisplayWinDIB256", 64, 48, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_TRUE(pA && pB) << hook.All();
    SDL_Window* a = WindowOf(pA);
    SDL_Window* b = WindowOf(pB);

    Push(Motion(a, 10, 12));
    pA->EventLoop();
    EXPECT_EQ(10, pA->GetMouseX());
    EXPECT_EQ(12, pA->GetMouseY());
    // -100 is the reported position when a display has no mouse inside its window; B's loop was
    // never run.
    EXPECT_EQ(-100, pB->GetMouseX());  // B's window heard nothing of it
    // x = 70 is past the 64-pixel width, so A's position resets to -100.
    Push(Motion(a, 70, 12));  // outside the window
    pA->EventLoop();
    EXPECT_EQ(-100, pA->GetMouseX());
    Push(Motion(a, 10, 12));
    // A motion into the window followed by a leave in the same loop ends at -100: the leave wins.
    Push(WindowEvent(a, SDL_WINDOWEVENT_LEAVE));
    pA->EventLoop();
    EXPECT_EQ(-100, pA->GetMouseY());

    // F7 asks for a screenshot on its release only.
    Push(KeyEvent(a, SDL_KEYDOWN, SDLK_F7));
    pA->EventLoop();
    EXPECT_FALSE(pA->IsScreenShotRequested());
    Push(KeyEvent(a, SDL_KEYUP, SDLK_F7));
    pA->EventLoop();
    EXPECT_TRUE(pA->IsScreenShotRequested());

    Push(WindowEvent(a, SDL_WINDOWEVENT_FOCUS_LOST));
    pA->EventLoop();
    EXPECT_FALSE(pA->IsActive());
    Push(WindowEvent(a, SDL_WINDOWEVENT_FOCUS_GAINED));
    pA->EventLoop();
    EXPECT_TRUE(pA->IsActive());

    // Alt+F4 asks to end the game; closing one window asks to close that view only.
    Push(KeyEvent(a, SDL_KEYDOWN, SDLK_F4, KMOD_LALT));
    pA->EventLoop();
    EXPECT_TRUE(pA->IsExitRequested());
    EXPECT_FALSE(pA->IsCloseRequested());
    Push(WindowEvent(b, SDL_WINDOWEVENT_CLOSE));
    // A's loop runs first, yet B still sees its close: A's loop does not take away another
    // window's event.
    pA->EventLoop();
    pB->EventLoop();
    EXPECT_TRUE(pB->IsCloseRequested());
    EXPECT_FALSE(pA->IsCloseRequested());

    // The system's quit request asks every window to close.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    Push(quit);
    pA->EventLoop();
    EXPECT_TRUE(pA->IsCloseRequested());
    // SDL_PeepEvents with SDL_PEEKEVENT returns how many events are queued; 0 shows the quit event
    // was consumed.
    EXPECT_EQ(0, SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT));
    CloseDisplay(pA);
    CloseDisplay(pB);
    EXPECT_EQ(0u, SDL_WasInit(0));
}

TEST(WindowDisplay, ScreenshotsTakeTheFirstFreeNumberInGamePath)
{
    RecordingHook hook;
    TempDir dir;
    // scrn0001.bmp is already taken, so the two F7 shots must go to 0002 and 0003 and leave 0001's
    // text untouched.
    dir.Write("scrn0001.bmp", "taken");
    ScopedEnvironment env({"GamePath=" + dir.Path()});
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB", 32, 16, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    SDL_Window* w = WindowOf(pDisplay);
    for (int n = 0; n < 2; n++) {
        Push(KeyEvent(w, SDL_KEYDOWN, SDLK_F7));
        Push(KeyEvent(w, SDL_KEYUP, SDLK_F7));
        pDisplay->EventLoop();
        ASSERT_EQ(OK, Frame(pDisplay, Pattern));
        // The frame that writes the screenshot also clears the request.
        EXPECT_FALSE(pDisplay->IsScreenShotRequested());
    }
    EXPECT_EQ("taken", ReadFileText(dir.File("scrn0001.bmp")));
    int size = 0;
    void* pShot = pDisplay->GetRenderBuffer()->ScreenShot(size, 1);
    ASSERT_NE(nullptr, pShot);
    // Both frames drew the same Pattern, so the buffer's current screenshot equals the file
    // written as 0002.
    EXPECT_EQ(std::string(static_cast<char*>(pShot), size_t(size)), ReadFileText(dir.File("scrn0002.bmp")));
    EXPECT_TRUE(FileExists(dir.File("scrn0003.bmp")));
    EXPECT_FALSE(FileExists(dir.File("scrn0004.bmp")));
    free(pShot);
    CloseDisplay(pDisplay);
}

TEST(WindowDisplay, ScreenshotIntoAMissingFolderIsReported)
{
    RecordingHook hook;
    TempDir dir;
    // GamePath names a folder that was never created, so writing the first screenshot file fails
    // and the path is reported.
    ScopedEnvironment env({"GamePath=" + dir.File("missing")});
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB", 32, 16, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    EXPECT_EQ(NOT_OK, pDisplay->RedrawBufferScreenShot());
    EXPECT_TRUE(hook.Has("Cannot open screenshot file '" + dir.File("missing") + "/scrn0001.bmp' for writing"))
        << hook.All();
    CloseDisplay(pDisplay);
}

TEST(WindowDisplay, InvalidColourModeIsReportedAndTreatedAs256)
{
    RecordingHook hook;
    // 255 is not one of the valid modes 236, 254 and 256, so it is reported, and every entry, 255
    // included, then shows the palette's own colour.
    ScopedEnvironment env({"DISPLAYCOLORS=255"});
    VyrDisplay* pDisplay = OpenDisplay("VyrDisplayWinDIB256", 32, 16, VYR_DISPLAY_FLAGS_DEFAULT);
    ASSERT_NE(nullptr, pDisplay) << hook.All();
    EXPECT_TRUE(hook.Has("The 'DisplayColors' setting (255) is invalid (valid color ranges: 236, 254, 256)"));
    SDL_Window* w = WindowOf(pDisplay);
    ASSERT_EQ(OK, Frame(pDisplay, Pattern));
    EXPECT_TRUE(PictureShown(pDisplay, w, 1, 0, 0));  // no static colours taken
    CloseDisplay(pDisplay);
}

TEST(WindowDisplay, StaticColourModesShowTheDesktopColoursInTheirEntries)
{
    RecordingHook hook;
    // bStatic marks the cases where entries 1 and 255 show the fixed colours dark red (128, 0, 0)
    // and white instead of the palette's. Entry 100 shows the palette in every case.
    struct Case {
        const char* pClass;
        const char* pColours;
        bool bStatic;
    } cases[] = {{"VyrDisplayWinDIB", "DISPLAYCOLORS=256", true},
                 {"VyrDisplayWinDIB256", "DISPLAYCOLORS=236", true},
                 {"VyrDisplayWinDIB256", "DISPLAYCOLORS=254", false}};
    for (const Case& c : cases) {
        ScopedEnvironment env({c.pColours});
        VyrDisplay* pDisplay = OpenDisplay(c.pClass, 16, 4, VYR_DISPLAY_FLAGS_DEFAULT);
        ASSERT_NE(nullptr, pDisplay) << hook.All();
        SDL_Window* w = WindowOf(pDisplay);
        ASSERT_EQ(OK, Frame(pDisplay, [](VyrRenderBuffer* b) {
            // Row 0 holds value 1 at x = 0, value 255 at x = 1, and value 100 in the rest.
            for (int x = 0; x < 16; x++)
                *b->GetPixelAddress(x, 0) = uint8_t(x == 0 ? 1 : (x == 1 ? 255 : 100));
        }));
        SDL_Surface* s = SDL_GetWindowSurface(w);
        Uint32 darkRed = SDL_MapRGB(s->format, 128, 0, 0), white = SDL_MapRGB(s->format, 255, 255, 255);
        EXPECT_EQ(c.bStatic ? darkRed : Colour(w, 1), SurfacePixel(w, 0, 0)) << c.pClass << " " << c.pColours;
        EXPECT_EQ(c.bStatic ? white : Colour(w, 255), SurfacePixel(w, 1, 0)) << c.pClass << " " << c.pColours;
        EXPECT_EQ(Colour(w, 100), SurfacePixel(w, 2, 0)) << c.pClass << " " << c.pColours;
        CloseDisplay(pDisplay);
    }
}
