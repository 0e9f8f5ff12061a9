// fuzz_script.cpp -- script text of any shape loaded and prepared by the script engine, read
// command by command as the script checker does, and every label run.
// A script may loop forever, which is the game's business, not the engine's: GOTO and MULTIGOTO
// are the only commands that jump backwards without growing the call stack, so the input's
// "GOTO" words are defused, and the owner's own commands are bounded by a step count.
// Builds on the script engine and the variable list.
#include "fuzz/fuzz_quiet.h"
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/screngin/scrlabel.h"
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/varlist/varlist.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

void QuietPrint(const char*, void*)
{
}

// Accepts every command it is given, reading its arguments the way owners do.
class Owner : public VyrScriptOwner {
public:
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override
    {
        for (int i = 1; i < pEngine->GetTokenCount(); i++) {
            pEngine->GetTokenString(i);
            pEngine->GetTokenInt(i);
        }
        return strcmp(pEngine->GetToken(0), "STOP") == 0 ? NOT_OK : OK;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    VyrFuzzSilenceDialogs();
    if (Size > 65536)
        return 0;
    // Most inputs should get past the frame check.
    std::string text = "BEGIN;";
    text.append(reinterpret_cast<const char*>(pData), Size);
    for (size_t at = text.find("GOTO"); at != std::string::npos; at = text.find("GOTO", at))
        text[at + 3] = 'X';
    text += "\nEND;";

    VyrVariableList vars;
    VyrScriptMessageQueue queue;
    VyrScriptEngine engine;
    engine.SetPrintFunc(QuietPrint, 0);
    engine.SetErrorFunc(QuietPrint, 0);
    if (engine.Create(&text[0], 0) != OK)
        return 0;
    engine.SetVariableList(&vars, 0);
    engine.SetMessageQueue(&queue, 0);
    engine.CheckCommands();

    std::vector<std::string> labels;
    const VyrScriptLabelList* pList = engine.GetLabelList();
    for (unsigned i = 0; pList && pList->GetEntry(i) && i < 16; i++)
        labels.push_back(std::string(pList->GetEntry(i)->m_pName, pList->GetEntry(i)->m_NameLen));
    Owner owner;
    for (const std::string& label : labels) {
        if (engine.GosubLabel(label.c_str(), 1) != OK)
            continue;
        for (int step = 0; step < 2000; step++) {
            if (engine.NextCommand() == 0)
                break;
            if (owner.InterpretCommand(&engine) != OK)
                break;
        }
    }
    vars.SetScriptEngine(0);
    return 0;
}
