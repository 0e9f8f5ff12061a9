// raster.cpp -- render buffer speed beside its physical peers: FillRect against memset of the
// same rows, DrawBitmap (row copies, colour-keyed pixels, both run-length forms) against memcpy
// of the same bytes. Builds on vyrraster and Google Benchmark.
#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

namespace {

// The screen size; every row of Memory is W bytes apart, the stride the memset and memcpy peers
// use.
const int W = 640, H = 480;

// A zeroed 640x480 frame with a render buffer drawing straight into it.
struct Screen {
    std::vector<unsigned char> Memory = std::vector<unsigned char>(size_t(W * H), 0);
    VyrRenderBuffer Buffer;
    Screen() { Buffer.Create(Memory.data(), W, H, W * H, 0, 0); }
};

// Writes the low bytes of v, least significant first, from offset at.
void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A w x h bitmap record: raw (flags 0 or opaque) or one of the run-length forms, with
// transparent stretches of 8 pixels in every 32 (key colour 0).
std::vector<uint8_t> MakeBitmap(int w, int h, int flags)
{
    // Either of the two low flag bits makes the record run-length; the RLE_KEY test below then
    // picks between the two forms.
    bool compressed = flags & 3;
    std::vector<uint8_t> data;
    std::vector<uint32_t> ends;
    for (int row = 0; row < h; row++) {
        for (int x = 0; x < w;) {
            // Each row repeats 8 clear then 24 opaque pixels, with the last stretch cut at w: at w
            // = 7 the first stretch is 7. With the opaque flag nothing is clear, so every stretch
            // is 24, and a 640-pixel row gets 26 of them and a last one of 16.
            bool clear = (x % 32) < 8 && !(flags & VYR_BITMAP_FLAG_OPAQUE);
            int n = clear ? 8 : 24;
            if (x + n > w)
                n = w - x;
            if (!compressed) {
                for (int i = 0; i < n; i++)
                    data.push_back(clear ? 0 : uint8_t(1 + (x + i + row) % 200));
            } else if (flags & VYR_BITMAP_FLAG_RLE_KEY) {
                // Runs of 4 identical pixels.
                for (int i = 0; i < n; i += 4) {
                    // A 24-pixel stretch becomes six pairs of 0xC4 and a value; a clear stretch of
                    // 8 becomes two pairs whose value is 0.
                    int k = n - i < 4 ? n - i : 4;
                    data.push_back(uint8_t(0xC0 | k));
                    data.push_back(clear ? 0 : uint8_t(1 + (x + i + row) % 60));
                }
            } else if (clear) {
                // A transparent stretch is a single count byte; an opaque one is 0x80 | n followed
                // by n bytes, and n is at most 24.
                data.push_back(uint8_t(n));
            } else {
                data.push_back(uint8_t(0x80 | n));
                for (int i = 0; i < n; i++)
                    data.push_back(uint8_t(1 + (x + i + row) % 200));
            }
            x += n;
        }
        ends.push_back(uint32_t(data.size()));
    }
    // After the 36 header bytes, a compressed record holds one 4-byte row end per row. Offset 24
    // points at that table, and offset 16 at the pixel data.
    size_t pixels = compressed ? 36 + 4 * size_t(h) : 36;
    std::vector<uint8_t> b(pixels, 0);
    memcpy(b.data(), "BMAP", 4);
    b[4] = 2;
    b[5] = uint8_t(flags);
    PutLE(b, 8, uint32_t(w), 4);
    PutLE(b, 12, uint32_t(h), 4);
    PutLE(b, 16, uint32_t(pixels), 4);
    PutLE(b, 24, compressed ? 36u : 0u, 4);
    PutLE(b, 32, uint32_t(data.size()), 4);
    for (size_t i = 0; compressed && i < ends.size(); i++)
        PutLE(b, 36 + 4 * i, ends[i], 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// --- fills ------------------------------------------------------------------------------------

void BM_FillRect(benchmark::State& state)
{
    Screen s;
    int w = int(state.range(0)), h = int(state.range(1));
    int color = 0;
    for (auto _ : state) {
        // The colour changes every iteration, so consecutive fills write different values.
        s.Buffer.FillRect(0, 0, w, h, ++color);
        benchmark::ClobberMemory();
    }
    // One byte per pixel, so each iteration processes w * h bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_FillRect)->Args({640, 480})->Args({100, 100})->Args({7, 300});

void BM_MemsetRows(benchmark::State& state)
{
    Screen s;
    int w = int(state.range(0)), h = int(state.range(1));
    int color = 0;
    for (auto _ : state) {
        ++color;
        // Fills rows 0..h-1 and columns 0..w-1 at the buffer's stride W.
        for (int y = 0; y < h; y++)
            memset(s.Memory.data() + size_t(y) * W, color, size_t(w));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_MemsetRows)->Args({640, 480})->Args({100, 100})->Args({7, 300});

// --- bitmaps ----------------------------------------------------------------------------------

void DrawBitmapBench(benchmark::State& state, int flags, int useKey)
{
    Screen s;
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint8_t> record = MakeBitmap(w, h, flags);
    VyrBitmap* pBitmap = reinterpret_cast<VyrBitmap*>(record.data());
    for (auto _ : state) {
        // Drawn at the screen centre, where a 640x480 bitmap covers the whole frame. The opaque
        // form is drawn with useKey 0, the others with 1.
        s.Buffer.DrawBitmap(pBitmap, W / 2, H / 2, useKey);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}

void BM_DrawBitmapOpaque(benchmark::State& state) { DrawBitmapBench(state, VYR_BITMAP_FLAG_OPAQUE, 0); }
void BM_DrawBitmapKeyed(benchmark::State& state) { DrawBitmapBench(state, 0, 1); }
void BM_DrawBitmapKeyRle(benchmark::State& state) { DrawBitmapBench(state, VYR_BITMAP_FLAG_RLE_KEY, 1); }
void BM_DrawBitmapTransparentRle(benchmark::State& state)
{
    DrawBitmapBench(state, VYR_BITMAP_FLAG_RLE_TRANSPARENT, 1);
}
BENCHMARK(BM_DrawBitmapOpaque)->Args({640, 480})->Args({64, 64});
BENCHMARK(BM_DrawBitmapKeyed)->Args({640, 480})->Args({64, 64});
BENCHMARK(BM_DrawBitmapKeyRle)->Args({640, 480})->Args({64, 64});
BENCHMARK(BM_DrawBitmapTransparentRle)->Args({640, 480})->Args({64, 64});

void BM_MemcpyRows(benchmark::State& state)
{
    Screen s;
    int w = int(state.range(0)), h = int(state.range(1));
    // The peer copies the same w * h bytes a raw DrawBitmap moves, row by row, to rows W bytes
    // apart.
    std::vector<uint8_t> source(size_t(w * h), 3);
    for (auto _ : state) {
        for (int y = 0; y < h; y++)
            memcpy(s.Memory.data() + size_t(y) * W, source.data() + size_t(y) * w, size_t(w));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_MemcpyRows)->Args({640, 480})->Args({64, 64});

}  // namespace
