// The list views' scroll step: one row's scroll over 100,000 items against the same step over 1,000 (the
// fast step finds the items in view by a search outward from where they were and visits only those and
// the ones bound before), with the walk over every item beside it, for a plain list and for expanded
// groups; and the cell objects a jump of one screen down and back up makes, fast step and full walk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace {

using namespace korva;
using host::ExpandLoopScrollView;
using host::UILoopScrollView;

constexpr float kRow = 40;    // a cell's height
constexpr float kView = 400;  // the view's height: ten rows

Player& player() {
  static Player* p = [] {
    Log::setEcho(false);
    host::setFullWalkCheck(false);
    return new Player(std::make_unique<ManualClock>());
  }();
  return *p;
}

RectTransform* rectChild(Transform* parent, const char* name, Vector2 size) {
  GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
  auto* r = static_cast<RectTransform*>(go->transform());
  r->SetParent(parent, false);
  r->setAnchorMin({0, 1});
  r->setAnchorMax({0, 1});
  r->setPivot({0, 1});
  r->setSizeDelta(size);
  return r;
}

// A fresh engine with a vertical view of kView over a content with a 300 x kRow cell template, and a
// header template of the same size when `headers`.
template <class V>
V* makeView(bool fullWalk, bool headers = false) {
  player();
  resetEngine();
  Screen::SetResolution(540, 960);
  GameObject* canvas = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
  canvas->AddComponent<Canvas>();
  RectTransform* view = rectChild(canvas->transform(), "List", {300, kView});
  view->gameObject()->AddComponent<Image>();
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  RectTransform* content = rectChild(view, "Content", {300, kView});
  scroll->setContent(content);
  scroll->setHorizontal(false);
  RectTransform* cell = rectChild(content, "Cell", {300, kRow});
  cell->gameObject()->AddComponent<Image>();
  cell->gameObject()->AddComponent<Button>();
  if (headers) {
    RectTransform* header = rectChild(content, "Button", {300, kRow});
    header->gameObject()->AddComponent<Image>();
    header->gameObject()->AddComponent<Button>();
  }
  V* v = view->gameObject()->AddComponent<V>();
  v->m_Direction = host::Scroll_Direction::Vertical;
  v->setFullWalk(fullWalk);
  return v;
}

RectTransform* contentOf(UILoopScrollView* v) {
  return v->gameObject()->GetComponent<ScrollRect>()->content();
}

// Scrolls by one row and back, a step each, from the middle of the list. Only the view's step is timed:
// moving the content is the engine's (it tells every child, and an expandable list keeps a header per
// group), reported as move_ns.
void scrollSteps(benchmark::State& state, UILoopScrollView* v) {
  using Clock = std::chrono::steady_clock;
  RectTransform* content = contentOf(v);
  const float middle = std::floor(content->sizeDelta().y / 2 / kRow) * kRow;
  content->setAnchoredPosition({0, middle});
  v->UpdateCheck();
  bool down = false;
  double moving = 0;
  for (auto _ : state) {
    down = !down;
    auto start = Clock::now();
    content->setAnchoredPosition({0, middle + (down ? kRow : 0)});
    auto moved = Clock::now();
    v->UpdateCheck();
    auto end = Clock::now();
    moving += std::chrono::duration<double>(moved - start).count();
    state.SetIterationTime(std::chrono::duration<double>(end - moved).count());
  }
  state.counters["cells_made"] = double(v->cellsMade() + 1);
  state.counters["move_ns"] = moving * 1e9 / double(state.iterations());
  resetEngine();
}

void loopStep(benchmark::State& state, int count, bool fullWalk) {
  auto* v = makeView<UILoopScrollView>(fullWalk);
  v->Init([](GameObject*, int) {});
  v->ShowList(count);
  scrollSteps(state, v);
}

// Groups of `perGroup` cells, every one expanded.
void expandStep(benchmark::State& state, int cells, bool fullWalk, int perGroup = 100) {
  auto* v = makeView<ExpandLoopScrollView>(fullWalk, true);
  v->m_IsExpand = true;
  v->Init([](GameObject*, GameObject*, int, int) {});
  std::string counts;
  for (int g = 0; g < cells / perGroup; ++g) counts += (g ? "|" : "") + std::to_string(perGroup);
  v->ShowList(std::string_view(counts));
  scrollSteps(state, v);
}

void BM_LoopScrollStep_100000(benchmark::State& state) {
  loopStep(state, 100000, false);
}
void BM_LoopScrollStep_1000(benchmark::State& state) {
  loopStep(state, 1000, false);
}
void BM_LoopScrollFullWalk_100000(benchmark::State& state) {
  loopStep(state, 100000, true);
}
void BM_LoopScrollFullWalk_1000(benchmark::State& state) {
  loopStep(state, 1000, true);
}
void BM_ExpandScrollStep_100000(benchmark::State& state) {
  expandStep(state, 100000, false);
}
void BM_ExpandScrollStep_1000(benchmark::State& state) {
  expandStep(state, 1000, false);
}
void BM_ExpandScrollFullWalk_100000(benchmark::State& state) {
  expandStep(state, 100000, true);
}
void BM_ExpandScrollFullWalk_1000(benchmark::State& state) {
  expandStep(state, 1000, true);
}
// Ten cells a group: 10,000 headers for 100,000 cells, which the engine's move of the content visits.
void BM_ExpandScrollStepSmallGroups_100000(benchmark::State& state) {
  expandStep(state, 100000, false, 10);
}
void BM_ExpandScrollStepSmallGroups_1000(benchmark::State& state) {
  expandStep(state, 1000, false, 10);
}

// A jump of one screen down and back up, from the middle of 100,000 items: the cell objects made (the
// template counted) by the fast step and by the full walk, which must be the same.
void BM_LoopScrollJumpCells(benchmark::State& state) {
  double made[2] = {0, 0};
  for (auto _ : state) {
    for (int full = 0; full < 2; ++full) {
      auto* v = makeView<UILoopScrollView>(full == 1);
      v->Init([](GameObject*, int) {});
      v->ShowList(100000);
      RectTransform* content = contentOf(v);
      const float middle = 50000 * kRow;
      for (float at : {middle, middle + kView, middle}) {
        content->setAnchoredPosition({0, at});
        v->UpdateCheck();
      }
      made[full] = double(v->cellsMade() + 1);
      resetEngine();
    }
  }
  state.counters["cells_made_fast"] = made[0];
  state.counters["cells_made_full"] = made[1];
  state.counters["cells_in_view"] = double(int(kView / kRow) + 1);
}

}  // namespace

// Fixed iteration counts: only the step is timed, so the manual time alone would ask for millions of
// iterations, each paying the engine's move of the content as well.
BENCHMARK(BM_LoopScrollStep_100000)->UseManualTime()->Iterations(200000);
BENCHMARK(BM_LoopScrollStep_1000)->UseManualTime()->Iterations(200000);
BENCHMARK(BM_LoopScrollFullWalk_100000)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_LoopScrollFullWalk_1000)->UseManualTime()->Iterations(200000);
BENCHMARK(BM_ExpandScrollStep_100000)->UseManualTime()->Iterations(50000);
BENCHMARK(BM_ExpandScrollStep_1000)->UseManualTime()->Iterations(50000);
BENCHMARK(BM_ExpandScrollFullWalk_100000)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_ExpandScrollFullWalk_1000)->UseManualTime()->Iterations(50000);
BENCHMARK(BM_ExpandScrollStepSmallGroups_100000)->UseManualTime()->Iterations(10000);
BENCHMARK(BM_ExpandScrollStepSmallGroups_1000)->UseManualTime()->Iterations(10000);
BENCHMARK(BM_LoopScrollJumpCells)->Iterations(1);
