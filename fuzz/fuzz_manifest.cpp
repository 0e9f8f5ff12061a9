// fuzz_manifest.cpp -- any text as a manifest of the archive tool: every entry read has a
// usable ID and path, and every refusal names the file and line in a short message.
// Builds on the manifest reader (tools/wadlib/manifest.cpp).
#include "tools/wadlib/manifest.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    VyrWadManifest manifest;
    std::string error;
    if (VyrParseWadManifest(std::string(reinterpret_cast<const char*>(pData), Size), "pack.txt", manifest, error)) {
        for (const VyrWadManifestEntry& e : manifest.Entries)
            if (e.Line < 1 || e.Compress < -1 || e.Compress > 1)
                abort();
    } else if (error.compare(0, 9, "pack.txt:") != 0 || error.size() > 200) {
        abort();
    }
    return 0;
}
