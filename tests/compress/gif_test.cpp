// gif_test.cpp -- cross-check of the compression codec against GIF images: the LZW stream of a
// GIF made by ImageMagick, stripped of its sub-block framing and put behind the compressed-block
// header, must decode to the pixels giflib reads; and a stream from the codec's encoder, framed
// as a GIF, must give giflib the original pixels. Builds on the codec, giflib and the test
// support's TempDir.
#include "vyrcore/compress/compress.h"

#include "tests/support/support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

namespace {

struct GifImage {
    unsigned Width = 0, Height = 0;
    unsigned MinCodeSize = 0;
    Bytes Lzw; // the image's data sub-blocks joined, without their length bytes
};

Bytes ReadFile(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// Walks the GIF container to its first image: header, logical screen descriptor, global colour
// table, extension blocks, image descriptor, local colour table, LZW minimum code size and the
// data sub-blocks. Returns an error text, empty on success.
std::string ParseFirstImage(const Bytes& f, GifImage& img)
{
    size_t pos = 0;
    auto need = [&](size_t n) { return pos + n <= f.size(); };
    auto u16 = [&](size_t at) { return unsigned(f[at] | (f[at + 1] << 8)); };
    auto skipSubBlocks = [&](Bytes* pJoin) {
        for (;;) {
            if (!need(1))
                return false;
            const unsigned len = f[pos++];
            if (len == 0)
                return true;
            if (!need(len))
                return false;
            if (pJoin != nullptr)
                pJoin->insert(pJoin->end(), f.begin() + pos, f.begin() + pos + len);
            pos += len;
        }
    };

    if (!need(13) || (memcmp(f.data(), "GIF87a", 6) != 0 && memcmp(f.data(), "GIF89a", 6) != 0))
        return "no GIF header";
    const unsigned screenFlags = f[10];
    pos = 13;
    if (screenFlags & 0x80)
        pos += 3u << ((screenFlags & 7) + 1);
    for (;;) {
        if (!need(1))
            return "file ends before an image";
        const unsigned char kind = f[pos++];
        if (kind == 0x21) { // extension: label, then sub-blocks
            if (!need(1))
                return "truncated extension";
            pos++;
            if (!skipSubBlocks(nullptr))
                return "truncated extension";
        } else if (kind == 0x2C) {
            if (!need(9))
                return "truncated image descriptor";
            img.Width = u16(pos + 4);
            img.Height = u16(pos + 6);
            const unsigned imageFlags = f[pos + 8];
            pos += 9;
            if (imageFlags & 0x80)
                pos += 3u << ((imageFlags & 7) + 1);
            if (!need(1))
                return "truncated image";
            img.MinCodeSize = f[pos++];
            if (!skipSubBlocks(&img.Lzw))
                return "truncated image data";
            return "";
        } else {
            return "unexpected block " + std::to_string(kind);
        }
    }
}

// The pixels of the first image as giflib decodes them.
bool GiflibPixels(const std::string& path, Bytes& pixels)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const size_t n = size_t(image.ImageDesc.Width) * size_t(image.ImageDesc.Height);
        pixels.assign(image.RasterBits, image.RasterBits + n);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

void PutLE16(Bytes& b, unsigned v)
{
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}

bool HaveConvert() { return system("command -v convert >/dev/null 2>&1") == 0; }

} // namespace

TEST(CompressionCodecGif, DecodesImageMagickGifsLikeGiflib)
{
    if (!HaveConvert())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const struct {
        const char* name;
        const char* args;
    } images[] = {
        // Noise-like colours: few repeats, so the dictionary fills and is cleared many times.
        {"plasma", "-seed 7 -size 200x150 plasma:fractal -colors 256"},
        // 256 grey rows: long runs, long strings.
        {"gradient", "-size 64x256 gradient:"},
    };
    TempDir dir;
    VyrCompressionCodec codec(15, 8);
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const std::string path = dir.File(std::string(image.name) + ".gif");
        const std::string command = std::string("convert ") + image.args + " '" + path + "'";
        ASSERT_EQ(system(command.c_str()), 0) << command;

        GifImage gif;
        ASSERT_EQ(ParseFirstImage(ReadFile(path), gif), "");
        // The codec's codes start at 9 bits, which is GIF's LZW only for a minimum code size of 8
        // (palettes of more than 128 colours); ImageMagick writes a smaller size for fewer colours.
        ASSERT_EQ(gif.MinCodeSize, 8u) << "ImageMagick wrote LZW minimum code size "
                                       << gif.MinCodeSize << "; only size 8 matches the codec";
        Bytes expected;
        ASSERT_TRUE(GiflibPixels(path, expected));
        ASSERT_EQ(expected.size(), size_t(gif.Width) * gif.Height);

        Bytes block = {'C', 'O', 'D', 0};
        const uint32_t size = uint32_t(expected.size());
        for (int i = 0; i < 4; i++)
            block.push_back((unsigned char)(size >> (8 * i)));
        block.insert(block.end(), gif.Lzw.begin(), gif.Lzw.end());
        unsigned char* p = codec.Decode(block.data(), unsigned(block.size()));
        ASSERT_NE(p, nullptr);
        const Bytes pixels(p, p + size);
        delete[] p;
        EXPECT_TRUE(pixels == expected);
    }
}

TEST(CompressionCodecGif, GiflibReadsTheEncodersStream)
{
    // 320x200 pixels with diagonal bands and sparse noise: compressible, and long enough for the
    // dictionary to fill and be cleared.
    const unsigned width = 320, height = 200;
    Bytes pixels(width * height);
    uint32_t seed = 12345;
    for (unsigned y = 0; y < height; y++) {
        for (unsigned x = 0; x < width; x++) {
            seed = seed * 1103515245u + 12345u;
            unsigned v = (x / 3 + y / 5) & 0xFF;
            if ((seed >> 16) % 11 == 0)
                v = (seed >> 8) & 0xFF;
            pixels[y * width + x] = (unsigned char)v;
        }
    }
    VyrCompressionCodec codec(15, 8);
    unsigned char* pBlock = nullptr;
    const unsigned blockSize = codec.Encode(pixels.data(), unsigned(pixels.size()), pBlock);
    ASSERT_GT(blockSize, VYR_COMPRESS_HEADER_SIZE);
    const Bytes stream(pBlock + VYR_COMPRESS_HEADER_SIZE, pBlock + blockSize);
    delete[] pBlock;
    ASSERT_GT(stream.size(), 4096u); // more codes than one dictionary holds

    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(gif, width);
    PutLE16(gif, height);
    gif.insert(gif.end(), {0xF7, 0, 0}); // global table of 256 colours
    for (unsigned i = 0; i < 256; i++)
        gif.insert(gif.end(), {(unsigned char)i, (unsigned char)i, (unsigned char)i});
    gif.push_back(0x2C);
    PutLE16(gif, 0);
    PutLE16(gif, 0);
    PutLE16(gif, width);
    PutLE16(gif, height);
    gif.push_back(0);
    gif.push_back(8); // LZW minimum code size
    for (size_t at = 0; at < stream.size(); at += 255) {
        const size_t n = std::min<size_t>(255, stream.size() - at);
        gif.push_back((unsigned char)n);
        gif.insert(gif.end(), stream.begin() + at, stream.begin() + at + n);
    }
    gif.push_back(0);
    gif.push_back(0x3B);

    TempDir dir;
    const std::string path = dir.File("encoded.gif");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(gif.data(), 1, gif.size(), f), gif.size());
    fclose(f);

    Bytes decoded;
    ASSERT_TRUE(GiflibPixels(path, decoded));
    EXPECT_TRUE(decoded == pixels);
}
