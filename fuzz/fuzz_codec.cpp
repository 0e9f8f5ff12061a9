// fuzz_codec.cpp -- libFuzzer target for the compression codec. The input, put behind the
// compression marker, is decoded as a block (its first four bytes are the stored size); what
// decodes is encoded and decoded again, and the raw input must round-trip through Encode and
// Decode whenever Encode makes a block. Builds on the codec.
#include "vyrcore/compress/compress.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// Encode + Decode must give the input back whenever a block is made.
void CheckRoundTrip(VyrCompressionCodec& codec, const unsigned char* pData, size_t Size)
{
    if (Size < 2)
        return;
    unsigned char* pBlock = nullptr;
    const unsigned BlockSize = codec.Encode(pData, unsigned(Size), pBlock);
    if (BlockSize == 0)
        return;
    if (BlockSize - VYR_COMPRESS_HEADER_SIZE >= Size ||
        VyrCompressionCodec::GetOriginalSize(pBlock) != Size)
        abort();
    unsigned char* pBack = codec.Decode(pBlock, BlockSize);
    if (pBack == nullptr || memcmp(pBack, pData, Size) != 0)
        abort();
    delete[] pBack;
    delete[] pBlock;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static VyrCompressionCodec* static_pCodec = new VyrCompressionCodec(15, 8);
    VyrCompressionCodec& codec = *static_pCodec;

    std::vector<unsigned char> block = {'C', 'O', 'D', 0};
    block.insert(block.end(), pData, pData + Size);
    unsigned char* pOut = codec.Decode(block.data(), unsigned(block.size()));
    if (pOut != nullptr) {
        // Re-encoding is slow for the megabytes a small block can expand to: keep runs quick.
        const unsigned OutSize = VyrCompressionCodec::GetOriginalSize(block.data());
        if (OutSize <= 65536)
            CheckRoundTrip(codec, pOut, OutSize);
        delete[] pOut;
    }
    CheckRoundTrip(codec, pData, Size);
    return 0;
}
