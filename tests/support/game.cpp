// game.cpp -- starting a test game over a written configuration and running its cycles.
#include "tests/support/game.h"
#include "vyrcore/kernel/kernel.h"

VyrKernel* TestGameStart::Start(const TempDir& dir, const std::string& ini, const std::vector<std::string>& args,
                                VyrStartupInfo* pStartup)
{
    // The path keys come after `ini`, and the first definition wins, so a path named in `ini`
    // takes precedence.
    std::string config =
        dir.Write("game.ini", ini + "\nLOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    std::vector<std::string> line = {dir.File("prog"), config};
    line.insert(line.end(), args.begin(), args.end());
    return Start(pStartup, line);
}

VyrKernel* TestGameStart::Start(VyrStartupInfo* pStartup, const std::vector<std::string>& args)
{
    m_Args = args;
    m_Argv.clear();
    // m_Argv points into the strings of m_Args. Both are members, so the pointers stay valid while
    // the kernel reads them, and they are rebuilt each time m_Args is replaced.
    for (std::string& a : m_Args)
        m_Argv.push_back(&a[0]);
    // As with main's argv, the list ends with a null pointer.
    m_Argv.push_back(nullptr);
    return VyrStartup(pStartup, int(m_Args.size()), m_Argv.data());
}

void RunCycles(ManualClock& clock, int n, uint32_t stepMs)
{
    for (int i = 0; i < n; i++) {
        // The clock moves before each Update, so every cycle sees stepMs elapsed.
        clock.Advance(stepMs);
        global_pKernel->Update();
    }
}
