// The scroll container driven by touches through the event system, against values computed by hand:
// a 100x100 viewport at the screen's centre over a 100x300 content whose top starts at the viewport's top.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

// Drives a ScrollRect with simulated touches or a set velocity and reads the result from the
// content's anchored y and the values reported to its listener. The constructor builds the scene
// and runs one frame, so each test starts at rest at the top. Touches advance the clock
// themselves, so a drag is a chain of phases with one frame each.
class ScrollRectTest : public test::EngineTest {
 protected:
  ScrollRectTest() {
    Canvas* canvas = test::makeCanvas(200, 100);
    auto* view = test::makeChild<Image>(canvas, {0, 0, 100, 100}, "view");
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    auto* content = test::makeChild<Image>(view, {0, 0, 100, 300}, "content");
    contentRect = static_cast<RectTransform*>(content->transform());
    // Anchor and pivot at the top make anchored y the distance scrolled: 0 at the top edge, 300 -
    // 100 = 200 at the bottom.
    contentRect->setAnchorMin({0.5f, 1});
    contentRect->setAnchorMax({0.5f, 1});
    contentRect->setPivot({0.5f, 1});
    contentRect->setAnchoredPosition({0, 0});
    scroll->setContent(contentRect);
    scroll->setHorizontal(false);
    scroll->onValueChanged().AddListener([this](Vector2 p) { changes.push_back(p.y); });
    // With no threshold the one-pixel move in dragBy already begins a drag.
    EventSystem::setPixelDragThreshold(0);
    frames(1);
  }
  // The threshold is static and outlives the fixture, so it is put back for tests that count on
  // 10.
  ~ScrollRectTest() override { EventSystem::setPixelDragThreshold(10); }
  void touch(TouchPhase phase, float y) {
    // The same touch id in every phase keeps them one gesture.
    Input::simulateTouch(2, {100, y}, phase);
    frames(1, 0.02);
  }
  // Presses at y = 50, starts the drag one pixel up, then moves by dy from there.
  void dragBy(float dy) {
    touch(TouchPhase::Began, 50);
    touch(TouchPhase::Moved, 51);
    touch(TouchPhase::Moved, 51 + dy);
  }
  float y() const { return contentRect->anchoredPosition().y; }
  ScrollRect* scroll;
  RectTransform* contentRect;
  std::vector<float> changes;
};

TEST_F(ScrollRectTest, ClampedContentStopsAtItsEdges) {
  scroll->setMovementType(ScrollRect::MovementType::Clamped);
  scroll->setInertia(false);
  dragBy(-40);
  EXPECT_FLOAT_EQ(y(), 0) << "pulled down past the top edge: clamped";
  // Travel counts from the drag's start at 51, not from where clamping held the content: 111 gives
  // 60, not the 100 moved since 11.
  touch(TouchPhase::Moved, 51 + 60);
  EXPECT_FLOAT_EQ(y(), 60);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.7f, 1e-5) << "(-50 - (60 - 250)) / (300 - 100)";
  touch(TouchPhase::Moved, 51 + 300);
  EXPECT_FLOAT_EQ(y(), 200) << "the bottom edge: 300 - 100";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5);
  touch(TouchPhase::Ended, 51 + 300);
  frames(5, 0.02);
  EXPECT_FLOAT_EQ(y(), 200);
  ASSERT_EQ(changes.size(), 2u) << "one value per frame the content moved";
  EXPECT_NEAR(changes[0], 0.7f, 1e-5);
  EXPECT_NEAR(changes[1], 0.f, 1e-5);
}

TEST_F(ScrollRectTest, ElasticContentOvershootsWithRubberAndSpringsBack) {
  // Without inertia only the spring moves the content after release.
  scroll->setInertia(false);
  scroll->setElasticity(0.1f);
  dragBy(300);
  // 100 past the edge shows as 100 * (1 - 1 / (100 * 0.55 / 100 + 1)) = 35.48 past it.
  EXPECT_NEAR(y(), 235.48f, 0.01f);
  touch(TouchPhase::Ended, 351);
  float last = y();
  for (int i = 0; i < 50; ++i) {
    frames(1, 0.02);
    EXPECT_LE(y(), last) << "frame " << i;
    EXPECT_GE(y(), 200 - 1e-3) << "no overshoot past the edge";
    last = y();
  }
  EXPECT_NEAR(y(), 200, 0.01f) << "back at the edge within a second";
  EXPECT_EQ(scroll->velocity(), (Vector2{0, 0}));
}

TEST_F(ScrollRectTest, InertiaDecaysByTheDecelerationRatePerSecond) {
  // The content coasts about 212 in the second, past the edge at 200, so a bounded movement type
  // would disturb the decay.
  scroll->setMovementType(ScrollRect::MovementType::Unrestricted);
  scroll->setDecelerationRate(0.135f);
  scroll->setVelocity({0, 500});
  frames(1, 0.02);
  // v = 500 * 0.135^0.02 = 480.37, moved v * 0.02.
  EXPECT_NEAR(scroll->velocity().y, 480.37f, 0.01f);
  EXPECT_NEAR(y(), 9.607f, 0.001f);
  frames(49, 0.02);
  EXPECT_NEAR(scroll->velocity().y, 67.5f, 0.01f) << "after one second: 500 * 0.135";
  scroll->StopMovement();
  float at = y();
  frames(3, 0.02);
  EXPECT_FLOAT_EQ(y(), at);
}

}  // namespace
}  // namespace korva
