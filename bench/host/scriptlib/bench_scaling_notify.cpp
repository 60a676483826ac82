// How the notification bus scales with the listeners of one message: n distinct listeners registered on
// one message, then each removed in the order it was added, at n = 1k, 4k, 16k and 64k; and the same
// with a send between the registrations and the removals. scripts/bench prints the growth exponent
// between the sizes (1.0 is linear).
#include <benchmark/benchmark.h>

#include <vector>

#include "host/scriptlib/NotifySystem.h"

namespace {

using korva::host::NotifySystem;
using Listener = NotifySystem::Listener;

constexpr int kMessage = 4242;

// n listeners, each with an identity of its own (as n script functions would have).
std::vector<Listener> listeners(int n, int& calls) {
  static std::vector<char> tags(1 << 16);
  std::vector<Listener> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    out.emplace_back([&calls](const korva::host::NotifyValue&) { ++calls; },
                     Listener::Identity{nullptr, &tags[i]});
  return out;
}

void BM_ListeningThenRemoveEach(benchmark::State& state) {
  int calls = 0;
  std::vector<Listener> all = listeners(int(state.range(0)), calls);
  for (auto _ : state) {
    for (const Listener& l : all) NotifySystem::Listening(kMessage, l);
    for (const Listener& l : all) NotifySystem::RemoveListening(kMessage, l);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListeningThenRemoveEach)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

void BM_ListeningSendThenRemoveEach(benchmark::State& state) {
  int calls = 0;
  std::vector<Listener> all = listeners(int(state.range(0)), calls);
  for (auto _ : state) {
    for (const Listener& l : all) NotifySystem::Listening(kMessage, l);
    NotifySystem::Send(kMessage, 1.0);
    for (const Listener& l : all) NotifySystem::RemoveListening(kMessage, l);
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListeningSendThenRemoveEach)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
