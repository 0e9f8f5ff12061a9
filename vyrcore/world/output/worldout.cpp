// worldout.cpp -- the world's commands and duties that reach the output side: the sound
// commands, PRELOADFTBL and PRELOADFTBLASYNC, SETCOLOR, LOADPALETTE, PLAYVIDEO and OPENVIEW,
// the FRAMERATE variable of each playloop turn, and closing the world's views at shutdown.
// They are VyrWorld members (declared in world.h) kept apart from the world core, so that the
// core builds on the low modules only.
// Builds on the world, the script engine, the variable list, the frame-table motor and the
// output handler.
#include "vyrcore/error/report.h"
#include "vyrcore/frametbl/frametbl.h"
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/renderer/renderer.h"
#include "vyrcore/resmanag/resmanag.h"
#include "vyrcore/soundman/soundman.h"
#include "vyrcore/varlist/varlist.h"
#include "vyrcore/world/world.h"

#include <string.h>

namespace {
int Is(const char* pToken, const char* pWord) { return pToken && strcmp(pToken, pWord) == 0; }
}  // namespace

enumOK VyrWorld::InterpretOutputCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled)
{
    enumOK result = InterpretSoundCommand(pEngine, pCommand, bHandled);
    if (bHandled)
        return result;
    bHandled = 1;
    int count = pEngine->GetTokenCount();
    if (Is(pCommand, "PRELOADFTBL") || Is(pCommand, "PRELOADFTBLASYNC")) {
        if (count != 2) {
            pEngine->ReportParameterError(2);
            return NOT_OK;
        }
        unsigned id = unsigned(pEngine->GetTokenInt(1));
        if (id == 0 || !m_pResourceManager)
            return OK;
        // A temporary motor loads and checks the table and requests what it names, the
        // bitmaps included. Its lock ends with it, which unloads the table, so the table is
        // then asked for with the preload time too. Loading is never deferred here: the
        // ASYNC form does the same. (SetFrameTableID's second argument is the start time of
        // the motor's first state, which a motor that ends at once never uses; the cache
        // time, the third, is the preload time in both forms.)
        int loaded = 0;
        {
            VyrFrameTableMotor motor(m_pResourceManager);
            const unsigned startTime = Is(pCommand, "PRELOADFTBL") ? VYR_WORLD_PRELOADTIME : 3u;
            motor.SetFrameTableID(id, startTime, VYR_WORLD_PRELOADTIME);
            if (motor.GetTable()) {
                motor.PreloadResources(VYR_WORLD_PRELOADTIME, 1);
                loaded = 1;
            }
        }
        if (loaded)
            m_pResourceManager->GetResource(id, VYR_WORLD_PRELOADTIME);
        return OK;
    }
    if (Is(pCommand, "SETCOLOR") || Is(pCommand, "LOADPALETTE")) {
        int wanted = Is(pCommand, "SETCOLOR") ? 5 : 2;
        if (count != wanted) {
            pEngine->ReportParameterError(wanted);
            return NOT_OK;
        }
        // Every view's palette; a display's failure is its own to report.
        if (VyrOutputHandler* pHandler = VyrGetOutputHandler()) {
            if (wanted == 5)
                pHandler->UpdateColormapEntry(pEngine->GetTokenInt(1), pEngine->GetTokenInt(2), pEngine->GetTokenInt(3),
                                              pEngine->GetTokenInt(4), 0);
            else
                pHandler->UpdateColormap(pEngine->GetTokenInt(1), 0);
        }
        return OK;
    }
    if (Is(pCommand, "PLAYVIDEO")) {
        if (count < 2 || count > 5) {
            pEngine->ReportParameterError(2);
            return NOT_OK;
        }
        if (VyrOutputHandler* pHandler = VyrGetOutputHandler())
            pHandler->PlayVideo(pEngine->GetTokenString(1), count > 2 ? pEngine->GetTokenInt(2) : -1,
                                count > 3 ? pEngine->GetTokenInt(3) : -1, count > 4 ? pEngine->GetTokenInt(4) : 0);
        return OK;
    }
    if (Is(pCommand, "OPENVIEW"))
        return InterpretOpenView(pEngine);
    bHandled = 0;
    return OK;
}

// The sound commands. They act on the output handler's sound manager; without one each checks
// its arguments and does nothing. A sound manager's failures are not reported here.
enumOK VyrWorld::InterpretSoundCommand(VyrScriptEngine* pEngine, const char* pCommand, int& bHandled)
{
    struct Form {
        const char* pWord;
        int Min, Max, Reported;
    } static const forms[] = {
        {"PLAYSOUND", 2, 3, 2},       {"LOOPSOUND", 2, 3, 2},       {"PLAYSOUNDFILE", 2, 3, 2},
        {"STOPSOUNDALL", 1, 1, 1},    {"STOPSOUND", 1, 2, 2},       {"ISSOUNDPLAYING", 3, 3, 3},
        {"SETSOUNDVOLUME", 3, 3, 3},  {"SETSOUNDPANNING", 3, 3, 3}, {"SETSOUNDFREQUENCY", 3, 3, 3},
    };
    bHandled = 0;
    for (const Form& f : forms) {
        if (!Is(pCommand, f.pWord))
            continue;
        bHandled = 1;
        int count = pEngine->GetTokenCount();
        if (count < f.Min || count > f.Max) {
            pEngine->ReportParameterError(f.Reported);
            return NOT_OK;
        }
        VyrOutputHandler* pHandler = VyrGetOutputHandler();
        VyrSoundManager* pSound = pHandler ? pHandler->GetSoundManager() : nullptr;
        if (Is(pCommand, "ISSOUNDPLAYING")) {
            unsigned id = unsigned(pEngine->GetTokenInt(2));
            int playing = (id != 0 && pSound) ? pSound->IsSoundPlaying(id) : 0;
            if (pEngine->GetVariableList())
                pEngine->GetVariableList()->SetVariable(pEngine->GetToken(1), playing);
            return OK;
        }
        if (!pSound)
            return OK;
        if (Is(pCommand, "STOPSOUNDALL")) {
            pSound->StopAllSounds();
            return OK;
        }
        if (Is(pCommand, "STOPSOUND")) {
            if (count == 1)
                pSound->StopAllStaticSounds();
            else if (unsigned id = unsigned(pEngine->GetTokenInt(1)))
                pSound->StopSound(id);
            return OK;
        }
        if (Is(pCommand, "PLAYSOUNDFILE")) {
            // Flag 2 marks the request as the script's; the managers play it like any file.
            if (AudioEnabled && MusicEnabled)
                pSound->OutputSound(pEngine->GetTokenString(1), 0, count > 2 ? pEngine->GetTokenInt(2) : 0,
                                    VYR_SOUNDFLAG_STREAM, 128);
            return OK;
        }
        unsigned id = unsigned(pEngine->GetTokenInt(1));
        if (id == 0)
            return OK;
        if (Is(pCommand, "PLAYSOUND")) {
            if (AudioEnabled && pSound->IsSoundPlaying(id) != 1)
                pSound->OutputSound(m_pResourceManager, id, 0, count > 2 ? pEngine->GetTokenInt(2) : 0,
                                    VYR_SOUNDFLAG_NONE, 128);
        } else if (Is(pCommand, "LOOPSOUND")) {
            if (AudioEnabled && MusicEnabled)
                pSound->OutputSound(m_pResourceManager, id, 0, count > 2 ? pEngine->GetTokenInt(2) : 0,
                                    VYR_SOUNDFLAG_LOOP, 128);
        } else if (Is(pCommand, "SETSOUNDVOLUME")) {
            pSound->SetSoundVolume(id, pEngine->GetTokenInt(2));
        } else if (Is(pCommand, "SETSOUNDPANNING")) {
            pSound->SetSoundPan(id, pEngine->GetTokenInt(2));
        } else if (Is(pCommand, "SETSOUNDFREQUENCY")) {
            pSound->SetSoundFrequency(id, pEngine->GetTokenInt(2));
        }
        return OK;
    }
    return OK;
}

enumOK VyrWorld::InterpretOpenView(VyrScriptEngine* pEngine)
{
    int count = pEngine->GetTokenCount();
    m_PreferredOverlayID = 0;
    if (count > 10) {
        pEngine->ReportParameterError(10);
        return OK;
    }
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (count == 2) {
        // The view shows this overlay through the world's preferred overlay. The window stays
        // at (0, 0): the overlay number is no window position.
        m_PreferredOverlayID = unsigned(pEngine->GetTokenInt(1));
        if (ViewOpenEnabled && pHandler)
            pHandler->OpenView(this, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr);
        return OK;
    }
    int cx = count > 1 ? pEngine->GetTokenInt(1) : 320;
    int cy = count > 2 ? pEngine->GetTokenInt(2) : 200;
    int x = count > 3 ? pEngine->GetTokenInt(3) : 0;
    int y = count > 4 ? pEngine->GetTokenInt(4) : 0;
    // The class names: display and renderer, after the picture area and flags in the long form.
    // A name that is no class of its kind is reported and the default is used.
    int firstClass = count >= 8 ? 8 : 5;
    VyrObjectType* pTypes[2] = {nullptr, nullptr};
    VyrObjectType* const pKinds[2] = {VyrDisplay::m_pClassType, VyrRenderingEngine::m_pClassType};
    for (int i = firstClass; i < count && i < firstClass + 2; i++) {
        const char* pName = pEngine->GetTokenString(i);
        VyrObjectType* pType = VyrObjectType::GetType(pName, 1);
        VyrObjectType* pKind = pKinds[i - firstClass];
        if (!pType) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Unknown type: %s", pName);
        } else if (!pType->IsKindOf(pKind)) {
            VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "Type %s is not a %s", pName, pKind->GetTypeName());
            pType = nullptr;
        }
        pTypes[i - firstClass] = pType;
    }
    if (count >= 6 && !ViewOpenEnabled)
        PendingDisplayType = pTypes[0];
    if (!ViewOpenEnabled || !pHandler)
        return OK;
    if (count >= 8)
        pHandler->OpenView(this, cx, cy, x, y, pEngine->GetTokenInt(5), pEngine->GetTokenInt(6),
                           unsigned(pEngine->GetTokenInt(7)), pTypes[0], pTypes[1], 0, nullptr, nullptr);
    else
        pHandler->OpenView(this, cx, cy, x, y, pTypes[0], pTypes[1], 0, nullptr, nullptr);
    return OK;
}

void VyrWorld::SetFrameRateVariable()
{
    // The default display's measured frames per second; 0 without a display.
    VyrOutputHandler* pHandler = VyrGetOutputHandler();
    if (!m_pVarList || !pHandler)
        return;
    VyrDisplay* pDisplay = pHandler->GetDefaultDisplay();
    m_pVarList->SetVariable("FRAMERATE", pDisplay ? pDisplay->GetMeasuredFrameRate() : 0);
}

void VyrWorld::CloseOutput()
{
    if (VyrOutputHandler* pHandler = VyrGetOutputHandler())
        pHandler->CloseViews(this);
}
