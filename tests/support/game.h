// game.h -- shared test support: a game started from a configuration written into a test
// directory, and kernel cycles run on the manual clock.
#ifndef VYR_TESTS_GAME_H
#define VYR_TESTS_GAME_H

#include "tests/support/support.h"
#include "vyrcore/kernel/startup/startup.h"

#include <stdint.h>
#include <string>
#include <vector>

// Starts the engine and keeps its command line for as long as the kernel may read it.
class TestGameStart {
public:
    // VyrStartup with the startup record (null: none) and the command line `args`.
    VyrKernel* Start(VyrStartupInfo* pStartup, const std::vector<std::string>& args);
    // Writes "game.ini" into `dir`: `ini`, then LOGGINGPATH and GamePath naming `dir` (the first
    // definition of a key wins, so `ini` may name others), and starts with "prog", that
    // configuration and `args` (an archive, options).
    VyrKernel* Start(const TempDir& dir, const std::string& ini, const std::vector<std::string>& args = {},
                     VyrStartupInfo* pStartup = nullptr);

private:
    std::vector<std::string> m_Args;
    std::vector<char*> m_Argv;
};

// Runs `n` kernel cycles, the manual clock advanced by `stepMs` before each.
void RunCycles(ManualClock& clock, int n, uint32_t stepMs);

#endif
