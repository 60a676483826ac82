// One frame over 10,000 active behaviours with an empty Update, against a plain loop of 10,000 virtual calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"

namespace {

constexpr int kCount = 10000;

class Empty : public korva::Behaviour {
  KORVA_OBJECT(Empty, korva::Behaviour)
 public:
  void Update() override { benchmark::ClobberMemory(); }
};

}  // namespace

// Outside the anonymous namespace, so the compiler cannot prove Impl is the only override and
// turn the baseline's calls into direct ones.
namespace baseline {
struct Base {
  virtual ~Base() = default;
  virtual void Update() = 0;
};
struct Impl : Base {
  void Update() override { benchmark::ClobberMemory(); }
};
}  // namespace baseline

namespace {
using baseline::Base;
using baseline::Impl;

// The baseline must make the calls it stands for: GCC would otherwise compare each object's vtable
// entry with Impl::Update and skip the call (speculative devirtualisation), measuring an empty loop.
__attribute__((optimize("no-devirtualize-speculatively", "no-devirtualize"))) void BM_Frame_Baseline(
    benchmark::State& state) {
  std::vector<std::unique_ptr<Base>> items;
  for (int i = 0; i < kCount; ++i) items.push_back(std::make_unique<Impl>());
  std::vector<Base*> raw;
  for (auto& p : items) raw.push_back(p.get());
  for (auto _ : state)
    for (Base* b : raw) b->Update();
}
BENCHMARK(BM_Frame_Baseline);

void BM_Frame(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  korva::Player player(std::make_unique<korva::ManualClock>());
  for (int i = 0; i < kCount; ++i) korva::GameObject::Create("b")->AddComponent<Empty>();
  player.step(0.0);  // run the Starts
  for (auto _ : state) player.step(0.0);
  korva::resetEngine();
}
BENCHMARK(BM_Frame);

}  // namespace
