// codec.cpp -- rows of the peer table for the compression codec: LZW encoding of a photo-like
// 640x480 picture beside giflib's GIF encoder, and decoding beside giflib's decoder at 64 KiB
// and 4 MiB (how the cost grows with the data). Both sides work in memory. Builds on the codec,
// giflib and harness.h.
#include "harness.h"

#include "vyrcore/compress/compress.h"

#include <gif_lib.h>

#include <math.h>
#include <string.h>

namespace {

// A smooth picture with a little noise, as a photo reduced to 256 colours looks to LZW.
std::vector<unsigned char> Photo(int w, int h)
{
    // One byte per pixel; the size is computed in size_t from w and h.
    std::vector<unsigned char> p(size_t(w) * size_t(h));
    uint32_t seed = 7;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            seed = seed * 1103515245u + 12345u;
            // Each wave term stays within its amplitude, so v lies in 128 ± 110, that is 18 to
            // 238, always inside a byte.
            double v = 128 + 60 * sin(x / 37.0) * cos(y / 53.0) + 50 * cos((x + y) / 23.0);
            // Rounds down to a multiple of 4 and then adds 0 to 2 of noise, e.g. v = 130.7 gives
            // 128 plus 0, 1 or 2; the maximum is 236 + 2 = 238.
            p[size_t(y) * size_t(w) + size_t(x)] = (unsigned char)(int(v) / 4 * 4 + int((seed >> 16) % 3));
        }
    return p;
}

// A byte buffer that is giflib's output when encoding and its input when decoding; ReadAt is the
// read cursor.
struct Memory {
    std::vector<unsigned char> Bytes;
    size_t ReadAt = 0;
};

int WriteToMemory(GifFileType* g, const GifByteType* p, int n)
{
    // UserData is the Memory pointer passed to EGifOpen or DGifOpen.
    Memory* m = static_cast<Memory*>(g->UserData);
    m->Bytes.insert(m->Bytes.end(), p, p + n);
    // Reports all n bytes as written, so giflib never sees a short write.
    return n;
}

int ReadFromMemory(GifFileType* g, GifByteType* p, int n)
{
    Memory* m = static_cast<Memory*>(g->UserData);
    // Copies the smaller of n and the bytes left, e.g. 10 bytes, ReadAt 8 and n 4 copy 2; once the
    // buffer is exhausted it returns 0.
    size_t left = m->Bytes.size() - m->ReadAt;
    size_t k = size_t(n) < left ? size_t(n) : left;
    memcpy(p, m->Bytes.data() + m->ReadAt, k);
    m->ReadAt += k;
    return int(k);
}

// One GIF of the picture in memory (giflib's encoder at work).
void GifEncode(const std::vector<unsigned char>& pic, int w, int h, Memory& out)
{
    // Cleared first so each call produces one fresh GIF rather than appending to the last one.
    out.Bytes.clear();
    int error = 0;
    GifFileType* g = EGifOpen(&out, &WriteToMemory, &error);
    // A 256-entry map at 8 bits per pixel covers every byte value in the picture.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    EGifPutScreenDesc(g, w, h, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    // The whole picture goes in as a single line of w*h pixels.
    EGifPutLine(g, const_cast<GifPixelType*>(pic.data()), w * h);
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

// The picture back from a GIF in memory (giflib's decoder at work); its first pixels' sum.
unsigned GifDecode(Memory& in, std::vector<unsigned char>& pic)
{
    // Rewound so every decode reads the same GIF from its start.
    in.ReadAt = 0;
    int error = 0;
    GifFileType* g = DGifOpen(&in, &ReadFromMemory, &error);
    unsigned sum = 0;
    // Only a successful read holding exactly one image fills pic; otherwise pic is left unchanged
    // and the sum stays 0.
    if (g && DGifSlurp(g) == GIF_OK && g->ImageCount == 1) {
        const SavedImage& image = g->SavedImages[0];
        size_t n = size_t(image.ImageDesc.Width) * size_t(image.ImageDesc.Height);
        pic.assign(image.RasterBits, image.RasterBits + n);
        // The first and last pixels make a result that depends on the decoded output, so the
        // decode work is kept.
        sum = image.RasterBits[0] + image.RasterBits[n - 1];
    }
    DGifCloseFile(g, &error);
    return sum;
}

// One picture together with its codec block and its GIF, built once by Prepare and shared by all
// of a row's lambdas.
struct CodecCase {
    int W, H;
    std::vector<unsigned char> Picture;
    VyrCompressionCodec Codec;
    unsigned char* pBlock = nullptr;
    unsigned BlockSize = 0;
    Memory Gif;
    std::vector<unsigned char> Decoded;

    CodecCase(int w, int h) : W(w), H(h) {}
    void Prepare()
    {
        // Repeated calls reuse the data already built, so Prepare builds it only once.
        if (!Picture.empty())
            return;
        Picture = Photo(W, H);
        // A BlockSize of 0 means no block; the checks test for this before decoding.
        BlockSize = Codec.Encode(Picture.data(), unsigned(Picture.size()), pBlock);
        GifEncode(Picture, W, H, Gif);
    }
    ~CodecCase() { delete[] pBlock; }
};

void Rows(std::vector<VyrBenchRow>& rows)
{
    // Each lambda captures the shared_ptr, which keeps the case alive for as long as the row
    // exists.
    std::shared_ptr<CodecCase> enc = std::make_shared<CodecCase>(640, 480);
    rows.push_back({"LZW encode, photo-like 640x480", "giflib EGifPutLine, in memory",
                    [enc] {
                        unsigned char* pBlock = nullptr;
                        VyrBenchKeep(enc->Codec.Encode(enc->Picture.data(), unsigned(enc->Picture.size()), pBlock));
                        delete[] pBlock;
                    },
                    [enc] { GifEncode(enc->Picture, enc->W, enc->H, enc->Gif); }, 1.0, ">= 1.0",
                    [enc] {
                        // Decodes the stored block and compares it byte for byte with the picture;
                        // with no block the check fails.
                        unsigned char* pOut = enc->BlockSize ? enc->Codec.Decode(enc->pBlock, enc->BlockSize) : nullptr;
                        bool same = pOut && memcmp(pOut, enc->Picture.data(), enc->Picture.size()) == 0;
                        delete[] pOut;
                        return same;
                    },
                    [enc] { enc->Prepare(); }});
    // Width, height and the size label: 256*256 = 65536 bytes = 64 KiB, and 2048*2048 = 4194304
    // bytes = 4096 KiB.
    static const int sides[][3] = {{256, 256, 64}, {2048, 2048, 4096}};
    for (const auto& side : sides) {
        std::shared_ptr<CodecCase> dec = std::make_shared<CodecCase>(side[0], side[1]);
        std::string path = "LZW decode, " + std::to_string(side[2]) + " KiB photo-like";
        rows.push_back({path, "giflib DGifSlurp, in memory",
                        [dec] {
                            unsigned char* pOut = dec->Codec.Decode(dec->pBlock, dec->BlockSize);
                            VyrBenchKeep(pOut);
                            delete[] pOut;
                        },
                        [dec] { VyrBenchKeep(GifDecode(dec->Gif, dec->Decoded)); }, 1.0, ">= 1.0",
                        [dec] {
                            unsigned char* pOut = dec->BlockSize ? dec->Codec.Decode(dec->pBlock, dec->BlockSize) : nullptr;
                            // The check passes only if both decoders reproduce the picture
                            // exactly.
                            GifDecode(dec->Gif, dec->Decoded);
                            bool same = pOut && dec->Decoded == dec->Picture &&
                                        memcmp(pOut, dec->Picture.data(), dec->Picture.size()) == 0;
                            delete[] pOut;
                            return same;
                        },
                        [dec] { dec->Prepare(); }});
    }
}

// The harness runs factories in ascending order key, so these rows follow those registered with a
// smaller order, such as 30.
VyrBenchRegistrar static_Registrar(40, &Rows);

}  // namespace
