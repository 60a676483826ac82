// The slider driven by touches through the event system, against values worked out by hand: a 100x100
// slider in the middle of a 200x200 screen (screen x and y 50..150), whose fill and handle areas cover it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

using Dir = Slider::Direction;

// The cast is unchecked, so it holds only for objects created with a rect transform, as makeChild
// does.
RectTransform* rectOf(Component* c) {
  return static_cast<RectTransform*>(c->transform());
}

// Stretches a child over its whole parent.
RectTransform* area(Component* parent, const char* name) {
  auto* r = rectOf(test::makeChild<RectTransform>(parent, {0, 0, 0, 0}, name));
  r->setAnchorMin({0, 0});
  r->setAnchorMax({1, 1});
  r->setSizeDelta({0, 0});
  return r;
}

// Builds the slider afresh for each test: background, two stretched areas, and the fill and handle
// inside them. The listener records every reported value in changes, so tests compare the whole
// sequence of notifications and not just the final value; tests clear it after their own setup
// where that setup may report something.
class SliderTest : public test::EngineTest {
 protected:
  SliderTest() {
    Canvas* canvas = test::makeCanvas(200, 200);
    auto* background = test::makeChild<Image>(canvas, {0, 0, 100, 100}, "slider");
    slider = background->gameObject()->AddComponent<Slider>();
    fill = rectOf(test::makeChild<Image>(area(background, "fill area"), {0, 0, 0, 0}, "fill"));
    fill->setAnchorMin({0, 0});
    fill->setAnchorMax({1, 1});
    handle = rectOf(test::makeChild<Image>(area(background, "handle area"), {0, 0, 0, 0}, "handle"));
    slider->setFillRect(fill);
    slider->setHandleRect(handle);
    slider->onValueChanged().AddListener([this](float v) { changes.push_back(v); });
    frames(1);
  }
  // A 10-unit thick handle across the slider, for the direction's axis.
  void setDirection(Dir d) {
    bool horizontal = d == Dir::LeftToRight || d == Dir::RightToLeft;
    // Starts from anchors spanning the whole area, so a case does not inherit what the previous
    // direction left on the other axis. The slider then places the handle along its axis, where
    // the size delta of 10 is its whole thickness; across the axis the anchors give the full 100.
    handle->setAnchorMin({0, 0});
    handle->setAnchorMax({1, 1});
    handle->setSizeDelta(horizontal ? Vector2{10, 0} : Vector2{0, 10});
    slider->setDirection(d);
  }
  // Each phase gets a frame of its own, so press, drag and release are handled one after another.
  // A sequence has to finish with Ended, or the press would still be held when the next one
  // begins.
  void touch(TouchPhase phase, Vector2 p) {
    Input::simulateTouch(3, p, phase);
    frames(1);
  }
  // The handle's centre on the screen.
  Vector2 handleCentre() {
    std::array<Vector3, 4> c;
    handle->GetWorldCorners(c);
    // Corners 0 and 2 are diagonally opposite, so their mean is the centre; for this overlay
    // canvas world units are screen pixels.
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  Slider* slider;
  RectTransform* fill;
  RectTransform* handle;
  std::vector<float> changes;
};

// Along the axis, 0..1 of the slider is screen 50..150; a reversed slider counts from 150 down.
TEST_F(SliderTest, APressAndADragSetWholeNumbersInEveryDirection) {
  // The reversed directions measure from 150: 80 -> 0.7 -> 7; 86 -> 6.4 -> 6; 96 -> 5.4 -> 5; 97
  // -> 5.3, still 5; 200 lies past the start and clamps to 0.
  struct Case {
    Dir dir;
    std::vector<float> along;  // press, then drag positions along the axis
    // One entry per notification, hence four for five positions: 97 rounds to the value already
    // set, and so adds nothing.
    std::vector<float> changes;
  } cases[] = {
      // 80 -> 0.3 -> 3; 86 -> 3.6 -> 4 (no drag threshold); 96 -> 4.6 -> 5; 97 -> 4.7: still 5; 200 clamps.
      {Dir::LeftToRight, {80, 86, 96, 97, 200}, {3, 4, 5, 10}},
      {Dir::RightToLeft, {80, 86, 96, 97, 200}, {7, 6, 5, 0}},
      {Dir::BottomToTop, {80, 86, 96, 97, 200}, {3, 4, 5, 10}},
      {Dir::TopToBottom, {80, 86, 96, 97, 200}, {7, 6, 5, 0}},
  };
  slider->setMaxValue(10);
  slider->setWholeNumbers(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dir));
    // Either value puts the handle at the 150 end, 10 counting up or 0 counting down, so it covers
    // 145..155 and the press at 80 misses it. A press on the handle would keep the value instead
    // of jumping to 3 or 7.
    slider->SetValueWithoutNotify(c.dir == Dir::LeftToRight || c.dir == Dir::BottomToTop ? 10 : 0);
    setDirection(c.dir);
    // Cleared after the setup, so that only what the touches report is compared.
    changes.clear();
    bool horizontal = c.dir == Dir::LeftToRight || c.dir == Dir::RightToLeft;
    auto point = [&](float a) { return horizontal ? Vector2{a, 100} : Vector2{100, a}; };
    touch(TouchPhase::Began, point(c.along[0]));
    for (size_t i = 1; i < c.along.size(); ++i) touch(TouchPhase::Moved, point(c.along[i]));
    // Released where the last drag ended; the expected lists have no further entry, so a release
    // must not report the value again.
    touch(TouchPhase::Ended, point(c.along.back()));
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(slider->value(), c.changes.back());
  }
}

TEST_F(SliderTest, FillAndHandleAreLaidOutFromTheValue) {
  struct Case {
    Dir dir;
    Vector2 fillMin, fillMax;  // the fill's anchors
    Vector2 handleAt;          // the handle's centre on the screen
  } cases[] = {
      {Dir::LeftToRight, {0, 0}, {0.25f, 1}, {75, 100}},
      {Dir::RightToLeft, {0.75f, 0}, {1, 1}, {125, 100}},
      {Dir::BottomToTop, {0, 0}, {1, 0.25f}, {100, 75}},
      {Dir::TopToBottom, {0, 0.75f}, {1, 1}, {100, 125}},
  };
  // The range is 4 long and starts at -1, so value 0 lies at (0 + 1) / 4 = 0.25. The handle is
  // then 25 pixels from the starting end: 75 when counting from 50, 125 when counting down from
  // 150. Quarters are exact in floating point, so the anchors can be compared without a tolerance.
  slider->setMinValue(-1);
  slider->setMaxValue(3);
  slider->setValue(0);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dir));
    fill->setAnchorMin({0, 0});
    fill->setAnchorMax({1, 1});
    setDirection(c.dir);
    // No frame runs before these checks, so the anchors must be up to date as soon as setDirection
    // returns.
    EXPECT_EQ(fill->anchorMin(), c.fillMin);
    EXPECT_EQ(fill->anchorMax(), c.fillMax);
    EXPECT_EQ(handleCentre(), c.handleAt);
  }
  // A filled image shows the value by its fill amount and covers the whole area.
  auto* image = fill->gameObject()->GetComponent<Image>();
  image->setImageType(Image::Type::Filled);
  setDirection(Dir::LeftToRight);
  // (2 + 1) / 4 = 0.75 now goes into the fill amount, while the handle still moves by its anchors,
  // to 50 + 75 = 125. Shrinking the anchors as well would cut the picture twice.
  slider->setValue(2);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f);
  EXPECT_EQ(fill->anchorMax(), (Vector2{1, 1}));
  EXPECT_EQ(handleCentre(), (Vector2{125, 100}));
}

TEST_F(SliderTest, PressingOnTheHandleKeepsTheValueAndDragsFromWhereItWasTaken) {
  // Needed for the handle's thickness: the constructor leaves its size delta at zero, which would
  // give the press at 103 nothing to hit.
  setDirection(Dir::LeftToRight);
  slider->setValue(0.5f);  // the handle spans x 95..105
  changes.clear();
  touch(TouchPhase::Began, {103, 100});
  EXPECT_FLOAT_EQ(slider->value(), 0.5f) << "pressed 3 right of the handle's centre";
  EXPECT_TRUE(changes.empty());
  touch(TouchPhase::Moved, {113, 100});
  EXPECT_FLOAT_EQ(slider->value(), 0.6f) << "(113 - 3 - 50) / 100, not 0.63";
  touch(TouchPhase::Ended, {113, 100});
  EXPECT_EQ(handleCentre(), (Vector2{110, 100}));

  // Not interactable: a press elsewhere changes nothing.
  slider->setInteractable(false);
  // On an interactable slider these touches would set 0.1 and then 0.2.
  touch(TouchPhase::Began, {60, 100});
  touch(TouchPhase::Moved, {70, 100});
  touch(TouchPhase::Ended, {70, 100});
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  // The single entry comes from the drag to 113; the press on the handle, both releases and the
  // ignored touches report nothing.
  EXPECT_EQ(changes, (std::vector<float>{0.6f}));
}

TEST_F(SliderTest, TheValueIsClampedRoundedAndReportedOnlyWhenItChanges) {
  slider->setMaxValue(10);
  slider->setValue(12);
  slider->setValue(10);
  slider->setValue(-3);
  EXPECT_EQ(changes, (std::vector<float>{10, 0})) << "clamped; setting the same value again says nothing";
  slider->setValue(2.6f);
  slider->setWholeNumbers(true);
  EXPECT_EQ(slider->value(), 3) << "switching to whole numbers rounds the value";
  // 0.44 of 0..10 is 4.4, which rounds to 4, so the normalized value reads back as 0.4 and not as
  // the 0.44 that was set.
  slider->setNormalizedValue(0.44f);
  EXPECT_EQ(slider->value(), 4);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
  slider->setMaxValue(2);
  EXPECT_EQ(slider->value(), 2) << "a smaller range clamps the value";
  slider->SetValueWithoutNotify(1);
  EXPECT_EQ(slider->value(), 1);
  // After 10 and 0 come 2.6 as set, 3 from the rounding, 4 from the normalized value and 2 from
  // the smaller maximum. The 1 is missing because it was set without notifying.
  EXPECT_EQ(changes, (std::vector<float>{10, 0, 2.6f, 3, 4, 2}));
  // Minimum and maximum are now both 2, so the length of the range is zero and the normalized
  // value has to be 0 instead of the result of a division by zero.
  slider->setMinValue(2);
  EXPECT_EQ(slider->normalizedValue(), 0) << "an empty range";
  EXPECT_EQ(changes.back(), 2);
}

TEST_F(SliderTest, ArrowKeysMoveASelectedSliderTheWayOfItsHandle) {
  // An arrow moves the handle its own way on the screen, so in a reversed direction the right or
  // up arrow lowers the value. An arrow across the slider's axis leaves the value at 5.
  struct Case {
    Dir dir;
    KeyCode key;
    float after;  // from 5 of 0..10
  } cases[] = {
      {Dir::LeftToRight, KeyCode::RightArrow, 6}, {Dir::LeftToRight, KeyCode::LeftArrow, 4},
      {Dir::RightToLeft, KeyCode::RightArrow, 4}, {Dir::BottomToTop, KeyCode::UpArrow, 6},
      {Dir::TopToBottom, KeyCode::UpArrow, 4},    {Dir::BottomToTop, KeyCode::RightArrow, 5},
  };
  slider->setMaxValue(10);
  slider->setWholeNumbers(true);
  // Down and up each get a frame, so every call is a new key press and not a key still held from
  // the previous case.
  auto press = [&](KeyCode key) {
    Input::simulateKey(key, true);
    frames(1);
    Input::simulateKey(key, false);
    frames(1);
  };
  EventSystem::SetSelectedGameObject(slider->gameObject());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dir) << " key " << int(c.key));
    setDirection(c.dir);
    slider->SetValueWithoutNotify(5);
    press(c.key);
    EXPECT_EQ(slider->value(), c.after);
  }
  slider->setWholeNumbers(false);
  setDirection(Dir::LeftToRight);
  slider->setValue(5);
  press(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 6) << "a tenth of the range";
  EventSystem::SetSelectedGameObject(nullptr);
  press(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 6) << "not selected";
}

// A slider and a button showing its states by objects, written as a prefab: the references come up
// pointing into the new tree, the value is laid out, and the file writes back the same fields.
TEST_F(SliderTest, ASliderAndAnObjectActivationLoadFromAPrefab) {
  const char* text = R"json({
    "name": "Panel", "rect": true,
    "children": [
      {"name": "Volume", "rect": true, "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [100, 20]}},
        {"type": "Image"},
        {"type": "Slider", "fields": {"m_FillRect": "Volume/Fill", "m_HandleRect": "Volume/Handle",
          "m_Direction": "RightToLeft", "m_MinValue": 0, "m_MaxValue": 8, "m_WholeNumbers": true, "m_Value": 2}}
      ], "children": [
        {"name": "Fill", "rect": true, "components": [{"type": "Image"}]},
        {"name": "Handle", "rect": true, "components": [{"type": "Image"}]}
      ]},
      {"name": "Play", "rect": true, "components": [
        {"type": "Image"},
        {"type": "Button", "fields": {"m_Transition": "ObjectActivation",
          "m_ObjectStates": {"m_NormalObject": "Play/Idle", "m_DisabledObject": "Play/Off"},
          "m_Interactable": false}}
      ], "children": [
        {"name": "Idle", "rect": true},
        {"name": "Off", "rect": true, "active": false}
      ]}
    ]
  })json";
  auto prefab = Prefab::FromText(text, "widgets.prefab");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab);
  frames(1);
  auto* loaded = root->transform()->Find("Volume")->gameObject()->GetComponent<Slider>();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->direction(), Dir::RightToLeft);
  EXPECT_EQ(loaded->value(), 2);
  EXPECT_EQ(loaded->fillRect()->anchorMin().x, 0.75f) << "right to left: the fill runs from 1 - 2/8";
  EXPECT_EQ(loaded->handleRect()->anchorMin().x, 0.75f);
  auto* play = root->transform()->Find("Play")->gameObject()->GetComponent<Button>();
  EXPECT_EQ(play->transition(), Selectable::Transition::ObjectActivation);
  // The text starts with Idle active and Off inactive; the button is not interactable, so loading
  // has to swap the two.
  EXPECT_FALSE(root->transform()->Find("Play/Idle")->gameObject()->activeSelf());
  EXPECT_TRUE(root->transform()->Find("Play/Off")->gameObject()->activeSelf()) << "disabled shows Off";

  GameObject* copy = Instantiate(*Prefab::FromText(WritePrefab(root), "again.prefab"));
  frames(1);
  auto* again = copy->transform()->Find("Volume")->gameObject()->GetComponent<Slider>();
  EXPECT_EQ(again->maxValue(), 8);
  // The first tree is still alive with objects of the same names, so comparing with the copy's own
  // objects shows that the references were resolved inside the new tree.
  EXPECT_EQ(again->handleRect()->gameObject()->transform()->parent(), again->transform());
  EXPECT_EQ(copy->transform()
                ->Find("Play")
                ->gameObject()
                ->GetComponent<Button>()
                ->objectStates()
                .disabledObject.get(),
            copy->transform()->Find("Play/Off")->gameObject());
}

}  // namespace
}  // namespace korva
