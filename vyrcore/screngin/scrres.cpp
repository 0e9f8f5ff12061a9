// scrres.cpp -- loading a script resource from a world's archives through the resource manager.
// Builds on: screngin.h and the resource manager, which hands the script text over to the
// engine (cache time "detach") so that the engine owns and frees it.
#include "vyrcore/screngin/screngin.h"

#include "vyrcore/error/report.h"

#include "vyrcore/resmanag/resmanag.h"

#include <stdlib.h>
#include <string.h>

enumOK VyrScriptEngine::Create(unsigned int NewScriptID, VyrResourceManager* pResMan)
{
    Clear();
    if (LogFile) {
        char Line[1024];
        Log(VyrFormatProtocol(Line, int(sizeof(Line)), __PRETTY_FUNCTION__, "this=%p, NewScriptID = $%X (%d)\n",
                              static_cast<void*>(this), NewScriptID, int(NewScriptID)));
    }
    // Archive blocks carry a zero byte behind their data, so the text is terminated; the block
    // is the engine's now and is freed with the C heap like every owned text.
    char* pText = pResMan ? static_cast<char*>(pResMan->GetResource(NewScriptID, VYR_CACHETIME_DETACH)) : nullptr;
    if (!pText) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrScriptEngine cannot load script $%X (%d)",
                   NewScriptID, int(NewScriptID));
        return NOT_OK;
    }
    pScript = pText;
    ScriptID = NewScriptID;
    OwnScript = 1;
    pCurrent = pScript;
    IfDepth = 0;
    if (PrepareScript() != OK) {
        VYR_REPORT(VYR_ERRORSOURCE_UNKNOWN, VYR_ERRORLEVEL_ERROR, "VyrScriptEngine cannot prepare script $%X (%d)",
                   NewScriptID, int(NewScriptID));
        Clear();
        return NOT_OK;
    }
    if (LogFile) {
        char Line[1024];
        Log(VyrFormatProtocol(Line, int(sizeof(Line)), __PRETTY_FUNCTION__, "Script $%X (%d) seems to be valid\n",
                              NewScriptID, int(NewScriptID)));
    }
    return OK;
}
