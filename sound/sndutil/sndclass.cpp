// sndclass.cpp -- the wave, MIDI stream and sound reference checks of VyrSoundClass, and the
// sound file reader. Every offset is checked against the length of the image in 64 bits before
// a byte is read. Builds on the reporting macros and the platform's file-name lookup.
#include "sound/sndutil/sndclass.h"

#include "vyrcore/error/report.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// Checks only the RIFF header, in order, and each check makes sure its own bytes exist before
// reading them. It returns 1 only for "RIFF" at 0, "WAVE" at 8, "fmt " at 12 and a format size of
// at least 16 at 16. Any other input reports a warning and returns 0, so GetFormat may read offset
// 16 without a length check of its own.
int VyrSoundClass::IsWave(const void* pImage, uint32_t imageLen)
{
    if (!VYR_ASSERT_MSG(pImage != 0, "Cannot check NULL image"))
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(pImage);
    if (imageLen < 4 || memcmp(p, "RIFF", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "no RIFF file");
        return 0;
    }
    if (imageLen < 12 || memcmp(p + 8, "WAVE", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "no WAVE file");
        return 0;
    }
    if (imageLen < 16 || memcmp(p + 12, "fmt ", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong 'fmt ' marker in wave file");
        return 0;
    }
    // A format size of 16 or more, once GetFormat has checked that the chunk fits, makes the
    // format tag, channels, rate and byte rate (offsets 20 to 31) readable.
    if (imageLen < 20 || VyrReadU32(p + 16) < 16) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong 'cksizeFormat' in wave file (<16)");
        return 0;
    }
    return 1;
}

enumOK VyrSoundClass::GetFormat(const void* pImage, uint32_t imageLen, VyrWaveFormat& format)
{
    // The format is cleared first, so every NOT_OK return leaves it all zero.
    memset(&format, 0, sizeof(format));
    if (!VYR_ASSERT_MSG(pImage != 0, "Cannot analyze NULL image"))
        return NOT_OK;
    if (!VYR_ASSERT_MSG(IsWave(pImage, imageLen), "Cannot analyze non-WAVE files"))
        return NOT_OK;
    const uint8_t* p = static_cast<const uint8_t*>(pImage);
    const uint64_t len = imageLen;
    const uint32_t formatSize = VyrReadU32(p + 16);
    // The format chunk itself must be there, with its pad byte when its size is odd.
    if (20 + uint64_t(formatSize) > len) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong chunk size in wave file");
        return NOT_OK;
    }
    const uint16_t formatTag = VyrReadU16(p + 20);
    const uint16_t channels = VyrReadU16(p + 22);
    const uint32_t samplesPerSec = VyrReadU32(p + 24);
    const uint32_t avgBytesPerSec = VyrReadU32(p + 28);

    // The chunk walk starts after the format chunk and its pad byte: a size of 16 gives 36, a size
    // of 17 gives 20 + 17 + 1 = 38.
    uint64_t pos = 20 + uint64_t(formatSize) + (formatSize & 1);
    // Each step needs a whole 8-byte chunk header inside the image. Positions are kept in 64 bits,
    // so a chunk size near 4 GiB cannot wrap them back into the image.
    for (;;) {
        if (pos + 8 > len) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong chunk position in wave file");
            return NOT_OK;
        }
        const uint32_t chunkSize = VyrReadU32(p + pos + 4);
        // A zero-sized chunk is rejected whatever its type, the data chunk included.
        const bool isData = memcmp(p + pos, "data", 4) == 0;
        // A data chunk that claims too much is cut below; any other chunk must fit.
        if (chunkSize == 0 || (chunkSize > len && !isData)) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong chunk size in wave file");
            return NOT_OK;
        }
        if (isData)
            break;
        // Skips the header, the body and the pad byte: a 5-byte chunk at 36 moves pos to 36 + 8 +
        // 5 + 1 = 50.
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
        // A chunk that ends exactly at the end of the image leaves no room for a data chunk, so
        // the walk fails here.
        if (pos >= len) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "wrong chunk position in wave file");
            return NOT_OK;
        }
    }
    const uint64_t dataStart = pos + 8;
    // Cannot underflow, because the loop left only once pos + 8 <= len.
    const uint64_t available = len - dataStart;
    uint64_t dataLen = VyrReadU32(p + pos + 4);
    // A data size under 4 or past the image is replaced by all the bytes that are left, with a
    // warning only: with len 100, dataStart 44 and a claimed 1000, dataLen becomes 56.
    if (dataLen < 4 || dataLen > available) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "WARNING: invalid data size in wave file, fixing it!");
        dataLen = available;
    }
    // The mismatch only warns. With dataStart 44, dataLen 55 and len 100 the odd pad byte explains
    // the extra byte, so nothing is reported. m_ImageLen takes this implied end.
    const uint64_t implied = dataStart + dataLen;
    // The pad byte after an odd data chunk belongs to the image.
    if (implied != len && !(dataLen & 1 && implied + 1 == len))
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "WARNING: invalid image size (%d) in wave file, fixing it! (-> %d byte)", int(len), int(implied));

    if (channels != 1 && channels != 2) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid number of channels in wave file");
        return NOT_OK;
    }
    if (samplesPerSec == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "invalid samples per second in WAVEFORMAT of wave file");
        return NOT_OK;
    }
    if (avgBytesPerSec == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid bytes per second in WAVEFORMAT of wave file");
        return NOT_OK;
    }
    // The sample size comes from the byte rate, so a wrong bits-per-sample field is harmless.
    const uint64_t bits = uint64_t(avgBytesPerSec) * 8 / samplesPerSec / channels;
    // Only tag 1 passes. Channels, rate and byte rate are checked first, so their reports come
    // before this one.
    if (formatTag != 1) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING,
                   "invalid format tag %d in WAVEFORMAT of wave file (only PCM is played)", int(formatTag));
        return NOT_OK;
    }
    // Example: 44100 Hz stereo with a byte rate of 176400 gives 176400 * 8 / 44100 / 2 = 16. The
    // integer division truncates, so a byte rate a little off (176401) still yields 16.
    if (bits != 8 && bits != 16) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid bits per sample in WAVEFORMAT of wave file (%d)",
                   int(bits > 0x7FFFFFFF ? 0x7FFFFFFF : bits));
        return NOT_OK;
    }
    const uint64_t frameBytes = uint64_t(channels) * bits / 8;
    // Trims to whole frames (1, 2 or 4 bytes). With 4-byte frames, 55 becomes 52, and a remainder
    // of 3 bytes becomes 0, which fails below.
    dataLen -= dataLen % frameBytes;
    if (dataLen == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "no samples in wave file");
        return NOT_OK;
    }
    // m_pData points into the caller's image, so the image must outlive the format. m_DataLen fits
    // 32 bits because dataLen never exceeds imageLen.
    format.m_pData = p + dataStart;
    format.m_DataLen = uint32_t(dataLen);
    format.m_Channels = channels;
    // Rates above INT_MAX are clamped so the int field cannot overflow.
    format.m_SamplesPerSec = int(samplesPerSec > 0x7FFFFFFF ? 0x7FFFFFFF : samplesPerSec);
    format.m_BitsPerSample = int(bits);
    format.m_ImageLen = uint32_t(implied);
    return OK;
}

enumVyrSoundType VyrSoundClass::CheckSoundType(const void* pData, uint32_t size, char* pName, int nameSize)
{
    // An empty name comes back on every return that does not name a file.
    if (pName && nameSize > 0)
        pName[0] = 0;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // RIFF input needs 12 bytes. "WAVE" means a static wave and "MIDS" a MIDI stream. Any other
    // RIFF type returns none without a report.
    if (p && size >= 4 && memcmp(p, "RIFF", 4) == 0) {
        if (size < 12)
            return VYR_SOUNDTYPE_NONE;
        VYR_TRACE(0, "dwDataLen=%i\n", int(VyrReadU32(p + 4)));
        if (memcmp(p + 8, "WAVE", 4) == 0)
            return VYR_SOUNDTYPE_STATICWAVE;
        if (memcmp(p + 8, "MIDS", 4) == 0)
            return VYR_SOUNDTYPE_MIDISTREAM;
        return VYR_SOUNDTYPE_NONE;
    }
    // Only non-RIFF data without the reference magic is reported.
    if (!p || size < 4 || memcmp(p, VYR_SOUNDREF_MAGIC, 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Invalid sound Format (no 'RIFF' or 'SMAN')");
        return VYR_SOUNDTYPE_NONE;
    }
    enumVyrSoundType type = VYR_SOUNDTYPE_NONE;
    uint32_t nameOffset = 0;
    // The 5-byte stream marker is tried before the 6-byte static one. Each comparison is guarded
    // by its own length.
    if (size >= 4 + 5 && memcmp(p + 4, VYR_SOUNDREF_STREAM, 5) == 0) {
        type = VYR_SOUNDTYPE_STREAMEDWAVE;
        nameOffset = VYR_SOUNDREF_STREAM_NAMEOFFSET;
    } else if (size >= 4 + 6 && memcmp(p + 4, VYR_SOUNDREF_STATIC, 6) == 0) {
        type = VYR_SOUNDTYPE_STATICWAVE;
        nameOffset = VYR_SOUNDREF_STATIC_NAMEOFFSET;
    } else {
        return VYR_SOUNDTYPE_NONE;
    }
    if (pName && nameSize > 0) {
        int n = 0;
        // Copying stops at the end of the resource, at NUL, CR or LF, after VYR_SOUNDREF_NAMEMAX
        // characters, or at nameSize - 1 so the terminator fits: nameSize 4 and "abcdef" give
        // "abc". A name offset at or past size gives an empty name.
        for (uint32_t i = nameOffset; i < size && n < VYR_SOUNDREF_NAMEMAX && n < nameSize - 1; i++) {
            const char c = char(p[i]);
            if (c == 0 || c == '\r' || c == '\n')
                break;
            pName[n++] = c;
        }
        pName[n] = 0;
    }
    return type;
}

// Reads the events of one stream buffer into the sequence; false on the first that does not fit.
static bool ReadStreamBuffer(const uint8_t* p, uint32_t length, bool withStreamID, uint32_t& tick,
                             std::vector<VyrMidiEvent>& events)
{
    // Each header holds the delta, then the stream ID when present, then the event word, so the
    // word is always the last four bytes: offset 8 with the ID, offset 4 without.
    const uint32_t headerLen = withStreamID ? 12 : 8;
    uint64_t pos = 0;
    while (pos < length) {
        if (pos + headerLen > length)
            return false;
        const uint32_t delta = VyrReadU32(p + pos);
        const uint32_t word = VyrReadU32(p + pos + headerLen - 4);
        pos += headerLen;
        // tick is absolute across all buffers because it is passed by reference. A sum past 32
        // bits fails instead of wrapping, so event ticks never decrease.
        const uint64_t next = uint64_t(tick) + delta;
        if (next > 0xFFFFFFFFu)
            return false;
        tick = uint32_t(next);
        if (word & VYR_MEVT_F_LONG) {
            // Parameter bytes (system exclusive, comments) are skipped, padded to four.
            const uint64_t paramLen = (uint64_t(word & 0xFFFFFFu) + 3) & ~uint64_t(3);
            if (pos + paramLen > length)
                return false;
            pos += paramLen;
            continue;
        }
        VyrMidiEvent e;
        e.m_Tick = tick;
        // The mask drops the flag bits. Only short messages, tempo and nop are kept, but the
        // deltas of skipped events still advance tick.
        e.m_Type = uint8_t((word >> 24) & 0x3F);
        e.m_Data = word & 0xFFFFFFu;
        if (e.m_Type == VYR_MEVT_SHORTMSG || e.m_Type == VYR_MEVT_TEMPO || e.m_Type == VYR_MEVT_NOP)
            events.push_back(e);
    }
    return true;
}

// Resets the sequence, then scans the top-level chunks after the 12-byte header for the first "fmt
// " of at least 12 bytes and the first "data". It checks the time division, reads the buffer count
// and then each buffer in turn. After every buffer it appends the running event count to
// m_BufferEnds, which the sequencer uses to tell buffer ends.
enumOK VyrSoundClass::ParseMidiStream(const void* pImage, uint32_t imageLen, VyrMidiSequence& sequence)
{
    sequence = VyrMidiSequence();
    const uint8_t* p = static_cast<const uint8_t*>(pImage);
    if (!p || imageLen < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "MIDS", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioDescend() failed to find 'MIDS' chunk");
        return NOT_OK;
    }
    const uint64_t len = imageLen;
    const uint8_t* pFormat = nullptr;
    const uint8_t* pData = nullptr;
    uint32_t dataSize = 0;
    for (uint64_t pos = 12; pos + 8 <= len;) {
        const uint32_t chunkSize = VyrReadU32(p + pos + 4);
        // The scan stops at the first chunk that overruns, so chunks behind it are never searched.
        if (pos + 8 + chunkSize > len)
            break;  // a chunk that runs past the end is not read
        if (memcmp(p + pos, "fmt ", 4) == 0 && chunkSize >= 12 && !pFormat)
            pFormat = p + pos + 8;
        else if (memcmp(p + pos, "data", 4) == 0 && !pData) {
            pData = p + pos + 8;
            dataSize = chunkSize;
        }
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    if (!pFormat) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioDescend() failed to find 'fmt ' chunk");
        return NOT_OK;
    }
    sequence.m_TimeFormat = VyrReadU32(pFormat);
    sequence.m_MaxBuffer = VyrReadU32(pFormat + 4);
    sequence.m_Flags = VyrReadU32(pFormat + 8);
    const uint32_t division = sequence.m_TimeFormat & 0xFFFF;
    // A zero division is rejected, and so is an SMPTE division with zero ticks per frame; either
    // would make the sequencer's samples-per-tick computation divide by zero.
    if (division == 0 || (division & 0x8000 && ((division & 0xFF) == 0 || (division >> 8) == 0x80))) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid time format %u in Midi stream",
                   sequence.m_TimeFormat);
        return NOT_OK;
    }
    if (!pData) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioDescend() failed to find 'data' chunk");
        return NOT_OK;
    }
    if (dataSize < 4) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioRead() failed to read number of buffers");
        return NOT_OK;
    }
    // Example: a 20-byte data chunk allows at most (20 - 4) / 8 = 2 buffers.
    const uint32_t count = VyrReadU32(pData);
    // Each buffer has at least its 8-byte header, so the count is bounded by the chunk.
    if (count == 0 || uint64_t(count) * 8 > uint64_t(dataSize) - 4) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioRead() read only %d bytes (not %d as required)",
                   int(dataSize - 4), count == 0 ? 8 : int(uint64_t(count) * 8 > 0x7FFFFFFF ? 0x7FFFFFFF : count * 8));
        return NOT_OK;
    }
    // With VYR_MIDS_NOSTREAMID set, event headers are 8 bytes instead of 12.
    const bool withStreamID = !(sequence.m_Flags & VYR_MIDS_NOSTREAMID);
    uint64_t pos = 4;
    uint32_t tick = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (pos + 8 > dataSize) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioRead() read only %d bytes (not %d as required)",
                       int(dataSize - pos), 8);
            return NOT_OK;
        }
        // The second word of each 8-byte buffer header is the buffer's byte length.
        const uint32_t bytes = VyrReadU32(pData + pos + 4);
        pos += 8;
        if (pos + bytes > dataSize) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "mmioRead() read only %d bytes (not %d as required)",
                       int(dataSize - pos), int(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes));
            return NOT_OK;
        }
        if (!ReadStreamBuffer(pData + pos, bytes, withStreamID, tick, sequence.m_Events)) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "invalid event in Midi buffer %d", int(i));
            return NOT_OK;
        }
        // An empty buffer repeats the previous end value.
        sequence.m_BufferEnds.push_back(uint32_t(sequence.m_Events.size()));
        pos += bytes;
    }
    return OK;
}

// Maps errno values to sound file codes; any value not listed becomes VYR_SNDFILE_UNKNOWN.
static enumVyrSoundFileError FileErrorOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return VYR_SNDFILE_ACCESSDENIED;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return VYR_SNDFILE_PATHNOTFOUND;
    case EISDIR:
        return VYR_SNDFILE_INVALIDFILE;
    case EMFILE:
    case ENFILE:
        return VYR_SNDFILE_TOOMANYOPENFILES;
    case ETXTBSY:
    case EBUSY:
        return VYR_SNDFILE_SHARINGVIOLATION;
    case EIO:
    case ESTALE:
    case EHOSTUNREACH:
        return VYR_SNDFILE_NETWORKERROR;
    case EFBIG:
    case EOVERFLOW:
        return VYR_SNDFILE_BADFORMAT;
    default:
        return VYR_SNDFILE_UNKNOWN;
    }
}

// Resolves the name through the platform into a 1024-byte path, opens the file, rejects
// directories and measures the file by seeking to its end. It then reads the whole file into a
// malloc'd block one byte longer than the data. On failure it returns null with error set; size is
// set only on success.
uint8_t* VyrSoundClass::ReadFile(const char* pFilename, uint32_t& size, enumVyrSoundFileError& error)
{
    size = 0;
    error = VYR_SNDFILE_OK;
    char path[1024];
    if (!pFilename || !VyrPlatformResolveFileName(pFilename, path, int(sizeof(path)))) {
        error = VYR_SNDFILE_PATHNOTFOUND;
        return nullptr;
    }
    FILE* pFile = fopen(path, "rb");
    if (!pFile) {
        error = FileErrorOf(errno);
        return nullptr;
    }
    uint8_t* pBlock = nullptr;
    long length = -1;
    struct stat info;
    // fopen can succeed on a directory, so fstat catches that case and sets EISDIR while length
    // stays -1.
    if (fstat(fileno(pFile), &info) == 0 && S_ISDIR(info.st_mode))
        errno = EISDIR;
    else if (fseek(pFile, 0, SEEK_END) == 0)
        length = ftell(pFile);
    if (length < 0 || fseek(pFile, 0, SEEK_SET) != 0) {
        // A zero errno falls back to EISDIR, which maps to VYR_SNDFILE_INVALIDFILE.
        error = FileErrorOf(errno ? errno : EISDIR);
    } else if (uint64_t(length) >= 0x7FFFFFFFu) {
        error = VYR_SNDFILE_BADFORMAT;  // larger than any sound the engine keeps in memory
    } else {
        pBlock = static_cast<uint8_t*>(malloc(size_t(length) + 1));
        if (!pBlock) {
            error = VYR_SNDFILE_UNKNOWN;
        } else if (fread(pBlock, 1, size_t(length), pFile) != size_t(length)) {
            // A short read without a stream error (for example, a file that shrank) counts as an
            // invalid file.
            error = ferror(pFile) ? FileErrorOf(errno ? errno : EIO) : VYR_SNDFILE_INVALIDFILE;
            free(pBlock);
            pBlock = nullptr;
        } else {
            size = uint32_t(length);
        }
    }
    fclose(pFile);
    return pBlock;
}

// Gives the code's constant name as text for reports; any code not listed, VYR_SNDFILE_OK
// included, gives "unknown".
const char* VyrSoundClass::GetFileErrorName(enumVyrSoundFileError error)
{
    switch (error) {
    case VYR_SNDFILE_ACCESSDENIED:
        return "MMIOERR_ACCESSDENIED";
    case VYR_SNDFILE_INVALIDFILE:
        return "MMIOERR_INVALIDFILE";
    case VYR_SNDFILE_NETWORKERROR:
        return "MMIOERR_NETWORKERROR";
    case VYR_SNDFILE_PATHNOTFOUND:
        return "MMIOERR_PATHNOTFOUND";
    case VYR_SNDFILE_SHARINGVIOLATION:
        return "MMIOERR_SHARINGVIOLATION";
    case VYR_SNDFILE_TOOMANYOPENFILES:
        return "MMIOERR_TOOMANYOPENFILES";
    case VYR_SNDFILE_BADFORMAT:
        return "ERROR_BAD_FORMAT";
    default:
        return "unknown";
    }
}

int32_t VyrSoundClass::VolumeToGain(int volume)
{
    if (volume <= -10000)
        return 0;
    if (volume >= 0)
        return 65536;
    return int32_t(lround(65536.0 * pow(10.0, volume / 2000.0)));
}
