// compress.cpp -- VyrCompressionCodec: the LZW encoder and the bounded decoder of compressed
// blocks. Builds on the run-time classes (vyrobj), the assertion macros (error/report.h) and
// the keep-alive hook (enginobj).
#include "vyrcore/compress/compress.h"

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/error/report.h"

#include <new>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrCompressionCodec, VyrObject, "Compress")

namespace {

const unsigned char kMarker[4] = {'C', 'O', 'D', 0};
const unsigned kNoCode = VYR_COMPRESS_MAX_CODES;

inline uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void PutLE32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

} // namespace

VyrCompressionCodec::VyrCompressionCodec()
    : VyrCompressionCodec(VYR_COMPRESS_CHILD_SLOTS, VYR_COMPRESS_ROOT_BITS)
{
}

VyrCompressionCodec::VyrCompressionCodec(unsigned ChildSlots, unsigned RootBits)
    : m_ChildSlots(ChildSlots), m_RootBits(RootBits), m_ClearCode(0), m_EndCode(0), m_CodeWidth(0),
      m_CodeMask(0), m_NextFreeCode(0), m_PreviousCode(kNoCode), m_pHashKeys(nullptr),
      m_pHashCodes(nullptr), m_pOutput(nullptr), m_CompressedSize(0), m_OutputLimit(0), m_BitBuffer(0),
      m_BitCount(0), m_Generation(0), m_CurrentCode(kNoCode)
{
    // Root codes are bytes, so at most 8 root bits; the code space needs at least 2.
    if (!VYR_ASSERT_MSG(RootBits >= 2 && RootBits <= 8, "RootBits>=2 && RootBits<=8"))
        m_RootBits = VYR_COMPRESS_ROOT_BITS;
    // The child index holds 4096 x ChildSlots codes; more than 256 slots never help (a code
    // has at most 256 extensions).
    if (!VYR_ASSERT_MSG(ChildSlots <= 256, "ChildSlots<=256"))
        m_ChildSlots = 256;
    m_ClearCode = 1u << m_RootBits;
    m_EndCode = m_ClearCode + 1;
    memset(m_PrefixTable, 0, sizeof(m_PrefixTable));
    memset(m_SuffixTable, 0, sizeof(m_SuffixTable));
    memset(m_DecodeStack, 0, sizeof(m_DecodeStack));
}

VyrCompressionCodec::~VyrCompressionCodec()
{
    delete[] m_pHashKeys;
    delete[] m_pHashCodes;
    delete[] m_pOutput;
}

unsigned VyrCompressionCodec::IsCompressed(const unsigned char* pData)
{
    return pData != nullptr && memcmp(pData, kMarker, sizeof(kMarker)) == 0;
}

unsigned VyrCompressionCodec::IsCompressed(const unsigned char* pData, unsigned BlockSize)
{
    return BlockSize >= sizeof(kMarker) && IsCompressed(pData);
}

unsigned VyrCompressionCodec::GetOriginalSize(const unsigned char* pData)
{
    if (!VYR_ASSERT_MSG(pData != nullptr, "pData!=0"))
        return 0;
    if (!VYR_ASSERT_MSG(IsCompressed(pData), "VyrCompressionCodec::IsCompressed( pData )"))
        return 0;
    return GetLE32(pData + 4);
}

unsigned VyrCompressionCodec::GetCodeLength(unsigned Code)
{
    // The highest set bit among bits 11 ... 3 gives the length; bits above 11 do not count.
    const unsigned Low = Code & 0xFFFu;
    return Low < 8 ? 3 : 32 - unsigned(__builtin_clz(Low));
}

// --- decoding ------------------------------------------------------------------------------

unsigned char* VyrCompressionCodec::Decode(const unsigned char* pData, unsigned BlockSize)
{
    if (pData == nullptr || BlockSize < VYR_COMPRESS_HEADER_SIZE || !IsCompressed(pData))
        return nullptr;
    const unsigned Size = GetLE32(pData + 4);
    if (Size == 0)
        return nullptr;

    const unsigned FirstFree = m_ClearCode + 2;
    // No stream can expand beyond (codes it holds) x (longest string in the dictionary); a
    // size field above that comes from a corrupt block and is refused before allocating.
    const uint64_t MaxCodes = uint64_t(BlockSize - VYR_COMPRESS_HEADER_SIZE) * 8u / (m_RootBits + 1);
    const uint64_t MaxString = VYR_COMPRESS_MAX_CODES - m_ClearCode;
    if (uint64_t(Size) > MaxCodes * MaxString)
        return nullptr;

    unsigned char* pOut = new (std::nothrow) unsigned char[Size];
    if (pOut == nullptr)
        return nullptr;

    for (unsigned code = 0; code < VYR_COMPRESS_MAX_CODES; code++) {
        m_PrefixTable[code] = kNoCode;
        m_SuffixTable[code] = (unsigned char)(code < m_ClearCode ? code : 0);
    }
    m_NextFreeCode = FirstFree;
    m_PreviousCode = kNoCode;
    m_CodeWidth = m_RootBits + 1;
    m_CodeMask = (1u << m_CodeWidth) - 1;

    const unsigned char* pIn = pData + VYR_COMPRESS_HEADER_SIZE;
    const unsigned char* pInEnd = pData + BlockSize;
    uint32_t Bits = 0;     // bit accumulator: new bytes enter above the bits held
    unsigned BitCount = 0; // bits held (below 8 + 12)
    unsigned OutPos = 0;
    unsigned char FirstByte = 0;

    for (;;) {
        while (BitCount < m_CodeWidth) {
            if (pIn == pInEnd) // the stream ends without an end code
                goto fail;
            Bits |= uint32_t(*pIn++) << BitCount;
            BitCount += 8;
        }
        const unsigned Code = Bits & m_CodeMask;
        Bits >>= m_CodeWidth;
        BitCount -= m_CodeWidth;

        if (Code == m_EndCode) {
            if (OutPos != Size) // fewer bytes than the block promised
                goto fail;
            return pOut;
        }
        if (Code == m_ClearCode) {
            m_CodeWidth = m_RootBits + 1;
            m_CodeMask = (1u << m_CodeWidth) - 1;
            m_NextFreeCode = FirstFree;
            m_PreviousCode = kNoCode;
            continue;
        }
        if (Code > m_NextFreeCode)
            goto fail;

        if (m_PreviousCode == kNoCode) {
            // The first code after a clear stands for a single byte.
            if (Code >= m_ClearCode || OutPos >= Size)
                goto fail;
            FirstByte = m_SuffixTable[Code];
            pOut[OutPos++] = FirstByte;
            m_PreviousCode = Code;
            continue;
        }

        unsigned StackTop = 0;
        unsigned Walk = Code;
        if (Code == m_NextFreeCode) {
            // The string not yet in the dictionary: the previous string plus its first byte.
            m_DecodeStack[StackTop++] = FirstByte;
            Walk = m_PreviousCode;
        }
        // Every entry's prefix is a smaller code, so the walk ends; the stack holds the
        // longest string the dictionary can build.
        while (Walk > m_ClearCode) {
            if (StackTop >= VYR_COMPRESS_MAX_CODES - 1)
                goto fail;
            m_DecodeStack[StackTop++] = m_SuffixTable[Walk];
            Walk = m_PrefixTable[Walk];
        }
        FirstByte = m_SuffixTable[Walk];
        m_DecodeStack[StackTop++] = FirstByte;

        // A full dictionary takes no further entries until the next clear code.
        if (m_NextFreeCode < VYR_COMPRESS_MAX_CODES) {
            m_PrefixTable[m_NextFreeCode] = m_PreviousCode;
            m_SuffixTable[m_NextFreeCode] = FirstByte;
            m_NextFreeCode++;
            if ((m_NextFreeCode & m_CodeMask) == 0 && m_NextFreeCode < VYR_COMPRESS_MAX_CODES) {
                m_CodeWidth++;
                m_CodeMask += m_NextFreeCode;
                VyrKeepAlive(); // expanding a large block must not stall the kernel
            }
        }
        m_PreviousCode = Code;

        if (StackTop > Size - OutPos) // more bytes than the block promised
            goto fail;
        while (StackTop > 0)
            pOut[OutPos++] = m_DecodeStack[--StackTop];
    }

fail:
    delete[] pOut;
    return nullptr;
}

// --- encoding ------------------------------------------------------------------------------
//
// The dictionary's strings are found by (prefix code, byte) in a hash table of 8192 slots with
// linear probing; at most 4096 - 258 strings are in it between two resets, so it stays under
// half full and a probe sequence is short. The code stream is the same as any other way of
// finding the strings would give: only the speed depends on the index.

namespace {
const unsigned kHashBits = 13;
const unsigned kHashSlots = 1u << kHashBits;
// A slot holds (generation << 20 | prefix << 8 | byte): a slot of an older generation is empty,
// so a dictionary reset only moves to the next generation. Generation 0 is never used, so a
// table of zeroes is empty; after the last generation the table is cleared and counting
// starts again at 1.
const uint32_t kGenerationStep = 1u << 20;

inline unsigned HashSlot(uint32_t Key) { return ((Key & (kGenerationStep - 1)) * 0x9E3779B1u) >> (32 - kHashBits); }
} // namespace

void VyrCompressionCodec::ResetDictionary()
{
    for (unsigned code = 0; code < m_ClearCode + 2; code++) {
        m_PrefixTable[code] = kNoCode;
        m_SuffixTable[code] = (unsigned char)code;
    }
    m_NextFreeCode = m_ClearCode + 2;
    m_Generation += kGenerationStep;
    if (m_Generation == 0) {
        memset(m_pHashKeys, 0, kHashSlots * sizeof(uint32_t));
        m_Generation = kGenerationStep;
    }
}

// The code of the string Code+Byte, or -1 when the dictionary does not hold it; Slot receives
// where the search ended (the place for the string when it is missing).
inline int VyrCompressionCodec::FindChild(unsigned Code, unsigned char Byte, unsigned& Slot) const
{
    const uint32_t Key = m_Generation | (uint32_t(Code) << 8) | Byte;
    for (Slot = HashSlot(Key);; Slot = (Slot + 1) & (kHashSlots - 1)) {
        const uint32_t Stored = m_pHashKeys[Slot];
        if (Stored == Key)
            return m_pHashCodes[Slot];
        if ((Stored ^ m_Generation) >= kGenerationStep)
            return -1; // empty: another generation's
    }
}

inline void VyrCompressionCodec::AddChild(unsigned Code, unsigned char Byte, unsigned NewCode, unsigned Slot)
{
    m_pHashKeys[Slot] = m_Generation | (uint32_t(Code) << 8) | Byte;
    m_pHashCodes[Slot] = uint16_t(NewCode);
}

inline bool VyrCompressionCodec::WriteCode(unsigned Code, unsigned Width)
{
    m_BitBuffer |= uint64_t(Code) << m_BitCount;
    m_BitCount += Width;
    if (m_BitCount < 32)
        return true;
    // Four whole bytes at a time. The stream must stay shorter than the input ("no gain, no
    // block"), so a byte that would make it as long as the input ends the encoding.
    if (uint64_t(m_CompressedSize) + 4 >= m_OutputLimit) {
        for (; m_BitCount >= 8; m_BitCount -= 8, m_BitBuffer >>= 8) {
            if (m_CompressedSize + 1 >= m_OutputLimit)
                return false;
            m_pOutput[m_CompressedSize++] = (unsigned char)m_BitBuffer;
        }
        return true;
    }
    unsigned char* p = m_pOutput + m_CompressedSize;
    p[0] = (unsigned char)m_BitBuffer;
    p[1] = (unsigned char)(m_BitBuffer >> 8);
    p[2] = (unsigned char)(m_BitBuffer >> 16);
    p[3] = (unsigned char)(m_BitBuffer >> 24);
    m_CompressedSize += 4;
    m_BitBuffer >>= 32;
    m_BitCount -= 32;
    return true;
}

// Writes out the bits still held, the partly filled last byte included.
inline bool VyrCompressionCodec::FlushCodes()
{
    for (; m_BitCount > 0; m_BitCount = m_BitCount > 8 ? m_BitCount - 8 : 0, m_BitBuffer >>= 8) {
        if (m_CompressedSize + 1 >= m_OutputLimit)
            return false;
        m_pOutput[m_CompressedSize++] = (unsigned char)m_BitBuffer;
    }
    return true;
}

unsigned VyrCompressionCodec::Encode(const unsigned char* pData, unsigned Size, unsigned char*& pOut)
{
    pOut = nullptr;
    if (!VYR_ASSERT_MSG(pData != nullptr, "NULL pointer passed to compression codec"))
        return 0;
    if (!VYR_ASSERT_MSG(Size >= 2, "zero size data passed to compression codec"))
        return 0;

    delete[] m_pOutput;
    delete[] m_pHashKeys;
    delete[] m_pHashCodes;
    m_pOutput = new (std::nothrow) unsigned char[Size];
    m_pHashKeys = new (std::nothrow) uint32_t[kHashSlots];
    m_pHashCodes = new (std::nothrow) uint16_t[kHashSlots];
    m_CompressedSize = 0;
    m_OutputLimit = Size;
    m_BitBuffer = 0;
    m_BitCount = 0;
    unsigned Result = 0;
    if (m_pHashKeys != nullptr)
        memset(m_pHashKeys, 0, kHashSlots * sizeof(uint32_t));
    m_Generation = 0;
    bool Fits = m_pOutput != nullptr && m_pHashKeys != nullptr && m_pHashCodes != nullptr;
    if (Fits) {
        ResetDictionary();
        m_CodeWidth = m_RootBits + 1;
        Fits = WriteCode(m_ClearCode, m_CodeWidth);
        m_CurrentCode = pData[0];
        Fits = Fits && pData[0] < m_ClearCode; // a byte that fewer root bits cannot express
    }
    for (unsigned i = 1; Fits && i < Size; i++) {
        const unsigned char b = pData[i];
        if (b >= m_ClearCode) {
            Fits = false;
            break;
        }
        unsigned Slot;
        const int Found = FindChild(m_CurrentCode, b, Slot);
        if (Found >= 0) {
            m_CurrentCode = unsigned(Found);
            continue;
        }
        if (m_NextFreeCode == VYR_COMPRESS_MAX_CODES) {
            // Dictionary full: start over behind a clear code of the current width.
            Fits = WriteCode(m_CurrentCode, m_CodeWidth) && WriteCode(m_ClearCode, m_CodeWidth);
            ResetDictionary();
            m_CodeWidth = m_RootBits + 1;
        } else {
            m_PrefixTable[m_NextFreeCode] = m_CurrentCode;
            m_SuffixTable[m_NextFreeCode] = b;
            AddChild(m_CurrentCode, b, m_NextFreeCode, Slot);
            Fits = WriteCode(m_CurrentCode, m_CodeWidth);
            m_CodeWidth = GetCodeLength(m_NextFreeCode);
            m_NextFreeCode++;
        }
        m_CurrentCode = b;
    }

    if (Fits) {
        // The last string, then the end code. The decoder adds one more entry on reading the
        // last string, so the end code takes the width that entry leads to (it can be one bit
        // wider than the last string's code when the dictionary has just reached 512, 1024 or
        // 2048). The partly filled last byte counts too.
        Fits = WriteCode(m_CurrentCode, m_CodeWidth);
        if (m_NextFreeCode < VYR_COMPRESS_MAX_CODES)
            m_CodeWidth = GetCodeLength(m_NextFreeCode);
        Fits = Fits && WriteCode(m_EndCode, m_CodeWidth) && FlushCodes();
    }
    if (Fits && m_CompressedSize != 0 && m_CompressedSize <= 0xFFFFFFFFu - VYR_COMPRESS_HEADER_SIZE) {
        pOut = new (std::nothrow) unsigned char[m_CompressedSize + VYR_COMPRESS_HEADER_SIZE];
        if (pOut != nullptr) {
            memcpy(pOut, kMarker, sizeof(kMarker));
            PutLE32(pOut + 4, Size);
            memcpy(pOut + VYR_COMPRESS_HEADER_SIZE, m_pOutput, m_CompressedSize);
            Result = m_CompressedSize + VYR_COMPRESS_HEADER_SIZE;
        }
    }
    if (!Fits)
        m_CompressedSize = 0;

    delete[] m_pHashKeys;
    m_pHashKeys = nullptr;
    delete[] m_pHashCodes;
    m_pHashCodes = nullptr;
    delete[] m_pOutput;
    m_pOutput = nullptr;
    return Result;
}
