// memdisp.h -- VyrDisplayMemory: a real display whose "screen" is memory, for tests and
// headless runs. It implements every slot of VyrDisplay over a render buffer in memory: the
// picture is drawn exactly as in a window, the blit list is "copied" by recording its
// rectangles, screenshots are written through the render buffer as the window display writes
// them, and its "system events" are VyrInteractionEvents (and close requests) that the test
// posts and EventLoop delivers through ProcessEvent, like a window's message pump.
// It is in no fallback list: name it (DISPLAYCLASS=VyrDisplayMemory, OPENVIEW, or its type
// VyrDisplayMemory::m_pClassType) to use it. The same source builds the plug-in
// libvyrmemdisp.so, which a separate process (vyrrun --plugin) can load.
// Builds on the display base, the render buffer and palette of the raster library, and the
// world's resource manager for palette resources.
#ifndef VYR_TESTS_MEMDISP_H
#define VYR_TESTS_MEMDISP_H

#include "vyrcore/display/display.h"

#include <string>
#include <vector>

// The size a memory display takes for a zero window size (its "screen").
#define VYR_MEMDISPLAY_SCREENX 640
#define VYR_MEMDISPLAY_SCREENY 480

class VyrDisplayMemory : public VyrDisplay {
    VYR_DECLARE_CLASS(VyrDisplayMemory)
public:
    VyrDisplayMemory();
    ~VyrDisplayMemory() override;

    enumOK Create(VyrDisplayCreateStruct* pCreateStruct) override;
    enumOK OpenDisplay() override;
    enumOK CloseDisplay() override;
    enumOK OpenWindow() override;
    enumOK CloseWindow() override;
    enumOK ResizeWindow(int cx, int cy) override;
    enumOK UpdateColormap(int paletteID, int rebuild) override;
    enumOK UpdateColormapEntry(int index, int r, int g, int b, int rebuild) override;
    // pSystemEvent: a queued MemoryEvent.
    enumOK ProcessEvent(void* pSystemEvent) override;
    enumOK RedrawBufferPrepare() override;
    enumOK RedrawBufferUnprepare(int blit) override;
    enumOK RedrawBufferScreenShot() override;
    enumOK ClearBorders() override;
    const VyrKeyCodeEntry* GetKeyCodeTable() override;
    enumOK EventLoop() override;
    enumOK RebuildRenderBuffer() override;
    enumOK LoadColormap(int paletteID) override;
    enumOK SetRgbPalette(VyrRgbPalette* pPalette, int owns) override;
    enumOK SetWindowTitle(const char* pTitle) override;
    void TestArchitecture() override;

    // The test's side of the "system": events and close requests wait in a queue until the
    // next EventLoop (the display's Update runs it every cycle).
    void PostEvent(const VyrInteractionEvent& event);
    void PostKey(int keyCode);  // key down and key up
    void PostClose();

    // What the display did, for tests to check.
    const std::string& GetTitle() const { return m_Title; }
    int GetFramesShown() const { return m_FramesShown; }
    int GetLastBlitWasFull() const { return m_bLastBlitFull; }
    const std::vector<VyrRect>& GetLastBlitRects() const { return m_LastBlitRects; }
    const std::string& GetLastScreenShot() const { return m_LastScreenShot; }
    VyrRgbPalette* GetPalette() const { return m_pPalette; }
    // Faults on request: the next n prepares fail; Create's OpenWindow fails.
    void FailPrepares(int n) { m_FailPrepares = n; }
    static int m_staticFailOpenWindow;
    // Every memory display created in this process, in order (tests find the ones the engine
    // made through this); entries are cleared when a display is deleted.
    static std::vector<VyrDisplayMemory*> m_staticInstances;

private:
    struct MemoryEvent {
        int m_bClose;
        VyrInteractionEvent m_Event;
    };
    void FreePalette();

    unsigned char* m_pPixels;
    VyrRgbPalette* m_pPalette;
    int m_bOwnsPalette;
    std::vector<MemoryEvent> m_Queue;
    std::string m_Title;
    int m_FramesShown;
    int m_bLastBlitFull;
    std::vector<VyrRect> m_LastBlitRects;
    std::string m_LastScreenShot;
    int m_FailPrepares;
};

#endif
