// Pointer events through the event system: which graphic a raycast hits, and the events a press, a
// click and a drag send to the handlers up the hierarchy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

// Shared by the recorders of a test, so the order across objects is kept too. It outlives the
// single test, which is why the fixture empties it.
std::vector<std::string> g_events;

// Records every pointer event it receives.
class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
  KORVA_OBJECT(Recorder, Behaviour)
 public:
  // Entries look like "panel:down". Only a click carries its count, as in "panel:click1", so
  // repeated clicks can be told apart in the log.
  void note(const char* what, const PointerEventData& e) {
    g_events.push_back(gameObject()->name() + ":" + what +
                       (std::string(what) == "click" ? std::to_string(e.clickCount) : ""));
  }
  void OnPointerEnter(PointerEventData& e) override { note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { note("exit", e); }
  void OnPointerDown(PointerEventData& e) override { note("down", e); }
  void OnPointerUp(PointerEventData& e) override { note("up", e); }
  void OnPointerClick(PointerEventData& e) override { note("click", e); }
  void OnBeginDrag(PointerEventData& e) override { note("begin", e); }
  void OnDrag(PointerEventData& e) override { note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { note("end", e); }
  void OnDrop(PointerEventData& e) override { note("drop", e); }
};

// Lets presses through on its left half.
class LeftHalfHole : public Behaviour, public ICanvasRaycastFilter {
  KORVA_OBJECT(LeftHalfHole, Behaviour)
 public:
  // The limit is a fixed screen position, the middle of the 200 pixel wide screen. It coincides
  // with the left half of a graphic only if that graphic is centred, as the one using it here is.
  bool IsRaycastLocationValid(Vector2 p, const Camera*) override { return p.x >= 100; }
};

class EventSystemTest : public test::EngineTest {
 protected:
  // The framework constructs a new fixture for each test, so clearing here drops what an earlier
  // test recorded.
  EventSystemTest() {
    g_events.clear();
    canvas = test::makeCanvas(200, 100);
  }
  // Relies on RaycastAll putting the topmost hit first. Returning a name, or "nothing" for an
  // empty result, keeps a failed expectation readable.
  std::string hit(Vector2 p) {
    auto hits = EventSystem::RaycastAll(p);
    return hits.empty() ? "nothing" : hits.front().gameObject->name();
  }
  // Every phase gets a frame of its own, so the event system handles it before the next one is
  // simulated. The constant id 1 makes successive calls phases of the same finger.
  void touch(TouchPhase phase, Vector2 p) {
    Input::simulateTouch(1, p, phase);
    frames(1);
  }
  Canvas* canvas;
};

// After the first frame, the flag, group and filter changes are followed directly by a raycast
// with no frame between, so raycasts have to read the current state of these components.
TEST_F(EventSystemTest, RaycastsFindTheTopmostGraphicThatTakesThem) {
  // Screen 200x100; the canvas's centre is (100, 50). "back" covers everything, "front" the middle.
  auto* back = test::makeChild<Image>(canvas, {0, 0, 200, 100}, "back");
  auto* front = test::makeChild<Image>(canvas, {0, 0, 60, 40}, "front");
  frames(1);
  EXPECT_EQ(hit({100, 50}), "front") << "later in the hierarchy is on top";
  EXPECT_EQ(hit({10, 10}), "back");
  // The point is left of the screen's edge, which is also where "back" ends.
  EXPECT_EQ(hit({-5, 10}), "nothing");

  front->setRaycastTarget(false);
  EXPECT_EQ(hit({100, 50}), "back") << "raycast target off";
  front->setRaycastTarget(true);

  auto* group = front->gameObject()->AddComponent<CanvasGroup>();
  group->setBlocksRaycasts(false);
  EXPECT_EQ(hit({100, 50}), "back") << "a group that blocks no raycasts";
  group->setBlocksRaycasts(true);

  front->gameObject()->AddComponent<LeftHalfHole>();
  // "front" covers x 70..130, so both 90 and 110 are inside its rect and only the filter tells
  // them apart.
  EXPECT_EQ(hit({90, 50}), "back") << "the filter lets the press through";
  EXPECT_EQ(hit({110, 50}), "front");

  // A second canvas sorted above wins whatever the hierarchy; a lower order loses.
  Canvas* top = test::makeCanvas(200, 100, "Top");
  auto* cover = test::makeChild<Image>(top, {0, 0, 20, 20}, "cover");
  top->setSortingOrder(5);
  frames(1);
  EXPECT_EQ(hit({100, 50}), "cover");
  top->setSortingOrder(-5);
  // The lowered order must count without another frame. At (110, 50) the filter on "front" accepts
  // the press, so "front" is the expected answer beneath the demoted canvas.
  EXPECT_EQ(hit({110, 50}), "front");
  (void)back;
  (void)cover;
}

// A graphic's own rect is not enough to be hit: the point must also be inside the masks above it.
// The view is the last sibling and so on top; the clip's row can be reached only once the view is
// inactive.
TEST_F(EventSystemTest, WhatAMaskHidesTakesNoPresses) {
  // Screen 200x100. A 100x40 view in the middle (x 50..150) holds a 180x40 row (x 10..190) that runs past
  // its edges, as a scroll list's rows do; "back" lies under everything.
  test::makeChild<Image>(canvas, {0, 0, 200, 100}, "back");
  auto* clip = test::makeChild<RectMask2D>(canvas, {0, 0, 100, 40}, "clip");
  test::makeChild<Image>(clip, {0, 0, 180, 40}, "row");
  auto* view = test::makeChild<Image>(canvas, {0, 0, 100, 40}, "view");
  auto* mask = view->gameObject()->AddComponent<Mask>();
  test::makeChild<Image>(view, {0, 0, 180, 40}, "masked");
  frames(1);
  EXPECT_EQ(hit({100, 50}), "masked");
  // x = 20 is inside the masked image's 10..190 but outside the view's 50..150, so the press falls
  // through to "back".
  EXPECT_EQ(hit({20, 50}), "back") << "the stencil mask hides the row there";
  mask->setEnabled(false);
  EXPECT_EQ(hit({20, 50}), "masked") << "a disabled mask hides nothing";
  view->gameObject()->SetActive(false);
  EXPECT_EQ(hit({100, 50}), "row");
  EXPECT_EQ(hit({20, 50}), "back") << "the clip cuts the row there";
  EXPECT_EQ(hit({180, 50}), "back");
  // The padding moves the clip's left edge in from x 50 to 60, so 55 now misses the row while 65
  // still hits it.
  clip->setPadding({10, 0, 10, 0});
  EXPECT_EQ(hit({55, 50}), "back") << "inside the rect but in the clip's padding";
  EXPECT_EQ(hit({65, 50}), "row");
}

// Walks through the rule for which canvases take presses: with no raycasters they all do; once the
// root has some, one of them must be enabled; a nested canvas follows its root unless it carries a
// raycaster itself.
TEST_F(EventSystemTest, ACanvasCarryingRaycastersTakesPressesOnlyWhileOneIsEnabled) {
  test::makeChild<Image>(canvas, {0, 0, 200, 100}, "back");
  Canvas* nested = test::makeChild<Canvas>(canvas, {0, 0, 60, 40}, "nested");
  nested->setOverrideSorting(true);
  nested->setSortingOrder(1);
  test::makeChild<Image>(nested, {0, 0, 60, 40}, "front");
  frames(1);
  EXPECT_EQ(hit({100, 50}), "front") << "without raycasters every canvas takes presses";
  auto* first = canvas->gameObject()->AddComponent<GraphicRaycaster>();
  auto* second = canvas->gameObject()->AddComponent<GraphicRaycaster>();
  // (10, 10) lies only on "back", as the nested canvas covers x 70..130, so a second entry could
  // come only from raycasting the root twice.
  EXPECT_EQ(EventSystem::RaycastAll({10, 10}).size(), 1u) << "two raycasters raycast the canvas once";
  EXPECT_EQ(hit({100, 50}), "front") << "the nested canvas follows its root's raycasters";
  first->setEnabled(false);
  EXPECT_EQ(hit({10, 10}), "back") << "one of two still enabled";
  second->setEnabled(false);
  EXPECT_EQ(hit({10, 10}), "nothing");
  // The nested canvas has no raycaster yet, so switching off the root's silences it as well.
  EXPECT_EQ(hit({100, 50}), "nothing");
  // Its own enabled raycaster now decides for the nested canvas, even though both on the root
  // remain disabled.
  nested->gameObject()->AddComponent<GraphicRaycaster>();
  EXPECT_EQ(hit({100, 50}), "front") << "a nested canvas with a raycaster of its own";
  EXPECT_EQ(hit({10, 10}), "nothing");
}

// The expected logs fix the exact order of events, including the enter that precedes the press and
// the exit that follows the release of a touch.
TEST_F(EventSystemTest, APressAndReleaseClickAndADragPastTheThresholdDoesNot) {
  auto* panel = test::makeChild<Image>(canvas, {0, 0, 200, 100}, "panel");
  panel->gameObject()->AddComponent<Recorder>();
  // The handler is on the parent: the child's image is hit, the parent gets the events.
  auto* icon = test::makeChild<Image>(panel, {0, 0, 40, 40}, "icon");
  (void)icon;
  frames(1);

  touch(TouchPhase::Began, {100, 50});
  touch(TouchPhase::Ended, {100, 50});
  EXPECT_EQ(g_events, (std::vector<std::string>{"panel:enter", "panel:down", "panel:up", "panel:click1", "panel:exit"}));

  // Only the second gesture should be in the log, so the events of the click above are dropped.
  g_events.clear();
  touch(TouchPhase::Began, {100, 50});
  touch(TouchPhase::Moved, {105, 50});  // within the 10-pixel threshold: no drag yet
  // The distance counts from where the press began: 115 - 100 = 15 exceeds 10. This one move
  // yields both the begin and the first drag event, and the next move yields the second drag.
  touch(TouchPhase::Moved, {115, 50});
  touch(TouchPhase::Moved, {125, 52});
  touch(TouchPhase::Ended, {125, 52});
  EXPECT_EQ(g_events, (std::vector<std::string>{"panel:enter", "panel:down", "panel:begin", "panel:drag",
                                                "panel:drag", "panel:up", "panel:drop", "panel:end", "panel:exit"}))
      << "past the threshold the press becomes a drag: two drag moves, up and drop, but no click";
}

// Follows a button through three presses: released on it, released elsewhere and pressed while not
// interactable. Only the first may raise the counter, so it stays at 1 to the end.
TEST_F(EventSystemTest, AButtonClicksOnlyWhenReleasedOnItWhileInteractable) {
  auto* image = test::makeChild<Image>(canvas, {0, 0, 80, 40}, "ok");
  auto* button = image->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });
  frames(1);
  touch(TouchPhase::Began, {100, 50});
  // The finger is still down here, since only the Began phase has been sent.
  EXPECT_EQ(button->currentState(), Selectable::State::Pressed);
  EXPECT_EQ(image->tint(), button->colors().pressedColor) << "the tint follows the state";
  EXPECT_EQ(image->color(), Color::white()) << "the graphic's own colour stays as set";
  touch(TouchPhase::Ended, {100, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(image->tint(), button->colors().normalColor);

  // Released outside: no click.
  touch(TouchPhase::Began, {100, 50});
  // The button covers pixels 60..140 by 30..70, so (5, 5) is well outside it when the finger
  // lifts.
  touch(TouchPhase::Moved, {5, 5});
  touch(TouchPhase::Ended, {5, 5});
  EXPECT_EQ(clicks, 1);

  button->setInteractable(false);
  touch(TouchPhase::Began, {100, 50});
  touch(TouchPhase::Ended, {100, 50});
  EXPECT_EQ(clicks, 1) << "not interactable";
  EXPECT_EQ(image->tint(), button->colors().disabledColor);
}

// Checks three things after each step: the flags, the visible check marks and the exact sequence
// of change notifications.
TEST_F(EventSystemTest, ToggleGroupsKeepAtMostOneOn) {
  auto* groupObject = test::makeChild<Image>(canvas, {0, 0, 200, 100}, "group");
  groupObject->setRaycastTarget(false);
  auto* group = groupObject->gameObject()->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    // The centres are at -50, 0 and 50 in canvas units, which are pixels 50, 100 and 150 on the
    // screen. The tap helper below computes the same positions, so the two must be changed
    // together.
    auto* image = test::makeChild<Image>(groupObject, {float(i * 50 - 50), 0, 40, 40}, "t" + std::to_string(i));
    auto* check = test::makeChild<Image>(image, {0, 0, 20, 20}, "check");
    // With the check mark and the group's image out of raycasting, a tap lands on the toggle's own
    // image.
    check->setRaycastTarget(false);
    auto* t = image->gameObject()->AddComponent<Toggle>();
    t->setGraphic(check);
    t->setGroup(group);
    // The index is captured by value because the loop variable is gone by the time a toggle
    // changes; the log is captured by reference so that the test sees the entries.
    t->onValueChanged().AddListener([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  frames(1);
  auto tap = [&](int i) {
    touch(TouchPhase::Began, {float(50 + i * 50), 50});
    touch(TouchPhase::Ended, {float(50 + i * 50), 50});
  };
  struct Case {
    int tap;  // -1: switch all off through the group
    bool allowOff;
    std::vector<bool> on;
    std::vector<std::string> changes;
  };
  // Each case starts from the flags the previous one left, so their order matters. The toggles
  // begin off, and the first tap logs only "0+". Toggles whose flag does not change report
  // nothing, which is why the third case expects an empty log.
  const std::vector<Case> cases = {
      {0, false, {true, false, false}, {"0+"}},
      {2, false, {false, false, true}, {"0-", "2+"}},  // the others switch off first
      {2, false, {false, false, true}, {}},   // the last one on stays on
      {2, true, {false, false, false}, {"2-"}},  // unless switching off is allowed
      {1, true, {false, true, false}, {"1+"}},
      {-1, true, {false, false, false}, {"1-"}},
  };
  for (const Case& c : cases) {
    // Clearing before the step leaves just this case's notifications for the comparison below.
    changes.clear();
    // Set before the tap, because the group's permission decides whether tapping the toggle that
    // is on may switch it off.
    group->setAllowSwitchOff(c.allowOff);
    if (c.tap >= 0)
      tap(c.tap);
    else
      group->SetAllTogglesOff();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(toggles[size_t(i)]->isOn(), c.on[size_t(i)]) << "after tapping " << c.tap << ", toggle " << i;
      EXPECT_EQ(toggles[size_t(i)]->graphic()->enabled(), c.on[size_t(i)]) << "the check shows the flag";
    }
    EXPECT_EQ(changes, c.changes) << "after tapping " << c.tap;
  }
  EXPECT_LE(group->ActiveToggles().size(), 1u);
}

}  // namespace
}  // namespace korva
