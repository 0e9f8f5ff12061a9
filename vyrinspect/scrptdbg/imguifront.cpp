// imguifront.cpp -- the Dear ImGui front end: the four debugger windows as ImGui windows in one
// SDL window of their own, drawn by ImGui's SDL2 platform and SDL renderer backends.
// The game's windows keep their events: an event watch copies the events of this window (by
// its SDL window ID) into a queue of its own, only that queue is handled here, and only this
// window's events leave SDL's queue. While an engine is stopped, the stop loop sleeps in SDL
// until this window gets input, setting aside (and putting back) the game's events meanwhile.
// Implemented: buttons, engine list selection, a click on a code line places the caret at the
//   end of its first command (where Break sets the breakpoint), the current line highlighted
//   and scrolled to stand 7 lines below the top, line numbers with breakpoint marks, status
//   field, watch list, variables and messages, closing windows by their title bar or the SDL
//   window as a whole.
// Missing: keyboard navigation between the windows' controls beyond ImGui's own.
// Builds on frontend.h, scrptdbg.h, dbgdlg.h, SDL2 and Dear ImGui.
#include "vyrinspect/scrptdbg/frontend.h"

#include "vyrcore/error/report.h"
#include "vyrinspect/scrptdbg/dbgdlg.h"
#include "vyrinspect/scrptdbg/scrptdbg.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

// The debugger's SDL window; the windows' table positions are screen positions from x = 255 on.
#define IMGUIFRONT_WIDTH 845
#define IMGUIFRONT_HEIGHT 760
#define IMGUIFRONT_ORIGIN_X 255
// Events of the debugger's window waiting to be handled (more are dropped).
#define IMGUIFRONT_MAX_EVENTS 4096
// The stop loop wakes up at least this often, so the picture stays fresh.
#define IMGUIFRONT_WAIT_MS 500
static const char static_FontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

namespace {

// What the user did while a frame was drawn; carried out once the frame is done.
struct Action {
    enum Kind { COMMAND, SELECT, CARETLINE, CLOSE } m_Kind;
    int m_Dialog;
    int m_Value;
};

class VyrImGuiFrontEnd : public VyrDebugFrontEnd {
public:
    VyrImGuiFrontEnd() {}
    ~VyrImGuiFrontEnd() override { Close(); }
    enumOK Open(VyrScriptDebugger* pDebugger) override;
    void Close() override;
    void ProcessMessages(int bWait) override;
    int ReadPixels(std::vector<unsigned char>& Rgba, int& Width, int& Height) override;

private:
    static int SDLCALL EventWatch(void* pUser, SDL_Event* pEvent);
    void TakeOwnEventsOffQueue(std::vector<SDL_Event>* pKept);
    void WaitForOwnEvents();
    void DrawFrame(std::vector<Action>& Actions);
    void DrawCode(VyrDlgDebugScriptText* pCode, std::vector<Action>& Actions);
    void Carry(const std::vector<Action>& Actions);
    enumOK Fail(const char* pWhat);

    VyrScriptDebugger* m_pDebugger = nullptr;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    ImGuiContext* m_pContext = nullptr;
    Uint32 m_WindowID = 0;
    int m_bVideo = 0;
    int m_bPlatformBackend = 0;
    int m_bRendererBackend = 0;
    int m_bWatch = 0;
    std::vector<SDL_Event> m_Events;
    int m_ScrolledTo = -1;  // the current position the code pane was last scrolled for
};

enumOK VyrImGuiFrontEnd::Fail(const char* pWhat)
{
    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Script debugger window: %s failed: %s", pWhat,
               SDL_GetError());
    Close();
    return NOT_OK;
}

enumOK VyrImGuiFrontEnd::Open(VyrScriptDebugger* pDebugger)
{
    m_pDebugger = pDebugger;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail("SDL_InitSubSystem");
    m_bVideo = 1;
    m_pWindow = SDL_CreateWindow("Vyr script debugger", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 IMGUIFRONT_WIDTH, IMGUIFRONT_HEIGHT, SDL_WINDOW_RESIZABLE);
    if (!m_pWindow)
        return Fail("SDL_CreateWindow");
    m_WindowID = SDL_GetWindowID(m_pWindow);
    // A few text windows need no graphics card: the software renderer works on every screen
    // (and loads no GL driver into the game's process).
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!m_pRenderer)
        return Fail("SDL_CreateRenderer");

    ImGuiContext* pPrevious = ImGui::GetCurrentContext();
    m_pContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_pContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the windows start at their table positions every time
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    // The windows' text panes use a bold fixed font, so line numbers and code stand in columns.
    if (VyrPlatformFileExists(static_FontFile))
        io.Fonts->AddFontFromFileTTF(static_FontFile, 13.0f);
    else
        io.Fonts->AddFontDefault();
    m_bPlatformBackend = ImGui_ImplSDL2_InitForSDLRenderer(m_pWindow);
    if (!m_bPlatformBackend)
        return Fail("ImGui_ImplSDL2_InitForSDLRenderer");
    m_bRendererBackend = ImGui_ImplSDLRenderer_Init(m_pRenderer);
    if (!m_bRendererBackend)
        return Fail("ImGui_ImplSDLRenderer_Init");
    ImGui::SetCurrentContext(pPrevious ? pPrevious : m_pContext);
    SDL_AddEventWatch(&VyrImGuiFrontEnd::EventWatch, this);
    m_bWatch = 1;
    return OK;
}

void VyrImGuiFrontEnd::Close()
{
    if (m_bWatch)
        SDL_DelEventWatch(&VyrImGuiFrontEnd::EventWatch, this);
    m_bWatch = 0;
    if (m_pContext) {
        ImGui::SetCurrentContext(m_pContext);
        if (m_bRendererBackend)
            ImGui_ImplSDLRenderer_Shutdown();
        if (m_bPlatformBackend)
            ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(m_pContext);
        m_pContext = nullptr;
    }
    m_bRendererBackend = m_bPlatformBackend = 0;
    if (m_pRenderer)
        SDL_DestroyRenderer(m_pRenderer);
    m_pRenderer = nullptr;
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    if (m_bVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_bVideo = 0;
    m_Events.clear();
    m_pDebugger = nullptr;
}

// The window an event belongs to; 0 for events of no window.
static Uint32 EventWindowID(const SDL_Event& Event)
{
    switch (Event.type) {
    case SDL_WINDOWEVENT:
        return Event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return Event.key.windowID;
    case SDL_TEXTINPUT:
        return Event.text.windowID;
    case SDL_MOUSEMOTION:
        return Event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return Event.button.windowID;
    case SDL_MOUSEWHEEL:
        return Event.wheel.windowID;
    default:
        return 0;
    }
}

// Runs where SDL queues an event: keeps a copy of the events of the debugger's window.
int SDLCALL VyrImGuiFrontEnd::EventWatch(void* pUser, SDL_Event* pEvent)
{
    VyrImGuiFrontEnd* pThis = static_cast<VyrImGuiFrontEnd*>(pUser);
    if (pThis->m_WindowID != 0 && EventWindowID(*pEvent) == pThis->m_WindowID &&
        pThis->m_Events.size() < IMGUIFRONT_MAX_EVENTS)
        pThis->m_Events.push_back(*pEvent);
    return 1;
}

// The watch has its copies: the debugger window's events leave SDL's queue, every other event
// stays there in its order (with pKept, the events taken off while waiting go back first).
void VyrImGuiFrontEnd::TakeOwnEventsOffQueue(std::vector<SDL_Event>* pKept)
{
    std::vector<SDL_Event> Others;
    if (pKept)
        Others.swap(*pKept);
    SDL_Event Chunk[64];
    int n;
    while ((n = SDL_PeepEvents(Chunk, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < n; i++)
            if (EventWindowID(Chunk[i]) != m_WindowID)
                Others.push_back(Chunk[i]);
    if (!Others.empty())
        SDL_PeepEvents(Others.data(), int(Others.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The stop loop sleeps in SDL until the debugger window gets input (or a while has passed).
// Events of the game's windows that wake it are set aside and go back to SDL's queue.
void VyrImGuiFrontEnd::WaitForOwnEvents()
{
    std::vector<SDL_Event> Kept;
    const Uint32 Start = SDL_GetTicks();
    while (m_Events.empty()) {
        const int Left = IMGUIFRONT_WAIT_MS - int(SDL_GetTicks() - Start);
        SDL_Event Event;
        if (Left <= 0 || !SDL_WaitEventTimeout(&Event, Left))
            break;
        if (EventWindowID(Event) != m_WindowID)
            Kept.push_back(Event);
    }
    TakeOwnEventsOffQueue(&Kept);
}

void VyrImGuiFrontEnd::ProcessMessages(int bWait)
{
    if (!m_pContext || !m_pDebugger)
        return;
    if (bWait && m_Events.empty())
        WaitForOwnEvents();
    else
        SDL_PumpEvents();
    TakeOwnEventsOffQueue(nullptr);
    ImGuiContext* pPrevious = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(m_pContext);
    std::vector<SDL_Event> Events;
    Events.swap(m_Events);
    std::vector<Action> Actions;
    for (SDL_Event& Event : Events) {
        if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE)
            Actions.push_back({Action::CLOSE, VYR_DEBUGDLG_SCRIPTLIST, 0});
        ImGui_ImplSDL2_ProcessEvent(&Event);
    }
    DrawFrame(Actions);
    SDL_RenderPresent(m_pRenderer);
    ImGui::SetCurrentContext(pPrevious && pPrevious != m_pContext ? pPrevious : m_pContext);
    Carry(Actions);
}

int VyrImGuiFrontEnd::ReadPixels(std::vector<unsigned char>& Rgba, int& Width, int& Height)
{
    if (!m_pContext || !m_pDebugger)
        return 0;
    ImGuiContext* pPrevious = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(m_pContext);
    std::vector<Action> Ignored;
    DrawFrame(Ignored);
    int Result = 0;
    if (SDL_GetRendererOutputSize(m_pRenderer, &Width, &Height) == 0 && Width > 0 && Height > 0) {
        Rgba.resize(size_t(Width) * size_t(Height) * 4u);
        Result = SDL_RenderReadPixels(m_pRenderer, nullptr, SDL_PIXELFORMAT_ABGR8888, Rgba.data(), Width * 4) == 0;
    }
    SDL_RenderPresent(m_pRenderer);
    ImGui::SetCurrentContext(pPrevious && pPrevious != m_pContext ? pPrevious : m_pContext);
    return Result;
}

void VyrImGuiFrontEnd::DrawFrame(std::vector<Action>& Actions)
{
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    for (int i = 0; i < VYR_DEBUGDLG_COUNT; i++) {
        VyrDialogWin32* pDialog = m_pDebugger->GetDialog(i);
        if (!pDialog || !pDialog->IsOpen())
            continue;
        const VyrDialogTemplate* pTemplate = pDialog->GetTemplate();
        ImGui::SetNextWindowPos(ImVec2(float(pDialog->GetX() - IMGUIFRONT_ORIGIN_X), float(pDialog->GetY())),
                                ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(float(pTemplate->m_Width), float(pTemplate->m_Height)), ImGuiCond_FirstUseEver);
        char Title[96];
        snprintf(Title, sizeof(Title), "%s###VyrDebugDialog%d", pTemplate->m_pTitle, i);
        bool bOpen = true;
        if (ImGui::Begin(Title, &bOpen)) {
            for (int b = 0; b < VYR_DIALOG_MAXBUTTONS && pTemplate->m_pButtons[b]; b++) {
                if (b > 0)
                    ImGui::SameLine();
                if (ImGui::Button(pTemplate->m_pButtons[b]))
                    Actions.push_back({Action::COMMAND, i, b});
            }
            if (i == VYR_DEBUGDLG_SCRIPTTEXT) {
                DrawCode(static_cast<VyrDlgDebugScriptText*>(pDialog), Actions);
            } else {
                const std::vector<std::string>& Lines = pDialog->GetLines();
                int Selection = i == VYR_DEBUGDLG_SCRIPTLIST ? static_cast<VyrDlgDebugScriptList*>(pDialog)->GetSelection() : -1;
                ImGui::BeginChild("lines", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
                for (size_t l = 0; l < Lines.size(); l++) {
                    ImGui::PushID(int(l));
                    if (i == VYR_DEBUGDLG_SCRIPTLIST) {
                        if (ImGui::Selectable(Lines[l].c_str(), int(l) == Selection))
                            Actions.push_back({Action::SELECT, i, int(l)});
                    } else {
                        ImGui::TextUnformatted(Lines[l].c_str());
                    }
                    ImGui::PopID();
                }
                ImGui::EndChild();
            }
        }
        ImGui::End();
        if (!bOpen)
            Actions.push_back({Action::CLOSE, i, 0});
    }
    ImGui::Render();
    SDL_SetRenderDrawColor(m_pRenderer, 96, 96, 96, 255);
    SDL_RenderClear(m_pRenderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

void VyrImGuiFrontEnd::DrawCode(VyrDlgDebugScriptText* pCode, std::vector<Action>& Actions)
{
    ImGui::Separator();
    ImGui::TextUnformatted(pCode->GetStatus().c_str());
    const std::vector<std::string>& Watches = pCode->GetWatchLines();
    for (const std::string& Watch : Watches)
        ImGui::Text("watch: %s", Watch.c_str());
    ImGui::Separator();

    const int LineCount = pCode->GetLineCount();
    const int Current = pCode->GetCurrentLine();
    const int CaretLine = pCode->GetLineOfPosition(pCode->GetCaret());
    ImGui::BeginChild("code", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    const float RowHeight = ImGui::GetTextLineHeightWithSpacing();
    // At a stop the current line stands 7 lines below the top of the pane.
    if (pCode->GetSelectionEnd() != m_ScrolledTo) {
        m_ScrolledTo = pCode->GetSelectionEnd();
        ImGui::SetScrollY(float(pCode->GetFirstVisibleLine() - 1) * RowHeight);
    }
    ImGuiListClipper Clipper;
    Clipper.Begin(LineCount, RowHeight);
    while (Clipper.Step()) {
        for (int Row = Clipper.DisplayStart; Row < Clipper.DisplayEnd; Row++) {
            const int Line = Row + 1;
            const std::string Code = pCode->GetLineText(Line);
            char Row6[16];
            snprintf(Row6, sizeof(Row6), "%-6s", pCode->GetLineNumberText(Line).c_str());
            std::string Label = std::string(Line == CaretLine ? ">" : " ") + Row6 + " " + Code;
            ImGui::PushID(Line);
            if (ImGui::Selectable(Label.c_str(), Line == Current))
                Actions.push_back({Action::CARETLINE, VYR_DEBUGDLG_SCRIPTTEXT, Line});
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

// The user's actions, once the frame is drawn: each may close windows, so every window is looked
// up afresh, and nothing is touched after the list window (and with it this front end) closed.
void VyrImGuiFrontEnd::Carry(const std::vector<Action>& Actions)
{
    for (const Action& a : Actions) {
        if (!m_pDebugger)
            return;
        VyrScriptDebugger* pDebugger = m_pDebugger;
        VyrDialogWin32* pDialog = pDebugger->GetDialog(a.m_Dialog);
        if (!pDialog)
            continue;
        switch (a.m_Kind) {
        case Action::COMMAND:
            pDialog->OnCommand(a.m_Value);
            break;
        case Action::SELECT:
            pDialog->OnSelect(a.m_Value);
            break;
        case Action::CARETLINE:
            static_cast<VyrDlgDebugScriptText*>(pDialog)->SetCaretLine(a.m_Value);
            break;
        case Action::CLOSE:
            pDebugger->CloseDialog(a.m_Dialog);
            if (a.m_Dialog == VYR_DEBUGDLG_SCRIPTLIST)
                return;
            break;
        }
    }
}

void Note(const char* pWhy)
{
    static int static_bNoted = 0;
    if (static_bNoted)
        return;
    static_bNoted = 1;
    VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_NOTICE,
               "Script debugger: no screen (%s): its stops are written to the error log and execution goes on",
               pWhy);
}

}  // namespace

VyrDebugFrontEnd* VyrCreateImGuiFrontEnd(int bAllowDummy)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        char Why[256];
        snprintf(Why, sizeof(Why), "SDL video: %s", SDL_GetError());
        Note(Why);
        return nullptr;
    }
    const char* pDriver = SDL_GetCurrentVideoDriver();
    const int bDummy = !pDriver || strcmp(pDriver, "dummy") == 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (bDummy && !bAllowDummy) {
        Note("SDL video driver \"dummy\"");
        return nullptr;
    }
    return new VyrImGuiFrontEnd;
}

VyrDebugFrontEnd* VyrCreatePlatformFrontEnd()
{
    VyrDebugFrontEnd* pFrontEnd = VyrCreateImGuiFrontEnd(0);
    return pFrontEnd ? pFrontEnd : VyrCreateNullFrontEnd();
}
