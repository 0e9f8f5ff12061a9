// archbuild.h -- test support: builds a ".wad" archive image in memory from (ID, bytes) pairs,
// optionally compressing the entries with the engine's codec where that gains. The image
// passes the reader's checks: blocks in ID order, the directory sorted by ID behind them, no
// free-block list. Builds on the archive format records and the codec of libvyrcore; the
// full writer used by the tools is tools/wadlib.
#ifndef VYR_TESTS_ARCHBUILD_H
#define VYR_TESTS_ARCHBUILD_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<uint32_t, std::string>> ArchiveContent;

// The archive file as bytes. IDs must be distinct, valid and their data non-empty.
std::string BuildArchiveImage(const ArchiveContent& Entries, uint32_t StartupID = 0, bool bCompress = false);

#endif
