// Calls across the binding against hand-written Lua C API code, in the same run: a static call with two
// numbers, a method call on an engine-object handle, a property get and set, and a host -> Lua callback.
// Script-side benchmarks run a Lua loop of kCalls calls per iteration; times are per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "bench/binding/LuaLoop.h"
#include "binding/Class.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"

namespace {

using namespace korva;
namespace kb = korva::binding;

constexpr int kCalls = 1000;

class Probe : public Object {
  KORVA_OBJECT(Probe, Object)
 public:
  double hits = 0;
  double Hit(double n) { return hits += n; }
};

struct Math {};

// Raw C API counterparts.
int rawAdd(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
  return 1;
}

struct RawProbe {
  double hits = 0;
};

int rawHit(lua_State* L) {
  auto* p = static_cast<RawProbe*>(luaL_checkudata(L, 1, "RawProbe"));
  lua_pushnumber(L, p->hits += luaL_checknumber(L, 2));
  return 1;
}

int rawIndex(lua_State* L) {
  auto* p = static_cast<RawProbe*>(luaL_checkudata(L, 1, "RawProps"));
  const char* k = luaL_checkstring(L, 2);
  if (!std::strcmp(k, "name")) {
    lua_pushliteral(L, "probe");
  } else if (!std::strcmp(k, "kind")) {
    lua_pushliteral(L, "raw");
  } else if (!std::strcmp(k, "hits")) {
    lua_pushnumber(L, p->hits);
  } else {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, k);
  }
  return 1;
}

int rawNewIndex(lua_State* L) {
  auto* p = static_cast<RawProbe*>(luaL_checkudata(L, 1, "RawProps"));
  const char* k = luaL_checkstring(L, 2);
  if (!std::strcmp(k, "name") || !std::strcmp(k, "kind")) return luaL_error(L, "read-only");
  if (!std::strcmp(k, "hits")) {
    p->hits = luaL_checknumber(L, 3);
    return 0;
  }
  return luaL_error(L, "no field %s", k);
}

// The baseline callback's message handler: the traceback joins the message.
int rawTraceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

// A state with both the registered classes and their raw counterparts, plus the loops that call them.
struct Fixture {
  std::unique_ptr<kb::State> state;
  Probe* probe = nullptr;
  RawProbe* raw = nullptr;
  kb::Callback<double(double, double)> callback;       // held by the host as the binding's callback object
  std::function<double(double, double)> erased;        // the same, as engine APIs hold callbacks
  int rawCallback = LUA_NOREF;

  Fixture() {
    resetEngine();
    Log::setEcho(false);
    state = std::make_unique<kb::State>([](std::string_view name) -> std::optional<std::string> {
      if (name == kb::kBaseScriptName) return std::string(kb::embeddedBaseScript());
      return std::nullopt;
    });
    state->openNativeModules();
    state->start();
    kb::setStackChecks(false);
    kb::beginClass<Math>(*state, "Bench").function("Add", [](double a, double b) { return a + b; });
    kb::beginClass<Probe>(*state, "Probe")
        .method("Hit", &Probe::Hit)
        .field("hits", &Probe::hits)
        .property("name", [](Probe*) { return "probe"; })
        .property("kind", [](Probe*) { return "bound"; });
    probe = ObjectStore::create<Probe>();
    lua_State* L = state->L();

    lua_newtable(L);
    lua_pushcfunction(L, &rawAdd);
    lua_setfield(L, -2, "Add");
    lua_setglobal(L, "RawBench");

    raw = static_cast<RawProbe*>(lua_newuserdata(L, sizeof(RawProbe)));
    new (raw) RawProbe;
    luaL_newmetatable(L, "RawProbe");
    lua_newtable(L);
    lua_pushcfunction(L, &rawHit);
    lua_setfield(L, -2, "Hit");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawMethods");

    auto* rawProps = static_cast<RawProbe*>(lua_newuserdata(L, sizeof(RawProbe)));
    new (rawProps) RawProbe;
    luaL_newmetatable(L, "RawProps");
    lua_pushcfunction(L, &rawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &rawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawProps");

    state->pushValue(L, kb::Value(static_cast<Object*>(probe)));
    lua_setglobal(L, "probe");

    lua_pushnumber(L, kCalls);
    lua_setglobal(L, "N");
    state->doString(R"lua(
      local N = N
      local Bench, RawBench, probe, rawMethods, rawProps = Bench, RawBench, probe, rawMethods, rawProps
      function staticRaw() local s = 0 for i = 1, N do s = RawBench.Add(s, i) end return s end
      function staticBound() local s = 0 for i = 1, N do s = Bench.Add(s, i) end return s end
      function methodRaw() for i = 1, N do rawMethods:Hit(1) end end
      function methodBound() for i = 1, N do probe:Hit(1) end end
      function propertyRaw() for i = 1, N do local v = rawProps.hits rawProps.hits = v + 1 end end
      function propertyBound() for i = 1, N do local v = probe.hits probe.hits = v + 1 end end
      function add(a, b) return a + b end
    )lua");
    lua_getglobal(L, "add");
    rawCallback = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "add");
    callback = kb::Stack<kb::Callback<double(double, double)>>::get(*state, L, -1);
    erased = kb::Stack<std::function<double(double, double)>>::get(*state, L, -1);
    lua_pop(L, 1);
  }
  ~Fixture() {
    callback = {};
    erased = nullptr;
    state.reset();
    resetEngine();
  }

  void runLoop(benchmark::State& bs, const char* fn) { bench::runLuaLoop(bs, *state, fn, kCalls); }

};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_StaticCall_Baseline(benchmark::State& s) {
  fixture().runLoop(s, "staticRaw");
}
void BM_StaticCall(benchmark::State& s) {
  fixture().runLoop(s, "staticBound");
}
void BM_MethodCall_Baseline(benchmark::State& s) {
  fixture().runLoop(s, "methodRaw");
}
void BM_MethodCall(benchmark::State& s) {
  fixture().runLoop(s, "methodBound");
}
void BM_Property_Baseline(benchmark::State& s) {
  fixture().runLoop(s, "propertyRaw");
}
void BM_Property(benchmark::State& s) {
  fixture().runLoop(s, "propertyBound");
}

// The raw host -> Lua call, kCalls times: the function by its registry reference, two numbers, lua_pcall,
// the number read and popped. handler: the stack slot of the message handler, or 0 for none. False when
// a call failed (its message left on the stack).
bool rawCallbackBlock(lua_State* L, int ref, int handler, double& acc) {
  for (int i = 0; i < kCalls; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, acc);
    lua_pushnumber(L, 1);
    if (lua_pcall(L, 2, 1, handler)) return false;
    acc = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  return true;
}

template <class F>
[[gnu::always_inline]] inline void callbackBlock(const F& callback, double& acc) {
  for (int i = 0; i < kCalls; ++i) acc = callback(acc, 1);
}

void rawCallbackLoop(benchmark::State& s, bool withHandler) {
  Fixture& f = fixture();
  lua_State* L = f.state->L();
  int handler = 0;
  if (withHandler) {
    lua_pushcfunction(L, &rawTraceback);
    handler = lua_gettop(L);
  }
  double acc = 0;
  for (auto _ : s) {
    if (!rawCallbackBlock(L, f.rawCallback, handler, acc)) {
      s.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_settop(L, 0);
  benchmark::DoNotOptimize(acc);
  s.SetItemsProcessed(s.iterations() * kCalls);
}

// A host that reports script errors with their traceback needs a message handler on every call; the
// cheapest form keeps it on the stack once and names its slot in lua_pcall, as the baseline does (the
// bound callback keeps its handler the same way). Without a handler an error loses its traceback; that
// variant is measured for reference.
void BM_Callback_Baseline(benchmark::State& s) {
  rawCallbackLoop(s, true);
}
void BM_PcallWithoutHandler(benchmark::State& s) {
  rawCallbackLoop(s, false);
}

template <class F>
void callbackLoop(benchmark::State& s, const F& callback) {
  double acc = 0;
  for (auto _ : s) callbackBlock(callback, acc);
  benchmark::DoNotOptimize(acc);
  s.SetItemsProcessed(s.iterations() * kCalls);
}
void BM_Callback(benchmark::State& s) {
  callbackLoop(s, fixture().callback);
}
// Through std::function, as engine APIs that know nothing of scripts hold it: one type-erased call more.
void BM_CallbackStdFunction(benchmark::State& s) {
  callbackLoop(s, fixture().erased);
}

// The callback and its baselines measured in alternation: each iteration runs a block of kCalls calls of
// each (the raw call with a message handler, binding::Callback, std::function, the raw call without a
// handler), the order rotating, so a change of load on a shared machine falls on all of them alike. The
// counters are each one's total time over the raw call's with a handler.
void BM_CallbackVsPcall(benchmark::State& s) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = fixture();
  lua_State* L = f.state->L();
  lua_pushcfunction(L, &rawTraceback);
  const int handler = lua_gettop(L);
  double acc = 0;
  Clock::duration total[4] = {};
  int turn = 0;
  for (auto _ : s) {
    for (int k = 0; k < 4; ++k) {
      const int which = (turn + k) % 4;
      const auto t0 = Clock::now();
      bool ok = true;
      switch (which) {
        case 0: ok = rawCallbackBlock(L, f.rawCallback, handler, acc); break;
        case 1: callbackBlock(f.callback, acc); break;
        case 2: callbackBlock(f.erased, acc); break;
        default: ok = rawCallbackBlock(L, f.rawCallback, 0, acc); break;
      }
      total[which] += Clock::now() - t0;
      if (!ok) {
        s.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
        return;
      }
    }
    turn = (turn + 1) % 4;
  }
  lua_settop(L, 0);
  benchmark::DoNotOptimize(acc);
  const double base = double(total[0].count());
  if (base > 0) {
    s.counters["callback_vs_pcall"] = double(total[1].count()) / base;
    s.counters["std_function_vs_pcall"] = double(total[2].count()) / base;
    s.counters["no_handler_vs_pcall"] = double(total[3].count()) / base;
  }
}

BENCHMARK(BM_StaticCall_Baseline);
BENCHMARK(BM_StaticCall);
BENCHMARK(BM_MethodCall_Baseline);
BENCHMARK(BM_MethodCall);
BENCHMARK(BM_Property_Baseline);
BENCHMARK(BM_Property);
BENCHMARK(BM_Callback_Baseline);
BENCHMARK(BM_PcallWithoutHandler);
BENCHMARK(BM_Callback);
BENCHMARK(BM_CallbackStdFunction);
BENCHMARK(BM_CallbackVsPcall);

}  // namespace
