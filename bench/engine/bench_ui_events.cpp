// The event system's raycast over 2,000 raycast-target images against a plain loop over their screen
// rectangles (also right after one image moved), and a frame of a 1,000-child grid with its layout dirty against one with nothing dirty.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace korva;

RectTransform* child(Transform* parent, Rect r) {
  GameObject* go = GameObject::Create("item", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent, false);
  rt->setSizeDelta(r.size());
  rt->setAnchoredPosition(r.position());
  return rt;
}

struct Scene {
  Canvas* canvas;
  std::vector<Rect> screenRects;
  Scene() {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(1000, 1000);
    GameObject* go = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    canvas = go->AddComponent<Canvas>();
    // 2,000 images of 20x20 on a 50 x 40 grid, centred on the screen.
    for (int i = 0; i < 2000; ++i) {
      float x = float(i % 50) * 20 - 490, y = float(i / 50) * 20 - 390;
      child(canvas->transform(), {x, y, 18, 18})->gameObject()->AddComponent<Image>();
      screenRects.push_back({x + 500 - 9, y + 500 - 9, 18, 18});
    }
    UISystem::Update();
  }
};

void BM_Raycast_Baseline(benchmark::State& state) {
  Scene s;
  Vector2 p{500, 500};
  for (auto _ : state) {
    int hit = -1;
    for (int i = int(s.screenRects.size()) - 1; i >= 0; --i) {
      const Rect& r = s.screenRects[size_t(i)];
      if (p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height) {
        hit = i;
        break;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_Raycast_Baseline);

void BM_Raycast(benchmark::State& state) {
  Scene s;
  for (auto _ : state) benchmark::DoNotOptimize(EventSystem::RaycastAll({500, 500}));
}
BENCHMARK(BM_Raycast);

// The same raycast at a point on an image: the hit also passes the group and filter checks and is returned.
void BM_RaycastOnAnImage(benchmark::State& state) {
  Scene s;
  for (auto _ : state) benchmark::DoNotOptimize(EventSystem::RaycastAll({511, 511}));
  if (EventSystem::RaycastAll({511, 511}).size() != 1) state.SkipWithError("the point should hit one image");
}
BENCHMARK(BM_RaycastOnAnImage);

// The same raycast right after a script moved one image: the moved image's target is brought up to date
// first (the counters say how many targets were updated and how often all were gathered).
void BM_RaycastAfterMove(benchmark::State& state) {
  Scene s;
  auto* moved = static_cast<RectTransform*>(s.canvas->transform()->GetChild(0));
  Vector2 at = moved->anchoredPosition();
  float dx = 0;
  EventSystem::RaycastAll({500, 500});
  uint64_t gathered = RaycastTargets::gatherCount();
  for (auto _ : state) {
    dx = dx == 0 ? 1 : 0;
    moved->setAnchoredPosition({at.x + dx, at.y});
    benchmark::DoNotOptimize(EventSystem::RaycastAll({500, 500}));
  }
  state.counters["targets_updated"] = double(RaycastTargets::updatedCount());
  state.counters["gathered"] = double(RaycastTargets::gatherCount() - gathered);
}
BENCHMARK(BM_RaycastAfterMove);

struct Grid {
  Player player{std::make_unique<ManualClock>()};
  GridLayoutGroup* grid;
  Grid() {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(1000, 1000);
    GameObject* go = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    Canvas* canvas = go->AddComponent<Canvas>();
    RectTransform* panel = child(canvas->transform(), {0, 0, 1000, 1000});
    for (int i = 0; i < 1000; ++i) child(panel, {0, 0, 10, 10});
    grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
    grid->setCellSize({28, 28});
    player.step(0.02);
  }
};

void BM_GridFrameDirty(benchmark::State& state) {
  Grid g;
  float spacing = 0;
  for (auto _ : state) {
    g.grid->setSpacing({spacing, spacing});
    spacing = spacing == 0 ? 1 : 0;
    g.player.step(0.02);
  }
}
BENCHMARK(BM_GridFrameDirty);

void BM_GridFrameClean(benchmark::State& state) {
  Grid g;
  for (auto _ : state) g.player.step(0.02);
  state.counters["layouts_in_last_frame"] = LayoutRebuilder::lastRebuilt();
}
BENCHMARK(BM_GridFrameClean);

}  // namespace
