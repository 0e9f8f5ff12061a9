// loadstor.h -- the save-game list: one 3516-byte file describing nine save slots (in use,
// save file name, nickname), held in memory whole and written back whole.
#ifndef VYR_LOADSTOR_H
#define VYR_LOADSTOR_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

#define VYR_LOADSTORE_FILENAME_LEN 256
#define VYR_LOADSTORE_NICKNAME_LEN 64
#define VYR_LOADSTORE_ENTRY_COUNT 9
#define VYR_LOADSTORE_ENTRY_SIZE 388
#define VYR_LOADSTORE_HEADER_SIZE 24
#define VYR_LOADSTORE_ENTRY_OFFSET 16  // entry i starts at 16 + 388 * i
#define VYR_LOADSTORE_FILE_SIZE 3516

// One slot, laid over the file image (little-endian).
struct VYR_EXPORT VyrLoadStoreInfo {
    uint32_t m_bInUse;                              // non-zero: the slot holds a saved game
    char m_Filename[VYR_LOADSTORE_FILENAME_LEN];    // the slot's save file
    char m_Nickname[VYR_LOADSTORE_NICKNAME_LEN];    // the player's name for it
    char m_Unused[64];

    // GamePath + "game%04d.sav" with Index + 1.
    void SetDefaultFilename(int Index);
    void SetNickname(const char* pNickname);
};
static_assert(sizeof(VyrLoadStoreInfo) == VYR_LOADSTORE_ENTRY_SIZE, "save slot record is 388 bytes");

// The file header. Its last two fields share their bytes with the start of entry 0.
struct VyrLoadStoreHeader {
    char m_Magic[4];         // "GAME"
    uint16_t m_Version;      // 1
    uint16_t m_Reserved;     // 0
    uint32_t m_EntryCount;   // 9
    uint32_t m_TotalSize;    // 3516
    uint32_t m_EntrySize;    // 388 in a fresh list; entry 0's data once entries are written
    uint32_t m_HeaderSize;   // 24 in a fresh list; entry 0's data once entries are written
};
static_assert(sizeof(VyrLoadStoreHeader) == VYR_LOADSTORE_HEADER_SIZE, "save list header is 24 bytes");

class VYR_EXPORT VyrLoadStoreList {
public:
    VyrLoadStoreList();
    ~VyrLoadStoreList();
    VyrLoadStoreList(const VyrLoadStoreList&) = delete;
    VyrLoadStoreList& operator=(const VyrLoadStoreList&) = delete;

    void SetFilename(const char* pFilename);
    const char* GetFilename() const { return m_pFilename; }
    enumOK LoadFromDisk();
    enumOK CreateNew();
    enumOK WriteToDisk(int bForce);

    int GetLoadStoreInfoCount() const;
    VyrLoadStoreInfo* GetLoadStoreInfo(unsigned i);
    VyrLoadStoreInfo* GetLoadStoreInfo();
    enumOK SetLoadStoreInfo(unsigned i, const VyrLoadStoreInfo* pNewInfo);
    void SetLoadStoreIndex(int i);
    int GetLoadStoreIndex() const { return m_LoadStoreIndex; }
    int IsCurrentInUse();
    void SetMode(int Mode);
    int GetMode() const { return m_Mode; }

private:
    void FreeImage();

    int m_Mode;
    VyrLoadStoreHeader* m_pHeader;  // the whole file image
    char* m_pFilename;
    int m_LoadStoreIndex;
};

#endif
