// Instantiate grows linearly: a 1,000-object prefab against a 100-object one (the baseline), each object
// with a transform, one or two components with a few fields and one reference inside the tree; and the
// same for cloning a live tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Reflection.h"

namespace {

using namespace korva;

class BenchMover : public Behaviour {
  KORVA_OBJECT(BenchMover, Behaviour)
 public:
  float m_speed = 0;
  int m_count = 0;
  std::string m_label;
  Ref<GameObject> m_target;
};

class BenchTint : public Component {
  KORVA_OBJECT(BenchTint, Component)
 public:
  Color m_color;
  Vector3 m_offset;
  bool m_on = false;
};

// Every benchmark run builds an Engine and so comes through here; the static flag keeps the
// registration to once per process. The field names must match the keys prefabText writes.
void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Reflect<BenchMover>()
      .field("m_speed", &BenchMover::m_speed)
      .field("m_count", &BenchMover::m_count)
      .field("m_label", &BenchMover::m_label)
      .field("m_target", &BenchMover::m_target);
  Reflect<BenchTint>()
      .field("m_color", &BenchTint::m_color)
      .field("m_offset", &BenchTint::m_offset)
      .field("m_on", &BenchTint::m_on);
}

// An 8-ary tree of n objects; each mover points at its object's parent.
std::string prefabText(int n) {
  std::vector<std::vector<int>> children(n);
  std::vector<std::string> paths(n);
  for (int i = 1; i < n; ++i) {
    // Objects are numbered level by level: 1 to 8 hang from object 0, 9 to 16 from object 1. A
    // parent's index is below its child's, so paths[parent] is already filled in when the next
    // lines read it.
    int parent = (i - 1) / 8;
    children[parent].push_back(i);
    // Paths are relative to the root, whose own entry stays empty: object 1 gets "n1", object 9
    // "n1/n9".
    paths[i] = (parent == 0 ? "" : paths[parent] + "/") + "n" + std::to_string(i);
  }
  // A local struct cannot capture the function's variables, so it holds references to both tables;
  // being a named type, its method can call itself for the children.
  struct Writer {
    const std::vector<std::vector<int>>& children;
    const std::vector<std::string>& paths;
    std::string out;
    void object(int i) {
      int parent = i == 0 ? 0 : (i - 1) / 8;
      // The root and its direct children both target the root, written as "."; object 9 targets
      // "n1" and object 73 "n1/n9".
      std::string target = i == 0 || parent == 0 ? "." : paths[parent];
      out += "{\"name\": \"n" + std::to_string(i) + "\", \"components\": [";
      out += "{\"type\": \"Transform\", \"fields\": {\"localPosition\": [" + std::to_string(i) + ", 1, 0]}},";
      out += "{\"type\": \"BenchMover\", \"fields\": {\"m_speed\": 1.5, \"m_count\": " + std::to_string(i) +
             ", \"m_label\": \"mover\", \"m_target\": \"" + target + "\"}}";
      // Even indices get the second component, so half the objects of an even n carry two. The
      // text brings its own leading comma because the mover always precedes it.
      if (i % 2 == 0)
        out +=
            ", {\"type\": \"BenchTint\", \"fields\": {\"m_color\": [1, 0.5, 0.25, 1], \"m_offset\": [0, 2, "
            "0], "
            "\"m_on\": true}}";
      out += "]";
      if (!children[i].empty()) {
        out += ", \"children\": [";
        for (size_t k = 0; k < children[i].size(); ++k) {
          if (k) out += ",";
          object(children[i][k]);
        }
        out += "]";
      }
      out += "}";
    }
  } w{children, paths, {}};
  // Needs n of at least 1, since object 0 is written unconditionally. The recursion stays shallow:
  // 1,000 objects make five levels.
  w.object(0);
  return w.out;
}

// The player member is constructed before the constructor's body and destroyed after the
// destructor's, so both resets run while it exists.
struct Engine {
  Engine() {
    resetEngine();
    Log::setEcho(false);
    registerTypes();
  }
  ~Engine() { resetEngine(); }
  Player player{std::make_unique<ManualClock>()};
};

void destroy(GameObject* root) {
  Object::DestroyImmediate(root);
  ObjectStore::flush();
}

// The extra roots and the prefab are made once, before the loop, so neither the text building nor
// FromText is timed.
void instantiate(benchmark::State& state, int n, int sceneRoots = 0) {
  Engine engine;
  for (int i = 0; i < sceneRoots; ++i) GameObject::Create("busy");
  auto prefab = Prefab::FromText(prefabText(n), "bench.prefab");
  for (auto _ : state) {
    GameObject* root = Instantiate(*prefab);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    destroy(root);
    state.ResumeTiming();
  }
  // Counting objects rather than calls makes sizes comparable: with linear growth, 100 and 1,000
  // objects show about the same items per second.
  state.SetItemsProcessed(state.iterations() * n);
}

// The original lives through the whole loop while each copy is destroyed untimed, so every
// iteration clones the same tree without copies piling up.
void clone(benchmark::State& state, int n) {
  Engine engine;
  auto prefab = Prefab::FromText(prefabText(n), "bench.prefab");
  GameObject* original = Instantiate(*prefab);
  for (auto _ : state) {
    GameObject* copy = Instantiate(original);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    destroy(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Instantiate_Baseline(benchmark::State& state) {
  instantiate(state, 100);
}
BENCHMARK(BM_Instantiate_Baseline);

void BM_Instantiate_1000(benchmark::State& state) {
  instantiate(state, 1000);
}
BENCHMARK(BM_Instantiate_1000);

// The same in a scene that already holds 2,000 root objects: the cost must not depend on them.
void BM_Instantiate_1000_BusyScene(benchmark::State& state) {
  instantiate(state, 1000, 2000);
}
BENCHMARK(BM_Instantiate_1000_BusyScene);

void BM_Clone_Baseline(benchmark::State& state) {
  clone(state, 100);
}
BENCHMARK(BM_Clone_Baseline);

void BM_Clone_1000(benchmark::State& state) {
  clone(state, 1000);
}
BENCHMARK(BM_Clone_1000);

}  // namespace
