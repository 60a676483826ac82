/*
 * Drives the pointer callbacks of a 2D collider with simulated mouse and finger input, one frame
 * at a time. The fixture sets up a camera and a button; each test injects input at screen
 * positions, runs frames, and compares the events collected in g_physicsLog or the state of the
 * button's components. The main test plays the same scenarios through mouse and touch, since both
 * must lead to the same callbacks except where a lifted finger leaves the screen. The log is
 * shared, so it has to be emptied before the frame under test.
 */
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace korva::test {
namespace {

// An orthographic camera of size 5 at z = -10 on the default 1080 x 1920 screen: 192 pixels per unit,
// the world origin at the screen centre. The button is a unit 2D box at the origin, so it covers
// x 444..636 and y 864..1056 on the screen.
class PointerTest : public PhysicsTest {
 protected:
  PointerTest() {
    // Puts the screen back to its defaults, so the pixel positions in these tests hold whatever an
    // earlier test left behind.
    Screen::s = Screen::State{};
    GameObject* cam = GameObject::Create("camera");
    cam->transform()->setPosition({0, 0, -10});
    cam->AddComponent<Camera>()->setOrthographic(true);
    cam->GetComponent<Camera>()->setOrthographicSize(5);
    // The button has neither a body nor the trigger flag; a plain collider is enough to receive
    // pointer events.
    button = box("button", {}, Dim::D2, false, false);
  }
  GameObject* button;
};

enum class Source { Mouse, Touch };
enum class Act { Press, Move, Release, Nothing };

struct PointerFrame {
  Act act;
  Vector2 at;
  EventLog mouse;
  EventLog touch;  // what a finger gives when it differs from the mouse
  // A flag of its own is needed because an empty touch log is a valid expectation and could not
  // stand for "same as the mouse".
  bool sameForTouch = true;
};

// Turns one scripted action into input for the next frame. A mouse move passes only the position,
// so the button keeps the state that the last press or release gave it.
void inject(Source source, Act act, Vector2 at) {
  if (act == Act::Nothing) return;
  if (source == Source::Mouse) {
    if (act == Act::Move)
      Input::simulateMouse(at);
    else
      Input::simulateMouse(at, 0, act == Act::Press);
    return;
  }
  TouchPhase phase = act == Act::Press  ? TouchPhase::Began
                     : act == Act::Move ? TouchPhase::Moved
                                        : TouchPhase::Ended;
  Input::simulateTouch(0, at, phase);
}

struct Scenario {
  const char* name;
  std::vector<PointerFrame> frames;
};

// The object that was pressed keeps the pointer: dragged to x = 900, past the button's edge at
// 636, it still gets MouseDrag and later MouseUp. MouseUpAsButton comes only when the release is
// over it. After a finger lifts, the pointer falls back to the mouse parked at (10, 10), so touch
// reports MouseExit one frame later, while a released mouse simply stays over the button.
TEST_F(PointerTest, PressDragReleaseOverA2DCollider) {
  const Vector2 centre{540, 960}, inside1{560, 960}, inside2{580, 960}, outside{900, 960};
  const EventLog exitOnLift = {"button.MouseExit"};
  const Scenario scenarios[] = {
      {"released over the button",
       {{Act::Press, centre, {"button.MouseEnter", "button.MouseDown"}},
        {Act::Move, inside1, {"button.MouseDrag"}},
        {Act::Move, inside2, {"button.MouseDrag"}},
        {Act::Nothing, {}, {}},  // held still: no drag
        {Act::Release, inside2, {"button.MouseUp", "button.MouseUpAsButton"}},
        {Act::Nothing, {}, {}, exitOnLift, false}}},
      {"dragged off and released outside",
       {{Act::Press, centre, {"button.MouseEnter", "button.MouseDown"}},
        {Act::Move, outside, {"button.MouseExit", "button.MouseDrag"}},
        {Act::Release, outside, {"button.MouseUp"}},
        {Act::Nothing, {}, {}}}},
      {"pressed elsewhere and slid on",
       {{Act::Press, outside, {}},
        {Act::Move, centre, {"button.MouseEnter"}},
        {Act::Release, centre, {}},
        {Act::Nothing, {}, {}, exitOnLift, false}}},
  };
  for (Source source : {Source::Mouse, Source::Touch}) {
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(std::string(s.name) + (source == Source::Mouse ? " (mouse)" : " (touch)"));
      // Park the mouse away from the button: with no finger down the mouse is the pointer.
      Input::simulateMouse({10, 10});
      // These frames also absorb the MouseExit owed from the previous scenario, before the log is
      // first cleared.
      frames(2);
      int n = 0;
      for (const PointerFrame& f : s.frames) {
        inject(source, f.act, f.at);
        // Cleared just before the frame, so the log holds the events of this frame alone.
        g_physicsLog.clear();
        frames(1);
        const EventLog& expected = source == Source::Touch && !f.sameForTouch ? f.touch : f.mouse;
        EXPECT_EQ(g_physicsLog, expected) << "frame " << n++;
      }
    }
  }
}

TEST_F(PointerTest, HoverIsReportedEachFrame) {
  Input::simulateMouse({540, 960});
  // The first frame reports the enter and the other three count as hovering.
  frames(4);
  EXPECT_EQ(button->GetComponent<Listener>()->overFrames, 3) << "after the entering frame";
}

// What a pressable sprite does: tint while pressed.
class Tint : public Behaviour {
  KORVA_OBJECT(Tint, Behaviour)
 public:
  void OnMouseDown() override { GetComponent<SpriteRenderer>()->setColor({0.5f, 0.5f, 0.5f}); }
  void OnMouseUp() override { GetComponent<SpriteRenderer>()->setColor(Color::white()); }
};

TEST_F(PointerTest, PressTintsTheSpriteUntilRelease) {
  // Adding a component by its class name returns a general type, so it is cast. It must be there
  // before Tint gets an event, because Tint looks it up on its own object.
  auto* sprite = objectCast<SpriteRenderer>(button->AddComponent("SpriteRenderer"));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->color(), Color::white());
  EXPECT_FALSE(sprite->sprite());
  button->AddComponent<Tint>();
  // Finger 3 rather than 0 shows that the pointer does not depend on a particular finger number.
  Input::simulateTouch(3, {540, 960}, TouchPhase::Began);
  frames(1);
  EXPECT_EQ(sprite->color(), (Color{0.5f, 0.5f, 0.5f}));
  Input::simulateTouch(3, {900, 960}, TouchPhase::Ended);
  frames(1);
  EXPECT_EQ(sprite->color(), Color::white()) << "released away from the sprite";
}

TEST_F(PointerTest, ButtonDestroyedWhilePressedGetsNothingMore) {
  Input::simulateMouse({540, 960}, 0, true);
  frames(1);
  // Destroy() is deferred, so the object can still get events in the coming frame. The log is
  // cleared after that frame, and only the release is then tested.
  Object::Destroy(button);
  Input::simulateMouse({560, 960});
  frames(1);
  g_physicsLog.clear();
  Input::simulateMouse({560, 960}, 0, false);
  frames(2);
  EXPECT_EQ(g_physicsLog, EventLog{});
}

TEST_F(PointerTest, NoCameraNoPointerEvents) {
  // Destroyed at once, so that the camera is already gone when the frame with the press runs.
  Object::DestroyImmediate(GameObject::Find("camera"));
  Input::simulateMouse({540, 960}, 0, true);
  frames(1);
  EXPECT_EQ(g_physicsLog, EventLog{});
}

}  // namespace
}  // namespace korva::test
