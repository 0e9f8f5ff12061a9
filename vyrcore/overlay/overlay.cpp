// overlay.cpp -- VyrOverlay and VyrOverlayObject: loading an overlay resource, the object list,
// the hit test, the overlay's script with its commands and labels, the mouse and key events,
// and the draw list the overlay rendering engine reads. Builds on overlay.h, the frame-table
// motor, the script engine and message queue, the variable list, the disk archive, the
// resource manager, the physical timer and the world (archives, variables, commands).
//
// How an overlay lives: the view loads it (LoadFromArchive), then once per cycle calls Update,
// which runs the labels named by due script messages, serves a pending LOADOVERLAY, advances
// every object's motor and refills the draw list. The rendering engine draws that list and
// writes each object's screen rectangle back; mouse events hit-test against those rectangles.
// Objects are remembered by ID across script runs, because any label may destroy any object,
// its own included; a LOADOVERLAY asked by the overlay's own script waits until no script of
// the overlay runs, so the engine that runs it is never replaced under its feet.
#include "vyrcore/overlay/overlay.h"

#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/error/report.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/screngin/scrlabel.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/vyrobj/vyrobj.h"
#include "vyrcore/world/world.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

// The engine that draws overlays lives in the raster library, which is loaded when the
// renderer chain first asks for it by name.
static VyrObjectLib static_OverlayEngineLib("VyrRenderingEngineOverlay", "vyrraster.dll", nullptr);

unsigned int VyrOverlayObject::m_staticNextID = 1;
VyrOverlay* VyrOverlay::m_staticFirstOverlay = nullptr;

// --- the resource ------------------------------------------------------------------------

int VyrOverlayValidate(const void* pData, uint64_t Size, unsigned ID, char* pWhy, int WhyLen)
{
    const VyrOverlayFileHeader* pHeader = static_cast<const VyrOverlayFileHeader*>(pData);
    if (!pData || Size < VYR_OVERLAY_HEADER_SIZE || memcmp(pHeader->m_Marker, VYR_OVERLAY_MARKER, 4) != 0) {
        snprintf(pWhy, size_t(WhyLen), "Overlay $%X (%d) has invalid file format marker (not %s)", ID, int(ID),
                 VYR_OVERLAY_MARKER);
        return 0;
    }
    if (pHeader->m_Version != VYR_OVERLAY_VERSION) {
        snprintf(pWhy, size_t(WhyLen), "Overlay $%X (%d) has invalid version %d (current: %d)", ID, int(ID),
                 int(pHeader->m_Version), VYR_OVERLAY_VERSION);
        return 0;
    }
    // 64 bits: a huge object count cannot wrap into a small size.
    const uint64_t expected = VYR_OVERLAY_HEADER_SIZE + uint64_t(VYR_OVERLAY_OBJECT_SIZE) * pHeader->m_ObjectCount;
    if (pHeader->m_TotalSize != expected || Size < expected) {
        snprintf(pWhy, size_t(WhyLen), "Overlay $%X (%d) has invalid file format", ID, int(ID));
        return 0;
    }
    return 1;
}

// --- objects -----------------------------------------------------------------------------

VyrOverlayObject::VyrOverlayObject(VyrOverlay* pOverlay, int x, int y, int z)
    : m_pOverlay(pOverlay), m_ID(m_staticNextID++), m_X(x), m_Y(y), m_Z(z), m_Param(), m_Param16(),
      m_ScreenLeft(0), m_ScreenTop(0), m_ScreenRight(-1), m_ScreenBottom(-1), m_Flags(0), m_Name(), m_StateMap(),
      m_pMotor(nullptr), m_pNext(nullptr), m_pPrev(nullptr)
{
    if (m_staticNextID == 0)
        m_staticNextID = 1;  // after four billion objects: 0 stays "no object"
    VYR_ASSERT_MSG(m_ID > 0, "m_ID>0");
}

VyrOverlayObject::~VyrOverlayObject()
{
    delete m_pMotor;
}

void VyrOverlayObject::SetName(const char* pName)
{
    size_t n = pName ? strnlen(pName, VYR_OVERLAY_NAMELEN - 1) : 0;
    if (n)
        memcpy(m_Name, pName, n);
    m_Name[n] = 0;
}

unsigned int VyrOverlayObject::GetStateMap(int state) const
{
    return state >= 0 && state < VYR_OVERLAY_OBJECT_STATES ? m_StateMap[state] : 0;
}

void VyrOverlayObject::SetStateMap(int state, unsigned int ftblState)
{
    if (state >= 0 && state < VYR_OVERLAY_OBJECT_STATES)
        m_StateMap[state] = ftblState;
}

void VyrOverlayObject::SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_ScreenLeft = left;
    m_ScreenTop = top;
    m_ScreenRight = right;
    m_ScreenBottom = bottom;
}

enumOK VyrOverlayObject::SetFrameTableID(unsigned int ID)
{
    if (!m_pMotor) {
        VyrWorld* pWorld = m_pOverlay ? m_pOverlay->GetWorld() : nullptr;
        VyrResourceManager* pResMan = pWorld ? pWorld->GetResourceManager() : nullptr;
        if (!VYR_ASSERT_MSG(pResMan != nullptr, "No VyrResourceManager for the ftbl motor"))
            return NOT_OK;
        m_pMotor = new (std::nothrow) VyrFrameTableMotor(pResMan);
        if (!m_pMotor)
            return NOT_OK;
    }
    // Overlays run on physical time.
    m_pMotor->SetFrameTableID(ID, VyrPhysicalTimer::GetTime(), VYR_OVERLAY_PRELOADTIME);
    return OK;
}

enumOK VyrOverlayObject::SetState(int NewState)
{
    if (!VYR_ASSERT_MSG(NewState >= 0 && NewState < VYR_OVERLAY_OBJECT_STATES,
                        "NewState>=0 && NewState<VYR_OVERLAY_OBJECT_STATES"))
        return NOT_OK;
    if (!VYR_ASSERT_MSG(m_pMotor != nullptr, "No ftbl motor in VyrOverlayObject"))
        return NOT_OK;
    m_pMotor->SetState(m_StateMap[NewState], VyrPhysicalTimer::GetTime());
    return OK;
}

// --- the overlay -------------------------------------------------------------------------

VyrOverlay::VyrOverlay(VyrView* pView, VyrWorld* pWorld)
    : m_pView(pView), m_pWorld(pWorld), m_bLoaded(0), m_Param1(0), m_Param2(0), m_PaletteID(0), m_ScriptID(0),
      m_CursorID(0), m_FontID(0), m_WindowSizeX(640), m_WindowSizeY(480), m_AreaSizeX(640), m_AreaSizeY(480),
      m_DisplayFlags(0), m_pFirstObject(nullptr), m_ObjectCount(0), m_OverlayID(0), m_pScriptEngine(nullptr),
      m_pMessageQueue(nullptr), m_pOwnVarList(nullptr), m_MouseObjectID(0), m_PendingOverlayID(0), m_RunDepth(0),
      m_DrawList(sizeof(VyrOverlayDrawEntry)), m_DrawListSerial(0), m_pNextOverlay(m_staticFirstOverlay)
{
    m_staticFirstOverlay = this;
}

VyrOverlay::~VyrOverlay()
{
    for (VyrOverlay** pp = &m_staticFirstOverlay; *pp; pp = &(*pp)->m_pNextOverlay)
        if (*pp == this) {
            *pp = m_pNextOverlay;
            break;
        }
    DeleteAllObjects();
    DeleteScript();
}

VyrOverlay* VyrOverlay::FindForView(const VyrView* pView)
{
    for (VyrOverlay* p = m_staticFirstOverlay; p; p = p->m_pNextOverlay)
        if (p->m_pView == pView)
            return p;
    return nullptr;
}

VyrOverlayObject* VyrOverlay::CreateObject(int x, int y, int z)
{
    VyrOverlayObject* pObject = new (std::nothrow) VyrOverlayObject(this, x, y, z);
    if (!pObject)
        return nullptr;
    pObject->m_pNext = m_pFirstObject;
    if (m_pFirstObject)
        m_pFirstObject->m_pPrev = pObject;
    m_pFirstObject = pObject;
    m_ObjectCount++;
    return pObject;
}

VyrOverlayObject* VyrOverlay::FindObject(const char* pName) const
{
    if (!pName)
        return nullptr;
    for (VyrOverlayObject* p = m_pFirstObject; p; p = p->m_pNext)
        if (strcmp(p->m_Name, pName) == 0)
            return p;
    return nullptr;
}

VyrOverlayObject* VyrOverlay::FindObject(unsigned int ID) const
{
    if (ID == 0)
        return nullptr;
    for (VyrOverlayObject* p = m_pFirstObject; p; p = p->m_pNext)
        if (p->m_ID == ID)
            return p;
    return nullptr;
}

VyrOverlayObject* VyrOverlay::HitTest(int x, int y, int bInteractiveOnly) const
{
    VyrOverlayObject* pBest = nullptr;
    for (VyrOverlayObject* p = m_pFirstObject; p; p = p->m_pNext) {
        if (bInteractiveOnly && !p->IsInteractive())
            continue;
        if (p->Contains(x, y) && (!pBest || p->m_Z < pBest->m_Z))
            pBest = p;
    }
    return pBest;
}

VyrOverlayObject* VyrOverlay::ObjectAt(int x, int y) const
{
    return HitTest(x, y, 0);
}

VyrOverlayObject* VyrOverlay::InteractiveObjectAt(int x, int y) const
{
    // An object that takes no part in mouse interaction (a cursor, a decoration) does not
    // hide the objects below it from the pointer.
    return HitTest(x, y, 1);
}

enumOK VyrOverlay::DeleteObject(VyrOverlayObject* pObject)
{
    if (!VYR_ASSERT_MSG(pObject != nullptr && pObject->m_pOverlay == this, "Invalid object in DeleteObject()"))
        return NOT_OK;
    if (pObject->m_pPrev)
        pObject->m_pPrev->m_pNext = pObject->m_pNext;
    else
        m_pFirstObject = pObject->m_pNext;
    if (pObject->m_pNext)
        pObject->m_pNext->m_pPrev = pObject->m_pPrev;
    m_ObjectCount--;
    for (int i = 0; i < m_DrawList.GetEntryCount(); i++) {
        VyrOverlayDrawEntry* e = static_cast<VyrOverlayDrawEntry*>(m_DrawList.GetEntry(i));
        if (e->m_pObject == pObject)
            e->m_pObject = nullptr;
    }
    m_DrawListSerial++;
    delete pObject;
    return OK;
}

void VyrOverlay::DeleteAllObjects()
{
    // The draw list goes first, so that no deletion has to look for its entry.
    m_DrawList.Clear();
    while (m_pFirstObject)
        DeleteObject(m_pFirstObject);
    m_MouseObjectID = 0;
}

// --- loading -----------------------------------------------------------------------------

void VyrOverlay::DeleteScript()
{
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
    delete m_pMessageQueue;
    m_pMessageQueue = nullptr;
    delete m_pOwnVarList;
    m_pOwnVarList = nullptr;
}

enumOK VyrOverlay::AttachScript(unsigned int ScriptID)
{
    DeleteScript();
    m_ScriptID = ScriptID;
    if (ScriptID == 0)
        return OK;
    VyrResourceManager* pResMan = m_pWorld->GetResourceManager();
    m_pScriptEngine = new (std::nothrow) VyrScriptEngine;
    m_pMessageQueue = new (std::nothrow) VyrScriptMessageQueue;
    VyrVariableList* pVarList = m_pWorld->GetVariableList();
    if (!pVarList)
        pVarList = m_pOwnVarList = new (std::nothrow) VyrVariableList;
    if (!m_pScriptEngine || !m_pMessageQueue || !pVarList || m_pScriptEngine->Create(ScriptID, pResMan) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "invalid overlay script (ID=%d)", int(ScriptID));
        DeleteScript();
        return NOT_OK;
    }
    m_pScriptEngine->SetVariableList(pVarList, 0);
    m_pScriptEngine->SetMessageQueue(m_pMessageQueue, 0);
    m_pScriptEngine->SetPrintFunc(VyrScriptPrintToLog, static_cast<VyrObject*>(m_pWorld));
    return OK;
}

enumOK VyrOverlay::LoadFromArchive(unsigned int ID)
{
    if (!VYR_ASSERT_MSG(ID != 0, "ID!=0"))
        return NOT_OK;
    VyrDiskArchive* pArchive = m_pWorld ? m_pWorld->GetDiskArchive() : nullptr;
    if (!VYR_ASSERT_MSG(pArchive != nullptr, "m_pWorld && m_pWorld->GetDiskArchive()"))
        return NOT_OK;
    VyrDiskArchiveHandle handle;
    if (pArchive->GetHandle(ID, handle, 0) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "Overlay $%X (%d) not available", ID, int(ID));
        return NOT_OK;
    }
    void* pBlock = pArchive->LoadFromHandle(handle);
    if (!pBlock) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "Error loading overlay $%X (%d)", ID, int(ID));
        return NOT_OK;
    }
    char why[160];
    if (!VyrOverlayValidate(pBlock, VyrDiskArchive::GetBlockSize(handle), ID, why, int(sizeof(why)))) {
        VYR_REPORT(VYR_ERRORSOURCE_EDITOR, VYR_ERRORLEVEL_ERROR, "%s", why);
        VyrResourceManager::ReleaseMemory(pBlock);
        return NOT_OK;
    }
    const VyrOverlayFileHeader* pHeader = static_cast<const VyrOverlayFileHeader*>(pBlock);

    // The old objects and script go first; the new header replaces the old one whole.
    DeleteAllObjects();
    m_bLoaded = 0;
    m_OverlayID = ID;
    m_Param1 = pHeader->m_Param1;
    m_Param2 = pHeader->m_Param2;
    m_PaletteID = pHeader->m_PaletteID;
    m_CursorID = pHeader->m_CursorID;
    m_FontID = pHeader->m_FontID;
    m_WindowSizeX = int(pHeader->m_WindowSizeX);
    m_WindowSizeY = int(pHeader->m_WindowSizeY);
    m_AreaSizeX = int(pHeader->m_AreaSizeX);
    m_AreaSizeY = int(pHeader->m_AreaSizeY);
    m_DisplayFlags = pHeader->m_DisplayFlags;
    m_PendingOverlayID = 0;
    AttachScript(pHeader->m_ScriptID);

    const VyrOverlayFileObject* pRecords = reinterpret_cast<const VyrOverlayFileObject*>(pHeader + 1);
    enumOK result = OK;
    for (uint32_t i = 0; i < pHeader->m_ObjectCount; i++) {
        const VyrOverlayFileObject& r = pRecords[i];
        VyrOverlayObject* pObject = CreateObject(0, 0, 0);
        if (!pObject) {
            VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR,
                       "Overlay $%X (%d): object %u of %u could not be created", ID, int(ID), i + 1,
                       pHeader->m_ObjectCount);
            result = NOT_OK;
            break;
        }
        pObject->SetPosition(r.m_X, r.m_Y, r.m_Z);
        memcpy(pObject->m_Param, r.m_Param, sizeof(pObject->m_Param));
        memcpy(pObject->m_Param16, r.m_Param16, sizeof(pObject->m_Param16));
        char name[VYR_OVERLAY_NAMELEN];
        memcpy(name, r.m_Name, VYR_OVERLAY_NAMELEN - 1);
        name[VYR_OVERLAY_NAMELEN - 1] = 0;
        pObject->SetName(name);
        pObject->m_Flags = r.m_Flags;
        memcpy(pObject->m_StateMap, r.m_StateMap, sizeof(pObject->m_StateMap));
        if (r.m_FrameTableID)
            pObject->SetFrameTableID(r.m_FrameTableID);
    }
    VyrResourceManager::ReleaseMemory(pBlock);
    if (result != OK)
        return NOT_OK;
    m_bLoaded = 1;
    RebuildDrawList(VyrPhysicalTimer::GetTime());
    RunLabel("ONSTARTUP");
    return OK;
}

// --- scripts -----------------------------------------------------------------------------

int VyrOverlay::RunLabel(const char* pLabel)
{
    if (!m_pScriptEngine || !pLabel)
        return -1;
    const VyrScriptLabelList* pLabels = m_pScriptEngine->GetLabelList();
    if (!pLabels || !pLabels->Find(pLabel))
        return -1;
    // The engine stays alive for the whole run: LOADOVERLAY waits for m_RunDepth to be 0.
    VyrScriptEngine* pEngine = m_pScriptEngine;
    m_RunDepth++;
    int result = pEngine->RunLabel(pLabel, this);
    m_RunDepth--;
    return result;
}

void VyrOverlay::RunPendingLoad()
{
    if (m_RunDepth != 0 || m_PendingOverlayID == 0)
        return;
    unsigned int ID = m_PendingOverlayID;
    m_PendingOverlayID = 0;
    // A LOADOVERLAY asked by the new overlay's ONSTARTUP waits for the next turn.
    LoadFromArchive(ID);
}

void VyrOverlay::SetVariable(const char* pName, int Value)
{
    VyrVariableList* pList = m_pScriptEngine ? m_pScriptEngine->GetVariableList() : nullptr;
    if (pList)
        pList->SetVariable(pName, Value);
}

void VyrOverlay::RaiseObjectEvent(unsigned int ObjectID, enumVyrOverlayEvent Event)
{
    static const struct {
        const char* pWord;
        int State;  // -1: the event changes no state
    } events[] = {
        {"ONMOUSEENTER", VYR_OVERLAY_STATE_MOUSEENTER}, {"ONMOUSELEAVE", VYR_OVERLAY_STATE_MOUSELEAVE},
        {"ONMOUSEOVER", -1},                             {"ONBUTTONDOWN", VYR_OVERLAY_STATE_BUTTONDOWN},
        {"ONBUTTONUP", VYR_OVERLAY_STATE_BUTTONUP},
    };
    VyrOverlayObject* pObject = FindObject(ObjectID);
    if (!pObject || int(Event) < 0 || int(Event) > VYR_OVERLAY_EVENT_BUTTONUP)
        return;
    if (events[Event].State >= 0 && pObject->m_pMotor)
        pObject->SetState(events[Event].State);
    char label[32 + VYR_OVERLAY_NAMELEN];
    snprintf(label, sizeof(label), "%s_%s", events[Event].pWord, pObject->m_Name);
    // The label may destroy the object: nothing of it is touched after this.
    RunLabel(label);
}

// --- the turn ----------------------------------------------------------------------------

void VyrOverlay::RebuildDrawList(unsigned int Now)
{
    // While the list holds the same objects at the same depths (none created, deleted or moved
    // in depth since), its order stands and the entries are refreshed in place. Otherwise it is
    // sorted anew, top first: smaller Z; equal Z keeps the order of insertion, which is list
    // order (the newest first).
    bool bSameOrder = m_DrawList.GetEntryCount() == m_ObjectCount;
    for (int i = 0; bSameOrder && i < m_ObjectCount; i++) {
        const VyrOverlayDrawEntry* e = GetDrawEntry(i);
        bSameOrder = e->m_pObject && e->m_Key == e->m_pObject->m_Z;
    }
    if (!bSameOrder) {
        m_DrawList.Clear();
        for (VyrOverlayObject* p = m_pFirstObject; p; p = p->m_pNext) {
            VyrOverlayDrawEntry* e = static_cast<VyrOverlayDrawEntry*>(m_DrawList.InsertItem(p->m_Z));
            if (!e) {
                VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "no memory for the draw list of %d objects",
                           m_ObjectCount);
                m_DrawList.Clear();
                break;
            }
            e->m_ObjectID = p->m_ID;
            e->m_pObject = p;
        }
    }
    for (int i = 0; i < m_DrawList.GetEntryCount(); i++) {
        VyrOverlayDrawEntry* e = static_cast<VyrOverlayDrawEntry*>(m_DrawList.GetEntry(i));
        const VyrOverlayObject* p = e->m_pObject;
        e->m_BitmapID = 0;
        e->m_Left = p->m_X;
        e->m_Top = p->m_Y;
        if (p->m_pMotor) {
            unsigned int count = 0;
            if (const VyrFrameTableAtomMipmap* pAtom = p->m_pMotor->GetFTblAtom2D(count, Now)) {
                e->m_BitmapID = pAtom->ResourceID;
                e->m_Left = int32_t(int64_t(p->m_X) - pAtom->OffsetX);
                e->m_Top = int32_t(int64_t(p->m_Y) - pAtom->OffsetY);
            }
        }
    }
    m_DrawListSerial++;
}

enumOK VyrOverlay::Update()
{
    if (m_pMessageQueue && m_pScriptEngine) {
        // Only the messages waiting now: a label that sends itself a message again runs in
        // the next turn, not in an endless loop here.
        int waiting = m_pMessageQueue->GetMessageCount();
        for (int i = 0; i < waiting; i++) {
            VyrScriptMessage* pMessage = m_pMessageQueue->UnqueueMessage();
            if (!pMessage)
                break;
            // The message names a label; a quoted message keeps its quotes in the queue.
            char label[256];
            const char* pText = pMessage->m_pMessage ? pMessage->m_pMessage : "";
            size_t n = strlen(pText);
            if (n >= 2 && pText[0] == '"' && pText[n - 1] == '"') {
                pText++;
                n -= 2;
            }
            if (n >= sizeof(label))
                n = sizeof(label) - 1;
            memcpy(label, pText, n);
            label[n] = 0;
            m_pMessageQueue->DeleteMessage(pMessage);
            RunLabel(label);
            if (!m_pMessageQueue)
                break;
        }
    }
    RunPendingLoad();
    RebuildDrawList(VyrPhysicalTimer::GetTime());
    return OK;
}

// --- events ------------------------------------------------------------------------------

void VyrOverlay::OnMouseMove(int x, int y)
{
    VyrOverlayObject* pCurrent = InteractiveObjectAt(x, y);
    const unsigned int current = pCurrent ? pCurrent->m_ID : 0;
    const unsigned int previous = m_MouseObjectID;
    m_MouseObjectID = current;
    SetVariable("OBJECTID", int(current));
    SetVariable("MOUSEPOSX", x);
    SetVariable("MOUSEPOSY", y);
    if (!current) {
        RunLabel("ONMOUSEMOVE");
    } else if (current != previous) {
        RaiseObjectEvent(current, VYR_OVERLAY_EVENT_MOUSEENTER);
        RunLabel("ONENTEROBJECT");
    } else {
        RaiseObjectEvent(current, VYR_OVERLAY_EVENT_MOUSEOVER);
    }
    // The object left behind, if its labels have not destroyed it meanwhile.
    if (previous && previous != current && FindObject(previous)) {
        RaiseObjectEvent(previous, VYR_OVERLAY_EVENT_MOUSELEAVE);
        RunLabel("ONLEAVEOBJECT");
    }
}

enumOK VyrOverlay::OnButton(VyrInteractionEvent* pEvent)
{
    const int down = pEvent->m_Type == VYR_EVENT_BUTTONDOWN;
    VyrOverlayObject* pObject = InteractiveObjectAt(pEvent->m_Data1, pEvent->m_Data2);
    const unsigned int ID = pObject ? pObject->m_ID : 0;
    SetVariable("OBJECTID", int(ID));
    SetVariable("MOUSEPOSX", pEvent->m_Data1);
    SetVariable("MOUSEPOSY", pEvent->m_Data2);
    SetVariable("MOUSEBUTTON", pEvent->m_Data3);
    if (!ID) {
        RunLabel(down ? "ONBUTTONDOWN" : "ONBUTTONUP");
        return NOT_OK;
    }
    RaiseObjectEvent(ID, down ? VYR_OVERLAY_EVENT_BUTTONDOWN : VYR_OVERLAY_EVENT_BUTTONUP);
    RunLabel(down ? "ONOBJECTCLICK" : "ONOBJECTRELEASE");
    return OK;
}

enumOK VyrOverlay::OnKeyEvent(VyrInteractionEvent* pEvent)
{
    if (!pEvent)
        return NOT_OK;
    SetVariable("KEYCODE", pEvent->m_Data1);
    RunLabel(pEvent->m_Type == VYR_EVENT_KEYDOWN ? "ONKEYDOWN" : "ONKEYUP");
    RunPendingLoad();
    return NOT_OK;
}

enumOK VyrOverlay::InputFilter(VyrInteractionEvent* pEvent)
{
    if (!pEvent)
        return NOT_OK;
    enumOK result = NOT_OK;
    switch (pEvent->m_Type) {
    case VYR_EVENT_MOUSEMOVE:
        OnMouseMove(pEvent->m_Data1, pEvent->m_Data2);
        break;
    case VYR_EVENT_BUTTONDOWN:
    case VYR_EVENT_BUTTONUP:
        result = OnButton(pEvent);
        break;
    case VYR_EVENT_KEYDOWN:
    case VYR_EVENT_KEYUP:
        OnKeyEvent(pEvent);
        break;
    default:
        break;
    }
    RunPendingLoad();
    return result;
}

// --- commands ----------------------------------------------------------------------------

static int Is(const char* pToken, const char* pWord)
{
    return pToken && strcmp(pToken, pWord) == 0;
}

enumOK VyrOverlay::InterpretCommand(VyrScriptEngine* pEngine)
{
    const char* pCommand = pEngine->GetToken(0);
    const int count = pEngine->GetTokenCount();
    // Token count: exact, or a range; the count reported when it does not fit.
    struct Rule {
        const char* pWord;
        int Min, Max, Report;
    } static const rules[] = {
        {"CLEARMESSAGES", 1, 1 << 30, 1}, {"CLEARVARIABLES", 1, 1, 1}, {"SETFRAMETABLEID", 3, 3, 3},
        {"SETFRAMETABLESTATE", 3, 3, 3},   {"CREATEOBJECT", 6, 6, 6},   {"DESTROYOBJECT", 2, 2, 2},
        {"DESTROYOBJECTID", 2, 2, 2},      {"MOVEBY", 3, 5, 3},         {"MOVETO", 3, 5, 3},
        {"LOADOVERLAY", 2, 2, 2},
    };
    const Rule* pRule = nullptr;
    for (const Rule& r : rules)
        if (Is(pCommand, r.pWord))
            pRule = &r;
    if (!pRule)
        return m_pWorld ? m_pWorld->InterpretCommand(pEngine) : NOT_OK;
    if (count < pRule->Min || count > pRule->Max) {
        pEngine->ReportParameterError(pRule->Report);
        return NOT_OK;
    }

    if (Is(pCommand, "CLEARMESSAGES")) {
        if (m_pMessageQueue)
            m_pMessageQueue->Clear();
        return OK;
    }
    if (Is(pCommand, "CLEARVARIABLES")) {
        if (VyrVariableList* pList = pEngine->GetVariableList())
            pList->Clear();
        return OK;
    }
    if (Is(pCommand, "LOADOVERLAY")) {
        // Served when the running script has ended (see RunPendingLoad).
        unsigned int ID = unsigned(pEngine->GetTokenInt(1));
        if (ID == 0) {
            pEngine->ReportSyntaxError("LOADOVERLAY needs an overlay ID");
            return NOT_OK;
        }
        m_PendingOverlayID = ID;
        return OK;
    }
    if (Is(pCommand, "DESTROYOBJECTID")) {
        VyrOverlayObject* pObject = FindObject(unsigned(pEngine->GetTokenInt(1)));
        if (!pObject) {
            pEngine->ReportSyntaxError("invalid object ID");
            return OK;
        }
        DeleteObject(pObject);
        return OK;
    }
    if (Is(pCommand, "CREATEOBJECT")) {
        unsigned int ftbl = unsigned(pEngine->GetTokenInt(2));
        int x = pEngine->GetTokenInt(3), y = pEngine->GetTokenInt(4), z = pEngine->GetTokenInt(5);
        char name[VYR_OVERLAY_NAMELEN];
        snprintf(name, sizeof(name), "%s", pEngine->GetTokenString(1));
        VyrOverlayObject* pObject = CreateObject(x, y, z);
        if (!pObject) {
            pEngine->ReportSyntaxError1("object '%s' could not be created", name);
            return NOT_OK;
        }
        pObject->SetFrameTableID(ftbl);
        pObject->SetName(name);
        return OK;
    }

    // The rest name an object.
    const char* pName = pEngine->GetTokenString(1);
    VyrOverlayObject* pObject = FindObject(pName);
    if (Is(pCommand, "SETFRAMETABLEID") || Is(pCommand, "SETFRAMETABLESTATE")) {
        if (!pObject) {
            pEngine->ReportSyntaxError1("invalid object name '%s'", pName);
            return OK;
        }
        unsigned int value = unsigned(pEngine->GetTokenInt(2));
        if (Is(pCommand, "SETFRAMETABLEID"))
            pObject->SetFrameTableID(value);
        else if (pObject->m_pMotor)
            pObject->m_pMotor->SetState(value, VyrPhysicalTimer::GetTime());
        return OK;
    }
    if (Is(pCommand, "DESTROYOBJECT")) {
        if (!pObject) {
            pEngine->ReportSyntaxError1("no object '%s'", pName);
            return OK;
        }
        DeleteObject(pObject);
        return OK;
    }
    // MOVEBY / MOVETO name x [y [z]]
    if (!pObject) {
        pEngine->ReportSyntaxError1("unknown object '%s'", pName);
        return OK;
    }
    int* pAxis[3] = {&pObject->m_X, &pObject->m_Y, &pObject->m_Z};
    const int by = Is(pCommand, "MOVEBY");
    for (int i = 2; i < count; i++) {
        int value = pEngine->GetTokenInt(i);
        // Positions wrap like every script integer instead of overflowing.
        *pAxis[i - 2] = by ? int(uint32_t(*pAxis[i - 2]) + uint32_t(value)) : value;
    }
    return OK;
}
