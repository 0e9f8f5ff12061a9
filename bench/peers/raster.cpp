// raster.cpp -- rows of the peer table for the render buffer: clearing and filling beside memset
// and SDL_FillRect, colour-keyed and transparency-RLE bitmaps beside SDL's colour-keyed and
// RLE-accelerated blits of the same pixels between 8-bit surfaces sharing one palette.
// Builds on vyrraster, SDL2 and harness.h.
#include "harness.h"

#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <SDL.h>

#include <string.h>

namespace {

// The frame size shared by the render buffer, the SDL screen and the row-by-row comparison in
// Same.
const int W = 640, H = 480;

// Writes v as four little-endian bytes from offset at; the vector must already reach at + 4.
void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The picture both sides draw: w x h pixels, top row first, with transparent (key 0) stretches
// of 8 pixels in every 32 unless opaque.
std::vector<uint8_t> Picture(int w, int h, bool opaque)
{
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    // Opaque pixels take 1 + (x + 3y) % 200, so they run from 1 to 200 and never equal the key 0:
    // at x = 8, y = 1 the value is 12, while x = 5 in a keyed picture is 0.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p[size_t(y) * size_t(w) + size_t(x)] = (!opaque && x % 32 < 8) ? 0 : uint8_t(1 + (x + 3 * y) % 200);
    return p;
}

// The picture as a bitmap record: raw, or transparency RLE (n skips, 0x80|n literals).
std::vector<uint8_t> BitmapRecord(const std::vector<uint8_t>& pic, int w, int h, bool rle)
{
    std::vector<uint8_t> data;
    std::vector<uint32_t> ends;
    for (int stored = 0; stored < h; stored++) {
        // The record stores rows bottom-up: stored row 0 is the picture's last row, h - 1.
        const uint8_t* row = &pic[size_t(h - 1 - stored) * size_t(w)];
        if (!rle) {
            data.insert(data.end(), row, row + w);
            continue;
        }
        for (int x = 0; x < w;) {
            bool clear = row[x] == 0;
            int n = 0;
            // A run ends where transparency changes, at the row end, or at 127 pixels, so its
            // count fits beside the 0x80 literal mark. In a keyed 64-pixel row, x = 0..7 gives the
            // byte 8, and x = 8..31 gives 0x98 followed by 24 pixel bytes.
            while (x + n < w && n < 127 && (row[x + n] == 0) == clear)
                n++;
            data.push_back(uint8_t(clear ? n : 0x80 | n));
            if (!clear)
                data.insert(data.end(), row + x, row + x + n);
            x += n;
        }
        // Each end is the data size after that row, counted from the start of the pixel data, so
        // row r's runs lie between ends[r - 1] and ends[r].
        ends.push_back(uint32_t(data.size()));
    }
    // Pixel data follows 36 header bytes and, for RLE, a table of one 4-byte end per row starting
    // at 36, whose offset goes at 24; a raw record leaves 24 at 0 and has no table.
    size_t pixels = rle ? 36 + 4 * size_t(h) : 36;
    std::vector<uint8_t> b(pixels, 0);
    memcpy(b.data(), "BMAP", 4);
    b[4] = 2;
    b[5] = rle ? VYR_BITMAP_FLAG_RLE_TRANSPARENT : 0;
    PutLE(b, 8, uint32_t(w));
    PutLE(b, 12, uint32_t(h));
    PutLE(b, 16, uint32_t(pixels));
    PutLE(b, 24, rle ? 36u : 0u);
    PutLE(b, 32, uint32_t(data.size()));
    for (size_t i = 0; i < ends.size(); i++)
        PutLE(b, 36 + 4 * i, ends[i]);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A 640x480 render buffer (rows top-down, as an SDL surface's) and an 8-bit SDL screen with the
// same grey palette; both start equal.
struct Scene {
    std::vector<unsigned char> Memory = std::vector<unsigned char>(size_t(W) * H, 7);
    VyrRenderBuffer Buffer;
    SDL_Palette* pPalette = nullptr;
    SDL_Surface* pScreen = nullptr;
    SDL_Surface* pSprite = nullptr;
    std::vector<uint8_t> Record;
    std::vector<uint8_t> SpritePixels;
    int SpriteW = 0, SpriteH = 0;

    Scene()
    {
        // The buffer draws straight into Memory, which Same later reads.
        Buffer.Create(Memory.data(), W, H, W * H, 0, 1);
        pPalette = SDL_AllocPalette(256);
        SDL_Color colors[256];
        // Index i is grey level i on every surface given this palette, the screen and the sprites
        // alike.
        for (int i = 0; i < 256; i++)
            colors[i] = SDL_Color{Uint8(i), Uint8(i), Uint8(i), 255};
        SDL_SetPaletteColors(pPalette, colors, 0, 256);
        pScreen = SDL_CreateRGBSurfaceWithFormat(0, W, H, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetSurfacePalette(pScreen, pPalette);
        SDL_FillRect(pScreen, nullptr, 7);
    }
    ~Scene()
    {
        // A Scene used only for fills never makes a sprite, so pSprite may still be null here.
        if (pSprite)
            SDL_FreeSurface(pSprite);
        SDL_FreeSurface(pScreen);
        SDL_FreePalette(pPalette);
    }
    // A sprite of w x h for both sides; keyed: key 0 on both, rle: RLE record and SDL_RLEACCEL.
    void MakeSprite(int w, int h, bool keyed, bool rle)
    {
        SpriteW = w;
        SpriteH = h;
        SpritePixels = Picture(w, h, !keyed);
        Record = BitmapRecord(SpritePixels, w, h, rle);
        pSprite = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetSurfacePalette(pSprite, pPalette);
        // Copied row by row because an SDL surface's pitch may be wider than its width.
        for (int y = 0; y < h; y++)
            memcpy(static_cast<uint8_t*>(pSprite->pixels) + y * pSprite->pitch, &SpritePixels[size_t(y) * size_t(w)],
                   size_t(w));
        // Key 0 is the value Picture gives transparent pixels.
        if (keyed)
            SDL_SetColorKey(pSprite, SDL_TRUE, 0);
        if (rle)
            SDL_SetSurfaceRLE(pSprite, 1);
    }
    // Points into Record's bytes, so it is valid only while Record is not reassigned or resized.
    VyrBitmap* Bitmap() { return reinterpret_cast<VyrBitmap*>(Record.data()); }
    // The same place on both sides: the engine takes the centre, SDL the top-left corner.
    void DrawEngine() { Buffer.DrawBitmap(Bitmap(), 200 + SpriteW / 2, 100 + SpriteH / 2, 1); }
    // For a 64-pixel sprite the engine gets the centre (232, 132) and SDL gets the corner (200,
    // 100); both cover x 200..263 and y 100..163.
    void DrawPeer()
    {
        SDL_Rect at = {200, 100, SpriteW, SpriteH};
        SDL_BlitSurface(pSprite, nullptr, pScreen, &at);
    }
    bool Same() const
    {
        // Compared row by row, since Memory rows are W bytes apart while screen rows are pitch
        // bytes apart.
        for (int y = 0; y < H; y++)
            if (memcmp(&Memory[size_t(y) * W], static_cast<uint8_t*>(pScreen->pixels) + y * pScreen->pitch, W) != 0)
                return false;
        return true;
    }
};

void Rows(std::vector<VyrBenchRow>& rows)
{
    // The three fill rows share one Scene and one colour counter; the lambdas hold them through
    // shared_ptr, so both live as long as the rows.
    std::shared_ptr<Scene> s = std::make_shared<Scene>();
    std::shared_ptr<int> color = std::make_shared<int>(0);

    // Each timed call bumps the counter and masks it to 0..255, so consecutive calls write a new
    // value. Timing leaves the two sides in different colours, so each check first fills both with
    // one fixed colour and then compares the whole frame.
    rows.push_back({"ClearBuffer, 640x480", "memset of the frame",
                    [s, color] { s->Buffer.ClearBuffer(++*color & 0xFF); VyrBenchClobber(); },
                    [s, color] { memset(s->pScreen->pixels, ++*color & 0xFF, size_t(W) * H); VyrBenchClobber(); },
                    0.8, ">= 0.8",
                    [s] {
                        s->Buffer.ClearBuffer(9);
                        SDL_FillRect(s->pScreen, nullptr, 9);
                        return s->Same();
                    }});
    rows.push_back({"FillRect, 640x480", "memset of the frame",
                    [s, color] { s->Buffer.FillRect(0, 0, W, H, ++*color & 0xFF); VyrBenchClobber(); },
                    [s, color] { memset(s->pScreen->pixels, ++*color & 0xFF, size_t(W) * H); VyrBenchClobber(); },
                    0.8, ">= 0.8",
                    [s] {
                        s->Buffer.FillRect(0, 0, W, H, 5);
                        SDL_FillRect(s->pScreen, nullptr, 5);
                        return s->Same();
                    }});
    rows.push_back({"FillRect, 64x64", "SDL_FillRect, 8-bit surface",
                    [s, color] { s->Buffer.FillRect(101, 50, 165, 114, ++*color & 0xFF); VyrBenchClobber(); },
                    [s, color] {
                        SDL_Rect r = {101, 50, 64, 64};
                        SDL_FillRect(s->pScreen, &r, Uint32(++*color & 0xFF));
                        VyrBenchClobber();
                    },
                    1.0, ">= 1.0",
                    [s] {
                        // The engine gets the far corner (165, 114) where SDL gets width and
                        // height 64: 101 + 64 = 165 and 50 + 64 = 114. The whole-frame comparison
                        // fails if the two calls cover different pixels.
                        s->Buffer.FillRect(101, 50, 165, 114, 77);
                        SDL_Rect r = {101, 50, 64, 64};
                        SDL_FillRect(s->pScreen, &r, 77);
                        return s->Same();
                    }});

    struct Sprite {
        const char* Path;
        const char* Peer;
        int Size;
        bool Rle;
    };
    // Every sprite is square and keyed with 0. Rle selects the transparency-RLE record and
    // SDL_RLEACCEL; otherwise the record is raw and SDL uses only its colour key.
    static const Sprite sprites[] = {
        {"colour-keyed DrawBitmap, 64x64", "SDL colour-keyed blit, 8-bit", 64, false},
        {"transparency-RLE DrawBitmap, 16x16", "SDL blit with SDL_RLEACCEL, 8-bit", 16, true},
        {"transparency-RLE DrawBitmap, 64x64", "SDL blit with SDL_RLEACCEL, 8-bit", 64, true},
        {"transparency-RLE DrawBitmap, 256x256", "SDL blit with SDL_RLEACCEL, 8-bit", 256, true},
    };
    for (const Sprite& sp : sprites) {
        // Each sprite row gets a Scene of its own, so its sprite surface and record are not shared
        // with another row.
        std::shared_ptr<Scene> scene = std::make_shared<Scene>();
        scene->MakeSprite(sp.Size, sp.Size, true, sp.Rle);
        rows.push_back({sp.Path, sp.Peer, [scene] { scene->DrawEngine(); VyrBenchClobber(); },
                        [scene] { scene->DrawPeer(); VyrBenchClobber(); }, 1.0, ">= 1.0",
                        [scene] {
                            // Both sides are cleared to 3 and drawn once each, so the comparison
                            // sees a single draw rather than the repeated draws of timing.
                            scene->Buffer.ClearBuffer(3);
                            SDL_FillRect(scene->pScreen, nullptr, 3);
                            scene->DrawEngine();
                            scene->DrawPeer();
                            return scene->Same();
                        }});
    }
}

// Registers Rows with order 10; the harness runs it only when measuring starts.
VyrBenchRegistrar static_Registrar(10, &Rows);

}  // namespace
