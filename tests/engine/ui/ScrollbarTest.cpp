// The scrollbar driven by touches through the event system, and a scroll rect's scrollbar kept in step
// with its content, against values worked out by hand. The screen is 200x200; a bar's track is 100 long
// (screen 50..150 along its axis) with a handle of a quarter of it unless a test says otherwise.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

using Dir = Scrollbar::Direction;

RectTransform* rectOf(Component* c) {
  return static_cast<RectTransform*>(c->transform());
}

RectTransform* stretch(RectTransform* r) {
  r->setAnchorMin({0, 0});
  r->setAnchorMax({1, 1});
  r->setSizeDelta({0, 0});
  return r;
}

// A bar with its track at `r` (relative to the parent's centre) and a stretched handle.
Scrollbar* makeBar(Component* parent, Rect r, Dir d) {
  auto* background = test::makeChild<Image>(parent, r, "bar");
  auto* bar = background->gameObject()->AddComponent<Scrollbar>();
  auto* track = stretch(rectOf(test::makeChild<RectTransform>(background, {}, "sliding area")));
  bar->setHandleRect(stretch(rectOf(test::makeChild<Image>(track, {}, "handle"))));
  bar->setDirection(d);
  return bar;
}

class ScrollbarTest : public test::EngineTest {
 protected:
  ScrollbarTest() { canvas = test::makeCanvas(200, 200); }
  void touch(TouchPhase phase, Vector2 p) {
    Input::simulateTouch(4, p, phase);
    frames(1, 0.02);
  }
  void tap(Vector2 p) {
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Ended, p);
  }
  // The handle's extent on the screen along the bar's axis.
  std::pair<float, float> handleSpan(Scrollbar* bar, int axis) {
    std::array<Vector3, 4> c;
    bar->handleRect()->GetWorldCorners(c);
    return axis == 0 ? std::pair{c[0].x, c[2].x} : std::pair{c[0].y, c[2].y};
  }
  Canvas* canvas;
};

TEST_F(ScrollbarTest, PressingTheTrackPagesTowardThePointer) {
  struct Case {
    Dir dir;
    int steps;
    std::vector<float> taps;  // along the axis
    std::vector<float> changes;
  } cases[] = {
      // The handle is 25 long and travels 75: at 1 it spans 125..150, where the fourth tap lands on it.
      {Dir::LeftToRight, 0, {140, 140, 140, 140, 140, 140, 60}, {0.25f, 0.5f, 0.75f, 1, 0.75f}},
      // Three steps (0, 0.5, 1): a page is at least one step.
      {Dir::LeftToRight, 3, {140, 140, 140, 60}, {0.5f, 1, 0.5f}},
      // Reversed, 0 is at the far end: a tap toward the start raises the value.
      {Dir::RightToLeft, 0, {60, 60, 140}, {0.25f, 0.5f, 0.25f}},
      {Dir::BottomToTop, 0, {140, 140, 60}, {0.25f, 0.5f, 0.25f}},
      {Dir::TopToBottom, 0, {60, 140}, {0.25f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dir) << " steps " << c.steps);
    bool horizontal = c.dir == Dir::LeftToRight || c.dir == Dir::RightToLeft;
    Scrollbar* bar = makeBar(canvas, horizontal ? Rect{0, 0, 100, 20} : Rect{0, 0, 20, 100}, c.dir);
    bar->setSize(0.25f);
    bar->setNumberOfSteps(c.steps);
    std::vector<float> changes;
    bar->onValueChanged().AddListener([&](float v) { changes.push_back(v); });
    frames(1);
    for (float a : c.taps) tap(horizontal ? Vector2{a, 100} : Vector2{100, a});
    EXPECT_EQ(changes, c.changes);
    bar->gameObject()->SetActive(false);
  }
}

TEST_F(ScrollbarTest, APressHeldOnTheTrackKeepsPagingUntilTheHandleReachesIt) {
  Scrollbar* bar = makeBar(canvas, {0, 0, 100, 20}, Dir::LeftToRight);
  bar->setSize(0.1f);  // the handle spans 50 + 90 * value .. + 10
  std::vector<float> changes;
  bar->onValueChanged().AddListener([&](float v) { changes.push_back(v); });
  frames(1);
  Input::simulateTouch(4, {140, 100}, TouchPhase::Began);
  frames(1, 0.05);
  frames(6, 0.05);
  EXPECT_EQ(changes.size(), 1u) << "0.3 s: only the press's page";
  frames(3, 0.05);
  EXPECT_EQ(changes.size(), 2u) << "0.45 s: the first repeat at 0.4 s";
  frames(6, 0.05);
  EXPECT_EQ(changes.size(), 5u) << "0.75 s: then one every 0.1 s";
  frames(40, 0.05);
  ASSERT_EQ(changes.size(), 9u) << "at 0.9 the handle (131..141) is under the pointer";
  EXPECT_NEAR(bar->value(), 0.9f, 1e-5);
  touch(TouchPhase::Ended, {140, 100});
  EXPECT_EQ(changes.size(), 9u);
}

TEST_F(ScrollbarTest, DraggingTheHandleKeepsWhereItWasTaken) {
  Scrollbar* bar = makeBar(canvas, {0, 0, 100, 20}, Dir::LeftToRight);
  bar->setSize(0.25f);
  std::vector<float> changes;
  bar->onValueChanged().AddListener([&](float v) { changes.push_back(v); });
  frames(1);
  EXPECT_EQ(handleSpan(bar, 0), (std::pair{50.f, 75.f}));
  touch(TouchPhase::Began, {70, 100});  // 7.5 right of the handle's centre
  touch(TouchPhase::Moved, {75, 100});
  EXPECT_TRUE(changes.empty()) << "within the drag threshold: a press, not yet a drag";
  touch(TouchPhase::Moved, {80, 100});
  touch(TouchPhase::Moved, {145, 100});
  touch(TouchPhase::Moved, {107.5f, 100});
  touch(TouchPhase::Ended, {107.5f, 100});
  // The handle's start is the pointer - 7.5 - 12.5 - 50, over the 75 it travels.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[0], 10 / 75.f, 1e-6);
  EXPECT_EQ(changes[1], 1) << "clamped at the end";
  EXPECT_EQ(changes[2], 0.5f);
  EXPECT_EQ(handleSpan(bar, 0), (std::pair{87.5f, 112.5f}));
}

// A 100x100 view in the middle of the screen over a 100x300 content whose top is at the view's top,
// with a vertical bar beside it (screen x 160..180, y 50..150).
class ScrollRectScrollbarTest : public ScrollbarTest {
 protected:
  ScrollRectScrollbarTest() {
    auto* view = test::makeChild<Image>(canvas, {0, 0, 100, 100}, "view");
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    content = rectOf(test::makeChild<Image>(view, {0, 0, 100, 300}, "content"));
    content->setAnchorMin({0.5f, 1});
    content->setAnchorMax({0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setAnchoredPosition({0, 0});
    scroll->setContent(content);
    scroll->setHorizontal(false);
    scroll->setInertia(false);
    bar = makeBar(canvas, {70, 0, 20, 100}, Dir::BottomToTop);
    scroll->setVerticalScrollbar(bar);
    bar->onValueChanged().AddListener([this](float v) { barChanges.push_back(v); });
    scroll->onValueChanged().AddListener([this](Vector2 p) { viewChanges.push_back(p.y); });
    frames(1);
  }
  ScrollRect* scroll;
  RectTransform* content;
  Scrollbar* bar;
  std::vector<float> barChanges, viewChanges;
};

TEST_F(ScrollRectScrollbarTest, TheBarFollowsTheContentAndMovesIt) {
  EXPECT_FLOAT_EQ(bar->size(), 1 / 3.f) << "the view shows 100 of 300";
  EXPECT_EQ(bar->value(), 1) << "at the top";

  scroll->setVerticalNormalizedPosition(0.25f);
  frames(1);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 150) << "200 * (1 - 0.25)";
  EXPECT_FLOAT_EQ(bar->value(), 0.25f);
  EXPECT_TRUE(barChanges.empty()) << "the view sets its bar quietly";

  // The handle spans y 66.67..100; taken 1.67 above its centre and moved up by 33.33 it starts at 50
  // of its 66.67 travel: 0.75.
  touch(TouchPhase::Began, {170, 85});
  touch(TouchPhase::Moved, {170, 85 + 100 / 3.f});
  touch(TouchPhase::Ended, {170, 85 + 100 / 3.f});
  ASSERT_EQ(barChanges.size(), 1u) << "one change, no echo from the view";
  EXPECT_NEAR(barChanges[0], 0.75f, 1e-5);
  EXPECT_NEAR(content->anchoredPosition().y, 50, 1e-3);
  ASSERT_FALSE(viewChanges.empty());
  EXPECT_NEAR(viewChanges.back(), 0.75f, 1e-5);

  // Dragging the content moves the bar: the drag begins at 115 (the threshold), then 20 more.
  touch(TouchPhase::Began, {100, 100});
  touch(TouchPhase::Moved, {100, 115});
  touch(TouchPhase::Moved, {100, 135});
  touch(TouchPhase::Ended, {100, 135});
  EXPECT_NEAR(content->anchoredPosition().y, 70, 1e-3);
  EXPECT_NEAR(bar->value(), 0.65f, 1e-5) << "1 - 70 / 200";
  EXPECT_EQ(barChanges.size(), 1u);
}

TEST_F(ScrollRectScrollbarTest, ABarShrinksWhileTheViewIsPulledPastAnEdge) {
  // Pulled 100 down from the top, the content shows 100 * (1 - 1 / 1.55) = 35.48 of empty view.
  touch(TouchPhase::Began, {100, 100});
  touch(TouchPhase::Moved, {100, 85});
  touch(TouchPhase::Moved, {100, -15});
  EXPECT_NEAR(content->anchoredPosition().y, -35.48f, 0.01f);
  EXPECT_NEAR(bar->size(), (100 - 35.48f) / 300, 1e-4);
  EXPECT_EQ(bar->value(), 1) << "clamped, though the view is past its top";
  touch(TouchPhase::Ended, {100, -15});
  frames(60, 0.02);
  EXPECT_NEAR(bar->size(), 1 / 3.f, 1e-4) << "back at the edge";
  EXPECT_TRUE(barChanges.empty());
}

TEST_F(ScrollRectScrollbarTest, AnAutoHiddenBarShowsOnlyWhenTheContentOverflows) {
  scroll->setVerticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHide);
  content->setSizeDelta({100, 80});
  frames(1);
  EXPECT_FALSE(bar->gameObject()->activeSelf());
  EXPECT_EQ(bar->size(), 1);
  content->setSizeDelta({100, 400});
  frames(1);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(bar->size(), 0.25f);

  // A bar that outlives its view moves nothing and does not fail.
  Object::DestroyImmediate(scroll);
  bar->setValue(0.5f);
  frames(1);
  EXPECT_EQ(bar->value(), 0.5f);
}

// A scroll view with its bar as a prefab: the bar is sized and placed from the content in the first frame.
TEST_F(ScrollbarTest, AScrollViewWithItsBarLoadsFromAPrefab) {
  auto prefab = Prefab::FromText(R"json({
    "name": "View", "rect": true, "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}},
      {"type": "Image"},
      {"type": "ScrollRect", "fields": {"m_Content": "Content", "m_Horizontal": false,
        "m_VerticalScrollbar": "Bar", "m_VerticalScrollbarVisibility": "AutoHide"}}
    ],
    "children": [
      {"name": "Content", "rect": true, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                             "sizeDelta": [0, 400]}}
      ]},
      {"name": "Bar", "rect": true, "components": [
        {"type": "Image"},
        {"type": "Scrollbar", "fields": {"m_HandleRect": "Bar/Handle", "m_Direction": "BottomToTop", "m_NumberOfSteps": 0}}
      ], "children": [{"name": "Handle", "rect": true, "components": [{"type": "Image"}]}]}
    ]
  })json",
                                 "view.prefab");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab);
  root->transform()->SetParent(canvas->transform(), false);
  frames(1);
  auto* view = root->GetComponent<ScrollRect>();
  ASSERT_TRUE(view->verticalScrollbar());
  EXPECT_EQ(view->verticalScrollbarVisibility(), ScrollRect::ScrollbarVisibility::AutoHide);
  EXPECT_FLOAT_EQ(view->verticalScrollbar()->size(), 0.25f);
  EXPECT_EQ(view->verticalScrollbar()->value(), 1);
  EXPECT_EQ(view->verticalScrollbar()->handleRect()->anchorMin().y, 0.75f);
  view->verticalScrollbar()->setValue(0);
  EXPECT_FLOAT_EQ(static_cast<RectTransform*>(root->transform()->Find("Content"))->anchoredPosition().y, 300);
}

}  // namespace
}  // namespace korva
