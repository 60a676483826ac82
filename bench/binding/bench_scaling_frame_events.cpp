// How the scripts' frame events scale with their listeners: n listeners (one method, n objects) added to
// one event, then each removed in the order it was added, at n = 1k, 4k, 16k and 64k. scripts/bench
// prints the growth exponent between the sizes (1.0 is linear).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "binding/Loader.h"
#include "binding/State.h"

namespace {

namespace kb = korva::binding;

std::unique_ptr<kb::State> newState() {
  auto lua = std::make_unique<kb::State>([](std::string_view name) -> std::optional<std::string> {
    if (name == kb::kBaseScriptName) return std::string(kb::embeddedBaseScript());
    return std::nullopt;
  });
  lua->start();
  return lua;
}

// The least such a list can do in Lua: append an entry per listener and index it by its object, then
// drop each from the index. Its growth is the cost of Lua tables of that size on this machine.
void BM_FrameEventAddThenRemoveEach_Baseline(benchmark::State& state) {
  auto lua = newState();
  lua->doString("n = " + std::to_string(state.range(0)) + R"lua(
    local Item = {}
    function Item:tick() end
    items = {}
    for i = 1, n do items[i] = {} end
    function run()
      local list, index = {}, {}
      for i = 1, n do local e = {Item.tick, items[i]}; list[#list + 1] = e; index[items[i]] = e end
      for i = 1, n do index[items[i]].removed = true; index[items[i]] = nil end
    end
  )lua",
                "=bench");
  for (auto _ : state) lua->doString("run()", "=bench");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameEventAddThenRemoveEach_Baseline)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

void BM_FrameEventAddThenRemoveEach(benchmark::State& state) {
  auto lua = newState();
  kb::State& l = *lua;
  l.doString("n = " + std::to_string(state.range(0)) + R"lua(
    local Item = {}
    function Item:tick() end
    items = {}
    for i = 1, n do items[i] = {} end
    event = Korva.FrameEvent("Bench")
    function run()
      for i = 1, n do event:Add(Item.tick, items[i]) end
      for i = 1, n do event:Remove(Item.tick, items[i]) end
    end
  )lua",
             "=bench");
  for (auto _ : state) l.doString("run()", "=bench");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameEventAddThenRemoveEach)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
