// rbspan.h -- span fill and copy helpers of the render buffer: four bytes at a time with the
// colour replicated into a 32-bit word, the ragged ends byte by byte. Words are stored through
// memcpy, so no unaligned or type-punned access happens whatever the span's address.
// Internal to vyrraster/rendrbuf; builds on nothing but the C library.
#ifndef VYR_RBSPAN_H
#define VYR_RBSPAN_H

#include <stdint.h>
#include <string.h>

namespace vyrspan {

inline void Fill(unsigned char* p, int count, int color)
{
    unsigned char c = (unsigned char)color;
    // Head bytes up to the next 32-bit boundary.
    while (count > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
        *p++ = c;
        count--;
    }
    uint32_t word = uint32_t(c) * 0x01010101u;
    while (count >= 4) {
        memcpy(p, &word, 4);
        p += 4;
        count -= 4;
    }
    while (count-- > 0)
        *p++ = c;
}

inline void Copy(unsigned char* pDest, const unsigned char* pSrc, int count)
{
    uint32_t word;
    while (count >= 4) {
        memcpy(&word, pSrc, 4);
        memcpy(pDest, &word, 4);
        pDest += 4;
        pSrc += 4;
        count -= 4;
    }
    while (count-- > 0)
        *pDest++ = *pSrc++;
}

// Clamps a 64-bit value into [lo, hi].
inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace vyrspan

#endif
