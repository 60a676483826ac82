// A frame of a finger dragging an endless line of 50 cells (10,000 items, the cells recycled as they
// leave the 800-unit view) against a frame of the same drag over a plain scroll view holding the same 50
// cells laid out by the same grid. Both frames run the whole engine step: the touch move, the event
// system, the scroll view's drag and LateUpdate, the UI pass (layout, mesh, the canvas's draw list). The
// finger goes up and down 600 units at 15 a frame, in the middle of both contents, so neither reaches an
// edge; the endless line moves a cell about every third frame. The counters say how many cells a frame
// moved and how many layout groups were rebuilt (none: a moved cell lays nothing out).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "host/ui/lists/CInfinityLoopComponent.h"

namespace {

using namespace korva;

RectTransform* rectChild(Transform* parent, const std::string& name) {
  GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent, false);
  return rt;
}

struct Line {
  Player player{std::make_unique<ManualClock>()};
  RectTransform* content = nullptr;
  host::CInfinityLoopComponent* loop = nullptr;
  int moved = 0;
  float finger = 200, step = 15;

  explicit Line(bool endless) {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(600, 1000);
    GameObject* canvasObject = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    RectTransform* view = rectChild(canvas->transform(), "View");
    view->setSizeDelta({200, 800});
    view->gameObject()->AddComponent<Image>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->setHorizontal(false);
    scroll->setInertia(false);
    RectTransform* viewport = rectChild(view, "Viewport");
    viewport->setAnchorMin({0, 0});
    viewport->setAnchorMax({1, 1});
    viewport->setSizeDelta({0, 0});
    viewport->gameObject()->AddComponent<RectMask2D>();
    content = rectChild(viewport, "Content");
    content->setAnchorMin({0, 1});
    content->setAnchorMax({0, 1});
    content->setPivot({0, 1});
    scroll->setContent(content);
    scroll->setViewport(viewport);
    auto* grid = content->gameObject()->AddComponent<GridLayoutGroup>();
    grid->setCellSize({200, 36});
    grid->setSpacing({0, 4});
    grid->setConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->setConstraintCount(1);
    content->gameObject()->AddComponent<ContentSizeFitter>()->setVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 50; ++i) rectChild(content, "Cell")->gameObject()->AddComponent<Image>();
    if (endless) {
      loop = content->gameObject()->AddComponent<host::CInfinityLoopComponent>();
      loop->onDragMove().AddListener([this](int, int) { ++moved; });
    }
    player.step(1.0 / 60);
    // 50 slots of 40 in both: the endless line jumps to item 5,000, the plain content to its middle.
    if (loop) {
      loop->SetAmount(10000);
      loop->AutoMoveTo(5000);
    } else {
      content->setAnchoredPosition({0, 600});
    }
    EventSystem::setPixelDragThreshold(0);
    Input::simulateTouch(0, {300, finger}, TouchPhase::Began);
    player.step(1.0 / 60);
    finger += 1;
    Input::simulateTouch(0, {300, finger}, TouchPhase::Moved);
    player.step(1.0 / 60);
    moved = 0;
  }
  ~Line() { EventSystem::setPixelDragThreshold(10); }
  // One frame of the drag: the finger moves 15 up (or down, at the turns).
  void frame() {
    if (finger + step > 800 || finger + step < 200) step = -step;
    finger += step;
    Input::simulateTouch(0, {300, finger}, TouchPhase::Moved);
    player.step(1.0 / 60);
  }
};

void BM_EndlessLineDragFrame_Baseline(benchmark::State& state) {
  Line line(false);
  for (auto _ : state) line.frame();
}
BENCHMARK(BM_EndlessLineDragFrame_Baseline);

void BM_EndlessLineDragFrame(benchmark::State& state) {
  Line line(true);
  int frames = 0, layouts = 0;
  for (auto _ : state) {
    line.frame();
    ++frames;
    layouts += LayoutRebuilder::lastRebuilt();
  }
  if (line.moved == 0) state.SkipWithError("no cell moved");
  state.counters["cells_moved_per_frame"] = double(line.moved) / frames;
  state.counters["layout_rebuilds"] = layouts;
}
BENCHMARK(BM_EndlessLineDragFrame);

}  // namespace
