// game.cpp -- starting a test game over a written configuration and running its cycles.
#include "tests/support/game.h"
#include "vyrcore/kernel/kernel.h"

VyrKernel* TestGameStart::Start(const TempDir& dir, const std::string& ini, const std::vector<std::string>& args,
                                VyrStartupInfo* pStartup)
{
    std::string config =
        dir.Write("game.ini", ini + "\nLOGGINGPATH=" + dir.Path() + "\nGamePath=" + dir.Path() + "\n");
    m_Args = {dir.File("prog"), config};
    m_Args.insert(m_Args.end(), args.begin(), args.end());
    m_Argv.clear();
    for (std::string& a : m_Args)
        m_Argv.push_back(&a[0]);
    m_Argv.push_back(nullptr);
    return VyrStartup(pStartup, int(m_Args.size()), m_Argv.data());
}

void RunCycles(ManualClock& clock, int n, uint32_t stepMs)
{
    for (int i = 0; i < n; i++) {
        clock.Advance(stepMs);
        global_pKernel->Update();
    }
}
