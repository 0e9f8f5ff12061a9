// windisp.cpp -- the window display's presentation beside SDL's own: a full 640x480 frame from
// the 8-bit picture into the window surface against SDL's 8-bit-to-32-bit blit of the same
// frame, the same at window scale 2 against SDL's blit followed by its scaled blit, and one
// small dirty rectangle against the full frame. Runs on SDL's dummy video driver unless
// SDL_VIDEODRIVER names another. Builds on the plug-in's SDL window layer, SDL2 and Google
// Benchmark.
#include "vyrwindisp/dispwin/sdlwin.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <vector>

namespace {

const int W = 640, H = 480;

// A window with an 8-bit picture (a pattern of every pixel value) and its 256 colours, and
// the same picture as an SDL 8-bit surface with the same palette.
struct Bench {
    VyrSdlWindow Window;
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(size_t(W * H));
    SDL_Surface* pIndexed = nullptr;
    SDL_Surface* pTrueColour = nullptr;  // SDL's intermediate for its scaled path
    bool bReady = false;

    explicit Bench(int scale)
    {
        if (!getenv("SDL_VIDEODRIVER"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        if (Window.Open("bench", 0, 0, W, H, scale, 0) != OK)
            return;
        for (int i = 0; i < W * H; i++)
            Pixels[size_t(i)] = uint8_t((i * 7) ^ (i >> 9));
        VyrWinPaletteEntry colours[256];
        SDL_Color sdlColours[256];
        for (int i = 0; i < 256; i++) {
            colours[i] = VyrWinPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
            sdlColours[i] = SDL_Color{colours[i].m_Red, colours[i].m_Green, colours[i].m_Blue, 255};
        }
        Window.SetColors(colours, 256);
        pIndexed = SDL_CreateRGBSurfaceWithFormatFrom(Pixels.data(), W, H, 8, W, SDL_PIXELFORMAT_INDEX8);
        if (!pIndexed)
            return;
        SDL_SetPaletteColors(pIndexed->format->palette, sdlColours, 0, 256);
        SDL_Surface* pWindowSurface = SDL_GetWindowSurface(Window.GetWindow());
        pTrueColour = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, pWindowSurface->format->format);
        bReady = pTrueColour != nullptr;
    }
    ~Bench()
    {
        SDL_FreeSurface(pIndexed);
        SDL_FreeSurface(pTrueColour);
        Window.Close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VyrPresentSource Source() const { return VyrPresentSource{Pixels.data(), W, W, H}; }
};

// The window layer's own presentation of picture pixels x1 ... x2, y1 ... y2 at a scale.
void PresentVyr(benchmark::State& state, int scale, int x1, int y1, int x2, int y2)
{
    Bench b(scale);
    if (!b.bReady) {
        state.SkipWithError("no SDL window");
        return;
    }
    for (auto _ : state) {
        b.Window.BeginFrame();
        b.Window.Copy(b.Source(), x1, y1, x2, y2, 0, 0);
        b.Window.EndFrame();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (x2 - x1 + 1) * (y2 - y1 + 1));
}

void BM_PresentFullFrame_Vyr(benchmark::State& state) { PresentVyr(state, 1, 0, 0, W - 1, H - 1); }
BENCHMARK(BM_PresentFullFrame_Vyr);

void BM_PresentFullFrame_SdlBlit8To32(benchmark::State& state)
{
    Bench b(1);
    if (!b.bReady) {
        state.SkipWithError("no SDL window");
        return;
    }
    for (auto _ : state) {
        SDL_Surface* pSurface = SDL_GetWindowSurface(b.Window.GetWindow());
        SDL_BlitSurface(b.pIndexed, nullptr, pSurface, nullptr);
        SDL_UpdateWindowSurface(b.Window.GetWindow());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_PresentFullFrame_SdlBlit8To32);

void BM_PresentFullFrameScale2_Vyr(benchmark::State& state) { PresentVyr(state, 2, 0, 0, W - 1, H - 1); }
BENCHMARK(BM_PresentFullFrameScale2_Vyr);

// SDL cannot scale from an 8-bit surface: it converts first, then stretches.
void BM_PresentFullFrameScale2_SdlBlitThenScale(benchmark::State& state)
{
    Bench b(2);
    if (!b.bReady) {
        state.SkipWithError("no SDL window");
        return;
    }
    SDL_SetSurfaceBlendMode(b.pTrueColour, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_Surface* pSurface = SDL_GetWindowSurface(b.Window.GetWindow());
        SDL_BlitSurface(b.pIndexed, nullptr, b.pTrueColour, nullptr);
        SDL_BlitScaled(b.pTrueColour, nullptr, pSurface, nullptr);
        SDL_UpdateWindowSurface(b.Window.GetWindow());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_PresentFullFrameScale2_SdlBlitThenScale);

// One 32x32 dirty rectangle: a small fraction of the full frame above.
void BM_PresentSmallDirtyRect_Vyr(benchmark::State& state) { PresentVyr(state, 1, 300, 200, 331, 231); }
BENCHMARK(BM_PresentSmallDirtyRect_Vyr);

}  // namespace
