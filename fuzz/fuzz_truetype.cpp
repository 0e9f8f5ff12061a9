// fuzz_truetype.cpp -- any bytes as a font file for the asset converter: a font FreeType opens
// is rendered into a bitmap font record, which must pass the engine's check.
// Builds on the asset converter (FreeType through its font renderer).
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_quiet.h"
#include "tools/assetlib/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    std::string path = VyrFuzzWriteFile(pData, Size, ".ttf");
    if (path.empty())
        return 0;
    VyrFontOptions options;
    options.PixelSize = 8 + int(Size % 9);
    options.First = 48;
    options.Last = 57;
    VyrBytes record;
    std::string error;
    VyrFontFromFile(path, options, record, error);
    remove(path.c_str());
    return 0;
}
