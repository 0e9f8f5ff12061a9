// winpal_test.cpp -- the logical palette, the emulated system palette and the 254-colour
// display's hold on it.
#include "vyrwindisp/dispwin/winpal.h"

#include "tests/support/support.h"
#include "vyrraster/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {

// A palette record of exactly its own size, colour i = (i, 255 - i, i / 2).
VyrRgbPalette* MakePalette(int count)
{
    // Allocates through VyrRgbPalette::Create so the record is exactly its own size, then fills
    // colour i as (i, 255 - i, i / 2); the caller frees it with VyrRgbPalette::Free.
    VyrRgbPalette* p = VyrRgbPalette::Create(count);
    for (int i = 0; i < count; i++)
        p->SetColor(unsigned(i), unsigned(i), unsigned(255 - i), unsigned(i / 2));
    return p;
}

// Realize, SetStaticUse and the grabs change one shared emulated system palette, so it is restored
// both before and after a test to keep tests from seeing each other's colours.
struct SystemPaletteReset {
    SystemPaletteReset() { VyrSystemPalette::Restore(); }
    ~SystemPaletteReset() { VyrSystemPalette::Restore(); }
};

}  // namespace

TEST(WinPalette, RefusesBrokenPalettesWithTheirMessages)
{
    RecordingHook hook;
    VyrWinPalette winPal;
    VyrRgbPalette* p = MakePalette(4);

    EXPECT_EQ(NOT_OK, winPal.CreateFromRgbPalette(nullptr, 0));
    EXPECT_TRUE(hook.Has("trying to extract palette from null-VyrRgbPalette"));

    // Each field is broken, checked and then put back, so every refusal below is caused by that
    // one field alone.
    p->m_Marker[0] = 'X';
    EXPECT_EQ(NOT_OK, winPal.CreateFromRgbPalette(p, 0));
    EXPECT_TRUE(hook.Has("trying to extract palette from VyrRgbPalette with invalid file marker"));
    p->m_Marker[0] = 'C';

    p->m_Version.Set(2);
    EXPECT_EQ(NOT_OK, winPal.CreateFromRgbPalette(p, 0));
    EXPECT_TRUE(hook.Has("with invalid version 2 (current: 1)"));
    p->m_Version.Set(1);

    p->m_ColorCount.Set(257);
    EXPECT_EQ(NOT_OK, winPal.CreateFromRgbPalette(p, 0));
    EXPECT_TRUE(hook.Has("VyrRgbPalette contains >256 colors"));
    // A refused palette leaves the object with no colours.
    EXPECT_EQ(0, winPal.GetColorCount());

    // Zero colours is refused silently, unlike the faults above.
    p->m_ColorCount.Set(0);
    hook.Clear();
    EXPECT_EQ(NOT_OK, winPal.CreateFromRgbPalette(p, 0));
    EXPECT_EQ(0u, hook.Entries.size()) << hook.All();
    VyrRgbPalette::Free(p);
}

TEST(WinPalette, StaticModeShowsSystemColoursOnlyWhereThePaletteHasEntries)
{
    SystemPaletteReset reset;
    RecordingHook hook;
    struct Case {
        int count;
        int reserve;
    } cases[] = {{256, 0}, {256, 1}, {16, 1}, {250, 1}};
    for (const Case& c : cases) {
        VyrRgbPalette* p = MakePalette(c.count);  // exactly GetRequiredSize(count) bytes
        VyrWinPalette winPal;
        ASSERT_EQ(OK, winPal.CreateFromRgbPalette(p, c.reserve)) << c.count;
        ASSERT_EQ(c.count, winPal.GetColorCount());
        VyrWinPaletteEntry system[256];
        VyrSystemPalette::GetEntries(0, 256, system);
        for (int i = 0; i < c.count; i++) {
            const VyrWinPaletteEntry& e = winPal.GetEntries()[i];
            // Entries 0-9 and 246-255 are static only when colours are reserved; with 16 colours
            // only 0-9 exist, and with 250 colours entries 246-249 are static as well.
            bool isStatic = c.reserve && (i < 10 || i >= 246);
            if (isStatic) {
                EXPECT_EQ(system[i].m_Red, e.m_Red) << "count " << c.count << " entry " << i;
                EXPECT_EQ(system[i].m_Green, e.m_Green);
                EXPECT_EQ(system[i].m_Blue, e.m_Blue);
            } else {
                // Non-static entries keep the palette's own colour and are flagged so they are not
                // merged with other entries.
                EXPECT_EQ(i, e.m_Red) << "count " << c.count << " entry " << i;
                EXPECT_EQ(255 - i, e.m_Green);
                EXPECT_EQ(VYR_WINPAL_NOCOLLAPSE, e.m_Flags);
            }
        }
        VyrRgbPalette::Free(p);
    }
    // The static colours are the desktop's: white at 255, dark red at 1.
    VyrWinPaletteEntry e[256];
    VyrSystemPalette::GetEntries(0, 256, e);
    EXPECT_EQ(255, e[255].m_Red);
    EXPECT_EQ(255, e[255].m_Blue);
    EXPECT_EQ(128, e[1].m_Red);
    EXPECT_EQ(0, e[1].m_Green);
    EXPECT_EQ(0u, hook.Entries.size()) << hook.All();
}

TEST(WinPalette, EnginePaletteAndClosestColourComeFromTheLogicalPalette)
{
    RecordingHook hook;
    VyrWinPalette empty;
    EXPECT_EQ(nullptr, empty.CreateRgbPalette());
    EXPECT_TRUE(hook.Has("cannot create palette when pLogicalPalette is NULL"));
    // A palette with no colours has no closest entry and answers -1.
    EXPECT_EQ(-1, empty.GetClosestColorIndex(1, 2, 3));

    VyrRgbPalette* p = MakePalette(8);
    // Entry 3 is (3, 255 - 3, 3 / 2) = (3, 252, 1), so entry 5 now duplicates it.
    p->SetColor(5, 3, 252, 1);  // the same colour as entry 3
    VyrWinPalette winPal;
    ASSERT_EQ(OK, winPal.CreateFromRgbPalette(p, 0));
    VyrRgbPalette* back = winPal.CreateRgbPalette();
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(8, back->GetColorCount());
    // Each colour takes four bytes in the record, so eight colours compare as 32 bytes.
    EXPECT_EQ(0, memcmp(back->GetRgbColors(), p->GetRgbColors(), 8 * 4));
    EXPECT_EQ(3, winPal.GetClosestColorIndex(3, 252, 1));  // a tie keeps the lower index
    // Entry 7, (7, 248, 3), has the highest red and blue and the lowest green of the eight
    // colours, so it is nearest on every channel.
    EXPECT_EQ(7, winPal.GetClosestColorIndex(200, 0, 200));
    VyrRgbPalette::Free(back);
    VyrRgbPalette::Free(p);
}

TEST(SystemPalette, RealizeTakesOnlyTheEntriesThatAreNotStatic)
{
    SystemPaletteReset reset;
    VyrWinPaletteEntry grey[256];
    for (int i = 0; i < 256; i++)
        grey[i] = VyrWinPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Realizing 256 greys while static use is on replaces only entries 10-245.
    VyrSystemPalette::Realize(grey, 256);
    VyrWinPaletteEntry e[256];
    VyrSystemPalette::GetEntries(0, 256, e);
    EXPECT_EQ(128, e[1].m_Red);  // static dark red stays
    EXPECT_EQ(10, e[10].m_Red);
    EXPECT_EQ(245, e[245].m_Red);
    EXPECT_EQ(255, e[246].m_Red);  // static cream stays
    EXPECT_EQ(251, e[246].m_Green);

    // With static use off, only black at 0 and white at 255 stay fixed.
    VyrSystemPalette::SetStaticUse(0);
    VyrSystemPalette::Realize(grey, 256);
    VyrSystemPalette::GetEntries(0, 256, e);
    EXPECT_EQ(1, e[1].m_Red);
    EXPECT_EQ(254, e[254].m_Red);
    EXPECT_EQ(0, e[0].m_Red);      // black and white stay even then
    EXPECT_EQ(255, e[255].m_Green);

    // After Reset, entry 100 reads black, not the grey realized before.
    VyrSystemPalette::Reset();
    VyrSystemPalette::GetEntries(0, 256, e);
    EXPECT_EQ(0, e[100].m_Red);
}

TEST(PaletteGrab, HoldsTheFullPaletteAndGivesTheStaticColoursBack)
{
    SystemPaletteReset reset;
    RecordingHook hook;
    VyrWinPaletteEntry grey[256];
    for (int i = 0; i < 256; i++)
        grey[i] = VyrWinPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    VyrSystemPalette::Realize(grey, 256);
    VyrWinPaletteEntry before[256];
    VyrSystemPalette::GetEntries(0, 256, before);

    VyrPaletteGrab noWindow;
    // A grab without a window fails and reports it, yet Free is still called on it.
    EXPECT_EQ(NOT_OK, noWindow.Grab(0));
    EXPECT_TRUE(hook.Has("SetSystemPaletteUse() failed"));
    EXPECT_FALSE(noWindow.IsGrabbed());
    noWindow.Free();

    VyrPaletteGrab grab;
    // A successful grab turns static use off so the display can hold the whole palette.
    ASSERT_EQ(OK, grab.Grab(1));
    EXPECT_TRUE(grab.IsGrabbed());
    EXPECT_EQ(0, VyrSystemPalette::GetStaticUse());

    // A second display that grabs meanwhile is told, and holds it anyway.
    VyrPaletteGrab other;
    hook.Clear();
    // The second grab finds the palette already taken, reports that, and still succeeds; its
    // release turns static use back on before the first display's release.
    EXPECT_EQ(OK, other.Grab(1));
    EXPECT_TRUE(hook.Has("SetSystemPaletteUse() reported that pal was already grabbed"));
    EXPECT_EQ(OK, other.Release());
    other.Free();

    // Another palette realized meanwhile is replaced by the saved one at the release.
    VyrWinPaletteEntry red[256];
    for (int i = 0; i < 256; i++)
        red[i] = VyrWinPaletteEntry{200, 0, 0, 0};
    // The first display's release must put back the palette saved at its grab, replacing this red
    // one.
    VyrSystemPalette::Realize(red, 256);

    hook.Clear();
    EXPECT_EQ(OK, grab.Release());
    // Static use was already restored by the second display's release, so this release only
    // reports it.
    EXPECT_TRUE(hook.Has("SetSystemPaletteUse() reported that pal was already released"));  // `other` gave them back
    EXPECT_EQ(1, VyrSystemPalette::GetStaticUse());
    VyrWinPaletteEntry after[256];
    VyrSystemPalette::GetEntries(0, 256, after);
    EXPECT_EQ(0, memcmp(before, after, sizeof(before)));
    grab.Free();
    // Free drops the palette that was saved at the grab.
    EXPECT_FALSE(grab.HasSavedPalette());
}
