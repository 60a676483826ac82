// UI graphics: what a GraphicOutline rebuild allocates once warm (every operator new of the rebuild is
// counted; the engine's four-copy Outline, which takes a fresh list each time, is the reference), its time
// against the same nine copies made by hand into reserved storage (the baseline); and the first layout of a
// 200-character LinkImageText with 10 links against the first layout of its visible text as a plain Text
// (both with the layout cache emptied before each one).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/engine/Headless.h"
#include "engine/assets/Font.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/LinkImageText.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replaced operators below pair malloc with free; GCC, seeing new inlined next to free, warns anyway.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of the program is counted; the benchmarks read the count around the work they measure.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return operator new(n, t);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace korva;

template <class T>
T* makeUi(Vector2 size) {
  resetEngine();
  Log::setEcho(false);
  Screen::SetResolution(1080, 1920);
  GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
  root->AddComponent<Canvas>();
  GameObject* go = GameObject::Create("Graphic", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(root->transform(), false);
  rt->setSizeDelta(size);
  return go->AddComponent<T>();
}

// A title with an outline: a 24-character text, its layout cached, so the rebuild is the outline's work.
Text* outlinedTitle() {
  Text* t = makeUi<Text>({600, 80});
  t->setFont(bench::dejaVuSans());
  t->setFontSize(40);
  t->setText("Shapes, effects and more");
  return t;
}

// Rebuilds the graphic in a loop and reports the allocations per rebuild after two warm-up rebuilds.
void rebuildLoop(benchmark::State& state, Graphic* g) {
  g->Rebuild();
  g->Rebuild();
  long allocations = 0;
  for (auto _ : state) {
    long before = g_allocations.load(std::memory_order_relaxed);
    g->Rebuild();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(g->mesh().vertices().data());
  }
  state.counters["allocs_per_rebuild"] = double(allocations) / double(state.iterations());
  state.counters["vertices"] = g->mesh().currentVertCount();
}

void BM_GraphicOutlineRebuild(benchmark::State& state) {
  Text* t = outlinedTitle();
  t->gameObject()->AddComponent<host::GraphicOutline>();
  rebuildLoop(state, t);
  resetEngine();
}
BENCHMARK(BM_GraphicOutlineRebuild)->Unit(benchmark::kMicrosecond);

// The same rebuild with the nine copies made by a hand-written loop into storage reserved once.
class HandOutline : public BaseMeshEffect {
  KORVA_OBJECT(HandOutline, BaseMeshEffect)
 public:
  void ModifyMesh(VertexHelper& vh) override {
    m_list.clear();
    vh.GetUIVertexStream(m_list);
    const size_t n = m_list.size();
    m_list.resize(9 * n);
    const float k = 0.7071f;
    const Vector2 offsets[8] = {{1, -1}, {k, 0}, {1, 1}, {0, -k}, {-1, -1}, {-k, 0}, {-1, 1}, {0, k}};
    for (size_t i = 0; i < n; ++i) m_list[8 * n + i] = m_list[i];
    for (int b = 0; b < 8; ++b)
      for (size_t i = 0; i < n; ++i) {
        StreamVertex& v = m_list[size_t(b) * n + i];
        v = m_list[8 * n + i];
        v.position.x += offsets[b].x;
        v.position.y += offsets[b].y;
        v.color = {0, 0, 0, uint8_t(127 * int(v.color.a) / 255)};
      }
    vh.Clear();
    vh.AddUIVertexTriangleStream(m_list);
  }

 private:
  std::vector<StreamVertex> m_list;
};

void BM_GraphicOutlineRebuild_Baseline(benchmark::State& state) {
  Text* t = outlinedTitle();
  t->gameObject()->AddComponent<HandOutline>();
  rebuildLoop(state, t);
  resetEngine();
}
BENCHMARK(BM_GraphicOutlineRebuild_Baseline)->Unit(benchmark::kMicrosecond);

// The engine's Outline (four copies, a fresh list on every rebuild), for its allocation count.
void BM_EngineOutlineRebuild(benchmark::State& state) {
  Text* t = outlinedTitle();
  t->gameObject()->AddComponent<Outline>();
  rebuildLoop(state, t);
  resetEngine();
}
BENCHMARK(BM_EngineOutlineRebuild)->Unit(benchmark::kMicrosecond);

// 200 visible characters, 10 of their runs links: the marked-up text and the visible text alone.
struct LinkedText {
  std::string markup, visible;
};
LinkedText linkedText() {
  LinkedText t;
  for (int i = 0; i < 10; ++i) {
    std::string link = "the place " + std::to_string(10 + i);
    t.visible += "see " + link + " now";
    t.markup += "see <a href=place" + std::to_string(i) + ">" + link + "</a> now";
  }
  return t;
}

// One first layout: the cached layout dropped, the geometry marked dirty (links converted, images
// updated), the rebuild.
void firstLayoutLoop(benchmark::State& state, Text* t) {
  t->setFont(bench::dejaVuSans());
  t->setFontSize(24);
  t->Rebuild();  // glyphs into the atlas once, outside the timing
  for (auto _ : state) {
    t->cachedTextGenerator().Invalidate();
    t->SetVerticesDirty();
    t->Rebuild();
    benchmark::DoNotOptimize(t->mesh().vertices().data());
  }
  state.counters["quads"] = t->mesh().currentVertCount() / 4;
}

void BM_LinkImageTextFirstLayout(benchmark::State& state) {
  LinkedText text = linkedText();
  auto* t = makeUi<host::LinkImageText>({500, 600});
  t->setText(text.markup);
  firstLayoutLoop(state, t);
  state.counters["links"] = double(t->hrefInfos().size());
  resetEngine();
}
BENCHMARK(BM_LinkImageTextFirstLayout)->Unit(benchmark::kMicrosecond);

void BM_LinkImageTextFirstLayout_Baseline(benchmark::State& state) {
  LinkedText text = linkedText();
  auto* t = makeUi<Text>({500, 600});
  t->setText(text.visible);
  firstLayoutLoop(state, t);
  resetEngine();
}
BENCHMARK(BM_LinkImageTextFirstLayout_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
