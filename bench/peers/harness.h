// harness.h -- the peer table of vyrpeers: each hot path of the engine timed beside the library
// a game programmer would use instead, engine and peer alternating in one run, medians compared.
// Builds on the C++ standard library only.
//
// A row names the hot path and its peer and gives two functions that do the same work once.
// The harness calibrates a repeat count, then takes samples of engine and peer in turn
// (swapping which goes first every round) and reports the medians per call and their ratio
// (peer time / engine time: above 1 the engine is faster). A row with a check function is
// marked failed when the engine's work differs from the peer's.
#ifndef VYR_BENCH_HARNESS_H
#define VYR_BENCH_HARNESS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VyrBenchRow {
    std::string Path;               // "FillRect, 64x64"
    std::string Peer;               // "SDL_FillRect, 8-bit surface"
    std::function<void()> Engine;   // one unit of work done by the engine
    std::function<void()> PeerWork; // the same unit done by the peer
    double Goal = 0;                // least acceptable ratio (peer time / engine time); 0: none
    std::string GoalText;           // how the goal reads in the table, e.g. ">= 0.8"
    // Optional: true when the engine's result equals the peer's (run once after timing).
    std::function<bool()> Check = nullptr;
    // Optional: builds the row's data; run only when the row is selected, before timing.
    std::function<void()> Prepare = nullptr;
};

// A bench source adds its rows with one static registrar: the factory runs only when the
// program starts measuring, so no row allocates anything before main.
typedef void (*VyrBenchFactory)(std::vector<VyrBenchRow>& rows);
struct VyrBenchRegistrar {
    VyrBenchRegistrar(int order, VyrBenchFactory factory);
};

// Keeps the compiler from dropping work whose result is not otherwise used.
template <class T> inline void VyrBenchKeep(T const& value) { asm volatile("" : : "r,m"(value) : "memory"); }
inline void VyrBenchClobber() { asm volatile("" : : : "memory"); }

#endif
