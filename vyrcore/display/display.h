// display.h -- VyrDisplay: the abstract output surface of one view (a window or a screen):
// its sizes and zoom, its input, its frame pacing, and the redraw protocol through which the
// view's rendering engine chain draws into the display's render buffer and the display copies
// the dirty rectangles of its blit list to the screen. Concrete displays live in plug-in
// libraries and are chosen by class name by the output handler; the display creation record
// and the display flags live here too. Builds on the run-time classes, the input event record
// (event.h) and the blit list; the render buffer and palettes are the raster library's and are
// only held by pointer here.
#ifndef VYR_DISPLAY_H
#define VYR_DISPLAY_H

#include "vyrcore/display/blitlist.h"
#include "vyrcore/display/event.h"
#include "vyrcore/enginobj/enginobj.h"

#include <stdint.h>

class VyrView;
class VyrWorld;
class VyrRenderingEngine;
class VyrRenderBuffer;
class VyrRgbPalette;
class VyrDataRing;
class VyrResourceManager;
class VyrSoundManager;

// Display flags (m_Flags). The base class reads 0x10 to 0x80; the concrete display the rest.
#define VYR_DISPLAY_FLAG_CONFINEMOUSE 0x01u  // keep the mouse inside the window
#define VYR_DISPLAY_FLAG_HIDECURSOR 0x02u    // hide the mouse cursor over the window
#define VYR_DISPLAY_FLAG_CAPTION 0x04u       // window with a caption
#define VYR_DISPLAY_FLAG_RESIZABLE 0x08u     // resizable frame
#define VYR_DISPLAY_FLAG_FOLLOWWIDTH 0x10u   // the picture area's width follows the window's
#define VYR_DISPLAY_FLAG_FOLLOWHEIGHT 0x20u  // the picture area's height follows the window's
#define VYR_DISPLAY_FLAG_NOZOOMX 0x40u       // no horizontal zoom
#define VYR_DISPLAY_FLAG_NOZOOMY 0x80u       // no vertical zoom
#define VYR_DISPLAY_FLAGS_DEFAULT 0xF4u

// Frames at most per second unless "DisplayFrameRate" says otherwise (0 also means this).
#define VYR_DISPLAY_DEFAULT_FRAMERATE 100
// Frame durations kept for the statistics.
#define VYR_DISPLAY_FRAMETIME_SAMPLES 100

// Creation parameters of a display. Callers zero the whole record, set m_Size to the size of
// the record as they built it, then set the fields they want.
struct VyrDisplayCreateStruct {
    int32_t m_Size;
    int32_t m_WindowSizeX;
    int32_t m_WindowSizeY;
    int32_t m_AreaSizeX;
    int32_t m_AreaSizeY;
    int32_t m_WindowPosX;
    int32_t m_WindowPosY;
    int32_t m_BitsPerPixel;
    uint32_t m_Flags;
    double m_ZoomX;
    double m_ZoomY;
    void* m_pUserData;
};

// One entry of a display's key translation table: the engine key code a system key code
// produces. A table ends with the entry whose key code is VYR_KEYCODE_LAST.
struct VyrKeyCodeEntry {
    int m_KeyCode;
    unsigned int m_SystemCode;
};

class VYR_EXPORT VyrDisplay : public VyrObject {
    VYR_DECLARE_CLASS(VyrDisplay)
public:
    VyrDisplay();
    ~VyrDisplay() override;
    VyrDisplay(const VyrDisplay&) = delete;
    VyrDisplay& operator=(const VyrDisplay&) = delete;

    // Output handler, once after construction and SetView: takes the sizes, zoom, flags and
    // user data from the record (null: a 640x480 picture area, flags 0xF4), reads
    // "DisplayFrameRate", computes the sizes, opens display and window, starts the frame-time
    // ring. A failed Create leaves the object for Destroy. Pair: Destroy.
    virtual enumOK Create(VyrDisplayCreateStruct* pCreateStruct);
    // Output handler, before delete; also after a failed Create, and safe twice: closes the
    // window and the display; the frame-time ring is freed in every case. Pair: Create.
    virtual enumOK Destroy();
    // Create, before OpenWindow: takes the screen or device. Base: OK. Pair: CloseDisplay.
    virtual enumOK OpenDisplay();
    // Destroy, after CloseWindow. Base: OK. Pair: OpenDisplay.
    virtual enumOK CloseDisplay();
    // Create, after OpenDisplay: opens the window, makes the render buffer, the blit list and
    // the palette. Base: NOT_OK. Pair: CloseWindow.
    virtual enumOK OpenWindow();
    // Destroy: frees what OpenWindow made. Base: NOT_OK. Pair: OpenWindow.
    virtual enumOK CloseWindow();
    // The concrete display on a size change, after storing the new client size: recomputes the
    // sizes. Base: notice "Size=(%d,%d).", RecomputeSizes.
    virtual enumOK ResizeWindow(int cx, int cy);
    // Output handler (world's LOADPALETTE): loads palette resource paletteID as the display's
    // palette; flag 1 applies it at once. Base: NOT_OK.
    virtual enumOK UpdateColormap(int paletteID, int flag);
    // Output handler (world's SETCOLOR): changes one entry of the palette. Base: NOT_OK.
    virtual enumOK UpdateColormapEntry(int index, int r, int g, int b, int flag);
    // EventLoop, for each system event of this display: OK when it was handled. Pure.
    virtual enumOK ProcessEvent(void* pSystemEvent) = 0;
    // ProcessInteractionEvent, first: the display's own filter. Base: F7 takes a screenshot on
    // its release; both F7 events are consumed (OK), everything else declined (NOT_OK).
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent);
    // Output handler (ReconfigureViews), through the view. Base: OK.
    virtual enumOK Reconfigure(VyrWorld* pWorld);
    // The view, once per engine cycle: paces frames, redraws when one is due and the world's
    // video is enabled, then runs the event loop in every case.
    virtual enumOK Update(VyrWorld* pWorld, VyrRenderingEngine* pRenderer);
    // Update, when a frame is due: Prepare, renderer, Unprepare(1); re-entry returns OK at once.
    // A frame that fails before Unprepare leaves the blit list empty and full.
    virtual enumOK Redraw(VyrWorld* pWorld, VyrRenderingEngine* pRenderer);
    // Redraw, first: makes the render buffer ready for drawing. Pure. Pair: Unprepare.
    virtual enumOK RedrawBufferPrepare() = 0;
    // Redraw, last: copies the blit list's rectangles to the screen when `blit` is set, writes
    // a requested screenshot, and clears the blit list (also when the copy failed). Pure.
    virtual enumOK RedrawBufferUnprepare(int blit) = 0;
    // The concrete display's Unprepare while a screenshot is requested: writes it. Base: NOT_OK.
    virtual enumOK RedrawBufferScreenShot();
    // Redraw, between Prepare and Unprepare: runs the rendering engine chain. Base: OK without
    // drawing while inactive, NOT_OK without a renderer, else the renderer's Update.
    virtual enumOK RedrawRendererExecute(VyrWorld* pWorld, VyrRenderingEngine* pRenderer);
    // The concrete display when the window needs it: paints the window outside the picture
    // area. Pure.
    virtual enumOK ClearBorders() = 0;
    // XlatKeyCode: the system-to-engine key table, ended by VYR_KEYCODE_LAST. Pure.
    virtual const VyrKeyCodeEntry* GetKeyCodeTable() = 0;
    // The concrete display for each translated event: the display's own InputFilter, then the
    // view's. OK when one consumed it.
    virtual enumOK ProcessInteractionEvent(VyrInteractionEvent* pEvent);
    // Update, every cycle: drains this display's pending system events. Pure.
    virtual enumOK EventLoop() = 0;
    // The concrete display after a size change: makes the render buffer anew at the current
    // buffer size. Pure.
    virtual enumOK RebuildRenderBuffer() = 0;
    // Loads palette resource paletteID into the display's palette. Pure.
    virtual enumOK LoadColormap(int paletteID) = 0;
    // Takes a palette for the display (owns 1: the display frees it). Pure.
    virtual enumOK SetRgbPalette(VyrRgbPalette* pPalette, int owns) = 0;
    // Create and ResizeWindow: derives the picture area, its offset, the buffer size and the
    // zoom from window size, flags and zoom. An empty picture area keeps the old sizes.
    virtual enumOK RecomputeSizes();
    // Output handler (SetViewTitle). Base: OK, nothing.
    virtual enumOK SetWindowTitle(const char* pTitle);
    // Object ID 14.
    virtual enumVyrObjectID GetObjectID() { return VYR_OBJECTID_DISPLAY; }
    // Create: writes the display's properties to its protocol.
    virtual void TestArchitecture();

    // Milliseconds from `now` (physical time) until this display's next frame is due; 0 when
    // one is due. The output handler sleeps the play loop by it.
    unsigned int GetTimeUntilNextFrame(unsigned int now);

    void SetView(VyrView* pView) { m_pView = pView; }
    VyrView* GetView() const { return m_pView; }
    // "application: world class [display class-view ID]" into pBuffer (BufLen > 128); empty
    // without a view.
    void GetDefaultWindowTitle(char* pBuffer, int BufLen);
    // The engine key code of a system key code, 0 for none.
    enumVyrKeyCode XlatKeyCode(unsigned int systemCode);

    // The window asked to be closed (close button, the system's quit request). The output
    // handler closes the view after its view loop; the display never closes itself.
    void RequestClose() { m_CloseRequested = 1; }
    int IsCloseRequested() const { return m_CloseRequested; }
    // The player asked to end the game from the window (Alt+F4). The output handler raises the
    // kernel's exit flag after its view loop.
    void RequestExit() { m_ExitRequested = 1; }
    int IsExitRequested() const { return m_ExitRequested; }

    // What a concrete display or a rendering engine in a plug-in may ask of its view, world and
    // output handler, which it cannot see itself: the view's ID (0 without a view), the palette
    // and font resources the view names (0 for none), whether the view has a world, that
    // world's resource manager (null without), and the output handler's sound manager (null
    // while there is none).
    int GetViewID() const;
    unsigned int GetViewPaletteID() const;
    unsigned int GetViewFontID() const;
    int HasWorld() const;
    VyrResourceManager* GetWorldResourceManager() const;
    VyrSoundManager* GetSoundManager() const;

    int IsActive() const { return m_IsActive; }
    int GetMouseX() const { return m_MouseX; }
    int GetMouseY() const { return m_MouseY; }
    int GetFrameRate() const { return m_FrameRate; }
    int GetMeasuredFrameRate() const { return m_MeasuredFrameRate; }
    int GetTotalFrames() const { return m_TotalFrames; }
    unsigned int GetLastFrameTime() const { return m_LastFrameTime; }
    int GetWindowSizeX() const { return m_WindowSizeX; }
    int GetWindowSizeY() const { return m_WindowSizeY; }
    int GetWindowPosX() const { return m_WindowPosX; }
    int GetWindowPosY() const { return m_WindowPosY; }
    int GetAreaSizeX() const { return m_AreaSizeX; }
    int GetAreaSizeY() const { return m_AreaSizeY; }
    int GetAreaOffsetX() const { return m_AreaOffsetX; }
    int GetAreaOffsetY() const { return m_AreaOffsetY; }
    int GetBufferSizeX() const { return m_BufferSizeX; }
    int GetBufferSizeY() const { return m_BufferSizeY; }
    double GetZoomX() const { return m_ZoomX; }
    double GetZoomY() const { return m_ZoomY; }
    unsigned int GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_pUserData; }
    VyrRenderBuffer* GetRenderBuffer() const { return m_pRenderBuffer; }
    VyrBlitList* GetBlitList() const { return m_pBlitList; }
    VyrDataRing* GetDataRing() const { return m_pDataRing; }
    int IsScreenShotRequested() const { return m_ScreenShotRequested; }

protected:
    int m_IsActive;
    int m_InRedraw;
    int m_ScreenShotRequested;
    VyrView* m_pView;
    int m_MouseX;
    int m_MouseY;
    int m_FrameRate;
    int m_MeasuredFrameRate;
    int m_FrameCount;
    unsigned int m_MeasureStartTime;
    unsigned int m_LastFrameTime;
    int m_TotalFrames;
    int m_WindowSizeX;
    int m_WindowSizeY;
    int m_WindowPosX;
    int m_WindowPosY;
    int m_AreaSizeX;
    int m_AreaSizeY;
    int m_AreaOffsetX;
    int m_AreaOffsetY;
    int m_BufferSizeX;
    int m_BufferSizeY;
    double m_ZoomX;
    double m_ZoomY;
    unsigned int m_Flags;
    void* m_pUserData;
    VyrRenderBuffer* m_pRenderBuffer;  // owned by the concrete display
    VyrBlitList* m_pBlitList;          // owned by the concrete display
    VyrDataRing* m_pDataRing;          // frame durations in ms
    int m_CloseRequested;
    int m_ExitRequested = 0;
};

#endif
