// codec.cpp -- throughput of the compression codec: encoding and decoding 1 MiB of text-like
// data and of image-like data, beside memcpy of the same bytes. Builds on the codec and
// Google Benchmark.
#include "vyrcore/compress/compress.h"

#include <benchmark/benchmark.h>

#include <string.h>
#include <vector>

namespace {

// One MiB (1 << 20 = 1048576 bytes), the amount each benchmark encodes, decodes or copies, and the
// byte count behind every throughput figure.
const size_t kSize = 1u << 20;

// Kind 0: text from a small vocabulary; kind 1: 8-bit pixels in bands with sparse noise.
std::vector<unsigned char> MakeData(int kind)
{
    std::vector<unsigned char> out;
    // The seed is fixed, so every call builds the same bytes and runs stay comparable; next()
    // advances the seed in place and returns it, with unsigned wraparound.
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    if (kind == 0) {
        static const char* const words[] = {"the ", "engine ", "loads ", "a ", "world ", "script ",
                                            "from ", "its ", "archive, ", "then ", "runs ", "labels.\n"};
        while (out.size() < kSize) {
            // Only the upper bits of the new seed pick the word; the modulus 12 must match the
            // number of entries in words.
            const char* w = words[(next() >> 16) % 12];
            out.insert(out.end(), w, w + strlen(w));
        }
        // The last word can run past kSize, so the vector is cut back to exactly kSize bytes.
        out.resize(kSize);
    } else {
        out.resize(kSize);
        for (size_t i = 0; i < kSize; i++) {
            // Rows are 640 bytes wide; the value rises by one every 3 columns and every 5 rows and
            // wraps at 256, e.g. i = 1300 gives x = 20, y = 2, v = 6 + 0 = 6.
            const size_t x = i % 640, y = i / 640;
            unsigned v = unsigned((x / 3 + y / 5) & 0xFF);
            // About one pixel in 11 is replaced by bits 8 to 15 of the seed that next() has just
            // advanced.
            if ((next() >> 16) % 11 == 0)
                v = (seed >> 8) & 0xFF;
            out[i] = (unsigned char)v;
        }
    }
    return out;
}

void BM_Encode(benchmark::State& state)
{
    // Arg 0 gives text-like data and Arg 1 image-like data, as registered below.
    const std::vector<unsigned char> data = MakeData(int(state.range(0)));
    VyrCompressionCodec codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    // Declared outside the loop so the ratio counter can use the size from the last iteration.
    unsigned blockSize = 0;
    for (auto _ : state) {
        unsigned char* pBlock = nullptr;
        // Encode hands back a block allocated with new[] that the caller must delete[], so each
        // iteration frees its own block.
        blockSize = codec.Encode(data.data(), unsigned(data.size()), pBlock);
        benchmark::DoNotOptimize(pBlock);
        delete[] pBlock;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // Compressed size over input size, e.g. a 262144-byte block gives 0.25; a zero return from
    // Encode reports 0.
    state.counters["ratio"] = double(blockSize) / double(data.size());
}

void BM_Decode(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(int(state.range(0)));
    VyrCompressionCodec codec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS);
    unsigned char* pBlock = nullptr;
    const unsigned blockSize = codec.Encode(data.data(), unsigned(data.size()), pBlock);
    // A zero size means Encode gave no block, so there is nothing to decode.
    if (blockSize == 0) {
        state.SkipWithError("the data did not compress");
        return;
    }
    for (auto _ : state) {
        // Each iteration decodes the same block into a fresh buffer that the caller frees.
        unsigned char* pOut = codec.Decode(pBlock, blockSize);
        benchmark::DoNotOptimize(pOut);
        delete[] pOut;
    }
    delete[] pBlock;
    // Counted on the decoded 1 MiB, not on the block size, so the rate compares directly with
    // BM_Encode and BM_Memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// The peer: copying the uncompressed bytes into a new buffer.
void BM_Memcpy(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(int(state.range(0)));
    for (auto _ : state) {
        // Allocating and freeing inside the loop charges the copy the same new[]/delete[] cost
        // that the codec benchmarks pay.
        unsigned char* pOut = new unsigned char[data.size()];
        memcpy(pOut, data.data(), data.size());
        benchmark::DoNotOptimize(pOut);
        // Makes the copied bytes count as written, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
        delete[] pOut;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

// Each benchmark runs on both data kinds; memcpy is reported in microseconds and the codec in
// milliseconds.
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
