// fuzz_animtext.cpp -- any text as a frame-table source and as an overlay source for the asset
// converter: what parses is written as a record, which must pass the engine's own load checks,
// dumped back to text, and that text must compile to the same bytes again.
// Builds on the asset library's animation records (compiled into this target).
#include "fuzz/fuzz_quiet.h"
#include "tools/assetlib/animrec.h"

#include <stdint.h>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(pData), Size);
    std::string error, dumped;
    VyrFTblSource ftbl;
    if (VyrParseFrameTable(text, "fuzz", ftbl, error)) {
        VyrBytes record = VyrWriteFrameTable(ftbl);
        if (!VyrFrameTableValidate(record.data(), unsigned(record.size())))
            abort();
        if (VyrDumpRecord(record, dumped, error)) {
            VyrFTblSource again;
            if (!VyrParseFrameTable(dumped, "dump", again, error) || VyrWriteFrameTable(again) != record)
                abort();
        }
    }
    VyrOverlaySource ovl;
    if (VyrParseOverlay(text, "fuzz", ovl, error)) {
        VyrBytes record = VyrWriteOverlay(ovl);
        char why[160];
        if (!VyrOverlayValidate(record.data(), record.size(), 1, why, int(sizeof(why))))
            abort();
        VyrOverlaySource again;
        if (!VyrDumpRecord(record, dumped, error) || !VyrParseOverlay(dumped, "dump", again, error) ||
            VyrWriteOverlay(again) != record)
            abort();
    }
    return 0;
}
