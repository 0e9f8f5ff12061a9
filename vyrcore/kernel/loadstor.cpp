// loadstor.cpp -- the save-game list file "gamelist.sav".
//
// The file image lives in memory whole. Entry i starts at byte 16 + 388 * i, so the first
// eight bytes of entry 0 share their place with the header's entry-size and header-size
// fields, and the last eight bytes of the file belong to no entry. A list is written back
// through a temporary file, so a failed write never destroys the previous list.
#include "vyrcore/kernel/loadstor.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/utils/paths.h"
#include "vyrcore/utils/safewrite.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds the slot's save path from the configured GamePath (or "." without an environment) and
// "game%04d.sav" numbered from one, so Index 0 gives "game0001.sav" and Index 8 gives
// "game0009.sav". If no path comes back, m_Filename stays unchanged.
void VyrLoadStoreInfo::SetDefaultFilename(int Index)
{
    char name[32];
    snprintf(name, sizeof(name), "game%04d.sav", Index + 1);
    VyrEnvironment* pEnv = VyrGetEnvironment();
    char* pLoadStoreListFilename = VyrMakeValidPathname(pEnv ? pEnv->Search("GamePath", ".") : ".", name, ".sav");
    if (!pLoadStoreListFilename)
        return;
    // A path of 256 characters or more fails the assertion and keeps the old name. A shorter one
    // is copied into a zeroed field, so it stays null-terminated. The temporary path is freed in
    // both cases.
    if (VYR_ASSERT_MSG(strlen(pLoadStoreListFilename) < VYR_LOADSTORE_FILENAME_LEN,
                       "strlen(pLoadStoreListFilename)<VYR_LOADSTORE_FILENAME_LEN")) {
        memset(m_Filename, 0, sizeof(m_Filename));
        memcpy(m_Filename, pLoadStoreListFilename, strlen(pLoadStoreListFilename));
    }
    free(pLoadStoreListFilename);
}

void VyrLoadStoreInfo::SetNickname(const char* pNickname)
{
    // The whole field is zeroed first, and at most 63 characters are copied, so the nickname
    // always ends in a null. A null argument leaves an empty nickname.
    memset(m_Nickname, 0, sizeof(m_Nickname));
    if (pNickname)
        strncpy(m_Nickname, pNickname, sizeof(m_Nickname) - 1);
}

// No image exists until LoadFromDisk or CreateNew succeeds. Every accessor checks m_pHeader for
// that.
VyrLoadStoreList::VyrLoadStoreList() : m_Mode(0), m_pHeader(nullptr), m_pFilename(nullptr), m_LoadStoreIndex(0) {}

VyrLoadStoreList::~VyrLoadStoreList()
{
    FreeImage();
    free(m_pFilename);
}

void VyrLoadStoreList::FreeImage()
{
    free(m_pHeader);
    // Resetting the pointer lets FreeImage run again, as it does from LoadFromDisk, CreateNew and
    // the destructor.
    m_pHeader = nullptr;
}

void VyrLoadStoreList::SetFilename(const char* pFilename)
{
    if (!VYR_ASSERT_MSG(pFilename != nullptr, "pFilename"))
        return;
    free(m_pFilename);
    m_pFilename = strdup(pFilename);
}

enumOK VyrLoadStoreList::LoadFromDisk()
{
    // The old image goes first, so after any failure below the list holds no image at all.
    FreeImage();
    if (!m_pFilename)
        return NOT_OK;
    const char* pWhy = nullptr;
    FILE* f = fopen(m_pFilename, "rb");
    long size = -1;
    if (f && fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    // The file size comes from seeking to the end. A failed open, seek or ftell reports the errno
    // text.
    if (!f || size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        pWhy = strerror(errno);
    } else if (size < VYR_LOADSTORE_HEADER_SIZE) {
        pWhy = "file too short";
    } else {
        // The header is checked before anything is allocated; then exactly the recorded size
        // is read, which is also what is written back.
        VyrLoadStoreHeader header;
        if (fread(&header, 1, VYR_LOADSTORE_HEADER_SIZE, f) != VYR_LOADSTORE_HEADER_SIZE) {
            pWhy = ferror(f) ? strerror(errno) : "file too short";
        } else if (memcmp(header.m_Magic, "GAME", 4) != 0) {
            pWhy = "not a savegame-list";
        } else if (header.m_TotalSize > uint32_t(size)) {
            pWhy = "recorded size exceeds the file";
        } else if (header.m_TotalSize < VYR_LOADSTORE_HEADER_SIZE) {
            // The list is written back with its recorded size: it must hold the header.
            pWhy = "recorded size is below the header size";
        } else if (uint64_t(VYR_LOADSTORE_ENTRY_OFFSET) + uint64_t(VYR_LOADSTORE_ENTRY_SIZE) * header.m_EntryCount >
                   header.m_TotalSize) {
            // Entries are addressed through the count: one that does not fit is refused.
            pWhy = "entry count does not fit the file size";
        } else if (!(m_pHeader = static_cast<VyrLoadStoreHeader*>(calloc(1, header.m_TotalSize)))) {
            pWhy = strerror(ENOMEM);
        } else {
            // For a list of the standard size this is 3516 - 24 = 3492 bytes, read in after the
            // header that has already been checked.
            size_t rest = size_t(header.m_TotalSize) - VYR_LOADSTORE_HEADER_SIZE;
            memcpy(m_pHeader, &header, VYR_LOADSTORE_HEADER_SIZE);
            // rest is zero only when the recorded size equals the header size. The entry check
            // then allows no entries, and nothing more is read.
            if (rest && fread(reinterpret_cast<char*>(m_pHeader) + VYR_LOADSTORE_HEADER_SIZE, 1, rest, f) != rest)
                pWhy = ferror(f) ? strerror(errno) : "file too short";
        }
    }
    if (f)
        fclose(f);
    if (pWhy) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "Cannot load savegame-list '%s': %s", m_pFilename, pWhy);
        FreeImage();
        return NOT_OK;
    }
    // A current index left from an earlier list that falls outside the new count is set back to 0.
    if (m_LoadStoreIndex < 0 || unsigned(m_LoadStoreIndex) >= m_pHeader->m_EntryCount)
        m_LoadStoreIndex = 0;
    return OK;
}

enumOK VyrLoadStoreList::CreateNew()
{
    if (!m_pFilename)
        return NOT_OK;
    FreeImage();
    // calloc zeroes the image, so nicknames and the unused tail start empty. The image is 3516
    // bytes: nine entries end at byte 16 + 388 * 9 = 3508.
    m_pHeader = static_cast<VyrLoadStoreHeader*>(calloc(1, VYR_LOADSTORE_FILE_SIZE));
    if (!m_pHeader)
        return NOT_OK;
    memcpy(m_pHeader->m_Magic, "GAME", 4);
    m_pHeader->m_Version = 1;
    m_pHeader->m_Reserved = 0;
    m_pHeader->m_EntryCount = VYR_LOADSTORE_ENTRY_COUNT;
    m_pHeader->m_TotalSize = VYR_LOADSTORE_FILE_SIZE;
    // Bytes 16 to 23 hold these two fields. The same bytes are entry 0's m_bInUse and the first
    // four bytes of its file name.
    m_pHeader->m_EntrySize = VYR_LOADSTORE_ENTRY_SIZE;
    m_pHeader->m_HeaderSize = VYR_LOADSTORE_HEADER_SIZE;
    for (unsigned i = 0; i < VYR_LOADSTORE_ENTRY_COUNT; i++) {
        VyrLoadStoreInfo* p = GetLoadStoreInfo(i);
        p->m_bInUse = 0;
        memset(p->m_Filename, 0, sizeof(p->m_Filename));
    }
    m_LoadStoreIndex = 0;
    return OK;
}

enumOK VyrLoadStoreList::WriteToDisk(int bForce)
{
    if (!m_pFilename || !m_pHeader)
        return NOT_OK;
    // Without bForce, a list in which no slot is in use is not written, and the call still returns
    // OK.
    if (!bForce) {
        unsigned used = 0;
        for (unsigned i = 0; i < m_pHeader->m_EntryCount; i++)
            used += GetLoadStoreInfo(i)->m_bInUse != 0;
        if (!used)
            return OK;
    }
    // Exactly m_TotalSize bytes are written, the same size LoadFromDisk read.
    if (VyrWriteFileSafely(m_pFilename, m_pHeader, m_pHeader->m_TotalSize) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "Cannot write savegame-list '%s': %s", m_pFilename,
                   strerror(errno));
        return NOT_OK;
    }
    return OK;
}

int VyrLoadStoreList::GetLoadStoreInfoCount() const { return m_pHeader ? int(m_pHeader->m_EntryCount) : 0; }

VyrLoadStoreInfo* VyrLoadStoreList::GetLoadStoreInfo(unsigned i)
{
    if (!m_pHeader)
        return nullptr;
    if (!VYR_ASSERT_MSG(i < m_pHeader->m_EntryCount, "i>=0 && i<m_pHeader->m_EntryCount"))
        return nullptr;
    // Entry i lies at 16 + 388 * i in the image, for example byte 792 for i = 2. LoadFromDisk has
    // already made sure every counted entry fits the recorded size.
    return reinterpret_cast<VyrLoadStoreInfo*>(reinterpret_cast<char*>(m_pHeader) + VYR_LOADSTORE_ENTRY_OFFSET +
                                               size_t(VYR_LOADSTORE_ENTRY_SIZE) * i);
}

VyrLoadStoreInfo* VyrLoadStoreList::GetLoadStoreInfo()
{
    if (!m_pHeader)
        return nullptr;
    if (!VYR_ASSERT_MSG(m_LoadStoreIndex >= 0 && unsigned(m_LoadStoreIndex) < m_pHeader->m_EntryCount,
                        "m_LoadStoreIndex>=0 && (unsigned int)m_LoadStoreIndex<m_pHeader->m_EntryCount"))
        return nullptr;
    return GetLoadStoreInfo(unsigned(m_LoadStoreIndex));
}

enumOK VyrLoadStoreList::SetLoadStoreInfo(unsigned i, const VyrLoadStoreInfo* pNewInfo)
{
    if (!VYR_ASSERT_MSG(pNewInfo != nullptr, "pNewInfo!=0"))
        return NOT_OK;
    if (!VYR_ASSERT_MSG(m_pHeader != nullptr && i < m_pHeader->m_EntryCount,
                        "m_pHeader!=0 && i>=0 && i<m_pHeader->m_EntryCount"))
        return NOT_OK;
    // The whole 388-byte record is copied, m_Unused included. memmove allows pNewInfo to be the
    // slot itself.
    memmove(GetLoadStoreInfo(i), pNewInfo, VYR_LOADSTORE_ENTRY_SIZE);
    return OK;
}

void VyrLoadStoreList::SetLoadStoreIndex(int i)
{
    if (!VYR_ASSERT_MSG(m_pHeader != nullptr, "m_pHeader!=0"))
        return;
    // An index that is out of range is refused, and the previous current slot stays selected.
    if (!VYR_ASSERT_MSG(i >= 0 && unsigned(i) < m_pHeader->m_EntryCount,
                        "i>=0 && (unsigned int)i<m_pHeader->m_EntryCount"))
        return;
    m_LoadStoreIndex = i;
}

int VyrLoadStoreList::IsCurrentInUse()
{
    // Unlike GetLoadStoreInfo(), this returns 0 silently when there is no image or the index is
    // out of range.
    if (!m_pHeader || m_LoadStoreIndex < 0 || unsigned(m_LoadStoreIndex) >= m_pHeader->m_EntryCount)
        return 0;
    return GetLoadStoreInfo()->m_bInUse != 0;
}

void VyrLoadStoreList::SetMode(int Mode)
{
    // Without an image, the mode is left unchanged.
    if (!VYR_ASSERT_MSG(m_pHeader != nullptr, "m_pHeader!=0"))
        return;
    m_Mode = Mode;
}
