// fuzz_soundref.cpp -- any bytes as a sound resource: the type check never reads past the
// resource, and the file name of a "SMAN" reference stays inside the caller's buffer and the
// 255-character bound and holds no line end. Builds on the sound class helpers.
#include "fuzz/fuzz_quiet.h"
#include "sound/sndutil/sndclass.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size < 1 || Size > 1 << 16)
        return 0;
    // The first byte sizes the caller's name buffer (1 to 256 bytes, or none); the rest is the
    // resource, in memory of exactly its length.
    const int nameSize = pData[0];
    std::vector<uint8_t> resource(pData + 1, pData + Size);
    std::vector<char> name(size_t(nameSize) + 1, 'X');
    const enumVyrSoundType type =
        VyrSoundClass::CheckSoundType(resource.data(), uint32_t(resource.size()), nameSize ? name.data() : nullptr, nameSize);
    if (type != VYR_SOUNDTYPE_NONE && type != VYR_SOUNDTYPE_MIDISTREAM && type != VYR_SOUNDTYPE_STATICWAVE &&
        type != VYR_SOUNDTYPE_STREAMEDWAVE)
        abort();
    if (nameSize) {
        if (name[size_t(nameSize)] != 'X')
            abort();  // written past the buffer
        const char* pEnd = static_cast<const char*>(memchr(name.data(), 0, size_t(nameSize)));
        if (!pEnd)
            abort();
        const size_t length = size_t(pEnd - name.data());
        if (length > VYR_SOUNDREF_NAMEMAX || strpbrk(name.data(), "\r\n"))
            abort();
        if (length && (resource.size() < 4 || memcmp(resource.data(), VYR_SOUNDREF_MAGIC, 4) != 0))
            abort();  // only references name a file
    }
    return 0;
}
