// world.h -- VyrWorld: one running game. A world owns its archive chain and the resource cache
// over it, its game clock, its save-game list, and the world script with the script engine and
// variable list that run it. The kernel creates worlds by class name (CREATEWORLD), drives them
// once per play-loop cycle and destroys them when they raise their exit flag.
// Builds on the kernel, the script engine and variable list, the disk archive, the resource
// manager, the subjective timer, the save-game list and the input event records.
#ifndef VYR_WORLD_H
#define VYR_WORLD_H

#include "vyrcore/enginobj/enginobj.h"
#include "vyrcore/kernel/startup/startup.h"
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/utils/chain.h"

class VyrVariableList;
class VyrLoadStoreList;
class VyrResourceManager;
class VyrDiskArchive;
class VyrSubjectiveTimer;
class VyrView;
struct VyrInteractionEvent;

// Milliseconds that PRELOAD keeps a resource.
#define VYR_WORLD_PRELOADTIME 61440u

class VYR_EXPORT VyrWorld : public VyrEngineObject, public VyrScriptOwner, public VyrChainLinks<VyrWorld> {
    VYR_DECLARE_CLASS(VyrWorld)
public:
    VyrWorld();
    ~VyrWorld() override;
    VyrWorld(const VyrWorld&) = delete;
    VyrWorld& operator=(const VyrWorld&) = delete;

    using VyrEngineObject::OnStartup;
    using VyrEngineObject::InputFilter;

    enumOK Create() override;
    enumOK Destroy() override;
    enumOK OnShutdown() override;
    enumOK OnStartOfCycle() override;
    enumOK OnPlayloopTurn() override;
    enumOK OnEndOfCycle() override;
    enumOK EverySecond() override;
    enumVyrObjectID GetObjectID() override { return VYR_OBJECTID_WORLD; }
    int IsValid() override;

    virtual enumOK OnStartup(VyrInstanceInfo* pInfo);
    // Sets the event variables and runs the matching input label; never consumes (NOT_OK).
    virtual enumOK InputFilter(VyrInteractionEvent* pEvent, VyrView* pView);
    virtual enumOK Serialize(VyrLoadStoreList* pList);
    virtual enumOK RequestLoading(int Slot);
    virtual enumOK RequestStoring(int Slot);
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override;
    // Runs a label of the world script; the RETURN code, or 0 (missing label, failed command,
    // no script).
    virtual int InterpretScript(const char* Label);
    virtual void SetMouseEnabled(int Flag);
    virtual void SetKeyboardEnabled(int Flag);
    virtual void SetVideoEnabled(int Flag);
    virtual void SetAudioEnabled(int Flag);
    virtual void SetMusicEnabled(int Flag);
    virtual void SetViewOpenEnabled(int Flag);
    // Finds and opens the archives: .wad arguments, -file, ARCHIVEFILE0..., ARCHIVEFILE, the
    // program itself. OK when at least one was attached.
    virtual enumOK AttachDataSource();
    virtual enumOK AttachDataSource(const char* pName);
    // 0: the configured WorldScriptID, else the first archive's startup ID.
    virtual enumOK AttachScript(unsigned int ScriptID);

    VyrVariableList* GetVariableList() const { return m_pVarList; }
    VyrScriptEngine* GetScriptEngine() const { return m_pScriptEngine; }
    VyrDiskArchive* GetDiskArchive() const { return m_pDiskArchive; }
    VyrSubjectiveTimer* GetSubjectiveTimer() const { return m_pSubjectiveTimer; }
    VyrResourceManager* GetResourceManager() const { return m_pResourceManager; }
    VyrLoadStoreList* GetLoadStoreList() const { return m_pLoadStoreList; }
    unsigned GetPreferredOverlayID() const { return m_PreferredOverlayID; }
    VyrObjectType* GetPreferredRendererType() const { return PreferredRendererType; }
    VyrObjectType* GetPendingDisplayType() const { return PendingDisplayType; }
    unsigned GetPaletteID() const { return PaletteID; }
    unsigned GetCursorID() const { return CursorID; }
    unsigned GetFontID() const { return FontID; }
    int IsMouseEnabled() const { return MouseEnabled; }
    int IsKeyboardEnabled() const { return KeyboardEnabled; }
    int IsAudioEnabled() const { return AudioEnabled; }
    int IsMusicEnabled() const { return MusicEnabled; }
    int IsVideoEnabled() const { return VideoEnabled; }
    int IsViewOpenEnabled() const { return ViewOpenEnabled; }
    int GetExitFlag();
    void SetExitFlag(int Flag);
    static const char* GetDefaultScript() { return "BEGIN WorldScript;\r\n\r\n\r\nEND;"; }

    // The kernel's world list (the chain links; the kernel holds the head). Inserting before
    // the head, or before no world, makes this world the head.
    void InsertBefore(VyrWorld* pOther, VyrWorld*& pHead);

    // Set from the kernel at every construction: a world whose archive search finds nothing
    // fails its startup.
    static int m_bFailWithoutArchive;
    // Set once the note that a world has no script was given; the kernel clears it at its
    // startup, so the note comes once per game.
    static int m_bNoScriptNoted;

protected:
    VyrScriptEngine* m_pScriptEngine;
    VyrVariableList* m_pVarList;
    int m_ExitFlag;
    VyrLoadStoreList* m_pLoadStoreList;
    int HandleMouseMove, HandleButtonDown, HandleButtonUp, HandleKeyDown, HandleKeyUp, HandlePlayloopTurn;
    int MouseEnabled, KeyboardEnabled, AudioEnabled, MusicEnabled, VideoEnabled, ViewOpenEnabled;
    unsigned m_PreferredOverlayID;
    VyrResourceManager* m_pResourceManager;
    VyrDiskArchive* m_pDiskArchive;
    VyrSubjectiveTimer* m_pSubjectiveTimer;
    VyrObjectType* PendingDisplayType;
    VyrObjectType* PreferredRendererType;
    unsigned PaletteID, CursorID, FontID;

private:
    // Receives the world script's PRINT lines and script errors: the error log (a notice) and
    // the world's protocol.
    // The commands and duties that reach the output side (world/output/worldout.cpp): the
    // sound commands, PRELOADFTBL(ASYNC), SETCOLOR, LOADPALETTE, PLAYVIDEO and OPENVIEW;
    // bHandled is 0 for any other command.
    enumOK InterpretOutputCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled);
    enumOK InterpretSoundCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled);
    enumOK InterpretOpenView(VyrScriptEngine* pEngine);
    // Each playloop turn: FRAMERATE from the output handler's default display.
    void SetFrameRateVariable();
    // OnShutdown, after ONSHUTDOWN: closes this world's views.
    void CloseOutput();
    enumOK InterpretSaveCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled);
    enumOK WriteVariables(VyrScriptEngine* pEngine);
    enumOK ReadVariables(VyrScriptEngine* pEngine);
    void SetSwitchVariables();
    void RemoveStaleSaveFiles();
    void DeleteScript();

    VyrInstanceInfo* m_pInstanceInfo;  // as given to OnStartup
    int m_bSerializeFailed;            // a save-file command failed during Serialize
    int m_bSerializing;                // ONLOADGAME or ONSTOREGAME is running
    // The name SAVEGAME gave the pending save; it goes into the slot once the save succeeded.
    char m_PendingNickname[64];
};

#endif
