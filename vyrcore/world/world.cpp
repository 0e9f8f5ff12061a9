// world.cpp -- VyrWorld: creation of the world's services, the archive search, the world script
// and its labels, the per-cycle calls, input events, save games and the world commands.
//
// How a world starts: Create makes the game clock, the archive head, the resource cache and the
// save-game list; OnStartup loads "gamelist.sav" from GamePath, opens every archive it can find
// and loads the world script (WorldScriptID, or the first archive's startup ID), whose
// ONSTARTUP then runs. Each cycle runs ONPLAYLOOPTURN while that label keeps returning non-zero;
// at the end of a cycle a requested save or load runs ONSTOREGAME or ONLOADGAME, which store
// and restore the game's variables with WRITEVARIABLES and READVARIABLES.
//
// Builds on the kernel, the script engine and variable list, the disk archive, the resource
// manager, the subjective timer, the save-game list and the environment. The commands that
// need the output side (views, palettes, video, sound, frame tables) are in output/worldout.cpp.
#include "vyrcore/world/world.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/display/event.h"
#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/loadstor.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/timer/timer.h"
#include "vyrcore/utils/paths.h"
#include "vyrcore/utils/safewrite.h"
#include "vyrcore/varlist/varlist.h"

#include <errno.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

VYR_IMPLEMENT_CLASS(VyrWorld, VyrEngineObject, "World")

int VyrWorld::m_bFailWithoutArchive = 1;
int VyrWorld::m_bNoScriptNoted = 0;

namespace {

const char* BoolText(int b) { return b ? "TRUE" : "FALSE"; }
int Is(const char* pToken, const char* pWord) { return pToken && strcmp(pToken, pWord) == 0; }
}  // namespace

VyrWorld::VyrWorld()
    : m_pScriptEngine(nullptr), m_pVarList(nullptr), m_ExitFlag(0), m_pLoadStoreList(nullptr), HandleMouseMove(1),
      HandleButtonDown(1), HandleButtonUp(1), HandleKeyDown(1), HandleKeyUp(1), HandlePlayloopTurn(1),
      MouseEnabled(1), KeyboardEnabled(1), AudioEnabled(1), MusicEnabled(1), VideoEnabled(1), ViewOpenEnabled(1),
      m_PreferredOverlayID(0), m_pResourceManager(nullptr), m_pDiskArchive(nullptr), m_pSubjectiveTimer(nullptr),
      PendingDisplayType(nullptr), PreferredRendererType(nullptr), PaletteID(0), CursorID(0), FontID(0),
      m_pInstanceInfo(nullptr), m_bSerializeFailed(0), m_bSerializing(0)
{
    static_assert(sizeof(m_PendingNickname) == VYR_LOADSTORE_NICKNAME_LEN, "a slot's nickname");
    m_PendingNickname[0] = 0;
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
    VyrKernel* pKernel = VyrGetKernel();
    m_bFailWithoutArchive = pKernel ? pKernel->GetArchiveRequirement() : 1;
}

VyrWorld::~VyrWorld()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    VYR_ASSERT_MSG(m_pScriptEngine == nullptr, "m_pScriptEngine==0");
    VYR_ASSERT_MSG(m_pVarList == nullptr, "m_pVarList==0");
    VYR_ASSERT_MSG(m_pDiskArchive == nullptr, "m_pDiskArchive==0");
    VYR_ASSERT_MSG(m_pResourceManager == nullptr, "m_pResourceManager==0");
    VYR_ASSERT_MSG(m_pSubjectiveTimer == nullptr, "m_pSubjectiveTimer==0");
    VYR_ASSERT_MSG(m_pLoadStoreList == nullptr, "m_pLoadStoreList==0");
}

// --- lifecycle -----------------------------------------------------------------------------

enumOK VyrWorld::Create()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (VyrEngineObject::Create() != OK)
        return NOT_OK;

    VYR_ASSERT_MSG(m_pSubjectiveTimer == nullptr, "m_pSubjectiveTimer==0");
    if (!m_pSubjectiveTimer)
        m_pSubjectiveTimer = new (std::nothrow) VyrSubjectiveTimer;
    if (!m_pSubjectiveTimer)
        return NOT_OK;

    VYR_ASSERT_MSG(m_pDiskArchive == nullptr, "m_pDiskArchive==0");
    if (!m_pDiskArchive) {
        m_pDiskArchive = new (std::nothrow) VyrDiskArchive;
        if (!m_pDiskArchive)
            return NOT_OK;
        if (m_pDiskArchive->Create() != OK) {
            VyrDestroyAndDelete(m_pDiskArchive);
            return NOT_OK;
        }
    }

    VYR_ASSERT_MSG(m_pResourceManager == nullptr, "m_pResourceManager==0");
    if (!m_pResourceManager) {
        m_pResourceManager = new (std::nothrow) VyrResourceManager;
        if (!m_pResourceManager)
            return NOT_OK;
        if (m_pResourceManager->Create() != OK) {
            VyrDestroyAndDelete(m_pResourceManager);
            return NOT_OK;
        }
    }

    VYR_ASSERT_MSG(m_pLoadStoreList == nullptr, "m_pLoadStoreList==0");
    if (!m_pLoadStoreList)
        m_pLoadStoreList = new (std::nothrow) VyrLoadStoreList;
    if (!m_pLoadStoreList)
        return NOT_OK;

    m_pResourceManager->SetDiskArchive(m_pDiskArchive);
    return OK;
}

enumOK VyrWorld::OnStartup(VyrInstanceInfo* pInfo)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    VYR_PROTOCOL(this, "this=%p.\n", static_cast<void*>(this));
    m_pInstanceInfo = pInfo;

    // 1. the save-game list, from GamePath
    VyrEnvironment* pEnv = VyrGetEnvironment();
    char* pListName = VyrMakeValidPathname(pEnv ? pEnv->Search("GamePath", ".") : ".", "gamelist.sav", ".sav");
    if (!m_pLoadStoreList)
        m_pLoadStoreList = new (std::nothrow) VyrLoadStoreList;
    if (m_pLoadStoreList) {
        m_pLoadStoreList->SetFilename(pListName);
        if (m_pLoadStoreList->LoadFromDisk() != OK)
            m_pLoadStoreList->CreateNew();
        RemoveStaleSaveFiles();
    }
    free(pListName);

    // 2. the archives
    if (AttachDataSource() != OK && m_bFailWithoutArchive) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "No archive files were found.");
        return NOT_OK;
    }

    // 3. the world script; a world without one runs silently
    AttachScript(0);
    return OK;
}

enumOK VyrWorld::OnStartOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    return OK;
}

enumOK VyrWorld::OnPlayloopTurn()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    if (m_pResourceManager)
        m_pResourceManager->OnPlayloopTurn();
    if (m_pVarList) {
        m_pVarList->SetVariable("CURRENTTIME", int(VyrPhysicalTimer::GetTime()));
        SetFrameRateVariable();
    }
    if (HandlePlayloopTurn && InterpretScript("ONPLAYLOOPTURN") == 0)
        HandlePlayloopTurn = 0;
    return OK;
}

enumOK VyrWorld::OnEndOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    enumOK result = OK;
    if (m_pSubjectiveTimer)
        m_pSubjectiveTimer->Tick();
    if (m_pLoadStoreList && (m_pLoadStoreList->GetMode() == 1 || m_pLoadStoreList->GetMode() == 2)) {
        if (Serialize(m_pLoadStoreList) != OK) {
            // This report has always named its function "VyrWorld::OnEndOfCylce()" (sic) in the
            // logs; it keeps that name so that a search of old and new logs finds both.
            if (VyrReport(__FILE__, __LINE__, "enumOK VyrWorld::OnEndOfCylce()", VYR_ERRORSOURCE_SYSTEM,
                          VYR_ERRORLEVEL_ERROR, "Loading or saving the game failed"))
                VyrPlatformDebugBreak();
            result = NOT_OK;
        }
        m_pLoadStoreList->SetMode(0);
    }
    return result;
}

enumOK VyrWorld::EverySecond()
{
    VYR_PROTOCOL(this, "this=%p.\n", static_cast<void*>(this));
    return OK;
}

int VyrWorld::IsValid()
{
    if (m_pDiskArchive)
        VYR_ASSERT_MSG(m_pDiskArchive->IsValid(), "m_pDiskArchive->IsValid()");
    if (m_pResourceManager)
        VYR_ASSERT_MSG(m_pResourceManager->IsValid(), "m_pResourceManager->IsValid()");
    return 1;
}

// A process killed while it wrote a save leaves the temporary file of that write behind. Only
// the names the engine itself writes in the save folder are removed: the list and every slot's
// save file, each with the temporary suffix of the safe writer.
void VyrWorld::RemoveStaleSaveFiles()
{
    VyrRemoveStaleWriteFile(m_pLoadStoreList->GetFilename());
    VyrEnvironment* pEnv = VyrGetEnvironment();
    const char* pGamePath = pEnv ? pEnv->Search("GamePath", ".") : ".";
    for (int i = 0; i < m_pLoadStoreList->GetLoadStoreInfoCount(); i++) {
        // The slot's save file name, as VyrLoadStoreInfo::SetDefaultFilename makes it.
        char name[32];
        snprintf(name, sizeof(name), "game%04d.sav", i + 1);
        char* pPath = VyrMakeValidPathname(pGamePath, name, ".sav");
        VyrRemoveStaleWriteFile(pPath);
        free(pPath);
    }
}

void VyrWorld::DeleteScript()
{
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
    delete m_pVarList;
    m_pVarList = nullptr;
}

enumOK VyrWorld::OnShutdown()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    InterpretScript("ONSHUTDOWN");
    CloseOutput();
    if (m_pLoadStoreList)
        m_pLoadStoreList->WriteToDisk(0);
    DeleteScript();
    return OK;
}

enumOK VyrWorld::Destroy()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    delete m_pSubjectiveTimer;
    m_pSubjectiveTimer = nullptr;
    // The resource manager lets go of the archive chain before the chain goes.
    VyrDestroyAndDelete(m_pResourceManager);
    VyrDestroyAndDelete(m_pDiskArchive);
    delete m_pLoadStoreList;
    m_pLoadStoreList = nullptr;
    // A world destroyed without OnShutdown still leaves nothing behind.
    DeleteScript();
    return OK;
}

// --- data sources and script -----------------------------------------------------------------

enumOK VyrWorld::AttachDataSource()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    int attached = 0;
    VyrKernel* pKernel = VyrGetKernel();
    VyrInstanceInfo* pInfo = pKernel && pKernel->GetInstanceInfo() ? pKernel->GetInstanceInfo() : m_pInstanceInfo;
    int argc = 0;
    char** argv = pInfo ? pInfo->m_argv : nullptr;
    while (argv && argc < pInfo->m_argc && argv[argc])
        argc++;

    // 1. ".wad" arguments; 2. the option -file
    for (int i = 1; i < argc; i++)
        if (strstr(argv[i], ".wad") && AttachDataSource(argv[i]) == OK)
            attached++;
    if (const char* pFile = VyrFindOption(argc, argv, "-file"))
        if (AttachDataSource(pFile) == OK)
            attached++;

    // 3. ARCHIVEFILE0, ARCHIVEFILE1, ...: the keys 0 to 4 are always tried, a gap after 4 ends
    VyrEnvironment* pEnv = VyrGetEnvironment();
    for (int k = 0; pEnv; k++) {
        char key[32];
        snprintf(key, sizeof(key), "ARCHIVEFILE%d", k);
        const char* pValue = pEnv->Search(key);
        if (!pValue) {
            if (k > 4)
                break;
            continue;
        }
        errno = 0;
        if (AttachDataSource(pValue) == OK)
            attached++;
        else
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "archive file \"%s\" could not be opened: %s",
                       pValue, strerror(errno ? errno : ENOENT));
    }

    // 4. ARCHIVEFILE, with its default only while nothing was found
    const char* pArchive = pEnv ? pEnv->Search("ARCHIVEFILE") : nullptr;
    if (!pArchive && attached == 0)
        pArchive = "vyrcore.wad";
    if (pArchive && AttachDataSource(pArchive) == OK)
        attached++;

    // 5. the program itself, for an archive appended to it
    if (VYR_ASSERT_MSG(argc > 0 && argv[0], "m_argv[0]") && AttachDataSource(argv[0]) == OK)
        attached++;
    return attached > 0 ? OK : NOT_OK;
}

enumOK VyrWorld::AttachDataSource(const char* pName)
{
    if (!VYR_ASSERT_MSG(m_pDiskArchive != nullptr, "m_pDiskArchive") || !pName)
        return NOT_OK;
    if (m_pDiskArchive->Open(pName, DISKARCHIVE_FLAG_READ) == 0) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_NOTICE, "Cannot open disk archive \"%s\".", pName);
        return NOT_OK;
    }
    return OK;
}

enumOK VyrWorld::AttachScript(unsigned int ScriptID)
{
    VYR_TRACE(0, "this=%p ScriptID=%u.\n", static_cast<void*>(this), ScriptID);
    if (!VYR_ASSERT_MSG(m_pResourceManager != nullptr, "No VyrResourceManager available"))
        return NOT_OK;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    if (ScriptID == 0 && pEnv)
        ScriptID = unsigned(pEnv->Search("WorldScriptID", 0));
    if (ScriptID == 0 && m_pDiskArchive && m_pDiskArchive->IsAvailable(0))
        ScriptID = m_pDiskArchive->GetStartupID(0);
    if (ScriptID == 0) {
        DeleteScript();
        return NOT_OK;
    }

    if (!m_pScriptEngine)
        m_pScriptEngine = new (std::nothrow) VyrScriptEngine;
    if (!m_pScriptEngine || m_pScriptEngine->Create(ScriptID, m_pResourceManager) != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "invalid world script (ID=%d)", int(ScriptID));
        DeleteScript();
        return NOT_OK;
    }
    if (!m_pVarList)
        m_pVarList = new (std::nothrow) VyrVariableList;
    if (!m_pVarList) {
        DeleteScript();
        return NOT_OK;
    }
    m_pScriptEngine->SetVariableList(m_pVarList, 0);
    m_pScriptEngine->SetPrintFunc(&VyrScriptPrintToLog, static_cast<VyrObject*>(this));
    m_pVarList->SetVariable("EXITFLAG", m_ExitFlag);
    m_pVarList->SetLogFile(GetLogFile());
    m_pScriptEngine->SetLogFile(GetLogFile());
    m_pVarList->SetVariable("DEBUG", 1);
    m_pVarList->SetVariable("NOSTREAMEDSOUND", pEnv && pEnv->SearchSwitch("NOSTREAMEDSOUND", 0) ? 1 : 0);
    InterpretScript("ONSTARTUP");
    return OK;
}

int VyrWorld::InterpretScript(const char* Label)
{
    VYR_TRACE(1, "this=%p label=%s.\n", static_cast<void*>(this), Label ? Label : "");
    if (!m_pScriptEngine) {
        if (!m_bNoScriptNoted) {
            m_bNoScriptNoted = 1;
            VYR_REPORT(VYR_ERRORSOURCE_PROGRAMMER, VYR_ERRORLEVEL_NOTICE, "Note: no script engine available in VyrWorld.");
        }
        return 0;
    }
    return m_pScriptEngine->RunLabel(Label, this);
}

// --- flags and switches --------------------------------------------------------------------

int VyrWorld::GetExitFlag()
{
    if (m_pVarList) {
        int flag = 0;
        if (m_pVarList->GetVariableInt("EXITFLAG", flag, 0) == OK) {
            // A script that sets EXITFLAG ends its world: the variable is how scripts raise it.
            if ((flag == 0) != (m_ExitFlag == 0))
                SetExitFlag(flag != 0);
        } else {
            m_pVarList->SetVariable("EXITFLAG", m_ExitFlag);
        }
    }
    return m_ExitFlag;
}

void VyrWorld::SetExitFlag(int Flag)
{
    VYR_TRACE(0, "this=%p ExitFlag set from %s to %s.\n", static_cast<void*>(this), BoolText(m_ExitFlag),
              BoolText(Flag));
    m_ExitFlag = Flag;
    if (m_pVarList)
        m_pVarList->SetVariable("EXITFLAG", Flag);
}

#define VYR_WORLD_SWITCH(Setter, Field, Variable)      \
    void VyrWorld::Setter(int Flag)                    \
    {                                                  \
        Field = Flag ? 1 : 0;                          \
        if (m_pVarList)                                \
            m_pVarList->SetVariable(Variable, Flag);   \
    }
VYR_WORLD_SWITCH(SetMouseEnabled, MouseEnabled, "MOUSEENABLED")
VYR_WORLD_SWITCH(SetKeyboardEnabled, KeyboardEnabled, "KEYBOARDENABLED")
VYR_WORLD_SWITCH(SetVideoEnabled, VideoEnabled, "VIDEOENABLED")
VYR_WORLD_SWITCH(SetAudioEnabled, AudioEnabled, "AUDIOENABLED")
VYR_WORLD_SWITCH(SetMusicEnabled, MusicEnabled, "MUSICENABLED")
VYR_WORLD_SWITCH(SetViewOpenEnabled, ViewOpenEnabled, "VIEWOPENENABLED")
#undef VYR_WORLD_SWITCH

// The variables the world keeps for its scripts, from the world's own state.
void VyrWorld::SetSwitchVariables()
{
    if (!m_pVarList)
        return;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    m_pVarList->SetVariable("EXITFLAG", m_ExitFlag);
    m_pVarList->SetVariable("DEBUG", 1);
    m_pVarList->SetVariable("NOSTREAMEDSOUND", pEnv && pEnv->SearchSwitch("NOSTREAMEDSOUND", 0) ? 1 : 0);
    m_pVarList->SetVariable("MOUSEENABLED", MouseEnabled);
    m_pVarList->SetVariable("KEYBOARDENABLED", KeyboardEnabled);
    m_pVarList->SetVariable("AUDIOENABLED", AudioEnabled);
    m_pVarList->SetVariable("MUSICENABLED", MusicEnabled);
    m_pVarList->SetVariable("VIDEOENABLED", VideoEnabled);
    m_pVarList->SetVariable("VIEWOPENENABLED", ViewOpenEnabled);
}

// --- input ---------------------------------------------------------------------------------

enumOK VyrWorld::InputFilter(VyrInteractionEvent* pEvent, VyrView* /*pView*/)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    if (!pEvent)
        return NOT_OK;
    const char* pLabel = nullptr;
    int* pHandle = nullptr;
    switch (pEvent->m_Type) {
    case VYR_EVENT_MOUSEMOVE:
        pLabel = "ONMOUSEMOVE";
        pHandle = &HandleMouseMove;
        break;
    case VYR_EVENT_BUTTONDOWN:
        pLabel = "ONBUTTONDOWN";
        pHandle = &HandleButtonDown;
        break;
    case VYR_EVENT_BUTTONUP:
        pLabel = "ONBUTTONUP";
        pHandle = &HandleButtonUp;
        break;
    case VYR_EVENT_KEYDOWN:
        pLabel = "ONKEYDOWN";
        pHandle = &HandleKeyDown;
        break;
    case VYR_EVENT_KEYUP:
        pLabel = "ONKEYUP";
        pHandle = &HandleKeyUp;
        break;
    default:
        return NOT_OK;
    }
    if (m_pVarList) {
        if (pEvent->m_Type == VYR_EVENT_KEYDOWN || pEvent->m_Type == VYR_EVENT_KEYUP) {
            m_pVarList->SetVariable("KEYCODE", pEvent->m_Data1);
        } else {
            m_pVarList->SetVariable("MOUSEPOSX", pEvent->m_Data1);
            m_pVarList->SetVariable("MOUSEPOSY", pEvent->m_Data2);
            if (pEvent->m_Type != VYR_EVENT_MOUSEMOVE)
                m_pVarList->SetVariable("MOUSEBUTTON", pEvent->m_Data3);
        }
    }
    if (*pHandle && InterpretScript(pLabel) == 0)
        *pHandle = 0;
    return NOT_OK;
}

// --- save games ----------------------------------------------------------------------------

enumOK VyrWorld::Serialize(VyrLoadStoreList* pList)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    if (!pList)
        return NOT_OK;
    int mode = pList->GetMode();
    if (mode != 1 && mode != 2) {
        VYR_ASSERT_MSG(false, "Serialize() with invalid storing mode");
        return NOT_OK;
    }
    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE, "%s to/from savegame slot %d",
               mode == 1 ? "Loading" : "Storing", pList->GetLoadStoreIndex());
    m_bSerializeFailed = 0;
    m_bSerializing = 1;
    if (mode == 1) {
        InterpretScript("ONLOADGAME");
    } else {
        InterpretScript("ONSTOREGAME");
        // The slot takes SAVEGAME's name only with a save that happened, so the list never
        // names a save that was not written.
        VyrLoadStoreInfo* pSlot = pList->GetLoadStoreInfo();
        if (!m_bSerializeFailed && m_PendingNickname[0] && pSlot)
            pSlot->SetNickname(m_PendingNickname);
        if (pList->WriteToDisk(0) != OK)
            m_bSerializeFailed = 1;
    }
    m_bSerializing = 0;
    m_PendingNickname[0] = 0;
    // A save file that could not be written or read fails the whole request, so the game
    // never believes a save happened that did not.
    int failed = m_bSerializeFailed;
    m_bSerializeFailed = 0;
    return failed ? NOT_OK : OK;
}

enumOK VyrWorld::RequestLoading(int Slot)
{
    VYR_TRACE(0, "this=%p slot=%d.\n", static_cast<void*>(this), Slot);
    if (!VYR_ASSERT_MSG(m_pLoadStoreList != nullptr, "cannot load without VyrLoadStoreList!"))
        return NOT_OK;
    if (m_pLoadStoreList->GetMode() == 1)
        return OK;
    if (!VYR_ASSERT_MSG(Slot >= 0 && Slot < m_pLoadStoreList->GetLoadStoreInfoCount(),
                        "VyrLoadStoreInfo index out of range!"))
        return NOT_OK;
    m_pLoadStoreList->SetMode(1);
    m_pLoadStoreList->SetLoadStoreIndex(Slot);
    return OK;
}

enumOK VyrWorld::RequestStoring(int Slot)
{
    VYR_TRACE(0, "this=%p slot=%d.\n", static_cast<void*>(this), Slot);
    if (!VYR_ASSERT_MSG(m_pLoadStoreList != nullptr, "cannot store without VyrLoadStoreList!"))
        return NOT_OK;
    if (m_pLoadStoreList->GetMode() == 2)
        return OK;
    if (!VYR_ASSERT_MSG(Slot >= 0 && Slot < m_pLoadStoreList->GetLoadStoreInfoCount(),
                        "VyrLoadStoreInfo index out of range!"))
        return NOT_OK;
    m_pLoadStoreList->SetMode(2);
    m_pLoadStoreList->SetLoadStoreIndex(Slot);
    return OK;
}

// WRITEVARIABLES: every variable of the world into the current slot's save file.
enumOK VyrWorld::WriteVariables(VyrScriptEngine* pEngine)
{
    VyrLoadStoreInfo* pInfo = m_pLoadStoreList ? m_pLoadStoreList->GetLoadStoreInfo() : nullptr;
    if (!pInfo || !m_pVarList || m_pLoadStoreList->GetMode() != 2) {
        pEngine->ReportSyntaxError("WRITEVARIABLES is for ONSTOREGAME only");
        return NOT_OK;
    }
    // The slot's name is always made afresh: a name read from the list file is never written
    // to, and a game folder too long for the slot leaves no name at all.
    memset(pInfo->m_Filename, 0, sizeof(pInfo->m_Filename));
    pInfo->SetDefaultFilename(m_pLoadStoreList->GetLoadStoreIndex());
    if (!pInfo->m_Filename[0]) {
        VYR_REPORT(VYR_ERRORSOURCE_USER, VYR_ERRORLEVEL_ERROR, "savegame slot %d has no usable file name",
                   m_pLoadStoreList->GetLoadStoreIndex());
        m_bSerializeFailed = 1;
        return NOT_OK;
    }
    if (m_pVarList->WriteToFile(pInfo->m_Filename) != OK) {
        m_bSerializeFailed = 1;
        return NOT_OK;
    }
    pInfo->m_bInUse = 1;
    return OK;
}

// READVARIABLES: the current slot's save file replaces the world's variables. The file is read
// into a list of its own first, so a missing or unreadable file leaves the game as it was; the
// variables the world keeps for itself (EXITFLAG, the switches) keep their current values.
enumOK VyrWorld::ReadVariables(VyrScriptEngine* pEngine)
{
    VyrLoadStoreInfo* pInfo = m_pLoadStoreList ? m_pLoadStoreList->GetLoadStoreInfo() : nullptr;
    if (!pInfo || !m_pVarList || m_pLoadStoreList->GetMode() != 1) {
        pEngine->ReportSyntaxError("READVARIABLES is for ONLOADGAME only");
        return NOT_OK;
    }
    if (!pInfo->m_bInUse) {
        char text[64];
        snprintf(text, sizeof(text), "%d", m_pLoadStoreList->GetLoadStoreIndex());
        pEngine->ReportSyntaxError1("savegame slot %s is empty", text);
        m_bSerializeFailed = 1;
        return NOT_OK;
    }
    char filename[VYR_LOADSTORE_FILENAME_LEN + 1];
    memcpy(filename, pInfo->m_Filename, VYR_LOADSTORE_FILENAME_LEN);
    filename[VYR_LOADSTORE_FILENAME_LEN] = 0;
    VyrVariableList loaded;
    if (loaded.InsertFromFile(filename) != OK) {
        m_bSerializeFailed = 1;
        return NOT_OK;
    }
    // The entries move over as they were read: no second pass through variable text, so
    // values of any length arrive whole.
    m_pVarList->TakeVariables(loaded);
    SetSwitchVariables();
    return OK;
}

enumOK VyrWorld::InterpretSaveCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled)
{
    bHandled = 1;
    int count = pEngine->GetTokenCount();
    if (Is(pCommand, "SAVEGAME") || Is(pCommand, "LOADGAME")) {
        bool bSave = pCommand[0] == 'S';
        if (bSave ? (count < 2 || count > 3) : count != 2) {
            pEngine->ReportParameterError(2);
            return NOT_OK;
        }
        int slot = pEngine->GetTokenInt(1);
        if (!m_pLoadStoreList || slot < 0 || slot >= m_pLoadStoreList->GetLoadStoreInfoCount()) {
            pEngine->ReportSyntaxError1("invalid savegame slot '%s'", pEngine->GetToken(1));
            return NOT_OK;
        }
        // Requests that would be lost are told, never dropped in silence.
        char text[VYR_SCRIPT_MESSAGE_LEN];
        int pendingMode = m_pLoadStoreList->GetMode();
        int pendingSlot = m_pLoadStoreList->GetLoadStoreIndex();
        if (m_bSerializing) {
            // A request from ONSTOREGAME or ONLOADGAME would change the slot of the save or
            // load that is running.
            snprintf(text, sizeof(text), "%s %d inside %s is ignored: a save or load is running", pCommand, slot,
                     pendingMode == 1 ? "ONLOADGAME" : "ONSTOREGAME");
            pEngine->ReportSyntaxError(text);
            return OK;
        }
        if (pendingMode == (bSave ? 2 : 1)) {
            snprintf(text, sizeof(text), "%s %d is ignored: a %s of slot %d is already asked for in this cycle",
                     pCommand, slot, bSave ? "save" : "load", pendingSlot);
            if (slot != pendingSlot || bSave)
                pEngine->ReportSyntaxError(text);
            return OK;
        }
        if (pendingMode == (bSave ? 1 : 2)) {
            snprintf(text, sizeof(text), "%s %d replaces the %s of slot %d asked for in this cycle", pCommand, slot,
                     bSave ? "load" : "save", pendingSlot);
            pEngine->ReportSyntaxError(text);
        }
        if (!bSave)
            return RequestLoading(slot);
        if (RequestStoring(slot) != OK)
            return NOT_OK;
        const char* pName = count == 3 ? pEngine->GetTokenString(2) : nullptr;
        snprintf(m_PendingNickname, sizeof(m_PendingNickname), "%s", pName ? pName : "");
        return OK;
    }
    if (Is(pCommand, "WRITEVARIABLES") || Is(pCommand, "READVARIABLES")) {
        if (count != 1) {
            pEngine->ReportParameterError(1);
            return NOT_OK;
        }
        return pCommand[0] == 'W' ? WriteVariables(pEngine) : ReadVariables(pEngine);
    }
    bHandled = 0;
    return OK;
}

// --- world commands ------------------------------------------------------------------------

enumOK VyrWorld::InterpretCommand(VyrScriptEngine* pEngine)
{
    if (!pEngine)
        return NOT_OK;
    const char* pCommand = pEngine->GetToken(0);
    int count = pEngine->GetTokenCount();

    int bHandled = 0;
    enumOK result = InterpretOutputCommand(pEngine, pCommand, bHandled);
    if (bHandled)
        return result;
    result = InterpretSaveCommand(pEngine, pCommand, bHandled);
    if (bHandled)
        return result;

    // Commands of one argument that set a switch or an ID.
    struct Setter {
        const char* pWord;
        void (VyrWorld::*pSwitch)(int);
        unsigned VyrWorld::*pID;
    } static const setters[] = {
        {"SETSOUNDENABLED", &VyrWorld::SetAudioEnabled, nullptr},
        {"SETAUDIOENABLED", &VyrWorld::SetAudioEnabled, nullptr},
        {"SETMUSICENABLED", &VyrWorld::SetMusicEnabled, nullptr},
        {"SETVIDEOENABLED", &VyrWorld::SetVideoEnabled, nullptr},
        {"SETMOUSEENABLED", &VyrWorld::SetMouseEnabled, nullptr},
        {"SETKEYBOARDENABLED", &VyrWorld::SetKeyboardEnabled, nullptr},
        {"SETPALETTEID", nullptr, &VyrWorld::PaletteID},
        {"SETFONTID", nullptr, &VyrWorld::FontID},
        {"SETCURSORID", nullptr, &VyrWorld::CursorID},
    };
    for (const Setter& s : setters) {
        if (!Is(pCommand, s.pWord))
            continue;
        if (count != 2) {
            pEngine->ReportParameterError(2);
            return NOT_OK;
        }
        int value = pEngine->GetTokenInt(1);
        if (s.pSwitch)
            (this->*s.pSwitch)(value);
        else
            this->*s.pID = unsigned(value);
        return OK;
    }

    if (Is(pCommand, "PRELOAD") || Is(pCommand, "PRELOADASYNC")) {
        if (count != 2) {
            pEngine->ReportParameterError(2);
            return NOT_OK;
        }
        unsigned id = unsigned(pEngine->GetTokenInt(1));
        if (id == 0 || !m_pResourceManager)
            return OK;
        if (Is(pCommand, "PRELOAD"))
            m_pResourceManager->GetResource(id, VYR_WORLD_PRELOADTIME);
        else
            m_pResourceManager->GetResource(id, VYR_CACHETIME_IFLOADED);
        return OK;
    }
    if (Is(pCommand, "EXIT") || Is(pCommand, "EXITGAME")) {
        if (count != 1) {
            pEngine->ReportParameterError(1);
            return NOT_OK;
        }
        if (VyrKernel* pKernel = VyrGetKernel())
            pKernel->SetExitFlag(1);
        return OK;
    }

    if (VyrKernel* pKernel = VyrGetKernel())
        return pKernel->InterpretCommand(pEngine);
    pEngine->ReportSyntaxError1("invalid keyword '%s'", pCommand);
    return NOT_OK;
}

// --- world list ----------------------------------------------------------------------------

void VyrWorld::InsertBefore(VyrWorld* pOther, VyrWorld*& pHead)
{
    if (!pOther || pOther == pHead)
        InsertAtHead(pHead);
    else
        VyrChainLinks::InsertBefore(pOther);
}
