// vyrobj.h -- run-time classes: types registered by name, creation by name, and the table of
// plug-in libraries that are loaded the first time one of their classes is asked for.
#ifndef VYR_VYROBJ_H
#define VYR_VYROBJ_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdio.h>

class VyrObject;

// One static record per class that can be found by name.
class VYR_EXPORT VyrObjectType {
public:
    VyrObjectType(const char* pClassName, VyrObjectType* pBaseType, VyrObject* (*pfnFactory)(),
                  const char* pLogFilename);
    ~VyrObjectType();

    static VyrObjectType* GetType(const char* pClassName, int bLoadLibrary);
    VyrObject* CreateObject();
    int IsKindOf(const VyrObjectType* pInfo) const;
    int IsKindOf(const char* pClassName) const;
    int IsInstanceOf(const char* pClassName) const;

    const char* GetTypeName() const { return m_pClassName; }
    VyrObjectType* GetBaseType() const { return m_pBaseType; }
    int IsCorrupt() const { return m_bCorrupt; }
    void MarkAsCorrupt();
    FILE* GetLogFile() const { return m_pLogFile; }
    void SetLogFile(FILE* pFile) { m_pLogFile = pFile; }
    const char* GetLogFilename() const { return m_pLogFilename; }
    void SetLogFilename(const char* pName) { m_pLogFilename = pName; }
    // The engine's shutdown: closes every class protocol and lets each class ask its logging
    // switch again, so a later start in the same process logs as its own configuration says.
    static void CloseLogFiles();
    void VyrObjectCreated() { m_CreatedCount++; }
    void VyrObjectDestroyed() { m_DestroyedCount++; }
    unsigned GetCreatedCount() const { return m_CreatedCount; }
    unsigned GetDestroyedCount() const { return m_DestroyedCount; }
    VyrObjectType* GetNext() const { return m_pNext; }

    static VyrObjectType* static_pHead;

private:
    VyrObjectType* m_pNext;
    VyrObjectType* m_pBaseType;
    const char* m_pClassName;
    VyrObject* (*m_pfnFactory)();
    int m_bCorrupt;
    FILE* m_pLogFile;
    const char* m_pLogFilename;
    const char* m_pDefaultLogFilename;  // as registered
    unsigned m_CreatedCount;
    unsigned m_DestroyedCount;

    // Ends this class's protocol, if one is open.
    void CloseLogFile();
};

enum enumVyrObjectLibState {
    VYR_OBJECTLIB_NOTLOADED = 0,
    VYR_OBJECTLIB_LOADED = 1,
    VYR_OBJECTLIB_NOTFOUND = 2,
    VYR_OBJECTLIB_LOADFAILED = 3,
    VYR_OBJECTLIB_CLASSMISSING = 4
};

// One static record per plug-in class: which library holds it, which system library it needs.
class VYR_EXPORT VyrObjectLib {
public:
    VyrObjectLib(const char* pClassName, const char* pLibName, const char* pRequiredLibName);

    static VyrObjectLib* GetObjectLib(const char* pClassName);
    enumOK LoadLib();
    const char* GetTypeName() const { return m_pClassName; }
    const char* GetLibName() const { return m_pLibName; }
    const char* GetRequiredLibName() const { return m_pRequiredLibName; }
    enumVyrObjectLibState GetLibState() const { return m_State; }
    void SetLibState(enumVyrObjectLibState State) { m_State = State; }

    static VyrObjectLib* static_pHead;

private:
    VyrObjectLib* m_pNext;
    const char* m_pLibName;
    const char* m_pRequiredLibName;
    const char* m_pClassName;
    enumVyrObjectLibState m_State;
};

// The root of every class that can be created by name.
class VYR_EXPORT VyrObject {
public:
    VyrObject();
    VyrObject(const VyrObject&);
    VyrObject& operator=(const VyrObject&) { return *this; }
    // Virtual so that an object made by name is always deleted through its own destructor.
    virtual ~VyrObject();

    // Type look-ups (IsKindOf, GetTypeName, Log), at any time. Base: null; VYR_DECLARE_CLASS
    // answers the class's own record.
    virtual VyrObjectType* GetVyrObjectType() const { return nullptr; }
    // The kernel's keep-alive pass, for an object registered with UpdateRegister once its period
    // has passed, on the play-loop thread; it may unregister itself. Base: nothing. Pair:
    // UpdateRegister / UpdateUnregister.
    virtual void VyrCallback(void*) {}

    int IsKindOf(const VyrObjectType* pInfo) const;
    int IsKindOf(const char* pClassName) const;
    int IsInstanceOf(const char* pClassName) const;
    const char* GetTypeName() const;
    FILE* GetLogFile() const;
    const char* GetLogFilename() const;
    void Log(const char* pText) const;

    static VyrObjectType* m_pClassType;
};

VYR_EXPORT VyrObject* VyrCreateObject(const char* pClassName);

// Inside a class body: the static type record, the factory and the type accessor.
#define VYR_DECLARE_CLASS(Class)                                                              \
public:                                                                                       \
    static VyrObjectType* m_pClassType;                                                       \
    static VyrObject* DynamicCreateFunc();                                                    \
    VyrObjectType* GetVyrObjectType() const override { return m_pClassType; }

// In the class's source file: registers the class at load time. LogName names its protocol
// file ("World" gives World.log); null for a class that writes none.
#define VYR_IMPLEMENT_CLASS(Class, Base, LogName)                                             \
    VyrObject* Class::DynamicCreateFunc() { return new Class; }                               \
    static VyrObjectType static_##Class##Type(#Class, Base::m_pClassType,                     \
                                              &Class::DynamicCreateFunc, LogName);            \
    VyrObjectType* Class::m_pClassType = &static_##Class##Type;

// The same for a class that cannot be created by name (abstract or needing arguments).
#define VYR_IMPLEMENT_CLASS_NOFACTORY(Class, Base, LogName)                                   \
    VyrObject* Class::DynamicCreateFunc() { return nullptr; }                                 \
    static VyrObjectType static_##Class##Type(#Class, Base::m_pClassType, nullptr, LogName);  \
    VyrObjectType* Class::m_pClassType = &static_##Class##Type;

#endif
