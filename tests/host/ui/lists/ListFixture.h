#pragma once
// The list views' tests: real scroll containers on an overlay canvas, driven by touches through the event
// system (the path `korva run --input` takes) and by setting the normalised position, with every item and
// click callback recorded as "<cell>:<index>", cells named by the order they were made (c0 is the template).
#include <map>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/lists/ListViewTypes.h"
#include "host/ui/lists/LoopWindow.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host::test {

// One view with its scroll container, content and cell template.
template <class V>
struct ListRig {
  V* view = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  GameObject* cell = nullptr;
  // Cell objects by the order this rig first saw them (the template is c0).
  std::map<const GameObject*, int> ids;
  std::vector<std::string> calls;

  std::string id(const GameObject* go) {
    if (!go) return "none";
    auto [it, fresh] = ids.try_emplace(go, int(ids.size()));
    return "c" + std::to_string(it->second);
  }
  UILoopScrollView::CellCallBack record(std::string what = "") {
    return [this, what](GameObject* c, int index) {
      calls.push_back(what + id(c) + ":" + std::to_string(index));
    };
  }
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  float offset() const {
    Vector2 a = content->anchoredPosition();
    return view->m_Direction == Scroll_Direction::Vertical ? a.y : a.x;
  }
  void setOffset(float o) {
    Vector2 a = content->anchoredPosition();
    (view->m_Direction == Scroll_Direction::Vertical ? a.y : a.x) = o;
    content->setAnchoredPosition(a);
  }
  // The items bound now, as "<item index>=<cell>" in item order.
  std::vector<std::string> bound() {
    std::vector<std::string> out;
    const auto& infos = view->cellInfos();
    for (size_t i = 0; i < infos.size(); ++i)
      if (GameObject* go = infos[i].obj.get()) out.push_back(std::to_string(i + 1) + "=" + id(go));
    return out;
  }
};

// A view of viewSize whose centre is at `at` (canvas space, the screen's centre is 0, 0) over a content
// anchored at its top-left, with a template cell of cellSize (an image and a button) as the content's
// first child. The container is clamped, without inertia, scrolling along the list axis only.
template <class V>
ListRig<V> makeListOn(Canvas* canvas, Scroll_Direction dir, Vector2 at = {0, 0},
                      Vector2 viewSize = {100, 100}, Vector2 cellSize = {100, 30},
                      const std::string& name = "list") {
  ListRig<V> rig;
  auto* back = korva::test::makeChild<Image>(canvas, {at.x, at.y, viewSize.x, viewSize.y}, name);
  back->setColor({0.15f, 0.15f, 0.2f, 1});
  GameObject* go = back->gameObject();
  go->AddComponent<RectMask2D>();
  rig.scroll = go->AddComponent<ScrollRect>();
  auto* content = korva::test::makeChild<Image>(back, {0, 0, viewSize.x, viewSize.y}, "Content");
  content->setColor({0, 0, 0, 0});
  rig.content = static_cast<RectTransform*>(content->transform());
  rig.content->setAnchorMin({0, 1});
  rig.content->setAnchorMax({0, 1});
  rig.content->setPivot({0, 1});
  rig.content->setAnchoredPosition({0, 0});
  rig.scroll->setContent(rig.content);
  bool vertical = dir == Scroll_Direction::Vertical;
  rig.scroll->setHorizontal(!vertical);
  rig.scroll->setVertical(vertical);
  rig.scroll->setMovementType(ScrollRect::MovementType::Clamped);
  rig.scroll->setInertia(false);
  auto* cell = korva::test::makeChild<Image>(content, {0, 0, cellSize.x, cellSize.y}, "Cell");
  auto* cellRect = static_cast<RectTransform*>(cell->transform());
  cellRect->setAnchorMin({0, 1});
  cellRect->setAnchorMax({0, 1});
  cell->gameObject()->AddComponent<Button>();
  rig.cell = cell->gameObject();
  rig.view = go->AddComponent<V>();
  rig.view->m_Direction = dir;
  rig.id(rig.cell);
  return rig;
}

// Gives an expandable list a header template of `size` with a "background" child, as the content's
// first child (so the cell template is not the first).
inline GameObject* addHeader(RectTransform* content, Vector2 size) {
  Image* header = korva::test::makeChild<Image>(content, {0, 0, size.x, size.y}, "Button");
  header->gameObject()->AddComponent<Button>();
  auto* rect = static_cast<RectTransform*>(header->transform());
  rect->setAnchorMin({0, 1});
  rect->setAnchorMax({0, 1});
  rect->setPivot({0, 1});
  rect->setAnchoredPosition({0, 0});
  header->transform()->SetAsFirstSibling();
  auto* background = korva::test::makeChild<Image>(header, {0, 0, size.x, size.y}, "background");
  background->setRaycastTarget(false);
  background->setColor({0.3f, 0.3f, 0.5f, 1});
  return header->gameObject();
}

template <class V>
GameObject* addHeader(ListRig<V>& rig, Vector2 size) {
  return addHeader(rig.content, size);
}

// A touch on the screen (pixels from the lower-left corner), then one frame (`frame` runs it).
template <class Frame>
void touchFor(Frame frame, TouchPhase phase, Vector2 p) {
  Input::simulateTouch(0, p, phase);
  frame();
}
// Presses at `from`, starts the drag there, moves by `by` in three steps (a frame each), and lets go.
template <class Frame>
void dragFor(Frame frame, Vector2 from, Vector2 by) {
  touchFor(frame, TouchPhase::Began, from);
  touchFor(frame, TouchPhase::Moved, from);
  for (int i = 1; i <= 3; ++i)
    touchFor(frame, TouchPhase::Moved, {from.x + by.x * float(i) / 3, from.y + by.y * float(i) / 3});
  touchFor(frame, TouchPhase::Ended, {from.x + by.x, from.y + by.y});
}

class ListTest : public korva::test::EngineTest {
 protected:
  ListTest() {
    registerListViewTypes();
    setFullWalkCheck(true);
    m_mismatchesBefore = fullWalkMismatches();
    canvas = korva::test::makeCanvas(400, 300);
    EventSystem::setPixelDragThreshold(0);
  }
  ~ListTest() override {
    EXPECT_EQ(fullWalkMismatches(), m_mismatchesBefore) << "a fast step differed from the full walk";
    EventSystem::setPixelDragThreshold(10);
  }

  // A view on this test's canvas (see makeListOn).
  template <class V>
  ListRig<V> makeList(Scroll_Direction dir, Vector2 at = {0, 0}, Vector2 viewSize = {100, 100},
                      Vector2 cellSize = {100, 30}, const std::string& name = "list") {
    return makeListOn<V>(canvas, dir, at, viewSize, cellSize, name);
  }

  // A touch on the screen (pixels from the lower-left corner), one frame.
  void touch(TouchPhase phase, Vector2 p) {
    touchFor([this] { frames(1, 0.02); }, phase, p);
  }
  void drag(Vector2 from, Vector2 by) {
    dragFor([this] { frames(1, 0.02); }, from, by);
  }
  void tap(Vector2 p) {
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Ended, p);
  }

  Canvas* canvas = nullptr;

 private:
  std::uint64_t m_mismatchesBefore = 0;
};

}  // namespace korva::host::test
