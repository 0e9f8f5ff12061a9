// overlay.cpp -- a whole engine cycle of a game with one 640x480 view whose overlay holds 200
// objects, headless on the memory display: every object shows another bitmap each frame (all
// are repainted), every object moves by a pixel each frame, and nothing changes (the overlay's
// turn, the motors and the painter's comparison, with nothing repainted). Beside them, what a
// game would do without the engine: clear an 8-bit SDL surface and blit 200 colour-keyed
// sprites every frame. The machine the team shares is loaded: read the CPU column (or run the
// program under callgrind for instruction counts), not wall time. The counter "repainted" is
// the objects drawn per frame. The memory display is the plug-in libvyrmemdisp.so beside the
// program (built with the tests), loaded as a game host loads a plug-in; the game runs on a
// clock of its own that steps 16 ms a cycle, so that every cycle draws a frame.
// Builds on the kernel, the overlay rendering engine, the asset and archive writers of the
// tools, SDL and Google Benchmark.
#include "tools/assetlib/animrec.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/display/display.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/overlay/overlay.h"
#include "vyrcore/platform/platform.h"
#include "vyrcore/view/view.h"
#include "vyrraster/ovlrendr/ovlrendr.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kObjects = 200;
const int kSize = 24;        // bitmaps are kSize x kSize with transparent corners
const int kColumns = 20;     // 20 x 10 objects, 32 x 48 pixels apart
const uint32_t kFrameMs = 16;
const uint32_t kAnimated = 10, kStill = 11;  // frame tables
const uint32_t kBitmap = 100;                // bitmaps 100 ... 103

std::string Text(const VyrBytes& b)
{
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> Pixels(int k)
{
    std::vector<uint8_t> p(size_t(kSize * kSize));
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const bool corner = (x < 4 || x >= kSize - 4) && (y < 4 || y >= kSize - 4);
            p[size_t(y * kSize + x)] = corner ? 0 : uint8_t(1 + (x + y + 40 * k) % 250);
        }
    return p;
}

std::string Bitmap(int k)
{
    VyrBitmapSource s;
    s.Width = s.Height = kSize;
    s.Pixels = Pixels(k);
    return Text(VyrWriteBitmap(s, VYR_ENCODING_NONE));
}

// One looping state; `slices` bitmaps of one frame each.
std::string Table(uint32_t id, int slices)
{
    VyrFTblSource src;
    src.InternalID = id;
    VyrFTblStateSource s;
    s.Duration = kFrameMs * uint32_t(slices);
    s.HasTrack[FTBL_TRACK_2D] = true;
    s.Track[FTBL_TRACK_2D].Type = FTBL_TYPE_TRACK_2D;
    s.Track[FTBL_TRACK_2D].ChildType = FTBL_TYPE_ATOM_MIPMAP;
    for (int k = 0; k < slices; k++) {
        VyrFTblItem atom;
        atom.Type = FTBL_TYPE_ATOM_MIPMAP;
        atom.Values[0] = int32_t(kBitmap) + k;
        atom.Values[1] = atom.Values[2] = kSize / 2;
        s.Track[FTBL_TRACK_2D].Children.push_back(atom);
    }
    src.States = {s};
    return Text(VyrWriteFrameTable(src));
}

std::string Overlay(uint32_t table)
{
    VyrOverlaySource ovl;
    ovl.DisplayFlags = VYR_DISPLAY_FLAGS_DEFAULT;
    for (int i = 0; i < kObjects; i++) {
        VyrOverlayObjectSource o;
        o.Name = "o" + std::to_string(i);
        o.X = 16 + 32 * (i % kColumns);
        o.Y = 24 + 48 * (i / kColumns);
        o.Z = i % 7;
        o.FrameTableID = table;
        ovl.Objects.push_back(o);
    }
    return Text(VyrWriteOverlay(ovl));
}

// The game's time: 16 ms a cycle, and the play loop's sleeps pass it instead of real time.
class StepClock : public VyrPlatformClock {
public:
    StepClock() : m_Us(1000000), m_pPrevious(VyrPlatformSetClock(this)) {}
    ~StepClock() override { VyrPlatformSetClock(m_pPrevious); }
    uint32_t GetMilliseconds() override { return uint32_t(m_Us / 1000u); }
    uint64_t GetMicroseconds() override { return m_Us; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Advance(uint32_t ms) { m_Us += uint64_t(ms) * 1000u; }

private:
    uint64_t m_Us;
    VyrPlatformClock* m_pPrevious;
};

// Reports of the engine (no save-game list yet and such) are not printed between the figures.
enumVyrDialogChoice Quiet(enumVyrDialogKind, const char*, void*) { return VYR_DIALOG_CONTINUE; }
void QuietBox(const char*, const char*, void*) {}
const VyrDialogHook kQuiet = {Quiet, QuietBox, nullptr};

// A kernel running a game whose world script opens one view on the memory display with the
// overlay of 200 objects playing `table`, in a folder of its own that is the working folder
// while it runs.
class Game {
public:
    explicit Game(uint32_t table)
    {
        std::filesystem::path program(VyrPlatformGetModuleFileName());
        if (!VyrPlatformLoadLibrary((program.parent_path() / "libvyrmemdisp.so").c_str())) {
            m_Error = "no memory display plug-in (libvyrmemdisp.so is built with the tests)";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "vyrbench.XXXXXX").string();
        if (!mkdtemp(&pattern[0])) {
            m_Error = "no temporary folder";
            return;
        }
        m_Dir = pattern;
        m_OldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir);

        VyrWadWriter wad;
        wad.SetStartupID(1);
        std::vector<std::pair<uint32_t, std::string>> content = {
            {1, "BEGIN Game;\nONSTARTUP:\n    OPENVIEW 50;\n    RETURN;\nEND;\n"},
            {kAnimated, Table(kAnimated, 4)},
            {kStill, Table(kStill, 1)},
            {50, Overlay(table)}};
        for (int k = 0; k < 4; k++)
            content.push_back({kBitmap + uint32_t(k), Bitmap(k)});
        std::string error;
        for (const auto& entry : content)
            if (!wad.Add(entry.first, entry.second, false, error)) {
                m_Error = error;
                return;
            }
        if (!wad.WriteFile((m_Dir / "bench.wad").string(), error)) {
            m_Error = error;
            return;
        }
        std::ofstream((m_Dir / "bench.ini").string()) << "DISPLAYCLASS=VyrDisplayMemory\nVyrSoundManager=VyrSoundManager\n"
                                                      << "LOGGINGPATH=" << m_Dir.string() << "\n";
        m_Args = {(m_Dir / "bench").string(), (m_Dir / "bench.ini").string(), (m_Dir / "bench.wad").string()};
        for (std::string& a : m_Args)
            m_Argv.push_back(&a[0]);
        m_Argv.push_back(nullptr);

        m_pPreviousHook = VyrPlatformSetDialogHook(&kQuiet);
        VyrKernel::m_staticKernelScript = "BEGIN K;\r\nONSTARTUP:\r\n  CREATEWORLD;\r\n  RETURN;\r\nEND;";
        if (!VyrStartup(&m_Startup, int(m_Args.size()), m_Argv.data()) || VyrGetOutputHandler()->GetViewCount() != 1) {
            m_Error = "the game opened no view";
            return;
        }
        m_pView = VyrGetOutputHandler()->GetView(0);
        if (!m_pView->GetDisplay()->IsInstanceOf("VyrDisplayMemory")) {
            m_Error = "the view is not on the memory display";
            return;
        }
        VyrRenderingEngine* pEngine = m_pView->GetRenderer()->GetNext();
        if (pEngine && pEngine->IsKindOf(VyrRenderingEngineOverlay::m_pClassType))
            m_pEngine = static_cast<VyrRenderingEngineOverlay*>(pEngine);
        else
            m_Error = "the view has no overlay rendering engine";
    }
    ~Game()
    {
        if (global_pKernel)
            VyrShutdown();
        if (m_pPreviousHook)
            VyrPlatformSetDialogHook(m_pPreviousHook);
        std::error_code ignored;
        if (!m_OldDir.empty())
            std::filesystem::current_path(m_OldDir, ignored);
        if (!m_Dir.empty())
            std::filesystem::remove_all(m_Dir, ignored);
    }
    // Empty when the game runs.
    const std::string& Error() const { return m_Error; }
    // One engine cycle, one frame later.
    void Cycle()
    {
        m_Clock.Advance(kFrameMs);
        global_pKernel->Update();
    }
    VyrOverlay* GetOverlay() const { return m_pView->GetOverlay(); }
    int Repainted() const { return m_pEngine->GetPainter().GetRepaintCount(); }
    int FramesShown() const { return m_pView->GetDisplay()->GetTotalFrames(); }

private:
    std::filesystem::path m_Dir, m_OldDir;
    std::string m_Error;
    StepClock m_Clock;
    const VyrDialogHook* m_pPreviousHook = nullptr;
    std::vector<std::string> m_Args;
    std::vector<char*> m_Argv;
    VyrStartupInfo m_Startup = {};
    VyrView* m_pView = nullptr;
    VyrRenderingEngineOverlay* m_pEngine = nullptr;
};

// bMove: every object steps one pixel right or left each cycle.
void RunCycles(benchmark::State& state, uint32_t table, bool bMove)
{
    Game game(table);
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    game.Cycle();  // the first frame draws everything
    int64_t repainted = 0;
    const int framesBefore = game.FramesShown();
    int step = 1;
    for (auto _ : state) {
        if (bMove) {
            step = -step;
            for (VyrOverlayObject* p = game.GetOverlay()->GetFirstObject(); p; p = p->GetNext())
                p->SetPosition(p->GetX() + step, p->GetY(), p->GetZ());
        }
        game.Cycle();
        repainted += game.Repainted();
    }
    if (game.FramesShown() - framesBefore != int(state.iterations()))
        state.SkipWithError("a cycle drew no frame");
    state.counters["repainted"] = benchmark::Counter(double(repainted) / double(state.iterations()));
}

void BM_OverlayCycle200_Animated(benchmark::State& state) { RunCycles(state, kAnimated, false); }
void BM_OverlayCycle200_Moving(benchmark::State& state) { RunCycles(state, kStill, true); }
void BM_OverlayCycle200_NothingChanges(benchmark::State& state) { RunCycles(state, kStill, false); }
BENCHMARK(BM_OverlayCycle200_Animated);
BENCHMARK(BM_OverlayCycle200_Moving);
BENCHMARK(BM_OverlayCycle200_NothingChanges);

// The same picture without the engine: each frame SDL clears a 640x480 8-bit surface and blits
// 200 colour-keyed sprites, each showing the next of four pictures.
void BM_SdlRedraw200Sprites(benchmark::State& state)
{
    SDL_Surface* pScreen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
    std::vector<SDL_Surface*> sprites;
    std::vector<std::vector<uint8_t>> pixels;
    for (int k = 0; k < 4; k++) {
        pixels.push_back(Pixels(k));
        SDL_Surface* p =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.back().data(), kSize, kSize, 8, kSize, SDL_PIXELFORMAT_INDEX8);
        if (p) {
            SDL_SetPaletteColors(p->format->palette, pScreen->format->palette->colors, 0, 256);
            SDL_SetColorKey(p, SDL_TRUE, 0);
        }
        sprites.push_back(p);
    }
    if (!pScreen || std::find(sprites.begin(), sprites.end(), nullptr) != sprites.end()) {
        state.SkipWithError("no SDL surfaces");
    } else {
        int frame = 0;
        for (auto _ : state) {
            SDL_FillRect(pScreen, nullptr, 0);
            for (int i = 0; i < kObjects; i++) {
                SDL_Rect at = {4 + 32 * (i % kColumns), 12 + 48 * (i / kColumns), kSize, kSize};
                SDL_BlitSurface(sprites[size_t((frame + i) & 3)], nullptr, pScreen, &at);
            }
            frame++;
            benchmark::ClobberMemory();
        }
    }
    for (SDL_Surface* p : sprites)
        SDL_FreeSurface(p);
    SDL_FreeSurface(pScreen);
}
BENCHMARK(BM_SdlRedraw200Sprites);

}  // namespace
