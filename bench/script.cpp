// script.cpp -- the interpreter's speed: a counting loop run from script text, beside the same
// loop done straight on the variable list (the store the interpreter reads and writes), and
// beside plain C++ as the physical floor.
#include "vyrcore/screngin/screngin.h"
#include "vyrcore/varlist/varlist.h"

#include <benchmark/benchmark.h>
#include <string.h>

namespace {
const int static_Count = 1000;

class BenchOwner : public VyrScriptOwner {
public:
    enumOK InterpretCommand(VyrScriptEngine*) override { return NOT_OK; }
};

// Per iteration: one assignment with arithmetic, one assignment-arithmetic, one IF, one GOTO.
void BM_ScriptLoop(benchmark::State& state)
{
    VyrVariableList vars;
    VyrScriptEngine engine;
    BenchOwner owner;
    engine.SetVariableList(&vars, 0);
    static const char text[] = "BEGIN;\n"
                               "RUN: i = 0; sum = 0;\n"
                               "LOOP: i = i + 1; sum += i; IF i < 1000 THEN GOTO LOOP; IFEND\n"
                               "RETURN 1;\n"
                               "END;";
    engine.Create(strdup(text), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.RunLabel("RUN", &owner));
    int sum = 0;
    vars.GetVariableInt("sum", sum, 0);
    if (sum != static_Count * (static_Count + 1) / 2)
        state.SkipWithError("the script loop did not count to its end");
    state.SetItemsProcessed(state.iterations() * static_Count * 4);
}
BENCHMARK(BM_ScriptLoop);

void BM_VariableListLoop(benchmark::State& state)
{
    VyrVariableList vars;
    for (auto _ : state) {
        vars.SetVariable("i", 0);
        vars.SetVariable("sum", 0);
        int i = 0, sum = 0;
        do {
            vars.GetVariableInt("i", i, 1);
            vars.SetVariable("i", i + 1);
            vars.GetVariableInt("sum", sum, 1);
            vars.GetVariableInt("i", i, 1);
            vars.SetVariable("sum", sum + i);
            vars.GetVariableInt("i", i, 1);
        } while (i < static_Count);
    }
    state.SetItemsProcessed(state.iterations() * static_Count * 4);
}
BENCHMARK(BM_VariableListLoop);

void BM_PlainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        int sum = 0;
        for (int i = 1; i <= static_Count; i++) {
            sum += i;
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_Count * 4);
}
BENCHMARK(BM_PlainLoop);
}  // namespace
