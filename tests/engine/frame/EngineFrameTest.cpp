// The engine's frame as a whole: the order in which its parts see one frame's input, and the reset that
// leaves nothing of a run behind for the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "tests/engine/core/EngineFixture.h"
#include "tests/engine/ui/UiFixture.h"

namespace korva::test {
namespace {

std::vector<std::string> g_seen;

// Notes a press as each part of the frame reports it, with the frame it came in.
class PressWatcher : public Behaviour, public IPointerDownHandler {
  KORVA_OBJECT(PressWatcher, Behaviour)
 public:
  void OnPointerDown(PointerEventData&) override { note("event system"); }
  void OnMouseDown() override { note("collider pointer"); }
  void Update() override {
    if (readsInput && Input::GetMouseButtonDown(0)) note("update");
  }
  bool readsInput = false;
  static void note(const char* part) {
    g_seen.push_back(std::string(part) + " @" + std::to_string(Time::frameCount()));
  }
};

// A 200 x 100 screen: an overlay canvas whose panel covers it, and a camera (10 pixels a unit) looking at
// a unit 2D box at the origin, under the screen's centre (100, 50). Both carry a watcher.
class EngineFrame : public EngineTest {
 protected:
  EngineFrame() {
    g_seen.clear();
    Canvas* canvas = makeCanvas(200, 100);
    makeChild<Image>(canvas, {0, 0, 200, 100}, "panel")
        ->gameObject()
        ->AddComponent<PressWatcher>()
        ->readsInput = true;
    GameObject* cam = GameObject::Create("camera");
    cam->transform()->setPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->setOrthographic(true);
    camera->setOrthographicSize(5);
    GameObject* box = GameObject::Create("box");
    box->AddComponent<BoxCollider2D>();
    box->AddComponent<PressWatcher>();
  }
};

TEST_F(EngineFrame, InputAHookQueuesReachesEveryPartInThatFrameInOrder) {
  frames(2);
  // A window or a recorded script hands over its events from an input-phase hook.
  Player::addHook(FramePhase::Input, [] {
    if (Time::frameCount() == 3) Input::simulateMouse({100, 50}, 0, true);
  });
  frames(2);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"event system @3", "collider pointer @3", "update @3"}));
}

TEST_F(EngineFrame, AResetLeavesNothingOfTheRunBefore) {
  int hookRuns = 0;
  Player::addHook(FramePhase::Input, [&] { ++hookRuns; });
  EventSystem::setPixelDragThreshold(40);
  Input::simulateTouch(1, {100, 50}, TouchPhase::Began);
  Input::simulateKey(KeyCode::Space, true);
  frames(1);
  ASSERT_NE(EventSystem::pointer(1), nullptr);
  ASSERT_TRUE(Input::GetKey(KeyCode::Space));
  ASSERT_EQ(hookRuns, 1);

  resetEngine();
  EXPECT_EQ(EventSystem::pointer(1), nullptr) << "the old run's finger";
  EXPECT_EQ(EventSystem::pixelDragThreshold(), 10);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::touchCount(), 0);
  frames(1);
  EXPECT_EQ(hookRuns, 1) << "the old run's hook";
}

}  // namespace
}  // namespace korva::test
