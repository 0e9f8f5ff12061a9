// rbspan.h -- span helpers of the render buffer: fills and copies through the C library's
// memset and memcpy (which store as wide as the machine allows), and the colour-keyed copy that
// selects bytes without a branch, sixteen at a time. Internal to vyrraster/rendrbuf; builds on
// nothing but the C library and the compiler's generic vector types (GCC and Clang lower them to
// the machine's vector unit where there is one, to plain words elsewhere).
#ifndef VYR_RBSPAN_H
#define VYR_RBSPAN_H

#include <stdint.h>
#include <string.h>

namespace vyrspan {

inline void Fill(unsigned char* p, int count, int color)
{
    if (count > 0)
        memset(p, (unsigned char)color, size_t(count));
}

inline void Copy(unsigned char* pDest, const unsigned char* pSrc, int count)
{
    if (count > 0)
        memcpy(pDest, pSrc, size_t(count));
}

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Copies `count` bytes except those equal to `key`, which leave the destination as it was.
// Each group of 16 is read, merged under the key mask and written back whole; the tail byte by
// byte. Loads and stores go through memcpy, so any alignment is fine.
inline void CopyKeyed(unsigned char* pDest, const unsigned char* pSrc, int count, int key)
{
    const Bytes16 keys = Bytes16{} + (uint8_t)key;
    while (count >= 16) {
        Bytes16 s, d;
        memcpy(&s, pSrc, 16);
        memcpy(&d, pDest, 16);
        Bytes16 isKey = (Bytes16)(s == keys);
        Bytes16 out = (s & ~isKey) | (d & isKey);
        memcpy(pDest, &out, 16);
        pDest += 16;
        pSrc += 16;
        count -= 16;
    }
    for (int i = 0; i < count; i++)
        if (pSrc[i] != (unsigned char)key)
            pDest[i] = pSrc[i];
}

// Clamps a 64-bit value into [lo, hi].
inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace vyrspan

#endif
