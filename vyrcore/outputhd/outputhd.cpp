// outputhd.cpp -- the output handler: the views, the sound manager, video, colour maps, titles
// and the input chain behind the views.
//
// Choosing classes. A display, sound manager or video player class is taken from the
// configuration first (DISPLAYCLASS; "VyrSoundManager" when the caller named none), then from
// the caller or the kernel's startup record, and last from the fixed fallback lists below,
// walked by one helper that loads each class's plug-in on demand and skips a class that does
// not exist, is of another kind, or was marked corrupt because its Create failed. The class
// and library picked are written to the debug log.
//
// The view loop. Every cycle each view is updated in list order; the list is read afresh at
// each step (a label run from an input event may open another view). Views are never closed
// under their own feet: a window's close, or the game's CloseView while the views are updated
// or an input event is on its way through a view (also one the game host hands over between
// cycles), is recorded on its display; a marked view is not drawn again, and the close is
// served before and after the loop, as is a request to end the game. Closing the last view
// destroys the sound manager; the kernel then ends the game, as no view is left.
//
// The sound manager. While it exists it is registered with the kernel's keep-alive service,
// which calls its VyrCallback (timing check, the audio thread's notices, finished sounds).
//
// Pacing. Between cycles the play loop sleeps, through the platform clock, until the next
// frame of some view is due (WaitForNextFrame).
//
// Builds on engine objects, the kernel (its default classes, exit flag and input keys), the
// configuration, views, displays, rendering engines, the sound manager and the video player.
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/videoply/videoply.h"
#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"

#include <new>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrOutputHandler, VyrEngineObject, "outputhd")

VyrOutputHandler* global_pOutputHandler = nullptr;

VyrOutputHandler* VyrGetOutputHandler() { return global_pOutputHandler; }

// The fallback lists, tried in this order. Test and headless displays are in none of them:
// they are used only when named.
static const char* const static_DisplayClasses[] = {"VyrDisplayWinDIB256", "VyrDisplayWinDIB", "VyrDisplayWinG256",
                                                    "VyrDisplayWinG",      "VyrDisplayDirectX", "VyrDisplayXWindows",
                                                    nullptr};
static const char* const static_SoundManagerClasses[] = {"VyrSoundManagerDirectX", "VyrSoundManagerMiles",
                                                         "VyrSoundManagerWin31", "VyrSoundManagerWin95", nullptr};
static const char* const static_VideoPlayerClasses[] = {"VyrVideoPlayerWin32", "VyrVideoPlayerWin32s", nullptr};

// While no view is open there is no frame to wait for; the play loop still gives the
// processor away for this long between cycles.
#define VYR_OUTPUTHD_IDLE_MS 1u

// The sound manager's keep-alive period: its callback comes more than this many milliseconds
// apart, so its timing check notes no "excessive update" while the play loop runs at pace
// (and the kernel spaces its passes at least this far anyway).
#define VYR_OUTPUTHD_SOUND_PERIOD_MS 20u
static_assert(VYR_OUTPUTHD_SOUND_PERIOD_MS + 1 >= VYR_SOUND_EXCESSIVE_MS &&
                  VYR_OUTPUTHD_SOUND_PERIOD_MS < VYR_SOUND_STARVED_MS,
              "the sound manager's callback period sits inside its timing check's bounds");

namespace {

// Where a class comes from, for the debug log's note of what was picked: its plug-in
// library, or none of the library table (the engine, the game program, a library it loaded).
const char* ClassSource(const VyrObjectType* pType)
{
    VyrObjectLib* pLib = VyrObjectLib::GetObjectLib(pType->GetTypeName());
    return pLib ? pLib->GetLibName() : "registered by the program";
}

// The type when it can be used as a class of the kind: a class of another kind, and one
// marked corrupt, are reported and refused (null).
VyrObjectType* OfKind(VyrObjectType* pType, VyrObjectType* pKind)
{
    if (!pType)
        return nullptr;
    if (!pType->IsKindOf(pKind)) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "Class '%s' is not a %s class",
                   pType->GetTypeName(), pKind->GetTypeName());
        return nullptr;
    }
    if (pType->IsCorrupt()) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR,
                   "Class '%s' was found in the system, but is refused since it appears to be corrupted",
                   pType->GetTypeName());
        return nullptr;
    }
    return pType;
}

// "DISPLAYCLASS" and the like: a class name from the configuration, or null.
const char* ConfiguredName(const char* pKey)
{
    VyrEnvironment* pEnv = VyrGetEnvironment();
    const char* pName = pEnv ? pEnv->Search(pKey) : nullptr;
    return pName && *pName ? pName : nullptr;
}

int ConfiguredSwitch(const char* pKey)
{
    VyrEnvironment* pEnv = VyrGetEnvironment();
    return pEnv ? pEnv->SearchSwitch(pKey, 0) : 0;
}

// Close, Destroy and delete of a view taken out of the list.
void EndView(VyrView* pView)
{
    pView->Close();
    pView->Destroy();
    delete pView;
}

// Ends every view of a list. The list is taken away first: whatever a closing view sets off,
// no view is closed twice.
void EndAllViews(VyrView**& pViewList, int& viewCount)
{
    VyrView** pList = pViewList;
    int count = viewCount;
    pViewList = nullptr;
    viewCount = 0;
    for (int i = 0; i < count; i++)
        EndView(pList[i]);
    free(pList);
}

}  // namespace

VyrObjectType* VyrOutputHandler::FindFallbackClass(const char* const* ppNames, VyrObjectType* pKind,
                                                  const char* pNotFound)
{
    for (; ppNames && *ppNames; ppNames++) {
        VyrObjectType* pType = VyrObjectType::GetType(*ppNames, 1);
        if (!pType)
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, pNotFound, *ppNames);
        else if (OfKind(pType, pKind))
            return pType;
    }
    return nullptr;
}

VyrOutputHandler::VyrOutputHandler()
    : m_pViewList(nullptr), m_ViewCount(0), m_pSoundManager(nullptr), m_bSoundManagerRegistered(0), m_bInViewLoop(0),
      m_EventDepth(0)
{
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
}

VyrOutputHandler::~VyrOutputHandler()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    // OnShutdown must have closed every view and destroyed the sound manager.
    VYR_ASSERT_MSG(m_pViewList == nullptr, "m_pViewList==0");
    VYR_ASSERT_MSG(m_pSoundManager == nullptr, "m_pSoundManager==0");
}

// --- lifecycle -----------------------------------------------------------------------------

enumOK VyrOutputHandler::OnStartup(VyrInstanceInfo* pInstanceInfo)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (!CreateSoundManager(nullptr, nullptr))
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_WARNING, "VyrOutputHandler failed to create VyrSoundManager object");
    return OK;
}

enumOK VyrOutputHandler::OnStartOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    // Closes recorded between cycles (an event the game host gave) are served first.
    ServeDisplayRequests();
    m_bInViewLoop = 1;
    for (int i = 0; i < m_ViewCount; i++) {
        // A view marked for closing is not drawn again: its world may already be gone.
        VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
        if (!pDisplay || !pDisplay->IsCloseRequested())
            m_pViewList[i]->Update();
    }
    m_bInViewLoop = 0;
    ServeDisplayRequests();
    return OK;
}

void VyrOutputHandler::ServeDisplayRequests()
{
    int bExit = 0;
    for (int i = 0; i < m_ViewCount;) {
        VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
        if (pDisplay && pDisplay->IsExitRequested())
            bExit = 1;
        if (pDisplay && pDisplay->IsCloseRequested()) {
            VYR_TRACE(0, "closing view %d at its display's request\n", m_pViewList[i]->GetViewID());
            CloseView(m_pViewList[i]);
            continue;
        }
        i++;
    }
    if (bExit && VyrGetKernel())
        VyrGetKernel()->SetExitFlag(1);
}

enumOK VyrOutputHandler::OnShutdown()
{
    VYR_TRACE(0, "doing nothing (so far).\n");
    CloseAllViews();
    DestroySoundManager();
    return OK;
}

void VyrOutputHandler::WaitForNextFrame()
{
    unsigned wait = VYR_OUTPUTHD_IDLE_MS;
    if (m_ViewCount > 0) {
        unsigned now = VyrPhysicalTimer::GetTime();
        wait = ~0u;
        for (int i = 0; i < m_ViewCount; i++) {
            VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
            unsigned until = pDisplay ? pDisplay->GetTimeUntilNextFrame(now) : 0;
            if (until < wait)
                wait = until;
        }
    }
    VyrPlatformSleep(wait);
}

// --- views ---------------------------------------------------------------------------------

VyrView* VyrOutputHandler::OpenView(VyrWorld* pWorld, VyrObjectType* pDisplayType, VyrObjectType* pRendererType,
                                    VyrDisplayCreateStruct* pCreateStruct, unsigned int overlayID, void* pRendererParam)
{
    VYR_TRACE(0, "this=%p world=%p.\n", static_cast<void*>(this), static_cast<void*>(pWorld));
    // A class of another kind is no display (no renderer): it is refused here and the view
    // takes the configured or default class instead.
    if (!VYR_ASSERT_MSG(pDisplayType == nullptr || pDisplayType->IsKindOf(VyrDisplay::m_pClassType),
                        "pDisplayType==0 || pDisplayType->IsKindOf((VyrDisplay::m_pClassType))"))
        pDisplayType = nullptr;
    if (!VYR_ASSERT_MSG(pRendererType == nullptr || pRendererType->IsKindOf(VyrRenderingEngine::m_pClassType),
                        "pRendererType==0 || pRendererType->IsKindOf((VyrRenderingEngine::m_pClassType))"))
        pRendererType = nullptr;

    VyrView* pView = new (std::nothrow) VyrView;
    if (!pView)
        return nullptr;
    if (pView->Open(pWorld, pDisplayType, pRendererType, pCreateStruct, overlayID, pRendererParam) != OK) {
        pView->Destroy();
        delete pView;
        return nullptr;
    }
    VyrView** pList = static_cast<VyrView**>(realloc(m_pViewList, sizeof(VyrView*) * size_t(m_ViewCount + 1)));
    if (!pList) {
        EndView(pView);
        return nullptr;
    }
    m_pViewList = pList;
    m_pViewList[m_ViewCount++] = pView;
    if (!m_pSoundManager && GetViewCount() < 2)
        CreateSoundManager(nullptr, nullptr);
    return pView;
}

VyrView* VyrOutputHandler::OpenView(VyrWorld* pWorld, int cx, int cy, int x, int y, int ax, int ay, unsigned int flags,
                                    VyrObjectType* pDisplayType, VyrObjectType* pRendererType, unsigned int overlayID,
                                    void* pRendererParam, void* pUserData)
{
    VyrDisplayCreateStruct cs;
    memset(&cs, 0, sizeof(cs));
    cs.m_Size = int32_t(sizeof(cs));
    cs.m_WindowSizeX = cx;
    cs.m_WindowSizeY = cy;
    cs.m_WindowPosX = x;
    cs.m_WindowPosY = y;
    cs.m_AreaSizeX = ax;
    cs.m_AreaSizeY = ay;
    cs.m_BitsPerPixel = 8;
    cs.m_Flags = flags;
    cs.m_ZoomX = cs.m_ZoomY = 1.0;
    cs.m_pUserData = pUserData;
    return OpenView(pWorld, pDisplayType, pRendererType, &cs, overlayID, pRendererParam);
}

VyrView* VyrOutputHandler::OpenView(VyrWorld* pWorld, int cx, int cy, int x, int y, VyrObjectType* pDisplayType,
                                    VyrObjectType* pRendererType, unsigned int overlayID, void* pRendererParam,
                                    void* pUserData)
{
    return OpenView(pWorld, cx, cy, x, y, cx, cy, VYR_DISPLAY_FLAGS_DEFAULT, pDisplayType, pRendererType, overlayID,
                    pRendererParam, pUserData);
}

enumOK VyrOutputHandler::CloseView(VyrView* pView)
{
    VYR_TRACE(0, "this=%p view=%p.\n", static_cast<void*>(this), static_cast<void*>(pView));
    if (!VYR_ASSERT_MSG(pView != nullptr, "pView!=0") || !VYR_ASSERT_MSG(m_pViewList != nullptr, "m_pViewList!=0") ||
        !VYR_ASSERT_MSG(m_ViewCount > 0, "m_ViewCount>0"))
        return NOT_OK;
    int index = 0;
    while (index < m_ViewCount && m_pViewList[index] != pView)
        index++;
    if (m_ViewCount == 1 && !VYR_ASSERT_MSG(index == 0, "m_pViewList[0]==pView"))
        return NOT_OK;  // not the listed one: it is not ours to delete
    if (index == m_ViewCount) {
        VYR_ASSERT_MSG(false, "error in logic");
        return NOT_OK;
    }
    if (IsViewInUse()) {
        // A view is being updated or handles an event right now (perhaps this one): close it
        // after the loop.
        if (pView->GetDisplay())
            pView->GetDisplay()->RequestClose();
        return OK;
    }
    if (m_ViewCount == 1) {
        free(m_pViewList);
        m_pViewList = nullptr;
        m_ViewCount = 0;
        EndView(pView);
        DestroySoundManager();
        return OK;
    }
    memmove(&m_pViewList[index], &m_pViewList[index + 1], sizeof(VyrView*) * size_t(m_ViewCount - index - 1));
    m_ViewCount--;
    EndView(pView);
    return OK;
}

enumOK VyrOutputHandler::CloseAllViews()
{
    // Known in the logs by its old name.
    if (VyrTraceEnabled(0))
        VyrTrace("enumOK VyrOutputHandler::OnEndOfGame()", "this=%p.\n", static_cast<void*>(this));
    EndAllViews(m_pViewList, m_ViewCount);
    DestroySoundManager();
    return OK;
}

enumOK VyrOutputHandler::CloseViews(VyrWorld* pWorld)
{
    VYR_TRACE(0, "this=%p world=%p.\n", static_cast<void*>(this), static_cast<void*>(pWorld));
    for (int i = 0; i < m_ViewCount;) {
        VyrView* pView = m_pViewList[i];
        if (pView->GetWorld() != pWorld) {
            i++;
            continue;
        }
        int count = m_ViewCount;
        CloseView(pView);
        if (m_ViewCount == count)
            i++;  // only recorded, to be closed around the view loop
    }
    return OK;
}

enumOK VyrOutputHandler::ReconfigureViews(VyrWorld* pWorld)
{
    enumOK result = OK;
    for (int i = 0; i < m_ViewCount; i++)
        if (!pWorld || m_pViewList[i]->GetWorld() == pWorld)
            if (m_pViewList[i]->Reconfigure(pWorld) != OK)
                result = NOT_OK;
    return result;
}

// --- look-ups ------------------------------------------------------------------------------

VyrView* VyrOutputHandler::GetView(int index)
{
    if (!VYR_ASSERT_MSG(index >= 0 && index < m_ViewCount && m_pViewList, "index out of range in GetView()"))
        return nullptr;
    return m_pViewList[index];
}

VyrDisplay* VyrOutputHandler::GetDisplay(int index)
{
    if (!VYR_ASSERT_MSG(index >= 0 && index < m_ViewCount && m_pViewList, "index out of range in GetDisplay()"))
        return nullptr;
    return m_pViewList[index]->GetDisplay();
}

VyrView* VyrOutputHandler::GetDefaultView() { return m_ViewCount > 0 ? m_pViewList[0] : nullptr; }

VyrDisplay* VyrOutputHandler::GetDefaultDisplay() { return m_ViewCount > 0 ? m_pViewList[0]->GetDisplay() : nullptr; }

VyrView* VyrOutputHandler::GetViewByID(int viewID)
{
    if (!m_pViewList)
        return nullptr;
    if (!VYR_ASSERT_MSG(m_ViewCount > 0, "m_ViewCount>0"))
        return nullptr;
    if (viewID == 0)
        return m_pViewList[0];
    for (int i = 0; i < m_ViewCount; i++)
        if (m_pViewList[i]->GetViewID() == viewID)
            return m_pViewList[i];
    return nullptr;
}

// --- displays and renderers ----------------------------------------------------------------

VyrDisplay* VyrOutputHandler::CreateDisplay(VyrView* pView, VyrObjectType* pDisplayType,
                                            VyrDisplayCreateStruct* pCreateStruct)
{
    VYR_TRACE(0, "this=%p view=%p.\n", static_cast<void*>(this), static_cast<void*>(pView));
    pDisplayType = OfKind(pDisplayType, VyrDisplay::m_pClassType);
    if (const char* pName = ConfiguredName("DISPLAYCLASS")) {
        // The configuration wins over the caller; a name that is no display class leaves none.
        VyrObjectType* pNamed = VyrObjectType::GetType(pName, 1);
        if (!pNamed)
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "Display class '%s' not found in system", pName);
        pDisplayType = OfKind(pNamed, VyrDisplay::m_pClassType);
    }
    if (!pDisplayType && VYR_ASSERT_MSG(VyrGetKernel() != nullptr, "VyrGetKernel()"))
        pDisplayType = OfKind(VyrGetKernel()->GetDisplayType(), VyrDisplay::m_pClassType);

    for (;;) {
        if (!pDisplayType)
            pDisplayType = FindFallbackClass(static_DisplayClasses, VyrDisplay::m_pClassType,
                                            "Display class '%s' not found in system");
        if (!pDisplayType) {
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING, "No display class avilable in system.");
            return nullptr;
        }
        VYR_TRACE(-1, "display class '%s' (%s)\n", pDisplayType->GetTypeName(), ClassSource(pDisplayType));

        VyrObject* pObject = nullptr;
        if (pDisplayType->IsKindOf("VyrDisplayDirectX")) {
            // A full-screen display wants the device alone: the DirectX sound manager and every
            // other view go first (views being updated just now are closed after the loop).
            if (m_pSoundManager && m_pSoundManager->IsInstanceOf("VyrSoundManagerDirectX"))
                DestroySoundManager();
            VYR_TRACE(0, "Destroying all VyrDisplay objects...\n");
            if (IsViewInUse()) {
                for (int i = 0; i < m_ViewCount; i++)
                    if (m_pViewList[i]->GetDisplay())
                        m_pViewList[i]->GetDisplay()->RequestClose();
            } else {
                EndAllViews(m_pViewList, m_ViewCount);
            }
            VYR_TRACE(0, "Calling VyrDisplayDirectX constructor\n");
        }
        pObject = pDisplayType->CreateObject();
        if (!pObject) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "unable to dynamically create a '%s'",
                       pDisplayType->GetTypeName());
            return nullptr;
        }
        VYR_ASSERT_MSG(pObject->IsKindOf(pDisplayType), "pDisplay->IsKindOf(pDisplayType)");
        VYR_ASSERT_MSG(pObject->IsKindOf(VyrDisplay::m_pClassType), "pDisplay->IsKindOf((VyrDisplay::m_pClassType))");
        VyrDisplay* pDisplay = static_cast<VyrDisplay*>(pObject);
        pDisplay->SetView(pView);
        VYR_TRACE(0, "Calling VyrDisplay::Create()\n");
        if (pDisplay->Create(pCreateStruct) == OK)
            return pDisplay;
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "%s::Create() failed", pDisplayType->GetTypeName());
        pDisplayType->MarkAsCorrupt();
        VyrDestroyAndDelete(pDisplay);
        pDisplayType = nullptr;
    }
}

VyrRenderingEngine* VyrOutputHandler::CreateRenderer(VyrView* pView, VyrObjectType* pRendererType, void* pParam)
{
    VYR_TRACE(0, "this=%p view=%p.\n", static_cast<void*>(this), static_cast<void*>(pView));
    pRendererType = OfKind(pRendererType, VyrRenderingEngine::m_pClassType);
    if (!pRendererType && VYR_ASSERT_MSG(pView && pView->GetWorld(), "pView->GetWorld()"))
        pRendererType = OfKind(pView->GetWorld()->GetPreferredRendererType(), VyrRenderingEngine::m_pClassType);
    if (!pRendererType)
        pRendererType = VyrRenderingEngine::m_pClassType;
    if (!pRendererType) {
        VYR_ASSERT_MSG(false, "Cannot get VyrRenderingEngine runtime class");
        return nullptr;
    }
    VyrObject* pObject = pRendererType->CreateObject();
    if (!pObject)
        return nullptr;
    VYR_ASSERT_MSG(pObject->IsKindOf(pRendererType), "pRenderer->IsKindOf(pRendererType)");
    VYR_ASSERT_MSG(pObject->IsKindOf(VyrRenderingEngine::m_pClassType),
                   "pRenderer->IsKindOf((VyrRenderingEngine::m_pClassType))");
    VyrRenderingEngine* pRenderer = static_cast<VyrRenderingEngine*>(pObject);
    pRenderer->SetView(pView);
    if (pRenderer->Create(pParam) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "%s::Create() failed!", pRendererType->GetTypeName());
        VyrDestroyAndDelete(pRenderer);
        return nullptr;
    }
    return pRenderer;
}

// --- sound ---------------------------------------------------------------------------------

VyrSoundManager* VyrOutputHandler::CreateSoundManager(VyrObjectType* pSoundManagerType,
                                                      VyrSoundManagerCreateStruct* pCreateStruct)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (m_pSoundManager) {
        DestroySoundManager();
        VYR_ASSERT_MSG(m_pSoundManager == nullptr, "m_pSoundManager==0");
    }
    if (ConfiguredSwitch("NoSound")) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Warning: sound is disabled in config file.");
        return nullptr;
    }
    VyrObjectType* pKind = VyrSoundManager::m_pClassType;
    pSoundManagerType = OfKind(pSoundManagerType, pKind);
    const char* pName = pSoundManagerType ? nullptr : ConfiguredName("VyrSoundManager");
    if (pName) {
        pSoundManagerType = OfKind(VyrObjectType::GetType(pName, 1), pKind);
        if (!pSoundManagerType)
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_WARNING,
                       "VyrSoundManager class '%s' (as specified in config file) not found in system", pName);
    }
    if (!pSoundManagerType && VyrGetKernel())
        pSoundManagerType = OfKind(VyrGetKernel()->GetSoundManagerType(), pKind);
    if (!pSoundManagerType) {
        pSoundManagerType = FindFallbackClass(static_SoundManagerClasses, pKind, "SoundManager class '%s' not found in system");
        if (!pSoundManagerType) {
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "No sound driver available.");
            return nullptr;
        }
    }
    VYR_TRACE(-1, "sound manager class '%s' (%s)\n", pSoundManagerType->GetTypeName(), ClassSource(pSoundManagerType));
    VyrObject* pObject = pSoundManagerType->CreateObject();
    if (!pObject)
        return nullptr;
    VYR_ASSERT_MSG(pObject->IsKindOf(pSoundManagerType), "m_pSoundManager->IsKindOf(pSoundManagerType)");
    VYR_ASSERT_MSG(pObject->IsKindOf(pKind), "m_pSoundManager->IsKindOf((VyrSoundManager::m_pClassType))");
    m_pSoundManager = static_cast<VyrSoundManager*>(pObject);
    // The manager learns display 0 from its record: a device that belongs to the game's
    // window needs no way up to this handler.
    VyrSoundManagerCreateStruct record = {int32_t(sizeof(record)),
                                          pCreateStruct ? pCreateStruct->m_pPreferences : nullptr, GetDefaultDisplay()};
    if (m_pSoundManager->Create(&record) != OK) {
        VyrDestroyAndDelete(m_pSoundManager);
        return nullptr;
    }
    // From now on the kernel's keep-alive service drives the manager's callback.
    VyrKernel* pKernel = VyrGetKernel();
    m_bSoundManagerRegistered =
        pKernel && pKernel->UpdateRegister(m_pSoundManager, VYR_OUTPUTHD_SOUND_PERIOD_MS, nullptr) == OK;
    return m_pSoundManager;
}

enumOK VyrOutputHandler::DestroySoundManager()
{
    if (m_pSoundManager) {
        VYR_ASSERT_MSG(m_pSoundManager->IsKindOf(VyrSoundManager::m_pClassType),
                       "m_pSoundManager->IsKindOf((VyrSoundManager::m_pClassType))");
        if (m_bSoundManagerRegistered && VyrGetKernel())
            VyrGetKernel()->UpdateUnregister(m_pSoundManager);
        m_bSoundManagerRegistered = 0;
        VyrDestroyAndDelete(m_pSoundManager);
    }
    return OK;
}

// --- video ---------------------------------------------------------------------------------

VyrVideoPlayer* VyrOutputHandler::CreateVideoPlayer(VyrObjectType* pPlayerType)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (ConfiguredSwitch("NoVideoPlayer")) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_WARNING, "Warning: video playing is disabled in config file.");
        return nullptr;
    }
    pPlayerType = OfKind(pPlayerType, VyrVideoPlayer::m_pClassType);
    if (!pPlayerType) {
        pPlayerType = FindFallbackClass(static_VideoPlayerClasses, VyrVideoPlayer::m_pClassType,
                                       "VyrVideoPlayer class '%s' not found in system");
        if (!pPlayerType) {
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_ERROR, "No video player available.");
            return nullptr;
        }
    }
    VYR_TRACE(-1, "video player class '%s' (%s)\n", pPlayerType->GetTypeName(), ClassSource(pPlayerType));
    VyrObject* pObject = pPlayerType->CreateObject();
    return pObject ? static_cast<VyrVideoPlayer*>(pObject) : nullptr;
}

enumOK VyrOutputHandler::PlayVideo(const char* pFilename, int p1, int p2, int viewID)
{
    VYR_TRACE(0, "this=%p file=%s view=%d.\n", static_cast<void*>(this), pFilename ? pFilename : "", viewID);
    if (!pFilename) {
        VYR_ASSERT_MSG(false, "invalid filename in PlayVideo()");
        return NOT_OK;
    }
    VyrView* pView = GetViewByID(viewID);
    if (!pView) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "Cannot play video '%s': invalid view ID %d", pFilename,
                   viewID);
        return NOT_OK;
    }
    VyrDisplay* pDisplay = pView->GetDisplay();
    if (!pDisplay || !(pDisplay->IsKindOf("VyrDisplayDirectX") || pDisplay->IsKindOf("VyrDisplayWinDIB") ||
                       pDisplay->IsKindOf("VyrDisplayWinG"))) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_WARNING, "Cannot play video \"%s\" on a non-Windows VyrDisplay",
                   pFilename);
        return NOT_OK;
    }
    if (m_pSoundManager)
        m_pSoundManager->DeviceRelease();
    enumOK result = NOT_OK;
    try {
        if (VyrVideoPlayer* pPlayer = CreateVideoPlayer(nullptr)) {
            if (pPlayer->Create(pDisplay, pFilename, 1, p1, p2) == OK)
                result = pPlayer->Play(VYR_VIDEOSYNC_WAIT);
            pPlayer->Destroy();
            delete pPlayer;
        }
    } catch (...) {
        VYR_ASSERT_MSG(false, "unhandled exception trying to play video");
        result = NOT_OK;
    }
    if (m_pSoundManager)
        m_pSoundManager->DeviceReacquire();
    return result;
}

// --- colour maps and titles ----------------------------------------------------------------

enumOK VyrOutputHandler::UpdateColormap(int paletteID, int viewID)
{
    for (int i = 0; i < m_ViewCount; i++) {
        VYR_ASSERT_MSG(m_ViewCount > 0, "m_ViewCount>0");
        VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
        if (!VYR_ASSERT_MSG(pDisplay != nullptr, "m_pViewList[i]->GetDisplay()!=0"))
            continue;
        if (viewID == 0) {
            pDisplay->UpdateColormap(paletteID, 1);
        } else if (m_pViewList[i]->GetViewID() == viewID) {
            pDisplay->UpdateColormap(paletteID, 1);
            break;
        }
    }
    return OK;
}

enumOK VyrOutputHandler::UpdateColormapEntry(int colorIndex, int r, int g, int b, int viewID)
{
    for (int i = 0; i < m_ViewCount; i++) {
        VYR_ASSERT_MSG(m_ViewCount > 0, "m_ViewCount>0");
        VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
        if (!VYR_ASSERT_MSG(pDisplay != nullptr, "m_pViewList[i]->GetDisplay()!=0"))
            continue;
        if (viewID == 0) {
            pDisplay->UpdateColormapEntry(colorIndex, r, g, b, 1);
        } else if (m_pViewList[i]->GetViewID() == viewID) {
            pDisplay->UpdateColormapEntry(colorIndex, r, g, b, 1);
            break;
        }
    }
    return OK;
}

enumOK VyrOutputHandler::SetViewTitle(const char* pTitle, int viewID)
{
    for (int i = 0; i < m_ViewCount; i++) {
        VYR_ASSERT_MSG(m_ViewCount > 0, "m_ViewCount>0");
        VyrDisplay* pDisplay = m_pViewList[i]->GetDisplay();
        if (!VYR_ASSERT_MSG(pDisplay != nullptr, "m_pViewList[i]->GetDisplay()!=0"))
            continue;
        if (viewID == 0) {
            pDisplay->SetWindowTitle(pTitle);
        } else if (m_pViewList[i]->GetViewID() == viewID) {
            pDisplay->SetWindowTitle(pTitle);
            break;
        }
    }
    return OK;
}

// --- input ---------------------------------------------------------------------------------

enumOK VyrOutputHandler::InputFilter(VyrInteractionEvent* pEvent, VyrView* pView)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    if (pView && pView->GetWorld() && pView->GetWorld()->InputFilter(pEvent, pView) == OK)
        return OK;
    VyrKernel* pKernel = VyrGetKernel();
    if (pKernel && pKernel->InputFilter(pEvent, pView) == OK)
        return OK;
    if (m_pSoundManager && m_pSoundManager->InputFilter(pEvent, pView) == OK)
        return OK;
    return NOT_OK;
}
