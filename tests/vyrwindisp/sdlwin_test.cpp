// sdlwin_test.cpp -- the SDL window layer under SDL's dummy video driver: each window gets
// its own events, SDL's queue keeps only other windows' events, the picture reaches the window
// surface through the colour table at the window scale, and SDL is stopped at the end.
#include "vyrwindisp/dispwin/sdlwin.h"

#include <gtest/gtest.h>

namespace {

struct Video {
    Video() { EXPECT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError(); }
    ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

void PushKey(Uint32 windowID, SDL_Keycode key)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowID;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void PushMotion(Uint32 windowID, int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowID;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

}  // namespace

TEST(SdlWindow, EachWindowGetsItsOwnEventsAndSdlKeepsOnlyOthers)
{
    {
        Video video;
        VyrSdlWindow a, b;
        ASSERT_EQ(OK, a.Open("a", 0, 0, 32, 16, 1, 0)) << a.GetError();
        ASSERT_EQ(OK, b.Open("b", 0, 0, 32, 16, 1, 0)) << b.GetError();
        SDL_Window* pForeign = SDL_CreateWindow("debugger", 0, 0, 8, 8, 0);
        ASSERT_NE(nullptr, pForeign);
        a.Pump();
        b.Pump();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event e;
        while (a.NextEvent(&e) || b.NextEvent(&e)) {
        }

        PushKey(a.GetID(), SDLK_x);
        PushMotion(b.GetID(), 1, 1);
        PushMotion(b.GetID(), 5, 6);  // a run of moves is one move to the newest place
        PushKey(SDL_GetWindowID(pForeign), SDLK_y);
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        a.Pump();

        ASSERT_TRUE(a.NextEvent(&e));
        EXPECT_EQ(SDL_KEYDOWN, int(e.type));
        EXPECT_EQ(SDLK_x, e.key.keysym.sym);
        ASSERT_TRUE(a.NextEvent(&e));
        EXPECT_EQ(SDL_QUIT, int(e.type));
        EXPECT_FALSE(a.NextEvent(&e));

        ASSERT_TRUE(b.NextEvent(&e));
        EXPECT_EQ(SDL_MOUSEMOTION, int(e.type));
        EXPECT_EQ(5, e.motion.x);
        ASSERT_TRUE(b.NextEvent(&e));
        EXPECT_EQ(SDL_QUIT, int(e.type));
        EXPECT_FALSE(b.NextEvent(&e));

        // Only the foreign window's key is left in SDL's queue for its owner.
        SDL_Event left[8];
        int n = SDL_PeepEvents(left, 8, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_EQ(1, n);
        EXPECT_EQ(SDL_GetWindowID(pForeign), left[0].key.windowID);

        // A closed window hears nothing more.
        a.Close();
        a.Close();
        PushKey(b.GetID(), SDLK_z);
        EXPECT_FALSE(a.NextEvent(&e));
        EXPECT_TRUE(b.NextEvent(&e));
        SDL_DestroyWindow(pForeign);
    }
    EXPECT_EQ(0u, SDL_WasInit(0));
}

TEST(SdlWindow, PictureReachesTheSurfaceAtTheWindowScale)
{
    Video video;
    VyrSdlWindow w;
    ASSERT_EQ(OK, w.Open("scaled", 0, 0, 6, 4, 2, 0)) << w.GetError();
    int sx, sy;
    w.GetSize(sx, sy);
    EXPECT_EQ(12, sx);
    EXPECT_EQ(8, sy);

    VyrWinPaletteEntry colors[3] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
    w.SetColors(colors, 3);
    // A 2x2 picture, bottom-up: top row 1 2, bottom row 2 7 (7 is past the colours: black).
    uint8_t pixels[4] = {2, 7, 1, 2};
    VyrPresentSource source = {pixels + 2, -2, 2, 2};
    ASSERT_EQ(OK, w.BeginFrame()) << w.GetError();
    w.ClearOutside(1, 1, 2, 2);
    w.Copy(source, 0, 0, 1, 1, 1, 1);
    ASSERT_EQ(OK, w.EndFrame()) << w.GetError();

    SDL_Surface* s = SDL_GetWindowSurface(w.GetWindow());
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(4, s->format->BytesPerPixel);
    auto at = [s](int x, int y) { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; };
    Uint32 red = SDL_MapRGB(s->format, 255, 0, 0), blue = SDL_MapRGB(s->format, 0, 0, 255),
           black = SDL_MapRGB(s->format, 0, 0, 0);
    EXPECT_EQ(red, at(2, 2));   // logical (1,1) at scale 2
    EXPECT_EQ(red, at(3, 3));
    EXPECT_EQ(blue, at(4, 2));
    EXPECT_EQ(blue, at(2, 4));
    EXPECT_EQ(black, at(4, 4));  // value 7 has no colour
    EXPECT_EQ(black, at(0, 0));  // border
    EXPECT_EQ(black, at(11, 7));
    EXPECT_EQ(red, w.GetColorValue(1));
}
