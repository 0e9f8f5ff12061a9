// soundman_test.cpp -- the silent sound manager base: every call accepted and nothing played,
// an owned memory block freed, the callback-interval notices at their bounds, the memory
// helpers' checks, the default preference list and the sound manager rows of the library table.
#include "tests/support/support.h"
#include "vyrcore/datacntr/datacntr.h"
#include "vyrcore/soundman/soundman.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {
// Counts the blocks given back, so a test sees the owned block freed.
class CountingManager : public VyrSoundManager {
public:
    // Counts each block before handing it to the base MemoryFree, so the test can tell whether
    // OutputSound released a block it was given.
    void MemoryFree(void* p) override
    {
        m_Freed++;
        VyrSoundManager::MemoryFree(p);
    }
    int m_Freed = 0;
};
}  // namespace

// The base manager answers each play, stop and set call with NOT_OK or null and each query with 0;
// the hook must also stay empty, so none of these calls may raise a notice.
TEST(VyrSoundManager, BaseAcceptsEveryCallAndPlaysNothing)
{
    RecordingHook hook;
    CountingManager manager;
    // A null create record keeps the default preference list, as the preferences test below
    // checks.
    ASSERT_EQ(OK, manager.Create(nullptr));
    // Each call is made with both a handle and a plain number (7u), and the base rejects both
    // forms alike.
    VyrSoundInfo* pHandle = VyrSoundHandleFromNumber(1);

    EXPECT_EQ(nullptr, manager.OutputSound("boom.wav", 0, 0, VYR_SOUNDFLAG_NONE, 1));
    // The resource-manager overload gives null even with a null manager and no error notice.
    EXPECT_EQ(nullptr, manager.OutputSound(static_cast<VyrResourceManager*>(nullptr), 5, 0, 0, VYR_SOUNDFLAG_LOOP, 1));
    // The results are gathered into one array so that a failure names its position through "call
    // i".
    const enumOK notOk[] = {manager.StopSound(pHandle),           manager.StopSound(7u),
                            manager.StopAllSounds(),               manager.StopAllStaticSounds(),
                            manager.SetSoundVolume(pHandle, -100), manager.SetSoundVolume(7u, -100),
                            manager.SetSoundVolumeGlobal(50),      manager.SetSoundVolumeStatic(-100),
                            manager.SetSoundVolumeMidi(-100),      manager.SetSoundPan(pHandle, 100),
                            manager.SetSoundPan(7u, 100),          manager.SetSoundFrequency(pHandle, 11025),
                            manager.SetSoundFrequency(7u, 11025),  manager.DeviceRelease(),
                            manager.DeviceReacquire(),             manager.InputFilter(nullptr, nullptr)};
    for (size_t i = 0; i < sizeof(notOk) / sizeof(notOk[0]); i++)
        EXPECT_EQ(NOT_OK, notOk[i]) << "call " << i;
    // GetSoundID is cast to int only so that it fits in the same array as the other queries.
    const int zero[] = {manager.IsSoundPlaying(pHandle), manager.IsSoundPlaying(7u),    manager.GetSoundsPlaying(),
                        manager.GetSoundsMax(),          manager.GetSoundsMaxDigital(), manager.GetSoundsMaxMidi(),
                        manager.GetSoundType(pHandle),   manager.GetSoundType(7u),      int(manager.GetSoundID(pHandle)),
                        manager.GetSoundVolume(pHandle), manager.GetSoundVolume(7u),    manager.GetSoundVolumeGlobal(),
                        manager.GetSoundPan(pHandle),    manager.GetSoundPan(7u),       manager.GetSoundFrequency(pHandle),
                        manager.GetSoundFrequency(7u),   manager.IsValidSound(pHandle)};
    for (size_t i = 0; i < sizeof(zero) / sizeof(zero[0]); i++)
        EXPECT_EQ(0, zero[i]) << "query " << i;
    EXPECT_EQ(nullptr, manager.GetSoundHandle(7u));
    EXPECT_EQ(VYR_OBJECTID_SOUNDMANAGER, manager.GetObjectID());

    // The enabled flag and the preference list are kept as given.
    EXPECT_EQ(1, manager.IsSoundEnabled());
    manager.SetSoundEnabled(0);
    EXPECT_EQ(0, manager.IsSoundEnabled());
    // Like the default list, a preference list ends with an all-zero entry.
    VyrSoundDriverInfo mine[] = {{8000, 8, 1}, {0, 0, 0}};
    manager.SetDriverPreferences(mine);
    // The list is kept by pointer, not copied: the test compares the address it passed in.
    EXPECT_EQ(mine, manager.GetDriverPreferences());

    // A block from memory is freed when the manager owns it, even here, and kept otherwise.
    void* pOwned = manager.MemoryAlloc(64);
    ASSERT_NE(nullptr, pOwned);
    // The third argument is 1 here and 0 for the stack buffer below; it decides whether the block
    // goes back through MemoryFree, so the count goes from 0 to 1 here and stays at 1 below.
    EXPECT_EQ(nullptr, manager.OutputSound(pOwned, 64, 1, 0, 0, VYR_SOUNDFLAG_NONE, 1));
    EXPECT_EQ(1, manager.m_Freed);
    char kept[16] = {0};
    EXPECT_EQ(nullptr, manager.OutputSound(kept, sizeof(kept), 0, 0, 0, VYR_SOUNDFLAG_NONE, 1));
    EXPECT_EQ(1, manager.m_Freed);

    EXPECT_EQ(OK, manager.Destroy());
    // A second Destroy on a destroyed manager still returns OK.
    EXPECT_EQ(OK, manager.Destroy());  // twice is harmless
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

// The clock starts at 5000 and Create records that time, so the first step of 201 gives an
// interval of 201. Intervals from 15 to 200 ms stay quiet. 201 or more gives a "starved" notice
// and 14 or less an "excessive update" notice; 0 counts as excessive.
TEST(VyrSoundManager, CallbackNotesStarvedAndExcessiveIntervals)
{
    ManualClock clock(5000);
    RecordingHook hook;
    VyrSoundManager manager;
    ASSERT_EQ(OK, manager.Create(nullptr));
    ASSERT_NE(nullptr, manager.GetDataRing());
    struct Case {
        unsigned step;
        const char* notice;  // null: no notice
    } cases[] = {
        {201, "starved for 201 ms"},
        {200, nullptr},
        {15, nullptr},
        {14, "excessive update: after 14 ms"},
        {1000, "starved for 1000 ms"},
        {0, "excessive update: after 0 ms"},
    };
    for (const Case& c : cases) {
        // The hook is cleared before each call, so each case checks only the notice that its own
        // callback raised.
        hook.Clear();
        clock.Advance(c.step);
        manager.VyrCallback(nullptr);
        if (c.notice) {
            EXPECT_EQ(1, hook.Count(c.notice)) << hook.All();
            EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
        } else {
            EXPECT_TRUE(hook.Entries.empty()) << "step " << c.step << ": " << hook.All();
        }
        // Each callback stores the clock reading, and the next interval is measured from that
        // reading.
        EXPECT_EQ(clock.GetMilliseconds(), manager.GetLastCallbackTime());
    }
    // The ring holds every interval, oldest first.
    VyrDataRing* pRing = manager.GetDataRing();
    // All six intervals are kept because the ring's capacity is VYR_SOUND_CALLBACK_SAMPLES. Item 0
    // is the oldest, so the items come back as 201, 200, 15, 14, 1000 and 0.
    ASSERT_EQ(6, pRing->GetItemCount());
    EXPECT_EQ(VYR_SOUND_CALLBACK_SAMPLES, pRing->GetCapacity());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(int(cases[i].step), pRing->GetItem(i)) << "item " << i;
    manager.Destroy();
    // Destroy releases the ring, and the getter then returns null.
    EXPECT_EQ(nullptr, manager.GetDataRing());
}

// Create is never called here, so the memory helpers work without it.
TEST(VyrSoundManager, MemoryHelpersRefuseSizeZeroAndNull)
{
    RecordingHook hook;
    VyrSoundManager manager;
    EXPECT_EQ(nullptr, manager.MemoryAlloc(0));
    // A size of zero gives null and one assertion notice with the text "Size!=0".
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "Size!=0")) << hook.All();
    manager.MemoryFree(nullptr);
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "NULL pointer in MemoryFree()")) << hook.All();
    void* p = manager.MemoryAlloc(3);
    ASSERT_NE(nullptr, p);
    // All three bytes are written, so the block is at least the size that was asked for.
    memset(p, 0x5A, 3);
    manager.MemoryFree(p);
    // The normal allocate and free raise no notice, so the count stays at the two assertions.
    EXPECT_EQ(2u, hook.Entries.size()) << hook.All();
}

TEST(VyrSoundManager, DefaultPreferencesAndCreateRecord)
{
    RecordingHook hook;
    const VyrSoundDriverInfo* p = VyrSoundManager::m_pDefaultPreferences;
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(22050, p[0].m_SampleRate);
    EXPECT_EQ(16, p[0].m_BitsPerSample);
    EXPECT_EQ(2, p[0].m_Channels);
    int n = 0;
    // Counting stops at the first entry with a zero sample rate, which ends the list; 12 entries
    // come before it.
    while (p[n].m_SampleRate)
        n++;
    EXPECT_EQ(12, n);
    EXPECT_EQ(11025, p[11].m_SampleRate);
    EXPECT_EQ(8, p[11].m_BitsPerSample);
    EXPECT_EQ(1, p[11].m_Channels);

    // A create record may bring a list of its own.
    VyrSoundDriverInfo mine[] = {{44100, 16, 2}, {0, 0, 0}};
    // The create record starts with its own size as int32_t, followed by the list pointer.
    VyrSoundManagerCreateStruct cs = {int32_t(sizeof(cs)), mine};
    VyrSoundManager manager;
    // Before Create, the manager already reports the static default list.
    EXPECT_EQ(p, manager.GetDriverPreferences());
    ASSERT_EQ(OK, manager.Create(&cs));
    EXPECT_EQ(mine, manager.GetDriverPreferences());
    manager.Destroy();
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrSoundManager, LibraryTableNamesTheFourManagers)
{
    RecordingHook hook;
    struct Row {
        const char* className;
        const char* library;
        const char* required;
    } rows[] = {
        {"VyrSoundManagerMiles", "vyrmiles.dll", "mss32.dll"},
        {"VyrSoundManagerDirectX", "vyrdxaudio.dll", "dsound.dll"},
        {"VyrSoundManagerWin95", "vyrplaysound.dll", nullptr},
        {"VyrSoundManagerWin31", "vyrwin31snd.dll", nullptr},
    };
    // Each class name maps to its plug-in library and, for two of them, a second library that must
    // be present.
    for (const Row& r : rows) {
        VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(r.className);
        ASSERT_NE(nullptr, pLib) << r.className;
        EXPECT_STREQ(r.library, pLib->GetLibName());
        if (r.required)
            EXPECT_STREQ(r.required, pLib->GetRequiredLibName());
        else
            EXPECT_EQ(nullptr, pLib->GetRequiredLibName());
    }
    // The base is a class of its own; a plug-in that is not supplied leaves its class unknown.
    VyrObjectType* pBase = VyrObjectType::GetType("VyrSoundManager", 0);
    ASSERT_NE(nullptr, pBase);
    EXPECT_TRUE(pBase->IsKindOf("VyrEngineObject"));
    // The base type can be created and deleted directly, without any plug-in.
    VyrObject* pObject = pBase->CreateObject();
    ASSERT_NE(nullptr, pObject);
    delete pObject;
    // With 1 as the second argument, the Miles lookup gives null because its library is not
    // supplied, and it leaves exactly one notice naming vyrmiles.dll.
    EXPECT_EQ(nullptr, VyrObjectType::GetType("VyrSoundManagerMiles", 1));
    EXPECT_EQ(1, hook.Count("vyrmiles.dll")) << hook.All();
}
