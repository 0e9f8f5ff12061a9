// winpal.cpp -- the logical palette of a display, the emulated system palette of the process
// and the 254-colour display's hold on it. Builds on winpal.h, the raster library's palette
// record and the reporting macros.
#include "vyrwindisp/dispwin/winpal.h"

#include "vyrcore/error/report.h"
#include "vyrraster/bitmap/bitmap.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The 20 static colours of a 256-colour desktop: 0 ... 9, then 246 ... 255.
const VyrWinPaletteEntry static_StaticLow[VYR_STATIC_COLORS_LOW] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0}};
const VyrWinPaletteEntry static_StaticHigh[VYR_PALETTE_COLORS - VYR_STATIC_COLORS_HIGH] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0}};

// The realized (non-static) entries of the system palette and the static-use switch.
VyrWinPaletteEntry static_Realized[VYR_PALETTE_COLORS];
int static_bStaticUse = 1;

// Every logical palette change in the process gets a new number.
unsigned int static_Generation = 0;

// Example with static use on: index 9 and 246 are static and 245 is not. With static use off, only
// 0 and 255 are static.
int IsStaticEntry(int index, int bStaticUse)
{
    if (bStaticUse)
        return index < VYR_STATIC_COLORS_LOW || index >= VYR_STATIC_COLORS_HIGH;
    return index == 0 || index == VYR_PALETTE_COLORS - 1;
}

// Static slots come from the constant tables and all others from the last realization. With static
// use off, 0 still gives black from the low table, and 255 gives the high table's last entry
// (white) at offset 255 - 246 = 9.
VyrWinPaletteEntry SystemEntry(int index)
{
    if (static_bStaticUse && index < VYR_STATIC_COLORS_LOW)
        return static_StaticLow[index];
    if (static_bStaticUse && index >= VYR_STATIC_COLORS_HIGH)
        return static_StaticHigh[index - VYR_STATIC_COLORS_HIGH];
    if (index == 0)
        return static_StaticLow[0];
    if (index == VYR_PALETTE_COLORS - 1)
        return static_StaticHigh[VYR_PALETTE_COLORS - 1 - VYR_STATIC_COLORS_HIGH];
    return static_Realized[index];
}

}  // namespace

// --- VyrWinPalette ---------------------------------------------------------------------------

VyrWinPalette::VyrWinPalette() : m_ColorCount(0), m_Version(VYR_PALETTE_VERSION), m_Generation(0)
{
    // Zero entries and count 0 mean no logical palette; GetGeneration returns 0 until the first
    // CreateFromRgbPalette.
    memset(m_Entries, 0, sizeof(m_Entries));
}

enumOK VyrWinPalette::CreateFromRgbPalette(const VyrRgbPalette* pRgb, int reserveStatic)
{
    if (!pRgb) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "trying to extract palette from null-VyrRgbPalette");
        return NOT_OK;
    }
    if (memcmp(pRgb->m_Marker, "CMAP", 4) != 0) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "trying to extract palette from VyrRgbPalette with invalid file marker");
        return NOT_OK;
    }
    if (pRgb->GetVersion() != VyrRgbPalette::VERSION) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "trying to extract palette from VyrRgbPalette with invalid version %d (current: %d)",
                   pRgb->GetVersion(), int(VyrRgbPalette::VERSION));
        return NOT_OK;
    }
    // The old palette is gone from here on, whatever follows.
    m_ColorCount = 0;
    // The generation is bumped before the count checks. A palette rejected for having too many or
    // zero colours still gets a new number, and its count is 0.
    m_Generation = ++static_Generation;
    uint32_t count = pRgb->m_ColorCount.Get();
    if (count > VYR_PALETTE_COLORS) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "VyrRgbPalette contains >%d colors",
                   int(VYR_PALETTE_COLORS));
        return NOT_OK;
    }
    // An empty engine palette fails without a report and leaves the logical palette empty.
    if (count == 0)
        return NOT_OK;

    m_Version = VYR_PALETTE_VERSION;
    const VyrRgbColor* pColors = pRgb->GetRgbColors();
    for (int i = 0; i < int(count); i++) {
        // Which indices are reserved always follows the static-colour layout. The colour copied
        // comes from SystemEntry, so it follows the current static-use setting.
        if (reserveStatic && IsStaticEntry(i, 1)) {
            m_Entries[i] = SystemEntry(i);
            continue;
        }
        m_Entries[i].m_Red = pColors[i].m_Red;
        m_Entries[i].m_Green = pColors[i].m_Green;
        m_Entries[i].m_Blue = pColors[i].m_Blue;
        // Every copied engine colour is marked as the display's own.
        m_Entries[i].m_Flags = VYR_WINPAL_NOCOLLAPSE;
    }
    // The count is set only after all entries are filled, so a failure above never leaves a partly
    // filled palette that looks valid.
    m_ColorCount = int(count);

    VYR_TRACE(1, "VyrRgbPalette at $%p contains %d colors\n", static_cast<const void*>(pRgb), m_ColorCount);
    // The per-colour loop runs only when level-1 tracing is on, to avoid calling the macro up to
    // 256 times for nothing.
    if (VyrTraceEnabled(1))
        for (int i = 0; i < m_ColorCount; i++)
            VYR_TRACE(1, " color %02d: RGB %03d %03d %03d\n", i, m_Entries[i].m_Red, m_Entries[i].m_Green,
                      m_Entries[i].m_Blue);
    return OK;
}

VyrRgbPalette* VyrWinPalette::CreateRgbPalette() const
{
    if (m_ColorCount == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR,
                   "VyrWinPalette::CreateRgbPalette() cannot create palette when pLogicalPalette is NULL");
        return 0;
    }
    // The caller owns the returned palette. A failed Create yields null without a report here.
    VyrRgbPalette* pRgb = VyrRgbPalette::Create(m_ColorCount);
    if (!pRgb)
        return 0;
    for (int i = 0; i < m_ColorCount; i++)
        pRgb->SetColor(unsigned(i), m_Entries[i].m_Red, m_Entries[i].m_Green, m_Entries[i].m_Blue);
    return pRgb;
}

int VyrWinPalette::GetClosestColorIndex(int r, int g, int b) const
{
    if (m_ColorCount == 0)
        return -1;
    unsigned int best = UINT_MAX;
    int bestIndex = 0;
    for (int i = 0; i < m_ColorCount; i++) {
        int dr = r - m_Entries[i].m_Red, dg = g - m_Entries[i].m_Green, db = b - m_Entries[i].m_Blue;
        // The largest possible distance is 3 * 255 * 255 = 195075, so the int sum cannot overflow
        // for inputs between 0 and 255. Example: (130, 0, 0) against (128, 0, 0) gives 4.
        unsigned int distance = unsigned(dr * dr + dg * dg + db * db);
        // A strict comparison keeps the first index on ties. If the palette is non-empty, the
        // first entry always replaces UINT_MAX.
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

// --- VyrSystemPalette ------------------------------------------------------------------------

void VyrSystemPalette::GetEntries(int first, int count, VyrWinPaletteEntry* pOut)
{
    for (int i = 0; i < count; i++) {
        int index = first + i;
        // Output slots for out-of-range indices are left untouched rather than zeroed.
        if (index >= 0 && index < VYR_PALETTE_COLORS)
            pOut[i] = SystemEntry(index);
    }
}

void VyrSystemPalette::Realize(const VyrWinPaletteEntry* pEntries, int count)
{
    // Static slots are skipped, so pEntries is read only at non-static indices; the index in
    // pEntries is the index in the system palette.
    for (int i = 0; i < count && i < VYR_PALETTE_COLORS; i++)
        if (!IsStaticEntry(i, static_bStaticUse))
            static_Realized[i] = pEntries[i];
}

void VyrSystemPalette::Reset()
{
    VyrWinPaletteEntry black[VYR_PALETTE_COLORS];
    for (int i = 0; i < VYR_PALETTE_COLORS; i++)
        black[i] = VyrWinPaletteEntry{0, 0, 0, VYR_WINPAL_NOCOLLAPSE};
    // Only non-static slots turn black; the static colours stay.
    Realize(black, VYR_PALETTE_COLORS);
}

int VyrSystemPalette::SetStaticUse(int bStatic)
{
    int previous = static_bStaticUse;
    static_bStaticUse = bStatic ? 1 : 0;
    return previous;
}

int VyrSystemPalette::GetStaticUse() { return static_bStaticUse; }

void VyrSystemPalette::Restore()
{
    static_bStaticUse = 1;
    memset(static_Realized, 0, sizeof(static_Realized));
}

// --- VyrPaletteGrab --------------------------------------------------------------------------

VyrPaletteGrab::VyrPaletteGrab() : m_bIsPalGrabbed(0), m_pSavedPalette(0) {}

// Free must have been called, and the grab released, before destruction.
VyrPaletteGrab::~VyrPaletteGrab()
{
    VYR_ASSERT_MSG(m_bIsPalGrabbed == 0, "m_bIsPalGrabbed == 0");
    VYR_ASSERT_MSG(m_pSavedPalette == 0, "m_pSavedPalette == 0");
    free(m_pSavedPalette);
}

enumOK VyrPaletteGrab::Grab(int bHasWindow)
{
    if (m_bIsPalGrabbed)
        return OK;
    // The buffer is allocated once and reused across Grab/Release pairs until Free.
    if (!m_pSavedPalette)
        m_pSavedPalette = static_cast<VyrWinPaletteEntry*>(calloc(VYR_PALETTE_COLORS, sizeof(VyrWinPaletteEntry)));
    if (!m_pSavedPalette || !bHasWindow) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "SetSystemPaletteUse() failed");
        return NOT_OK;
    }
    // The save happens while static use is still on, so the saved copy holds the static colours as
    // shown.
    VyrSystemPalette::GetEntries(0, VYR_PALETTE_COLORS, m_pSavedPalette);
    // A previous value of 0 means static use was already off. This is reported, but the grab still
    // proceeds.
    if (VyrSystemPalette::SetStaticUse(0) == 0)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "SetSystemPaletteUse() reported that pal was already grabbed");
    m_bIsPalGrabbed = 1;
    return OK;
}

enumOK VyrPaletteGrab::Release()
{
    if (!m_bIsPalGrabbed)
        return OK;
    // Realizing before static use is switched back on lets entries 1-9 and 246-254 of the saved
    // palette be written too. In the other order, they would be skipped as static.
    if (m_pSavedPalette)
        VyrSystemPalette::Realize(m_pSavedPalette, VYR_PALETTE_COLORS);
    // A previous value of 1 means someone had already restored static use.
    if (VyrSystemPalette::SetStaticUse(1) == 1)
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR,
                   "SetSystemPaletteUse() reported that pal was already released");
    m_bIsPalGrabbed = 0;
    return OK;
}

void VyrPaletteGrab::Free()
{
    free(m_pSavedPalette);
    // Nulling the pointer makes a second Free harmless and lets the destructor's assertion pass.
    m_pSavedPalette = 0;
}
