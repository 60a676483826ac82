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

void BM_FrameEventAddThenRemoveEach(benchmark::State& state) {
  kb::State lua([](std::string_view name) -> std::optional<std::string> {
    if (name == kb::kBaseScriptName) return std::string(kb::embeddedBaseScript());
    return std::nullopt;
  });
  lua.start();
  lua.doString("n = " + std::to_string(state.range(0)) + R"lua(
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
  for (auto _ : state) lua.doString("run()", "=bench");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameEventAddThenRemoveEach)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
