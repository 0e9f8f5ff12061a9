// winpal.h -- the display's palette as the window shows it (VyrWinPalette) and the process's
// system palette (VyrSystemPalette), kept as logic: a true-colour desktop has no hardware
// palette, but the colour modes of the windowed displays are defined by one.
//
// VyrWinPalette is the "logical palette" of a display: the engine palette's colours, each with
// the no-collapse flag, where in static-colour mode entries 0-9 and 246-255 (where the palette
// has them) are the system's static colours instead. VyrSystemPalette holds the 256 entries of
// the emulated system palette: the 20 static colours at 0-9 and 246-255 while static use is on
// (the default), only black at 0 and white at 255 while a 254-colour display holds the full
// palette; the other entries are those of the palette realized last. VyrPaletteGrab is the
// 254-colour display's hold on the full palette: the saved system palette and the switch of
// static use, with the messages of both directions.
//
// Builds on the raster library's palette record and the reporting macros.
#ifndef VYR_WINPAL_H
#define VYR_WINPAL_H

#include "vyrcore/vyrobj/vyrdefs.h"

#include <stdint.h>

class VyrRgbPalette;

#define VYR_WINPAL_NOCOLLAPSE 0x04  // the entry is the display's own colour, never shared

// One entry: red, green, blue, flags.
struct VyrWinPaletteEntry {
    uint8_t m_Red;
    uint8_t m_Green;
    uint8_t m_Blue;
    uint8_t m_Flags;
};

enum {
    VYR_PALETTE_COLORS = 256,
    VYR_STATIC_COLORS_LOW = 10,    // static entries 0 ... 9
    VYR_STATIC_COLORS_HIGH = 246,  // static entries 246 ... 255
    VYR_PALETTE_VERSION = 0x300    // logical palette version
};

class VyrWinPalette {
public:
    VyrWinPalette();
    VyrWinPalette(const VyrWinPalette&) = delete;
    VyrWinPalette& operator=(const VyrWinPalette&) = delete;

    // Builds the logical palette from an engine palette (version 1, "CMAP", 1 ... 256 colours).
    // reserveStatic: entries 0-9 and 246-255 that the palette has come from the system palette;
    // a palette of fewer than 256 colours keeps its count, no entry past it is read or written.
    enumOK CreateFromRgbPalette(const VyrRgbPalette* pRgb, int reserveStatic);
    // A new engine palette (the caller frees it) with the logical palette's colours; null
    // without a logical palette.
    VyrRgbPalette* CreateRgbPalette() const;
    // Nearest colour by squared RGB distance over every entry (no early stop at an exact match;
    // ties keep the lower index); -1 without a logical palette.
    int GetClosestColorIndex(int r, int g, int b) const;

    int GetColorCount() const { return m_ColorCount; }
    int GetVersion() const { return m_Version; }
    const VyrWinPaletteEntry* GetEntries() const { return m_Entries; }
    // A number unique in the process for each CreateFromRgbPalette, so the window rebuilds its
    // mapping of pixel values to screen colours only when it must (0: never created).
    unsigned int GetGeneration() const { return m_Generation; }

private:
    VyrWinPaletteEntry m_Entries[VYR_PALETTE_COLORS];
    int m_ColorCount;  // 0: no logical palette
    int m_Version;
    unsigned int m_Generation;
};

// The emulated system palette of the process (one screen, one palette).
class VyrSystemPalette {
public:
    // Copies `count` entries from `first` on (clipped to 0 ... 255).
    static void GetEntries(int first, int count, VyrWinPaletteEntry* pOut);
    // The entries a realized palette may take: 10 ... 245 with static use, 1 ... 254 without.
    static void Realize(const VyrWinPaletteEntry* pEntries, int count);
    // Realizes 256 black entries: every entry that is not static becomes black.
    static void Reset();
    // 1: static colours in use (the default). Returns the previous setting.
    static int SetStaticUse(int bStatic);
    static int GetStaticUse();
    // Back to the start state (static use, the non-static entries black); for tests.
    static void Restore();
};

// A 254-colour display's hold on the full system palette.
class VyrPaletteGrab {
public:
    VyrPaletteGrab();
    ~VyrPaletteGrab();
    VyrPaletteGrab(const VyrPaletteGrab&) = delete;
    VyrPaletteGrab& operator=(const VyrPaletteGrab&) = delete;

    // Saves the system palette and switches static use off. bHasWindow 0 fails ("failed",
    // Warning): there is no window to hold the palette for. Already off: reported, held anyway.
    enumOK Grab(int bHasWindow);
    // Realizes the saved palette and switches static use back on. Already on: reported.
    enumOK Release();
    // Frees the saved palette (after Release).
    void Free();
    int IsGrabbed() const { return m_bIsPalGrabbed; }
    int HasSavedPalette() const { return m_pSavedPalette != 0; }

private:
    int m_bIsPalGrabbed;
    VyrWinPaletteEntry* m_pSavedPalette;  // 256 entries while saved
};

#endif
