// vyrobj.cpp -- run-time classes and plug-in libraries.
//
// Types link themselves into one list from static initialisers, so a module's classes are
// known the moment it is loaded. A class that lives in a plug-in is known in advance only by
// its library record; the first request for it loads the library once, and the library's own
// static initialisers then register the class. A library is tried once: a failure is reported
// once and later requests fail silently. Class names compare without regard to ASCII case.
#include "vyrcore/vyrobj/vyrobj.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/utils/paths.h"

#include <errno.h>
#include <string.h>
#include <strings.h>
#include <time.h>

// Heads of the two singly linked lists of registered types and library records. New entries go in
// front, so a walk visits them newest first.
VyrObjectType* VyrObjectType::static_pHead = nullptr;
VyrObjectLib* VyrObjectLib::static_pHead = nullptr;

// The root type. It is the only one allowed without a base type. It has no factory, so
// CreateObject on it yields null, and no log file name, so Log on it writes nothing.
static VyrObjectType static_VyrObjectType("VyrObject", nullptr, nullptr, nullptr);
VyrObjectType* VyrObject::m_pClassType = &static_VyrObjectType;

namespace {
// Yields 0 when either name is null, so a type or library record without a name never matches.
int SameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }
}  // namespace

// --- VyrObjectType ---------------------------------------------------------------------------

VyrObjectType::VyrObjectType(const char* pClassName, VyrObjectType* pBaseType, VyrObject* (*pfnFactory)(),
                             const char* pLogFilename)
    : m_pNext(nullptr), m_pBaseType(pBaseType), m_pClassName(pClassName), m_pfnFactory(pfnFactory),
      m_bCorrupt(0), m_pLogFile(nullptr), m_pLogFilename(pLogFilename), m_pDefaultLogFilename(pLogFilename), m_CreatedCount(0), m_DestroyedCount(0)
{
    // A log file name may be absent, but not empty.
    VYR_ASSERT_MSG(pLogFilename == nullptr || *pLogFilename != 0, "pLogFilename==0 || *pLogFilename!=0");
    if (!pClassName) {
        VYR_ASSERT_MSG(false, "NULL class name");
        return;
    }
    // Only "VyrObject" may lack a base type; every other type must name one, since the IsKindOf
    // walks end at the root.
    if (!pBaseType && strcmp(pClassName, "VyrObject") != 0) {
        VYR_ASSERT_MSG(false, "NULL base class info");
        return;
    }
    // The duplicate test runs without loading libraries, because this runs from static
    // initialisers. A name differing only in ASCII case counts as a duplicate.
    if (GetType(pClassName, 0)) {
        VYR_ASSERT_MSG(false, "VyrObject class is already defined");
        return;
    }
    if (!*pClassName) {
        VYR_ASSERT_MSG(false, "invalid class name");
        return;
    }
    // Only a type that passed every check is linked in; a refused one exists but GetType never
    // finds it.
    m_pNext = static_pHead;
    static_pHead = this;
}

VyrObjectType::~VyrObjectType() { CloseLogFile(); }

void VyrObjectType::CloseLogFile()
{
    if (m_pLogFile) {
        fprintf(m_pLogFile, "End of %s protocol.\n", m_pClassName);
        fclose(m_pLogFile);
        m_pLogFile = nullptr;
    }
}

// Restoring the default name lets a type whose Log gave up (switch off or open failure cleared the
// name) try logging again on its next Log call.
void VyrObjectType::CloseLogFiles()
{
    for (VyrObjectType* pType = static_pHead; pType; pType = pType->m_pNext) {
        pType->CloseLogFile();
        pType->m_pLogFilename = pType->m_pDefaultLogFilename;
    }
}

VyrObjectType* VyrObjectType::GetType(const char* pClassName, int bLoadLibrary)
{
    if (!pClassName) {
        VYR_ASSERT_MSG(false, "NULL pClassName in VyrObjectType::GetType()");
        return nullptr;
    }
    for (VyrObjectType* p = static_pHead; p; p = p->m_pNext) {
        // A corrupt type is refused and reported on every lookup, not just the first.
        if (SameName(p->m_pClassName, pClassName)) {
            if (p->m_bCorrupt) {
                VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                           "Class '%s' was found in the system, but is refused since it appears to be corrupted",
                           p->m_pClassName);
                return nullptr;
            }
            return p;
        }
    }
    if (!bLoadLibrary)
        return nullptr;
    VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(pClassName);
    if (!pLib)
        return nullptr;
    // Marking the record CLASSMISSING makes later requests fail silently, since LoadLib refuses
    // any state but NOTLOADED.
    if (pLib->GetLibState() == VYR_OBJECTLIB_LOADED) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Library \"%s\" is already loaded, but class '%s' is not in it",
                   pLib->GetLibName(), pClassName);
        pLib->SetLibState(VYR_OBJECTLIB_CLASSMISSING);
        return nullptr;
    }
    // LoadLib returns NOT_OK without a report when the library was already tried; this gives the
    // once-only failure report.
    if (pLib->LoadLib() != OK)
        return nullptr;
    // Loading the library ran its static initialisers, which should have registered the class. The
    // search is repeated with bLoadLibrary 0 so it cannot recurse into another load.
    VyrObjectType* pType = GetType(pClassName, 0);
    if (pType)
        return pType;
    pLib->SetLibState(VYR_OBJECTLIB_CLASSMISSING);
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
               "The class '%s' was not in '%s': incremental linker screw-up? -> rebuild project!", pClassName,
               pLib->GetLibName());
    return nullptr;
}

VyrObject* VyrObjectType::CreateObject()
{
    // Types without a factory, such as the root, cannot be instantiated by name.
    if (!m_pfnFactory)
        return nullptr;
    VyrObject* pObject = m_pfnFactory();
    // The factory must produce this type or a type derived from it.
    VYR_ASSERT_MSG(pObject == nullptr || pObject->IsKindOf(this), "pObject==0 || pObject->IsKindOf(this)");
    return pObject;
}

int VyrObjectType::IsKindOf(const VyrObjectType* pInfo) const
{
    // VYR_ASSERT_MSG yields the tested condition, so a null pInfo gives 0 here.
    if (!VYR_ASSERT_MSG(pInfo != nullptr, "pInfo"))
        return 0;
    // Matches by pointer identity along the base chain. For a chain C, B, root, asking for B
    // succeeds on the second step and asking for an unrelated type walks to the root and yields 0.
    for (const VyrObjectType* p = this; p; p = p->m_pBaseType)
        if (p == pInfo)
            return 1;
    return 0;
}

int VyrObjectType::IsKindOf(const char* pClassName) const
{
    if (!pClassName)
        return 0;
    // Same walk as above, by case-insensitive name. Asking for "vyrobject" therefore succeeds for
    // every registered type, since each chain ends at the root.
    for (const VyrObjectType* p = this; p; p = p->m_pBaseType)
        if (SameName(p->m_pClassName, pClassName))
            return 1;
    return 0;
}

int VyrObjectType::IsInstanceOf(const char* pClassName) const
{
    if (!m_pClassName || !pClassName) {
        VYR_ASSERT_MSG(false, "invalid VyrObject run-time class");
        return 0;
    }
    // Unlike IsKindOf, base classes do not count; only the type's own name matches.
    return SameName(m_pClassName, pClassName);
}

void VyrObjectType::MarkAsCorrupt()
{
    // From now on GetType refuses this class by name. Pointers to the type obtained earlier keep
    // working.
    m_bCorrupt = 1;
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Class \"%s\" is being marked as corrupt.", m_pClassName);
}

// --- VyrObjectLib ----------------------------------------------------------------------------

VyrObjectLib::VyrObjectLib(const char* pClassName, const char* pLibName, const char* pRequiredLibName)
    : m_pNext(nullptr), m_pLibName(pLibName), m_pRequiredLibName(pRequiredLibName), m_pClassName(pClassName),
      m_State(VYR_OBJECTLIB_NOTLOADED)
{
    if (!pClassName) {
        VYR_ASSERT_MSG(false, "NULL class name");
        return;
    }
    if (!pLibName) {
        VYR_ASSERT_MSG(false, "NULL library name");
        return;
    }
    // An empty name is kept out of GetObjectLib, which asserts on it; the empty case is reported
    // separately below.
    if (*pClassName && GetObjectLib(pClassName)) {
        VYR_ASSERT_MSG(false, "VyrObject lib is already registered");
        return;
    }
    if (!*pClassName) {
        VYR_ASSERT_MSG(false, "invalid class name");
        return;
    }
    if (!*pLibName) {
        VYR_ASSERT_MSG(false, "invalid library name");
        return;
    }
    m_pNext = static_pHead;
    static_pHead = this;
}

VyrObjectLib* VyrObjectLib::GetObjectLib(const char* pClassName)
{
    if (!pClassName || !*pClassName) {
        VYR_ASSERT_MSG(false, "NULL pClassName in VyrObjectLib::GetType()");
        return nullptr;
    }
    for (VyrObjectLib* p = static_pHead; p; p = p->m_pNext)
        if (SameName(p->m_pClassName, pClassName))
            return p;
    return nullptr;
}

enumOK VyrObjectLib::LoadLib()
{
    // Only a record that was never tried may load. NOTFOUND, LOADFAILED, LOADED and CLASSMISSING
    // all return NOT_OK at once and without a report.
    if (!m_pLibName || !*m_pLibName || m_State != VYR_OBJECTLIB_NOTLOADED)
        return NOT_OK;
    char path[1024];
    // On failure the path buffer still holds what was tried; the report shows it.
    if (!VyrPlatformSearchLibrary(m_pLibName, path, int(sizeof(path)))) {
        m_State = VYR_OBJECTLIB_NOTFOUND;
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE,
                   "Warning: dynamic link library '%s' for class '%s' does not exist (tried: %s)", m_pLibName,
                   m_pClassName, path);
        return NOT_OK;
    }
    // The required library is only searched for, so that a missing dependency is reported by name;
    // only the main library is loaded here.
    if (m_pRequiredLibName && *m_pRequiredLibName) {
        char required[1024];
        if (!VyrPlatformSearchLibrary(m_pRequiredLibName, required, int(sizeof(required)))) {
            m_State = VYR_OBJECTLIB_NOTFOUND;
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE,
                       "Warning: required DLL '%s' for '%s' for class '%s' does not exist (tried: %s)",
                       m_pRequiredLibName, m_pLibName, m_pClassName, required);
            return NOT_OK;
        }
    }
    if (VyrPlatformLoadLibrary(path)) {
        m_State = VYR_OBJECTLIB_LOADED;
        return OK;
    }
    m_State = VYR_OBJECTLIB_LOADFAILED;
    VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_NOTICE, "Cannot load library '%s' for class '%s' (error: %d)", m_pLibName,
               m_pClassName, VyrPlatformGetLastError());
    return NOT_OK;
}

// --- VyrObject -------------------------------------------------------------------------------

VyrObject::VyrObject() { m_pClassType->VyrObjectCreated(); }

// A copy counts as a new object, so created and destroyed counts stay balanced.
VyrObject::VyrObject(const VyrObject&) { m_pClassType->VyrObjectCreated(); }

VyrObject::~VyrObject() { m_pClassType->VyrObjectDestroyed(); }

int VyrObject::IsKindOf(const VyrObjectType* pInfo) const
{
    if (!VYR_ASSERT_MSG(pInfo != nullptr, "pInfo"))
        return 0;
    // Uses the type that GetVyrObjectType reports for this object.
    VyrObjectType* pType = GetVyrObjectType();
    if (!VYR_ASSERT_MSG(pType != nullptr, "pClassInfo"))
        return 0;
    return pType->IsKindOf(pInfo);
}

int VyrObject::IsKindOf(const char* pClassName) const
{
    VyrObjectType* pType = GetVyrObjectType();
    if (!pType || !pClassName) {
        VYR_ASSERT_MSG(false, "invalid VyrObject run-time class");
        return 0;
    }
    return pType->IsKindOf(pClassName);
}

int VyrObject::IsInstanceOf(const char* pClassName) const
{
    VyrObjectType* pType = GetVyrObjectType();
    if (!pType || !pClassName) {
        VYR_ASSERT_MSG(false, "invalid VyrObject run-time class");
        return 0;
    }
    return pType->IsInstanceOf(pClassName);
}

const char* VyrObject::GetTypeName() const
{
    VyrObjectType* pType = GetVyrObjectType();
    // Never returns null; a missing type or name gives an empty string.
    return pType && pType->GetTypeName() ? pType->GetTypeName() : "";
}

FILE* VyrObject::GetLogFile() const
{
    VyrObjectType* pType = GetVyrObjectType();
    return pType ? pType->GetLogFile() : nullptr;
}

const char* VyrObject::GetLogFilename() const
{
    VyrObjectType* pType = GetVyrObjectType();
    return pType && pType->GetLogFilename() ? pType->GetLogFilename() : "";
}

void VyrObject::Log(const char* pText) const
{
    if (!pText)
        return;
    VyrObjectType* pType = GetVyrObjectType();
    if (!pType)
        return;
    // The log file is opened lazily, on the first Log call for the type, and is kept in the type
    // and shared by all its objects.
    if (!pType->GetLogFile()) {
        const char* pLogName = pType->GetLogFilename();
        if (!pLogName)
            return;
        VyrEnvironment* pEnv = VyrGetEnvironment();
        if (!pEnv)
            return;
        char key[300];
        // The switch is named after the type, e.g. "<TypeName>Logging". When the switch is off,
        // clearing the name makes every later call return early at the null-name test until
        // CloseLogFiles restores it.
        snprintf(key, sizeof(key), "%sLogging", pType->GetTypeName());
        if (!pEnv->SearchSwitch(key, 0)) {
            pType->SetLogFilename(nullptr);
            return;
        }
        char path[700];
        const char* pDir = pEnv->Search("LOGGINGPATH", ".");
        size_t dirLen = strlen(pDir);
        // A "/" is added only when the directory is non-empty and does not already end in a
        // separator. With the default "." the path starts "./".
        snprintf(path, sizeof(path), "%s%s", pDir, (dirLen && !VyrIsPathSeparator(pDir[dirLen - 1])) ? "/" : "");
        // The base name of the log file name: after the last separator, up to the first '.',
        // at most 8 characters.
        const char* pBase = pLogName;
        for (const char* p = pLogName; *p; p++)
            if (VyrIsPathSeparator(*p))
                pBase = p + 1;
        // Example: a log name "out/render.trace.txt" gives base "render.trace.txt", baseLen 6 and
        // the file "./render.log". A base "abcdefghij.x" is cut to "abcdefgh.log".
        size_t baseLen = strcspn(pBase, ".");
        if (baseLen > 8)
            baseLen = 8;
        size_t used = strlen(path);
        snprintf(path + used, sizeof(path) - used, "%.*s.log", int(baseLen), pBase);
        FILE* f = VyrOpenFile(path, "w");
        if (!f) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "%s cannot open file '%s' for logging (%s)",
                       pType->GetTypeName(), path, strerror(errno));
            // Clearing the name means an unopenable file is reported once, not on every call.
            pType->SetLogFilename(nullptr);
            return;
        }
        if (FILE* pDebugLog = VyrTraceFile(-1)) {
            fprintf(pDebugLog, "%s logging accesses in '%s'.\n", "VyrObject::Log()", path);
            fflush(pDebugLog);
        }
        time_t now = time(nullptr);
        const char* pNow = ctime(&now);
        // ctime's text ends in a newline; the fallback keeps the header's line count.
        fprintf(f, "Start of %s protocol.\n%s\n", pType->GetTypeName(), pNow ? pNow : "\n");
        fprintf(f, "\n----------------------------------------------------------\n");
        pType->SetLogFile(f);
    }
    fprintf(pType->GetLogFile(), "%s", pText);
    // Flushing after each entry keeps the protocol complete even if the process ends abruptly.
    fflush(pType->GetLogFile());
}

VyrObject* VyrCreateObject(const char* pClassName)
{
    // Loads a plug-in library when needed. The result is null when the class is unknown, corrupt,
    // its library fails, or it has no factory.
    VyrObjectType* pType = VyrObjectType::GetType(pClassName, 1);
    return pType ? pType->CreateObject() : nullptr;
}
