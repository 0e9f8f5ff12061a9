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
      m_CodeMask(0), m_NextFreeCode(0), m_PreviousCode(kNoCode), m_pChildIndex(nullptr),
      m_pOutput(nullptr), m_pOutputPtr(nullptr), m_CompressedSize(0), m_OutputLimit(0),
      m_ByteIndex(0), m_BitPosition(0), m_CurrentCode(kNoCode), m_CurrentByte(0)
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
    memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
}

VyrCompressionCodec::~VyrCompressionCodec()
{
    delete[] m_pChildIndex;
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
    for (unsigned bit = 11; bit >= 3; bit--) {
        if (Code & (1u << bit))
            return bit + 1;
    }
    return 3;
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

void VyrCompressionCodec::ResetDictionary()
{
    for (unsigned code = 0; code < m_ClearCode + 2; code++) {
        m_PrefixTable[code] = kNoCode;
        m_SuffixTable[code] = (unsigned char)code;
    }
    m_NextFreeCode = m_ClearCode + 2;
    // Only the slots of existing codes are ever read: the roots' are emptied here, a new
    // entry's when it is made (ClearChildren).
    for (unsigned code = 0; code < m_NextFreeCode; code++)
        ClearChildren(code);
}

void VyrCompressionCodec::ClearChildren(unsigned Code)
{
    uint32_t* pSlots = m_pChildIndex + size_t(Code) * m_ChildSlots;
    for (unsigned i = 0; i < m_ChildSlots; i++)
        pSlots[i] = kNoCode;
}

// The code of the string Code+Byte, or -1 when the dictionary does not hold it.
int VyrCompressionCodec::FindChild(unsigned Code, unsigned char Byte) const
{
    const uint32_t* pSlots = m_pChildIndex + size_t(Code) * m_ChildSlots;
    for (unsigned i = 0; i < m_ChildSlots; i++) {
        if (pSlots[i] == kNoCode)
            return -1; // an empty slot ends the children
        if (m_SuffixTable[pSlots[i]] == Byte)
            return int(pSlots[i]);
    }
    // Every slot is taken: the string may be one of the extensions beyond the slots.
    for (unsigned c = m_ClearCode + 2; c < m_NextFreeCode; c++) {
        if (m_PrefixTable[c] == Code && m_SuffixTable[c] == Byte)
            return int(c);
    }
    return -1;
}

void VyrCompressionCodec::AddChild(unsigned Code, unsigned NewCode)
{
    uint32_t* pSlots = m_pChildIndex + size_t(Code) * m_ChildSlots;
    for (unsigned i = 0; i < m_ChildSlots; i++) {
        if (pSlots[i] == kNoCode) {
            pSlots[i] = NewCode;
            return;
        }
    }
    // No slot left: the entry is found by the linear scan of FindChild.
}

void VyrCompressionCodec::AppendOutput(const unsigned char* pBytes, unsigned Count)
{
    memcpy(m_pOutputPtr, pBytes, Count);
    m_pOutputPtr += Count;
}

// Packs Code, Width bits, least-significant bit first behind the bits already written.
void VyrCompressionCodec::WriteCode(unsigned Code, unsigned Width)
{
    if (m_OutputLimit == 0)
        return;
    uint32_t Bits = uint32_t(Code) << m_BitPosition;
    unsigned BitsLeft = m_BitPosition + Width;
    while (BitsLeft > 0) {
        m_PackBuffer[m_ByteIndex] |= (unsigned char)Bits;
        Bits >>= 8;
        if (BitsLeft < 8) {
            m_BitPosition = BitsLeft; // the current byte is partly filled
            return;
        }
        BitsLeft -= 8;
        m_ByteIndex++;
        if (m_ByteIndex == sizeof(m_PackBuffer)) {
            // The staging buffer is full: move it to the output, unless the code stream is
            // no longer shorter than the input.
            if (uint64_t(m_CompressedSize) + sizeof(m_PackBuffer) >= m_OutputLimit) {
                m_OutputLimit = 0;
                return;
            }
            m_CompressedSize += sizeof(m_PackBuffer);
            AppendOutput(m_PackBuffer, sizeof(m_PackBuffer));
            memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
            m_ByteIndex = 0;
        }
    }
    m_BitPosition = 0;
}

// Moves the bytes in use (the partly filled one included) to the output.
void VyrCompressionCodec::FlushPackBuffer()
{
    if (m_OutputLimit == 0)
        return;
    const unsigned Count = m_ByteIndex + (m_BitPosition > 0 ? 1 : 0);
    if (uint64_t(m_CompressedSize) + Count >= m_OutputLimit) {
        m_OutputLimit = 0;
        return;
    }
    m_CompressedSize += Count;
    AppendOutput(m_PackBuffer, Count);
}

unsigned VyrCompressionCodec::Encode(const unsigned char* pData, unsigned Size, unsigned char*& pOut)
{
    pOut = nullptr;
    if (!VYR_ASSERT_MSG(pData != nullptr, "NULL pointer passed to compression codec"))
        return 0;
    if (!VYR_ASSERT_MSG(Size >= 2, "zero size data passed to compression codec"))
        return 0;

    delete[] m_pOutput;
    delete[] m_pChildIndex;
    m_pOutput = new (std::nothrow) unsigned char[Size];
    m_pChildIndex = new (std::nothrow) uint32_t[size_t(VYR_COMPRESS_MAX_CODES) * m_ChildSlots + 1];
    m_CompressedSize = 0;
    unsigned Result = 0;
    if (m_pOutput == nullptr || m_pChildIndex == nullptr)
        goto done;
    m_pOutputPtr = m_pOutput;
    m_OutputLimit = Size;

    ResetDictionary();
    memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
    m_ByteIndex = 0;
    m_BitPosition = 0;
    m_CurrentCode = kNoCode;
    m_CodeWidth = m_RootBits + 1;
    WriteCode(m_ClearCode, m_CodeWidth);

    for (unsigned i = 0; i < Size; i++) {
        const unsigned char b = pData[i];
        m_CurrentByte = b;
        if (b >= m_ClearCode) // a byte that fewer root bits cannot express
            goto done;
        if (m_CurrentCode == kNoCode) {
            m_CurrentCode = b;
            continue;
        }
        const int Found = FindChild(m_CurrentCode, b);
        if (Found >= 0) {
            m_CurrentCode = unsigned(Found);
        } else if (m_NextFreeCode == VYR_COMPRESS_MAX_CODES) {
            // Dictionary full: start over behind a clear code of the current width.
            WriteCode(m_CurrentCode, m_CodeWidth);
            ResetDictionary();
            WriteCode(m_ClearCode, m_CodeWidth);
            m_CodeWidth = m_RootBits + 1;
            m_CurrentCode = b;
        } else {
            m_PrefixTable[m_NextFreeCode] = m_CurrentCode;
            m_SuffixTable[m_NextFreeCode] = b;
            ClearChildren(m_NextFreeCode);
            AddChild(m_CurrentCode, m_NextFreeCode);
            WriteCode(m_CurrentCode, m_CodeWidth);
            m_CodeWidth = GetCodeLength(m_NextFreeCode);
            m_NextFreeCode++;
            m_CurrentCode = b;
        }
        if (m_OutputLimit == 0)
            goto done;
    }

    // The last string, then the end code. The decoder adds one more entry on reading the last
    // string, so the end code takes the width that entry leads to (it can be one bit wider
    // than the last string's code when the dictionary has just reached 512, 1024 or 2048).
    WriteCode(m_CurrentCode, m_CodeWidth);
    if (m_NextFreeCode < VYR_COMPRESS_MAX_CODES)
        m_CodeWidth = GetCodeLength(m_NextFreeCode);
    WriteCode(m_EndCode, m_CodeWidth);
    FlushPackBuffer();

    if (m_OutputLimit != 0 && m_CompressedSize != 0 &&
        m_CompressedSize <= 0xFFFFFFFFu - VYR_COMPRESS_HEADER_SIZE) {
        pOut = new (std::nothrow) unsigned char[m_CompressedSize + VYR_COMPRESS_HEADER_SIZE];
        if (pOut != nullptr) {
            memcpy(pOut, kMarker, sizeof(kMarker));
            PutLE32(pOut + 4, Size);
            memcpy(pOut + VYR_COMPRESS_HEADER_SIZE, m_pOutput, m_CompressedSize);
            Result = m_CompressedSize + VYR_COMPRESS_HEADER_SIZE;
        }
    }

done:
    delete[] m_pChildIndex;
    m_pChildIndex = nullptr;
    delete[] m_pOutput;
    m_pOutput = nullptr;
    m_pOutputPtr = nullptr;
    return Result;
}
