// codec_test.cpp -- tests of VyrCompressionCodec: registration, block header, encoder limits,
// round trips (code-width changes and the dictionary reset included) and corrupt blocks.
// Builds on the codec and the test support's RecordingHook.
#include "vyrcore/compress/compress.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<unsigned char> Bytes;

struct VyrCompressionCodecTestAccess {
    static unsigned GetCodeLength(unsigned Code) { return VyrCompressionCodec::GetCodeLength(Code); }
};

namespace {

// The block, or an empty vector when Encode made none.
Bytes Encode(VyrCompressionCodec& codec, const Bytes& data)
{
    unsigned char* pOut = reinterpret_cast<unsigned char*>(1);
    const unsigned size = codec.Encode(data.data(), unsigned(data.size()), pOut);
    if (size == 0) {
        EXPECT_EQ(pOut, nullptr);
        return Bytes();
    }
    EXPECT_NE(pOut, nullptr);
    Bytes block(pOut, pOut + size);
    delete[] pOut;
    return block;
}

// Decodes a block; false when the codec refused it.
bool Decode(VyrCompressionCodec& codec, const Bytes& block, Bytes& out)
{
    unsigned char* p = codec.Decode(block.data(), unsigned(block.size()));
    if (p == nullptr)
        return false;
    out.assign(p, p + VyrCompressionCodec::GetOriginalSize(block.data()));
    delete[] p;
    return true;
}

Bytes Text(size_t n, unsigned seed)
{
    static const char* const words[] = {"the ", "engine ", "loads ", "a ", "world ", "script ",
                                        "from ", "its ", "archive, ", "then ", "runs ", "labels.\n"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(n);
    return out;
}

Bytes FromAlphabet(size_t n, unsigned symbols, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = (unsigned char)('A' + rng() % symbols);
    return out;
}

Bytes Random(size_t n, unsigned seed) { return FromAlphabet(n, 256, seed); }

// A compressed block written code by code: (code, width) pairs packed LSB first.
Bytes MakeBlock(uint32_t size, const std::vector<std::pair<unsigned, unsigned>>& codes)
{
    Bytes block = {'C', 'O', 'D', 0, (unsigned char)size, (unsigned char)(size >> 8),
                   (unsigned char)(size >> 16), (unsigned char)(size >> 24)};
    uint32_t bits = 0;
    unsigned count = 0;
    for (const auto& c : codes) {
        bits |= c.first << count;
        count += c.second;
        while (count >= 8) {
            block.push_back((unsigned char)bits);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        block.push_back((unsigned char)bits);
    return block;
}

std::vector<std::pair<unsigned, unsigned>> Nine(std::initializer_list<unsigned> codes)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    for (unsigned c : codes)
        out.push_back({c, 9});
    return out;
}

// An independent model of the greedy LZW parse: the dictionary's next free code after each
// prefix of the data (entry n: after n bytes), with the reset when all 4096 codes are taken.
std::vector<unsigned> NextFreeAfterPrefixes(const Bytes& data)
{
    std::map<std::pair<unsigned, unsigned char>, unsigned> dict;
    std::vector<unsigned> out(data.size() + 1, 258);
    unsigned next = 258;
    long current = -1;
    for (size_t i = 0; i < data.size(); i++) {
        const unsigned char b = data[i];
        if (current >= 0) {
            auto it = dict.find({unsigned(current), b});
            if (it != dict.end()) {
                current = it->second;
                out[i + 1] = next;
                continue;
            }
            if (next == 4096) {
                dict.clear();
                next = 258;
            } else {
                dict[{unsigned(current), b}] = next++;
            }
        }
        current = b;
        out[i + 1] = next;
    }
    return out;
}

// A stream of "a"s that fills all 4096 codes without a clear code and goes on with the full
// dictionary: the last code assigned (4095, "aa") and a byte, then the end code.
Bytes FullDictionaryBlock(std::string& expected)
{
    std::vector<std::pair<unsigned, unsigned>> codes = {{256, 9}, {97, 9}};
    auto width = [](unsigned next) { return next < 512 ? 9u : next < 1024 ? 10u : next < 2048 ? 11u : 12u; };
    for (unsigned next = 258; next < 4096; next++)
        codes.push_back({97, width(next)});
    codes.insert(codes.end(), {{4095, 12}, {97, 12}, {4095, 12}, {257, 12}});
    expected.assign(1 + (4096 - 258) + 2 + 1 + 2, 'a');
    return MakeBlock(uint32_t(expected.size()), codes);
}

} // namespace

TEST(CompressionCodec, CreatedByNameWithTheEngineParameters)
{
    std::unique_ptr<VyrObject> obj(VyrCreateObject("vyrcompressioncodec"));
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(obj->IsInstanceOf("VyrCompressionCodec"));
    auto* codec = static_cast<VyrCompressionCodec*>(obj.get());
    EXPECT_EQ(codec->GetChildSlots(), 15u);
    EXPECT_EQ(codec->GetRootBits(), 8u);
    EXPECT_STREQ(codec->GetLogFilename(), "Compress");
}

TEST(CompressionCodec, MarkerAndStoredSize)
{
    const unsigned char block[] = {'C', 'O', 'D', 0, 0x10, 0x27, 0, 0};
    const unsigned char other[] = {'C', 'O', 'D', 1, 0x10, 0x27, 0, 0};
    EXPECT_NE(VyrCompressionCodec::IsCompressed(block), 0u);
    EXPECT_EQ(VyrCompressionCodec::IsCompressed(other), 0u);
    EXPECT_NE(VyrCompressionCodec::IsCompressed(block, 4), 0u);
    EXPECT_EQ(VyrCompressionCodec::IsCompressed(block, 3), 0u); // too short to hold a marker
    EXPECT_EQ(VyrCompressionCodec::GetOriginalSize(block), 10000u);

    RecordingHook hook;
    EXPECT_EQ(VyrCompressionCodec::GetOriginalSize(other), 0u);
    EXPECT_EQ(VyrCompressionCodec::GetOriginalSize(nullptr), 0u);
    EXPECT_EQ(hook.Count("VyrCompressionCodec::IsCompressed( pData )"), 1) << hook.All();
    EXPECT_EQ(hook.Count("pData!=0"), 1) << hook.All();
}

TEST(CompressionCodec, CodeLength)
{
    const struct {
        unsigned code, bits;
    } cases[] = {{0, 3}, {7, 3}, {8, 4}, {257, 9}, {258, 9}, {511, 9}, {512, 10},
                 {1023, 10}, {1024, 11}, {2048, 12}, {4095, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(VyrCompressionCodecTestAccess::GetCodeLength(c.code), c.bits) << c.code;
}

TEST(CompressionCodec, EncodeRefusesInputsItCannotShrink)
{
    VyrCompressionCodec codec(15, 8);
    RecordingHook hook;
    unsigned char* pOut = reinterpret_cast<unsigned char*>(1);
    const unsigned char one[] = {'x'};

    EXPECT_EQ(codec.Encode(nullptr, 10, pOut), 0u);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(hook.Count("NULL pointer passed to compression codec"), 1) << hook.All();
    EXPECT_EQ(codec.Encode(one, 0, pOut), 0u);
    EXPECT_EQ(codec.Encode(one, 1, pOut), 0u);
    EXPECT_EQ(hook.Count("zero size data passed to compression codec"), 2) << hook.All();
    hook.Clear();

    // No gain, no block, and no message: two equal bytes (clear, code, code, end = 5 bytes),
    // "aaaa" (6 bytes of stream), random data.
    EXPECT_TRUE(Encode(codec, Bytes{'a', 'a'}).empty());
    EXPECT_TRUE(Encode(codec, Bytes{'a', 'a', 'a', 'a'}).empty());
    EXPECT_TRUE(Encode(codec, Random(65536, 1)).empty());
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(CompressionCodec, RoundTrips)
{
    Bytes allValues;
    for (int r = 0; r < 40; r++)
        for (int v = 0; v < 256; v++)
            allValues.push_back((unsigned char)v);
    const struct {
        const char* name;
        Bytes data;
        size_t maxBlock; // the block is at most this long
    } cases[] = {
        {"100000 zero bytes", Bytes(100000, 0), 2000},
        {"text", Text(50000, 2), 25000},
        {"every byte value in turn", allValues, 10240},
        {"four symbols", FromAlphabet(30000, 4, 3), 15000},
        {"short repeat", Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}, 30},
    };
    VyrCompressionCodec codec(15, 8);
    RecordingHook hook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(codec, c.data);
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), c.maxBlock);
        // The code stream (header not counted) is strictly shorter than the input.
        EXPECT_LT(block.size() - VYR_COMPRESS_HEADER_SIZE, c.data.size());
        EXPECT_EQ(codec.GetCompressedSize() + VYR_COMPRESS_HEADER_SIZE, block.size());
        ASSERT_NE(VyrCompressionCodec::IsCompressed(block.data(), unsigned(block.size())), 0u);
        EXPECT_EQ(VyrCompressionCodec::GetOriginalSize(block.data()), c.data.size());
        Bytes out;
        ASSERT_TRUE(Decode(codec, block, out));
        EXPECT_TRUE(out == c.data);
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

// Every length at which the dictionary has just grown to 512, 1024 or 2048 codes (the end code
// is then one bit wider than the last data code), is full, or has just been reset.
TEST(CompressionCodec, RoundTripsAtCodeWidthChangesAndDictionaryReset)
{
    VyrCompressionCodec codec(15, 8);
    const Bytes inputs[] = {Text(40000, 5), FromAlphabet(60000, 4, 6), FromAlphabet(40000, 8, 7),
                            Text(40000, 8)};
    int checked = 0;
    int resets = 0;
    for (const Bytes& data : inputs) {
        const std::vector<unsigned> next = NextFreeAfterPrefixes(data);
        for (size_t n = 2; n <= data.size(); n++) {
            const unsigned nf = next[n];
            const bool reset = nf < next[n - 1];
            resets += reset;
            if (nf != 511 && nf != 512 && nf != 1023 && nf != 1024 && nf != 2047 && nf != 2048 &&
                nf != 4096 && !(n > 4000 && nf <= 259))
                continue;
            const Bytes prefix(data.begin(), data.begin() + n);
            const Bytes block = Encode(codec, prefix);
            if (block.empty()) // too short to gain
                continue;
            Bytes out;
            ASSERT_TRUE(Decode(codec, block, out)) << "length " << n << ", next free code " << nf;
            ASSERT_TRUE(out == prefix) << "length " << n;
            checked++;
        }
    }
    EXPECT_GT(checked, 40);
    EXPECT_GE(resets, 4);
}

// The child slots only speed up the search for string+byte: with fewer slots (the linear scan
// takes over) the blocks are the same.
TEST(CompressionCodec, ChildSlotsDoNotChangeTheBlock)
{
    VyrCompressionCodec full(15, 8), one(1, 8), none(0, 8);
    for (const Bytes& data : {Text(20000, 9), FromAlphabet(20000, 40, 10)}) {
        const Bytes reference = Encode(full, data);
        ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(Encode(one, data) == reference);
        EXPECT_TRUE(Encode(none, data) == reference);
    }
}

// Blocks already written into archives must come out of the encoder byte for byte as they did:
// fingerprints (size and FNV-1a of the block) of inputs that reach every part of the encoder:
// width changes, full dictionaries and resets, codes with far more than 15 extensions, fewer
// root bits.
TEST(CompressionCodec, EncodedBytesStayTheSame)
{
    Bytes allValues;
    for (int r = 0; r < 40; r++)
        for (int v = 0; v < 256; v++)
            allValues.push_back((unsigned char)(r % 2 ? v : 255 - v));
    Bytes nibbles = FromAlphabet(30000, 16, 12);
    for (auto& b : nibbles)
        b = (unsigned char)(b - 'A');
    const struct {
        const char* name;
        unsigned rootBits;
        Bytes data;
        unsigned size;
        uint32_t fnv;
    } cases[] = {
        {"text", 8, Text(200000, 11), 38653u, 0x97f27e3cu},
        {"four symbols", 8, FromAlphabet(100000, 4, 13), 29895u, 0x53546462u},
        {"forty symbols", 8, FromAlphabet(100000, 40, 14), 86244u, 0x2e427081u},
        {"every byte value in turn", 8, allValues, 4140u, 0xb8ec355u},
        {"zero bytes", 8, Bytes(300000, 0), 949u, 0x51539b9eu},
        {"nibbles, 4 root bits", 4, nibbles, 18250u, 0x746b58ecu},
    };
    for (const auto& c : cases) {
        VyrCompressionCodec codec(15, c.rootBits);
        const Bytes block = Encode(codec, c.data);
        uint32_t fnv = 2166136261u;
        for (unsigned char b : block)
            fnv = (fnv ^ b) * 16777619u;
        EXPECT_EQ(block.size(), c.size) << c.name;
        EXPECT_EQ(fnv, c.fnv) << c.name << std::hex << " 0x" << fnv;
    }
}

TEST(CompressionCodec, HandWrittenStreams)
{
    std::string full;
    const struct {
        const char* name;
        Bytes block;
        const char* expected; // null: refused
    } cases[] = {
        // "aaaa": 258 is read while it is the next free code (previous string + its first byte).
        {"code defined by itself", MakeBlock(4, Nine({256, 97, 258, 97, 257})), "aaaa"},
        {"clear in the middle", MakeBlock(3, Nine({256, 97, 98, 256, 99, 257})), "abc"},
        {"no leading clear", MakeBlock(2, Nine({104, 105, 257})), "hi"},
        {"bytes after the end code", [] {
             Bytes b = MakeBlock(2, Nine({256, 104, 105, 257}));
             b.push_back(0xAB);
             return b;
         }(), "hi"},
        {"code beyond the dictionary", MakeBlock(3, Nine({256, 97, 300, 257})), nullptr},
        {"first code not a byte", MakeBlock(2, Nine({256, 258, 257})), nullptr},
        {"end code before the size", MakeBlock(3, Nine({256, 97, 98, 257})), nullptr},
        {"more bytes than the size", MakeBlock(2, Nine({256, 97, 98, 99, 257})), nullptr},
        {"string longer than the rest", MakeBlock(3, Nine({256, 97, 98, 258, 257})), nullptr},
        {"no end code", MakeBlock(2, Nine({256, 97, 98})), nullptr},
        {"only clear codes", MakeBlock(1, Nine({256, 256, 256, 256})), nullptr},
        {"size 0", MakeBlock(0, Nine({256, 257})), nullptr},
        {"full dictionary, no clear code", FullDictionaryBlock(full), full.c_str()},
    };
    VyrCompressionCodec codec(15, 8);
    RecordingHook hook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        const bool ok = Decode(codec, c.block, out);
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok);
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
        }
    }
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(CompressionCodec, DamagedBlocksFailCleanly)
{
    VyrCompressionCodec codec(15, 8);
    const Bytes data = Text(6000, 11);
    const Bytes good = Encode(codec, data);
    ASSERT_GT(good.size(), 64u);
    auto withSize = [&](uint32_t size) {
        Bytes b = good;
        b[4] = (unsigned char)size;
        b[5] = (unsigned char)(size >> 8);
        b[6] = (unsigned char)(size >> 16);
        b[7] = (unsigned char)(size >> 24);
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
    Bytes badMarker = good;
    badMarker[3] = 1;
    Bytes noise = good;
    for (size_t i = VYR_COMPRESS_HEADER_SIZE; i < noise.size(); i++)
        noise[i] = 0xFF;
    const struct {
        const char* name;
        Bytes block;
    } cases[] = {
        {"marker COD\\1", badMarker},
        {"empty block", Bytes()},
        {"marker only", cut(4)},
        {"header only", cut(VYR_COMPRESS_HEADER_SIZE)},
        {"last byte missing", cut(good.size() - 1)},
        {"half the stream", cut(good.size() / 2)},
        {"size one too large", withSize(uint32_t(data.size() + 1))},
        {"size one too small", withSize(uint32_t(data.size() - 1))},
        {"size zero", withSize(0)},
        {"size beyond any expansion", withSize(0xFFFFFFFFu)},
        {"stream of 1 bits", noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_FALSE(Decode(codec, c.block, out));
        // The codec is still usable after a refused block.
        ASSERT_TRUE(Decode(codec, good, out));
        EXPECT_TRUE(out == data);
    }
    EXPECT_EQ(codec.Decode(nullptr, 100), nullptr);

    // Any single flipped bit of the stream: refused, or exactly the stored size produced.
    for (size_t bit = VYR_COMPRESS_HEADER_SIZE * 8; bit < good.size() * 8; bit += 7) {
        Bytes b = good;
        b[bit / 8] ^= (unsigned char)(1u << (bit % 8));
        unsigned char* p = codec.Decode(b.data(), unsigned(b.size()));
        delete[] p;
    }
}
