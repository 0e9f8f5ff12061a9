// manifest.h -- the manifests of the archive tool: one resource per line ("ID PATH
// [compress|store]"), a "startup ID" line, '#' comments, quoted paths.
// Builds on the C++ standard library only.
#ifndef VYR_WADLIB_MANIFEST_H
#define VYR_WADLIB_MANIFEST_H

#include <stdint.h>

#include <string>
#include <vector>

// Decimal or 0x-hex, the whole text, within 32 bits.
bool VyrParseResourceID(const std::string& Text, uint32_t& ID);

struct VyrWadManifestEntry {
    uint32_t ID;
    std::string Path;  // as written (relative to the manifest's folder unless absolute)
    int Compress;      // 1 "compress", 0 "store", -1 as the command line says
    int Line;          // line number, for messages
};

struct VyrWadManifest {
    bool bStartupSet = false;
    uint32_t StartupID = 0;
    std::vector<VyrWadManifestEntry> Entries;
};

// Reads a manifest text; Name starts every message ("NAME:LINE: ..."). False with a message at
// the first line that cannot be read.
bool VyrParseWadManifest(const std::string& Text, const std::string& Name, VyrWadManifest& Manifest,
                         std::string& Error);

#endif
