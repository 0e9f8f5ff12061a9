// fuzz_file.h -- for fuzz targets whose parser reads a file by name: the input is written to a
// file of this process in the temporary folder, replaced by every input.
#ifndef VYR_FUZZ_FILE_H
#define VYR_FUZZ_FILE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// Writes the bytes to "<dir>/vyrfuzz-<pid><suffix>" and returns its name ("" on failure). The
// folder is $TMPDIR, else the memory file system when there is one, else /tmp.
inline std::string VyrFuzzWriteFile(const uint8_t* pData, size_t Size, const char* pSuffix)
{
    const char* pDir = getenv("TMPDIR");
    if (!pDir || !*pDir)
        pDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(pDir) + "/vyrfuzz-" + std::to_string(getpid()) + pSuffix;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    bool ok = fwrite(pData, 1, Size, f) == Size;
    ok = fclose(f) == 0 && ok;
    return ok ? path : std::string();
}

#endif
