#pragma once
// Runs a global Lua function of `calls` calls per benchmark iteration; an error stops the benchmark with
// the Lua message. Times are per iteration; the items and ns_per_call counters are per call.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "binding/State.h"

namespace korva::bench {

inline void runLuaLoop(benchmark::State& bs, binding::State& state, const char* fn, int calls) {
  lua_State* L = state.L();
  lua_getglobal(L, fn);
  const int f = lua_gettop(L);
  for (auto _ : bs) {
    lua_pushvalue(L, f);
    if (lua_pcall(L, 0, 0, 0)) {
      bs.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_settop(L, 0);
  bs.SetItemsProcessed(bs.iterations() * calls);
  bs.counters["ns_per_call"] = benchmark::Counter(double(bs.iterations()) * calls,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace korva::bench
