// vyrobj_test.cpp -- run-time classes: registration checks, look-up by name, kinds, creation,
// the per-class protocol files, and loading a class's plug-in library on first demand (the
// test plug-in libvyrtestplugin.so sits beside this program).
#include "tests/support/support.h"
#include "vyrcore/debug/debug.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/vyrobj/vyrobj.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

class VyrTestBase : public VyrObject {
    VYR_DECLARE_CLASS(VyrTestBase)
};
// The log file name comes from this source path: the protocol test expects "VeryLong.log", so the
// base name "VeryLongName" is cut to eight characters and ".log" replaces ".src".
VYR_IMPLEMENT_CLASS(VyrTestBase, VyrObject, "C:\\src\\kernel\\VeryLongName.src")

class VyrTestDerived : public VyrTestBase {
    VYR_DECLARE_CLASS(VyrTestDerived)
};
VYR_IMPLEMENT_CLASS(VyrTestDerived, VyrTestBase, "tests/derived.cpp")

class VyrTestAbstract : public VyrObject {
    VYR_DECLARE_CLASS(VyrTestAbstract)
};
// Registered without a factory, so VyrCreateObject gives null for it without any report.
VYR_IMPLEMENT_CLASS_NOFACTORY(VyrTestAbstract, VyrObject, nullptr)

// Plug-in classes known only by their library record.
static VyrObjectLib static_PluginLib("VyrTestPluginObject", "vyrtestplugin.dll", nullptr);
// The library exists and loads, but this class is not in it, which drives the CLASSMISSING state.
static VyrObjectLib static_NotInPluginLib("VyrTestNotInPlugin", "vyrtestplugin.dll", nullptr);
// No such library exists anywhere, which drives the NOTFOUND state and its one warning.
static VyrObjectLib static_GhostLib("VyrTestGhost", "vyrnosuchplugin.dll", nullptr);
// The library itself exists, but the system library it requires does not, so loading stops before
// the plug-in is opened.
static VyrObjectLib static_NeedyLib("VyrTestNeedy", "vyrtestplugin.dll", "vyrnosuchsystem.dll");
// The file the test writes under this library name is not a shared library, which drives the
// LOADFAILED state.
static VyrObjectLib static_BrokenLib("VyrTestBroken", "vyrbrokenplugin.dll", "");

namespace {
// A configuration environment for the protocol tests, removed again at the end.
}  // namespace

TEST(VyrObjectType, RegistrationRefusesBadRecords)
{
    RecordingHook hook;
    struct Case {
        const char* pName;
        VyrObjectType* pBase;
        const char* pExpected;
    } cases[] = {
        {nullptr, VyrObject::m_pClassType, "NULL class name"},
        {"VyrTestOrphan", nullptr, "NULL base class info"},
        {"vyrtestbase", VyrObject::m_pClassType, "VyrObject class is already defined"},
        {"", VyrObject::m_pClassType, "invalid class name"},
    };
    for (const Case& c : cases) {
        hook.Clear();
        // Each refused record is expected to raise exactly one assertion and not to become the
        // head of the global type list.
        VyrObjectType type(c.pName, c.pBase, nullptr, nullptr);
        EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, c.pExpected)) << c.pExpected << "\n" << hook.All();
        EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
        // The refused record must not be linked in; if it were, the list would point at a stack
        // object once the loop iteration ends.
        EXPECT_NE(&type, VyrObjectType::static_pHead);
    }
    // The first registration of a name stays the one that is found.
    EXPECT_EQ(VyrTestBase::m_pClassType, VyrObjectType::GetType("VyrTestBase", 0));

    // An empty log file name is a programming error, but the class itself is fine.
    hook.Clear();
    // Allocated on the heap and never deleted, because the type list keeps pointing to it after
    // the test.
    VyrObjectType* pType = new VyrObjectType("VyrTestEmptyLog", VyrObject::m_pClassType, nullptr, "");
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "pLogFilename==0 || *pLogFilename!=0")) << hook.All();
    EXPECT_EQ(pType, VyrObjectType::GetType("VyrTestEmptyLog", 0));  // stays in the list for good
}

TEST(VyrObjectLib, RegistrationRefusesBadRecords)
{
    RecordingHook hook;
    struct Case {
        const char* pClass;
        const char* pLib;
        const char* pExpected;
    } cases[] = {
        {nullptr, "x.dll", "NULL class name"},
        {"VyrTestX", nullptr, "NULL library name"},
        {"vyrtestghost", "other.dll", "VyrObject lib is already registered"},
        {"", "x.dll", "invalid class name"},
        {"VyrTestY", "", "invalid library name"},
    };
    for (const Case& c : cases) {
        hook.Clear();
        // The duplicate case differs from the registered "VyrTestGhost" only in case, so duplicate
        // detection ignores case.
        VyrObjectLib lib(c.pClass, c.pLib, nullptr);
        EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, c.pExpected)) << c.pExpected << "\n" << hook.All();
        EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
        EXPECT_NE(&lib, VyrObjectLib::static_pHead);
    }
    // Lookup ignores case as well: "VYRTESTGHOST" finds the record registered as "VyrTestGhost".
    EXPECT_EQ(&static_GhostLib, VyrObjectLib::GetObjectLib("VYRTESTGHOST"));
    EXPECT_EQ(nullptr, VyrObjectLib::GetObjectLib("VyrTestNobody"));
    hook.Clear();
    EXPECT_EQ(nullptr, VyrObjectLib::GetObjectLib(""));
    // An empty class name asserts, and the message names VyrObjectLib::GetType() as the method
    // that raised it.
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "NULL pClassName in VyrObjectLib::GetType()"));
}

TEST(VyrObjectType, LookupKindsAndCreation)
{
    RecordingHook hook;
    // The second argument is 1 here and 0 where a plug-in class must not be loaded; with 1, a miss
    // falls back to loading the class's library.
    VyrObjectType* pDerived = VyrObjectType::GetType("vyrtestderived", 1);
    ASSERT_EQ(VyrTestDerived::m_pClassType, pDerived);
    EXPECT_EQ(VyrTestBase::m_pClassType, pDerived->GetBaseType());
    EXPECT_TRUE(pDerived->IsKindOf(VyrObject::m_pClassType));
    EXPECT_TRUE(pDerived->IsKindOf("VYRTESTBASE"));
    EXPECT_FALSE(VyrTestBase::m_pClassType->IsKindOf(pDerived));
    EXPECT_TRUE(pDerived->IsInstanceOf("VyrTestDerived"));
    EXPECT_FALSE(pDerived->IsInstanceOf("VyrTestBase"));

    // The counts are read before creating an object so the test checks by how much they change,
    // whatever earlier tests created.
    unsigned created = VyrObject::m_pClassType->GetCreatedCount();
    unsigned destroyed = VyrObject::m_pClassType->GetDestroyedCount();
    VyrObject* pObject = VyrCreateObject("VYRTESTDERIVED");
    ASSERT_NE(nullptr, pObject);
    EXPECT_STREQ("VyrTestDerived", pObject->GetTypeName());
    EXPECT_TRUE(pObject->IsKindOf(VyrTestBase::m_pClassType));
    EXPECT_TRUE(pObject->IsKindOf("vyrobject"));
    EXPECT_FALSE(pObject->IsInstanceOf("VyrTestBase"));
    delete pObject;
    // Objects are counted on the root type only.
    EXPECT_EQ(created + 1, VyrObject::m_pClassType->GetCreatedCount());
    EXPECT_EQ(destroyed + 1, VyrObject::m_pClassType->GetDestroyedCount());
    // The derived type's own counter stays at zero, because creation and destruction count only on
    // the root type.
    EXPECT_EQ(0u, pDerived->GetCreatedCount());

    // A class without factory, and a class nobody knows, give null without a word.
    EXPECT_EQ(nullptr, VyrCreateObject("VyrTestAbstract"));
    EXPECT_EQ(nullptr, VyrCreateObject("VyrTestNobody"));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // Unlike VyrCreateObject for an unknown name, a null name is treated as a programming error
    // and asserts.
    EXPECT_EQ(nullptr, VyrObjectType::GetType(nullptr, 1));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "NULL pClassName in VyrObjectType::GetType()"));
}

TEST(VyrObject, KindTestsOnBadArgumentsAssert)
{
    RecordingHook hook;
    // Kind tests on a plain VyrObject all assert, because it has no type record to compare
    // against.
    VyrObject plain;  // the root class has no type of its own
    VyrTestBase base;
    struct Case {
        int result;
        const char* pExpected;
    } cases[] = {
        {plain.IsKindOf("VyrObject"), "invalid VyrObject run-time class"},
        {plain.IsInstanceOf("VyrObject"), "invalid VyrObject run-time class"},
        {plain.IsKindOf(VyrObject::m_pClassType), "pClassInfo"},
        {base.IsKindOf(static_cast<const VyrObjectType*>(nullptr)), "pInfo"},
        {base.IsKindOf(static_cast<const char*>(nullptr)), "invalid VyrObject run-time class"},
        {base.IsInstanceOf(nullptr), "invalid VyrObject run-time class"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, c.result) << c.pExpected;
    // Each of the six bad calls returns 0 and leaves exactly one assertion.
    ASSERT_EQ(6u, hook.Entries.size()) << hook.All();
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(VYR_DIALOG_ASSERTION, hook.Entries[i].Kind);
        EXPECT_NE(std::string::npos, hook.Entries[i].Text.find(cases[i].pExpected)) << hook.Entries[i].Text;
    }
    EXPECT_STREQ("", plain.GetTypeName());
    EXPECT_STREQ("", plain.GetLogFilename());
    EXPECT_EQ(nullptr, plain.GetLogFile());
}

namespace {
VyrObject* MakeWrongObject() { return new VyrTestBase; }
}  // namespace

TEST(VyrObjectType, FactoryOfAnotherClassIsAsserted)
{
    RecordingHook hook;
    // Static, because registration links the record into a global list that must stay valid after
    // the test; its factory returns a VyrTestBase, which is not a kind of the type it is
    // registered as.
    static VyrObjectType static_Liar("VyrTestLiar", VyrObject::m_pClassType, &MakeWrongObject, nullptr);
    VyrObject* pObject = VyrCreateObject("VyrTestLiar");
    // The mismatch only asserts: the wrong object is still handed out, so the caller still owns it
    // and deletes it.
    EXPECT_NE(nullptr, pObject);  // handed out all the same
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "pObject==0 || pObject->IsKindOf(this)")) << hook.All();
    delete pObject;
}

TEST(VyrObjectLog, ProtocolFileIsNamedAfterTheSourceBaseName)
{
    RecordingHook hook;
    TempDir dir;
    // The switch is given with spaces around "=", and the "logs" subfolder does not exist
    // beforehand, yet the file is found there afterwards, so the folder is created on first use.
    ScopedEnvironment env({"VyrTestBaseLogging = on", "LOGGINGPATH=" + dir.Path() + "/logs"});
    VyrDebugCenter debug;
    FILE* pDebugLog = tmpfile();
    ASSERT_NE(nullptr, pDebugLog);
    // The debug center's dump file receives a one-line note naming the protocol file, which is
    // read back below.
    debug.DebugDumpFile = pDebugLog;
    global_pDebugCenter = &debug;

    VyrTestBase object;
    object.Log("first line\n");
    // A null text is ignored: the file ends with the two real lines only.
    object.Log(nullptr);
    object.Log("second line\n");
    global_pDebugCenter = nullptr;
    debug.DebugDumpFile = nullptr;

    std::string path = dir.Path() + "/logs/VeryLong.log";
    ASSERT_TRUE(FileExists(path)) << hook.All();
    std::string text = ReadFileText(path);
    EXPECT_EQ(0u, text.find("Start of VyrTestBase protocol.\n")) << text;
    // After the start line, the file holds a blank line, a rule of 58 dashes and then the logged
    // lines.
    std::string rule = "\n\n" + std::string(58, '-') + "\nfirst line\nsecond line\n";
    EXPECT_NE(std::string::npos, text.find(rule)) << text;
    // The rule and the two lines must come last, so nothing is written after them.
    EXPECT_EQ(text.size(), text.find(rule) + rule.size()) << text;

    rewind(pDebugLog);
    char line[600] = "";
    ASSERT_NE(nullptr, fgets(line, sizeof(line), pDebugLog));
    EXPECT_EQ("VyrObject::Log() logging accesses in '" + path + "'.\n", std::string(line));
    fclose(pDebugLog);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrObjectLog, SwitchOffOrNoEnvironmentWritesNothing)
{
    RecordingHook hook;
    TempDir dir;
    // Before any environment exists, the first Log call does not decide anything, and the log file
    // name is still the raw source path.
    VyrTestDerived object;
    // Without an environment nothing is decided yet.
    object.Log("too early\n");
    EXPECT_STREQ("tests/derived.cpp", object.GetLogFilename());
    {
        ScopedEnvironment env({"LOGGINGPATH=" + dir.Path()});
        object.Log("switch is off\n");
        // Once the switch is found to be off, the file name is cleared to "", which marks the
        // protocol as off.
        EXPECT_STREQ("", object.GetLogFilename());
    }
    // Off for good: the switch is not looked up again.
    ScopedEnvironment env({"VyrTestDerivedLogging=on", "LOGGINGPATH=" + dir.Path()});
    // The switch is now on in the environment, but the earlier decision stands, so no file
    // appears.
    object.Log("still off\n");
    EXPECT_FALSE(FileExists(dir.File("derived.log")));
    EXPECT_EQ(nullptr, object.GetLogFile());
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrObjectLog, UnopenableFileTurnsTheProtocolOff)
{
    RecordingHook hook;
    TempDir dir;
    std::string blocker = dir.Write("blocker", "a file where a directory should be");
    // LOGGINGPATH points below a regular file, so opening the protocol file must fail.
    ScopedEnvironment env({"VyrTestBaseLogging=TRUE", "LOGGINGPATH=" + blocker + "/"});
    VyrTestBase object;
    object.Log("lost\n");
    // The failure is reported once, with the full path it tried, and the protocol is then switched
    // off.
    EXPECT_EQ(1, hook.Count("VyrTestBase cannot open file '" + blocker + "/VeryLong.log' for logging (")) << hook.All();
    EXPECT_STREQ("", object.GetLogFilename());
    hook.Clear();
    // Once the protocol is off, later calls are silent.
    object.Log("lost again\n");
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

// --- plug-in libraries loaded on first demand -------------------------------------------------

TEST(VyrObjectLib, ClassIsLoadedFromItsLibraryOnFirstDemand)
{
    RecordingHook hook;
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestPluginObject", 0));
    // Before any demand, the class is unknown and its library record has not been touched.
    EXPECT_EQ(VYR_OBJECTLIB_NOTLOADED, static_PluginLib.GetLibState());

    // Creating the object by name, in any case, loads the library; its static initialiser
    // registers the class, which is then found and created.
    VyrObject* pObject = VyrCreateObject("vyrtestpluginobject");
    ASSERT_NE(nullptr, pObject) << hook.All();
    EXPECT_TRUE(pObject->IsInstanceOf("VyrTestPluginObject"));
    EXPECT_EQ(VYR_OBJECTLIB_LOADED, static_PluginLib.GetLibState());
    delete pObject;
    EXPECT_NE(nullptr, VyrObjectType::GetType("VyrTestPluginObject", 0));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrObjectLib, MissingLibraryIsReportedOnce)
{
    RecordingHook hook;
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestGhost", 1));
    // The message names every file that was tried: the program's folder (where libvyrcore
    // lies too, so it is tried once) and the system's search.
    std::string program = VyrPlatformGetModuleFileName();
    std::string folder = program.substr(0, program.rfind('/'));
    // On this platform "vyrnosuchplugin.dll" is tried as "libvyrnosuchplugin.so", first in the
    // program's folder and then through the system's library search; the message lists both.
    EXPECT_EQ(1, hook.Count("VyrObjectLib::LoadLib() Warning: dynamic link library 'vyrnosuchplugin.dll' for class "
                            "'VyrTestGhost' does not exist (tried: " +
                            folder + "/libvyrnosuchplugin.so, libvyrnosuchplugin.so on the system's library path)"))
        << hook.All();
    EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
    EXPECT_EQ(VYR_OBJECTLIB_NOTFOUND, static_GhostLib.GetLibState());
    // The record now says NOTFOUND, so a later demand gives null without trying again or reporting
    // again.
    EXPECT_EQ(nullptr, VyrCreateObject("VyrTestGhost"));
    EXPECT_EQ(1u, hook.Entries.size()) << hook.All();

    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestNeedy", 1));
    EXPECT_EQ(1, hook.Count("Warning: required DLL 'vyrnosuchsystem.dll' for 'vyrtestplugin.dll' for class "
                            "'VyrTestNeedy' does not exist"))
        << hook.All();
    // A missing required library marks the plug-in's record NOTFOUND, just as a missing plug-in
    // does.
    EXPECT_EQ(VYR_OBJECTLIB_NOTFOUND, static_NeedyLib.GetLibState());
    // The required library was missing, so the plug-in was not loaded.
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestPluginObject", 0));
}

TEST(VyrObjectLib, LibraryThatCannotBeLoaded)
{
    RecordingHook hook;
    TempDir dir;
    dir.Write("libvyrbrokenplugin.so", "this is not a shared library");
    // VYR_PLUGIN_PATH makes the folder holding the bogus file a place where libraries are looked
    // for.
    setenv("VYR_PLUGIN_PATH", dir.Path().c_str(), 1);
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestBroken", 1));
    EXPECT_EQ(1, hook.Count("Cannot load library 'vyrbrokenplugin.dll' for class 'VyrTestBroken' (error: ")) << hook.All();
    EXPECT_EQ(VYR_OBJECTLIB_LOADFAILED, static_BrokenLib.GetLibState());
    hook.Clear();
    // A LOADFAILED record is not retried, so the second lookup is silent.
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestBroken", 1));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrObjectLib, ClassMissingFromALoadedLibrary)
{
    RecordingHook hook;
    // The library loads, but registering its classes does not add this one, so the record is set
    // to CLASSMISSING with one report.
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestNotInPlugin", 1));
    EXPECT_EQ(1, hook.Count("VyrObjectType::GetType() The class 'VyrTestNotInPlugin' was not in 'vyrtestplugin.dll': "
                            "incremental linker screw-up? -> rebuild project!"))
        << hook.All();
    EXPECT_EQ(VYR_OBJECTLIB_CLASSMISSING, static_NotInPluginLib.GetLibState());
    // The library really was loaded: its own class registered itself.
    EXPECT_NE(nullptr, VyrObjectType::GetType("VyrTestPluginObject", 0));

    // A library recorded as loaded that lacks the class.
    hook.Clear();
    // Forcing the state to LOADED reaches the branch for a library that is already loaded, which
    // reports separately and also ends in CLASSMISSING.
    static_NotInPluginLib.SetLibState(VYR_OBJECTLIB_LOADED);
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestNotInPlugin", 1));
    EXPECT_EQ(1, hook.Count("Library \"vyrtestplugin.dll\" is already loaded, but class 'VyrTestNotInPlugin' is not in it"))
        << hook.All();
    EXPECT_EQ(VYR_OBJECTLIB_CLASSMISSING, static_NotInPluginLib.GetLibState());
    hook.Clear();
    // Once CLASSMISSING, further lookups give null without another report.
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrTestNotInPlugin", 1));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrObjectType, CorruptClassIsRefused)
{
    RecordingHook hook;
    VyrObjectType* pType = VyrObjectType::GetType("VyrTestPluginObject", 1);
    ASSERT_NE(nullptr, pType) << hook.All();
    // Marking the class corrupt is itself reported once, and after that creation refuses the class
    // even though it is registered.
    pType->MarkAsCorrupt();
    EXPECT_TRUE(pType->IsCorrupt());
    EXPECT_EQ(1, hook.Count("Class \"VyrTestPluginObject\" is being marked as corrupt.")) << hook.All();
    hook.Clear();
    EXPECT_EQ(nullptr, VyrCreateObject("VyrTestPluginObject"));
    EXPECT_EQ(1, hook.Count("Class 'VyrTestPluginObject' was found in the system, but is refused since it appears to be "
                            "corrupted"))
        << hook.All();
    EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
}
