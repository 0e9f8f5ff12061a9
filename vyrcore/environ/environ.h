// environ.h -- the configuration environment: NAME=VALUE pairs read from one .ini file.
// Builds on the reporting macros; read by every module through the Search forms.
#ifndef VYR_ENVIRON_H
#define VYR_ENVIRON_H

#include "vyrcore/vyrobj/vyrdefs.h"

class VYR_EXPORT VyrEnvironment {
public:
    VyrEnvironment();
    ~VyrEnvironment();

    enumOK Create();
    enumOK Destroy();
    void Clear();
    enumOK Load(const char* pFilename);
    enumOK Insert(char* pLine);
    const char* Search(const char* pName);
    const char* Search(const char* pName, const char* pFallback);
    int Search(const char* pName, int Fallback);
    int SearchSwitch(const char* pName, int Fallback);
    void Dump();

    int GetListSize() const { return m_ListSize; }
    int GetLineCount() const { return m_LineCount; }
    const char* GetFilename() const { return m_pFilename; }

private:
    // The stored value of a name (upper-cased for the match), without a trace.
    const char* Find(const char* pName);

    struct Item {
        char* Name;
        char* Value;
        Item* pNext;
    };
    int m_ListSize;
    Item* m_pList;
    Item* m_pLast;
    char* m_pFilename;
    int m_LineCount;
};

extern VYR_EXPORT VyrEnvironment* global_pEnvironment;
VYR_EXPORT VyrEnvironment* VyrGetEnvironment();

#endif
