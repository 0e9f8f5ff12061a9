// compress.h -- VyrCompressionCodec: LZW compression of resources into self-describing
// compressed blocks and their expansion. Builds on the run-time classes (vyrobj) and the
// keep-alive hook (enginobj).
//
// A compressed block (all numbers little-endian):
//   offset 0  4 bytes  marker "COD" followed by a zero byte
//   offset 4  u32      uncompressed size in bytes (never 0 in a valid block)
//   offset 8  ...      LZW code stream: 8 root bits (codes 0-255 are the byte values), clear
//                      code 256, end code 257, first free code 258, largest code 4095; codes
//                      9 to 12 bits wide, packed least-significant bit first; the stream starts
//                      with a clear code and ends with the end code.
// This is the LZW of the GIF image format without GIF's sub-block framing.
//
// A caller that holds a block of BlockSize bytes read from disk:
//   if (VyrCompressionCodec::IsCompressed(pBlock, BlockSize)) {
//       unsigned Size = VyrCompressionCodec::GetOriginalSize(pBlock);  // needs BlockSize >= 8
//       unsigned char* pData = codec.Decode(pBlock, BlockSize);        // null: corrupt block
//       ... delete[] pData;
//   }
// Buffers returned by Decode and Encode are allocated with new[] and belong to the caller,
// who releases them with delete[].
#ifndef VYR_COMPRESS_H
#define VYR_COMPRESS_H

#include "vyrcore/vyrobj/vyrobj.h"

#include <stdint.h>

#define VYR_COMPRESS_HEADER_SIZE 8u      // marker + uncompressed size
#define VYR_COMPRESS_CHILD_SLOTS 15u     // child slots per code used by the engine and tools
                                         // (a parameter of the class; the encoder finds
                                         // strings through a hash table whatever its value)
#define VYR_COMPRESS_ROOT_BITS 8u        // bits of a root code (one byte)
#define VYR_COMPRESS_MAX_CODES 4096u     // dictionary size; also the "no code" value

class VYR_EXPORT VyrCompressionCodec : public VyrObject {
    VYR_DECLARE_CLASS(VyrCompressionCodec)

public:
    // The codec made by name: 15 child slots per code and 8 root bits.
    VyrCompressionCodec();
    VyrCompressionCodec(unsigned ChildSlots, unsigned RootBits);
    ~VyrCompressionCodec() override;
    VyrCompressionCodec(const VyrCompressionCodec&) = delete;
    VyrCompressionCodec& operator=(const VyrCompressionCodec&) = delete;

    // Nonzero when the first four bytes are the compression marker (pData must hold 4 bytes).
    static unsigned IsCompressed(const unsigned char* pData);
    // The same for a block of BlockSize bytes: zero when the block is too short for a marker.
    static unsigned IsCompressed(const unsigned char* pData, unsigned BlockSize);
    // The uncompressed size stored in a block that IsCompressed accepts (8 bytes readable).
    static unsigned GetOriginalSize(const unsigned char* pData);

    // Expands a compressed block of BlockSize bytes (header included). Returns a new buffer
    // of GetOriginalSize(pData) bytes, or null when the block is not a valid compressed block:
    // no marker, size 0, a stream that is truncated, holds a code the dictionary does not
    // have yet, or yields more or fewer bytes than the stored size. Never reads past
    // BlockSize bytes nor writes past the uncompressed size.
    unsigned char* Decode(const unsigned char* pData, unsigned BlockSize);

    // Compresses Size bytes into a new block (header included) and returns its size, or 0
    // when no block is made: null data, fewer than 2 bytes, out of memory, or a code stream
    // that is not strictly shorter than the input ("no gain, no block"). pOut receives the
    // block or null.
    unsigned Encode(const unsigned char* pData, unsigned Size, unsigned char*& pOut);

    unsigned GetChildSlots() const { return m_ChildSlots; }
    unsigned GetRootBits() const { return m_RootBits; }
    // Bytes of code stream produced by the latest Encode (header not counted; 0 when it made
    // no block).
    unsigned GetCompressedSize() const { return m_CompressedSize; }

private:
    // Number of bits needed for Code: 12 if bit 11 is set, 11 if bit 10, ... 4 if bit 3,
    // otherwise 3.
    static unsigned GetCodeLength(unsigned Code);
    friend struct VyrCompressionCodecTestAccess;

    void ResetDictionary();
    // The encoder's dictionary index: an open-addressed hash table from (prefix code, byte) to
    // the code of that string, allocated per Encode.
    int FindChild(unsigned Code, unsigned char Byte, unsigned& Slot) const;
    void AddChild(unsigned Code, unsigned char Byte, unsigned NewCode, unsigned Slot);
    // Appends Code, Width bits wide, least-significant bit first; false once the stream would
    // no longer be shorter than the input. FlushCodes writes the bits still held.
    bool WriteCode(unsigned Code, unsigned Width);
    bool FlushCodes();

    unsigned m_ChildSlots;
    unsigned m_RootBits;
    unsigned m_ClearCode;
    unsigned m_EndCode;
    unsigned m_CodeWidth;
    unsigned m_CodeMask;
    unsigned m_NextFreeCode;
    unsigned m_PreviousCode;
    uint32_t m_PrefixTable[VYR_COMPRESS_MAX_CODES];
    unsigned char m_SuffixTable[VYR_COMPRESS_MAX_CODES];
    unsigned char m_DecodeStack[VYR_COMPRESS_MAX_CODES];
    uint32_t* m_pHashKeys;     // generation << 20 | prefix << 8 | byte per slot
    uint16_t* m_pHashCodes;    // the code stored in the slot
    unsigned char* m_pOutput;  // the code stream, at most m_OutputLimit bytes
    unsigned m_CompressedSize; // bytes of code stream written
    unsigned m_OutputLimit;    // the input size; the stream must stay below it
    uint64_t m_BitBuffer;      // bits not yet written, the oldest lowest
    unsigned m_BitCount;
    uint32_t m_Generation;     // of the dictionary since the last reset, in the hash keys
    unsigned m_CurrentCode;
};

#endif
