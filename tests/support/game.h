// game.h -- shared test support: a game started from a configuration written into a test
// directory, and kernel cycles run on the manual clock.
#ifndef VYR_TESTS_GAME_H
#define VYR_TESTS_GAME_H

#include "tests/support/support.h"
#include "vyrcore/kernel/startup/startup.h"

#include <stdint.h>
#include <string>
#include <vector>

// Starts the engine with "prog", a configuration and further arguments (an archive, options);
// keeps the argument vector alive for the kernel it is given to.
class TestGameStart {
public:
    // Writes "game.ini" into `dir`: `ini`, then LOGGINGPATH and GamePath naming `dir` (the first
    // definition of a key wins, so `ini` may name others).
    VyrKernel* Start(const TempDir& dir, const std::string& ini, const std::vector<std::string>& args = {},
                     VyrStartupInfo* pStartup = nullptr);

private:
    std::vector<std::string> m_Args;
    std::vector<char*> m_Argv;
};

// Runs `n` kernel cycles, the manual clock advanced by `stepMs` before each.
void RunCycles(ManualClock& clock, int n, uint32_t stepMs);

#endif
