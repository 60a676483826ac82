#pragma once
// A scroll view as games build it, "View" (an image and a scroll container) over "View/Viewport" (the
// whole view) over "View/Viewport/Content" (anchored at the viewport's top-left), on an overlay canvas;
// and drags through the real event system, one touch move per frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiFixture.h"

namespace korva::test {

struct ScrollView {
  RectTransform* view = nullptr;
  RectTransform* viewport = nullptr;
  RectTransform* content = nullptr;
};

// A child object with a rect and nothing else.
inline RectTransform* makeRect(Component* parent, const std::string& name) {
  GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent->transform(), false);
  return rt;
}

// The view (of scroll type S) at the canvas's centre, its content of the size at the viewport's top-left.
template <class S>
ScrollView makeScrollView(Canvas* canvas, Vector2 viewSize, Vector2 contentSize, S** scroll) {
  ScrollView v;
  auto* image = makeChild<Image>(canvas, {0, 0, viewSize.x, viewSize.y}, "View");
  v.view = image->rectTransform();
  *scroll = image->gameObject()->template AddComponent<S>();
  RectTransform* viewport = makeRect(image, "Viewport");
  viewport->setAnchorMin({0, 0});
  viewport->setAnchorMax({1, 1});
  viewport->setSizeDelta({0, 0});
  v.viewport = viewport;
  RectTransform* content = makeRect(viewport, "Content");
  content->setSizeDelta(contentSize);
  content->setAnchorMin({0, 1});
  content->setAnchorMax({0, 1});
  content->setPivot({0, 1});
  content->setAnchoredPosition({0, 0});
  v.content = content;
  (*scroll)->setContent(content);
  (*scroll)->setViewport(viewport);
  return v;
}

// Touch drags on the screen, stepped by `frame` (which runs one frame). The drag threshold is off, so the
// content follows the pointer from the first pixel.
class TouchDrags {
 public:
  explicit TouchDrags(std::function<void()> frame) : m_frame(std::move(frame)) {
    EventSystem::setPixelDragThreshold(0);
  }
  ~TouchDrags() { EventSystem::setPixelDragThreshold(10); }
  TouchDrags(const TouchDrags&) = delete;
  TouchDrags& operator=(const TouchDrags&) = delete;

  // Presses at `from`, starts the drag one pixel further along x (or y when dx is 0), moves by each step
  // in turn (one frame each) and releases where it ended.
  void drag(Vector2 from, const std::vector<Vector2>& steps) {
    touch(from, TouchPhase::Began);
    Vector2 at = from;
    bool started = false;
    for (Vector2 s : steps) {
      if (!started) {
        // The first pixel begins the drag; the content follows from there.
        Vector2 nudge = s.x != 0 ? Vector2{s.x > 0 ? 1.f : -1.f, 0} : Vector2{0, s.y > 0 ? 1.f : -1.f};
        at = {at.x + nudge.x, at.y + nudge.y};
        touch(at, TouchPhase::Moved);
        started = true;
      }
      at = {at.x + s.x, at.y + s.y};
      touch(at, TouchPhase::Moved);
    }
    touch(at, TouchPhase::Ended);
  }

 private:
  void touch(Vector2 at, TouchPhase phase) {
    Input::simulateTouch(3, at, phase);
    m_frame();
  }
  std::function<void()> m_frame;
};

}  // namespace korva::test
