// How DestroyImmediate scales with the children of the object destroyed: a parent with n children
// (each with one behaviour), destroyed at once, at n = 1k, 4k, 16k and 64k; with every behaviour
// running a routine (each destroyed behaviour stops its own routines); and n root objects of the scene
// destroyed front to back, as the application's quit does.
// scripts/bench prints the growth exponent between the sizes (1.0 is linear).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/frame/Player.h"

namespace {

class Leaf : public korva::Behaviour {
  KORVA_OBJECT(Leaf, korva::Behaviour)
 public:
  void OnDestroy() override { benchmark::ClobberMemory(); }
};

korva::GameObject* makeTree(int n, bool routines = false) {
  korva::GameObject* parent = korva::GameObject::Create("parent");
  for (int i = 0; i < n; ++i) {
    korva::GameObject* child = korva::GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    Leaf* leaf = child->AddComponent<Leaf>();
    if (routines) leaf->StartCoroutine(korva::routineFromSteps([](korva::Wait&) { return true; }));
  }
  return parent;
}

// Reads what a teardown reads of an object first: its name and its last component.
void touch(korva::GameObject* go) {
  benchmark::DoNotOptimize(go->name().size());
  benchmark::DoNotOptimize(go->components().back()->isDestroyed());
}

// What any teardown must do at least: visit every child's object, transform and behaviour once. It shows
// how much of the growth is the memory the tree occupies rather than the algorithm.
void BM_DestroyImmediateOfParent_Baseline(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  const int n = int(state.range(0));
  korva::GameObject* parent = makeTree(n);
  for (auto _ : state)
    for (korva::Transform* child : parent->transform()->children()) touch(child->gameObject());
  korva::resetEngine();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyImmediateOfParent_Baseline)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

void BM_DestroyImmediateOfParent(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    korva::GameObject* parent = makeTree(n);
    state.ResumeTiming();
    korva::Object::DestroyImmediate(parent);
    state.PauseTiming();
    korva::ObjectStore::flush();
    state.ResumeTiming();
  }
  korva::resetEngine();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyImmediateOfParent)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

void BM_DestroyImmediateOfParentWithRoutines(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    korva::GameObject* parent = makeTree(n, true);
    state.ResumeTiming();
    korva::Object::DestroyImmediate(parent);
    state.PauseTiming();
    korva::ObjectStore::flush();
    korva::RoutineScheduler::clear();
    state.ResumeTiming();
  }
  korva::resetEngine();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyImmediateOfParentWithRoutines)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

// What destroying n roots must do at least: visit each root's object and behaviour once (the memory the
// objects take shows in its growth too).
void BM_DestroyRootsInOrder_Baseline(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) korva::GameObject::Create("root")->AddComponent<Leaf>();
  for (auto _ : state)
    for (korva::GameObject* root : korva::SceneManager::activeScene().roots()) touch(root);
  korva::resetEngine();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyRootsInOrder_Baseline)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

// n root objects (each with one behaviour) destroyed in scene order, as SceneManager::UnloadAll does at
// quit: each removal from the scene's root list must cost the same whatever the list's length.
void BM_DestroyRootsInOrder(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) korva::GameObject::Create("root")->AddComponent<Leaf>();
    state.ResumeTiming();
    korva::SceneManager::UnloadAll();
  }
  korva::resetEngine();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyRootsInOrder)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace
