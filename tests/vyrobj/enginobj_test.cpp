// enginobj_test.cpp -- engine objects: the object-ID check of Create, the harmless defaults,
// the built-in object table and the not-implemented dump in the engine-object protocol.
#include "tests/support/support.h"
#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/environ/environ.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A test subclass whose only change is the object ID it reports, taken as any int and cast without
// a check, so Create's ID check can be driven with values on both sides of the valid range.
class ObjectWithID : public VyrEngineObject {
public:
    explicit ObjectWithID(int id) : m_ID(id) {}
    enumVyrObjectID GetObjectID() override { return enumVyrObjectID(m_ID); }

private:
    int m_ID;
};
}  // namespace

TEST(VyrEngineObject, CreateAcceptsOnlyTheBuiltinObjectIDs)
{
    RecordingHook hook;
    VyrEngineObject base;
    EXPECT_EQ(VYR_OBJECTID_UNKNOWN, base.GetObjectID());
    // The base class reports VYR_OBJECTID_UNKNOWN, which Create refuses and which its message
    // prints as ObjectID 0.
    EXPECT_EQ(NOT_OK, base.Create());
    EXPECT_EQ(1, hook.Count("VyrEngineObject::Create() VyrEngineObject constructor was called for object with invalid "
                            "ObjectID 0"))
        << hook.All();

    struct Case {
        int id;
        enumOK expected;
    } cases[] = {{-1, NOT_OK}, {0, NOT_OK}, {1, OK}, {11, OK}, {20, OK}, {21, NOT_OK}};
    for (const Case& c : cases) {
        hook.Clear();
        ObjectWithID object(c.id);
        EXPECT_EQ(c.expected, object.Create()) << "ObjectID " << c.id;
        // An accepted ID leaves no report at all; a refused one leaves exactly one, naming the ID
        // it was given.
        if (c.expected == OK)
            EXPECT_TRUE(hook.Entries.empty()) << hook.All();
        else
            EXPECT_EQ(1, hook.Count("invalid ObjectID " + std::to_string(c.id))) << hook.All();
    }
}

TEST(VyrEngineObject, DefaultsAreHarmless)
{
    RecordingHook hook;
    ObjectWithID object(VYR_OBJECTID_WORLD);
    EXPECT_EQ(NOT_OK, object.InputFilter(nullptr));  // never consumes an event
    EXPECT_EQ(OK, object.OnStartup());
    EXPECT_EQ(OK, object.EverySecond());
    EXPECT_EQ(nullptr, object.GetDataCenterRegistration());
    EXPECT_EQ(0, object.GetDataCenterItemCount());
    EXPECT_EQ(1, object.IsValid());
    // No type of its own: the engine-object class.
    EXPECT_STREQ("VyrEngineObject", object.GetTypeName());

    VyrObject* pCreated = VyrCreateObject("VyrEngineObject");
    ASSERT_NE(nullptr, pCreated);
    EXPECT_TRUE(pCreated->IsInstanceOf("VyrEngineObject"));
    EXPECT_TRUE(pCreated->IsKindOf(VyrObject::m_pClassType));
    delete pCreated;
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrEngineObject, BuiltinTableIsIndexedByObjectID)
{
    int i = 0;
    // The loop stops at the first entry without a display name, and checks that every entry before
    // it holds its own index as ObjectID, so the table can be indexed by ID directly.
    for (; BuiltinObjectInfo[i].pDisplayName; i++)
        EXPECT_EQ(i, BuiltinObjectInfo[i].ObjectID);
    EXPECT_EQ(21, i);
    EXPECT_EQ(nullptr, BuiltinObjectInfo[21].pShortName);
    EXPECT_STREQ("VyrSubjectiveTimer", VyrGetObjectDisplayName(VYR_OBJECTID_SUBJECTIVETIMER));
    EXPECT_STREQ("subjtime", BuiltinObjectInfo[11].pShortName);
    EXPECT_STREQ("CriticalDeviceManager", VyrGetObjectDisplayName(20));
    // IDs outside the table, above or below it, give the fixed "Unknown Object" text instead of
    // reading past the terminator.
    EXPECT_STREQ("Unknown Object", VyrGetObjectDisplayName(21));
    EXPECT_STREQ("Unknown Object", VyrGetObjectDisplayName(-3));
}

TEST(VyrEngineObject, DumpWritesTheNotImplementedNoteToEnginObjLog)
{
    RecordingHook hook;
    TempDir dir;
    // Dump needs a global environment with the class's logging switch on and a LOGGINGPATH, so one
    // is built here and destroyed before the log file is read.
    global_pEnvironment = new VyrEnvironment;
    std::string logging = "VyrEngineObjectLogging=on";
    std::string path = "LOGGINGPATH=" + dir.Path();
    // Insert takes a non-const char pointer, so the writable buffer of a std::string is passed
    // rather than a literal.
    global_pEnvironment->Insert(&logging[0]);
    global_pEnvironment->Insert(&path[0]);

    ObjectWithID object(VYR_OBJECTID_DISPLAY);
    object.Dump();
    global_pEnvironment->Destroy();
    delete global_pEnvironment;
    global_pEnvironment = nullptr;

    std::string text = ReadFileText(dir.File("EnginObj.log"));
    char expected[200];
    // The expected line is the literal "<time>" followed by the method name right-aligned in 34
    // columns.
    snprintf(expected, sizeof(expected), "<time> %34s VyrDisplay dumping is not implemented", "VyrEngineObject::Dump()");
    EXPECT_NE(std::string::npos, text.find(expected)) << text;
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}
