// mygame.cpp -- a game program of its own: it names its world class, starts the engine, and the
// engine does the rest. Build it against libvyrcore; run it as "mygame game.wad".
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/kernel/startup/startup.h"
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/world/world.h"

#include <string.h>

// A world with one command of the game's own; every other command goes on to the engine.
class MyWorld : public VyrWorld {
    VYR_DECLARE_CLASS(MyWorld)
public:
    enumOK InterpretCommand(VyrScriptEngine* pEngine) override
    {
        if (strcmp(pEngine->GetToken(0), "BEEP") == 0)
            return OK;  // the game's own work goes here
        return VyrWorld::InterpretCommand(pEngine);
    }
};
VYR_IMPLEMENT_CLASS(MyWorld, VyrWorld, "MyWorld")

int main(int argc, char** argv)
{
    // The kernel script creates the game's world by its class name.
    VyrKernel::m_staticKernelScript = "BEGIN KernelScript;\r\nONSTARTUP: CREATEWORLD MyWorld; RETURN;\r\nEND;";
    if (!VyrStartup(nullptr, argc, argv))
        return 1;
    VyrPlayloop();
    return VyrShutdown() == OK ? 0 : 1;
}
