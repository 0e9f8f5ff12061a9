// script.cpp -- rows of the peer table for the script interpreter: a counting loop of
// assignments, arithmetic, an IF and a GOTO over global variables, run from script text beside
// the same loop in Lua 5.4 over its globals, with 10, 1 000 and 10 000 further variables in the
// store (how the cost grows with them). Builds on the script engine, the variable list, Lua and
// harness.h.
#include "harness.h"

#include "vyrcore/screngin/screngin.h"
#include "vyrcore/varlist/varlist.h"

#include <lua.hpp>

#include <string.h>

namespace {

const int kCount = 1000;

class BenchOwner : public VyrScriptOwner {
public:
    enumOK InterpretCommand(VyrScriptEngine*) override { return NOT_OK; }
};

struct ScriptCase {
    int Extra;
    VyrVariableList Vars;
    VyrScriptEngine Engine;
    BenchOwner Owner;
    lua_State* L = nullptr;
    int ChunkRef = 0;

    explicit ScriptCase(int extra) : Extra(extra) {}
    void Prepare()
    {
        static const char text[] = "BEGIN;\n"
                                   "RUN: i = 0; sum = 0;\n"
                                   "LOOP: i = i + 1; sum += i; IF i < 1000 THEN GOTO LOOP; IFEND\n"
                                   "RETURN 1;\n"
                                   "END;";
        Engine.SetVariableList(&Vars, 0);
        Engine.Create(strdup(text), 1);
        L = luaL_newstate();
        luaL_openlibs(L);
        for (int k = 0; k < Extra; k++) {
            std::string name = std::string(1, char('a' + k % 26)) + std::to_string(k);
            Vars.SetVariable(name.c_str(), k);
            lua_pushinteger(L, k);
            lua_setglobal(L, name.c_str());
        }
        static const char lua[] = "i = 0 sum = 0\n"
                                  "::LOOP:: i = i + 1 sum = sum + i if i < 1000 then goto LOOP end\n"
                                  "return 1";
        luaL_loadstring(L, lua);
        ChunkRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~ScriptCase()
    {
        if (L)
            lua_close(L);
    }
    int RunLua()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ChunkRef);
        lua_pcall(L, 0, 1, 0);
        int r = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return r;
    }
};

void Rows(std::vector<VyrBenchRow>& rows)
{
    for (int extra : {10, 1000, 10000}) {
        std::shared_ptr<ScriptCase> c = std::make_shared<ScriptCase>(extra);
        std::string path = "script loop (4 commands x 1000), " + std::to_string(extra) + " variables";
        rows.push_back({path, "Lua 5.4, the same loop over globals",
                        [c] { VyrBenchKeep(c->Engine.RunLabel("RUN", &c->Owner)); },
                        [c] { VyrBenchKeep(c->RunLua()); }, 0.25, ">= 0.25",
                        [c] {
                            int sum = 0;
                            c->Vars.GetVariableInt("sum", sum, 0);
                            lua_getglobal(c->L, "sum");
                            int luaSum = int(lua_tointeger(c->L, -1));
                            lua_pop(c->L, 1);
                            return c->Engine.RunLabel("RUN", &c->Owner) == 1 && sum == kCount * (kCount + 1) / 2 &&
                                   luaSum == sum;
                        },
                        [c] { c->Prepare(); }});
    }
}

VyrBenchRegistrar static_Registrar(20, &Rows);

}  // namespace
