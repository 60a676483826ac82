/*
 * Checks how injected input turns into the state a frame sees. The simulate calls queue events,
 * frames(1) applies them, and the getters then report levels such as a held key beside edges that
 * last one frame. Keys and touches are tested with tables whose rows run in order on the same
 * state, so a row's expectation depends on the rows before it. The other tests cover the mouse,
 * text, key names and the engine reset.
 */
#include "engine/core/Input.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/frame/Player.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

using InputTest = EngineTest;

// Each row injects events, runs one frame, and states what the frame saw.
struct KeyFrame {
  std::function<void()> inject;
  // State after the frame: held is the level, down and up are the edges. A release row is
  // therefore false, false, true.
  bool held, down, up;
};

TEST_F(InputTest, KeyDownAndUpLastOneFrame) {
  auto press = [] { Input::simulateKey(KeyCode::Space, true); };
  auto release = [] { Input::simulateKey(KeyCode::Space, false); };
  auto none = [] {};
  const KeyFrame rows[] = {
      {press, true, true, false},
      {none, true, false, false},
      {press, true, false, false},  // a repeated press while held changes nothing
      {release, false, false, true},
      {none, false, false, false},
      // A press and release queued for one frame show as a press, then a release the frame after.
      {[] { Input::simulateKey(KeyCode::Space, true), Input::simulateKey(KeyCode::Space, false); }, true,
       true, false},
      {none, false, false, true},
      {none, false, false, false},
  };
  int frame = 0;
  for (const KeyFrame& row : rows) {
    row.inject();
    // Runs between the injection and the frame, so the getter must still give the previous row's
    // answer. In the second row that is true, left from the first press, and it turns false once
    // the frame has run. Testing frame > 0 first keeps the first row from reading rows[-1].
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), frame > 0 && rows[frame - 1].down)
        << "queued, not applied yet";
    frames(1);
    // The trace takes the current row's index and then steps the counter, so that rows[frame - 1]
    // is the previous row on the next pass.
    SCOPED_TRACE("frame " + std::to_string(frame++));
    EXPECT_EQ(Input::GetKey(KeyCode::Space), row.held);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), row.down);
    EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), row.up);
    // Space is the sole key this test touches, so the any-key getters must agree with it.
    EXPECT_EQ(Input::anyKey(), row.held);
    EXPECT_EQ(Input::anyKeyDown(), row.down);
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));
  }
}

TEST_F(InputTest, MouseTextScrollAndAcceleration) {
  Input::simulateMouse({100, 200}, 0, true);
  Input::simulateScroll({0, 1});
  // Scrolls queued for the same frame add up: 1 + 2 gives the delta of 3 expected below.
  Input::simulateScroll({0, 2});
  Input::simulateText("ab");
  Input::setAcceleration({0, -1, 0});
  frames(1);
  EXPECT_TRUE(Input::mousePresent());
  EXPECT_EQ(Input::mousePosition(), (Vector3{100, 200, 0}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0)) << "button 0 is the Mouse0 key";
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 3}));
  EXPECT_EQ(Input::inputString(), "ab");
  EXPECT_EQ(Input::acceleration(), (Vector3{0, -1, 0}));

  // A move without a button leaves button 0 held, but its down edge, the scroll and the text
  // belong to the earlier frame and must be gone.
  Input::simulateMouse({110, 200});
  frames(1);
  EXPECT_EQ(Input::mousePosition(), (Vector3{110, 200, 0}));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{}));
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_EQ(Input::acceleration(), (Vector3{0, -1, 0})) << "acceleration holds until the next reading";

  Input::simulateMouse({120, 200}, 0, false);
  frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Mouse buttons count as keys, so this holds only once the release of button 0 has been applied.
  EXPECT_FALSE(Input::anyKey());
}

struct TouchFrame {
  std::function<void()> inject;
  // Expected touches as "finger:phase:dx,dy" in order.
  std::vector<std::string> touches;
};

// Turns a touch into the short text used in the tables, for example "1:Moved:5,3". The phase's
// numeric value picks its name, so the array must keep the order of the TouchPhase values.
std::string describe(const Touch& t) {
  const char* phases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  // The cast drops the fraction, so 0.5 would read as 0; the tables stay with whole coordinates
  // for that reason.
  auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
  return std::to_string(t.fingerId) + ":" + phases[static_cast<int>(t.phase)] + ":" + n(t.deltaPosition.x) +
         "," + n(t.deltaPosition.y);
}

void runTouchFrames(EngineTest& test, const std::vector<TouchFrame>& rows) {
  int frame = 0;
  for (const TouchFrame& row : rows) {
    row.inject();
    test.frames(1);
    std::vector<std::string> seen;
    // Collecting the whole list before comparing also catches a missing touch, an extra one or a
    // changed order.
    for (int i = 0; i < Input::touchCount(); ++i) seen.push_back(describe(Input::GetTouch(i)));
    EXPECT_EQ(seen, row.touches) << "frame " << frame;
    ++frame;
  }
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  auto touch = [](int finger, Vector2 p, TouchPhase phase) {
    // Captures by value, because the returned function runs after the parameters of this call are
    // gone.
    return [=] { Input::simulateTouch(finger, p, phase); };
  };
  runTouchFrames(*this, {
                            {touch(1, {10, 10}, TouchPhase::Began), {"1:Began:0,0"}},
                            {[] {}, {"1:Stationary:0,0"}},
                            {touch(1, {15, 10}, TouchPhase::Moved), {"1:Moved:5,0"}},
                            {[] {
                               // Two moves of one finger in a frame merge into one touch whose
                               // delta spans both: from (15, 10) by way of (20, 10) to (20, 13)
                               // gives 5,3.
                               Input::simulateTouch(1, {20, 10}, TouchPhase::Moved);
                               Input::simulateTouch(1, {20, 13}, TouchPhase::Moved);
                               Input::simulateTouch(2, {50, 50}, TouchPhase::Began);
                             },
                             {"1:Moved:5,3", "2:Began:0,0"}},
                            {touch(1, {22, 13}, TouchPhase::Ended), {"1:Ended:2,0", "2:Stationary:0,0"}},
                            {touch(2, {50, 50}, TouchPhase::Canceled), {"2:Canceled:0,0"}},
                            {[] {}, {}},
                            // A tap inside one frame is seen touching down, then lifting the frame after.
                            {[] {
                               Input::simulateTouch(3, {5, 5}, TouchPhase::Began);
                               Input::simulateTouch(3, {5, 5}, TouchPhase::Ended);
                             },
                             {"3:Began:0,0"}},
                            {[] {}, {"3:Ended:0,0"}},
                            {[] {}, {}},
                        });
  // The last row left no touches, so even index 0 is out of range.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "out of range gives a default touch";
}

TEST_F(InputTest, SingleTouchIgnoresFurtherFingers) {
  Input::setMultiTouchEnabled(false);
  runTouchFrames(*this, {
                            {[] {
                               // Finger 1 comes first and becomes the one touch that is tracked;
                               // finger 2 is ignored from its Began on.
                               Input::simulateTouch(1, {10, 10}, TouchPhase::Began);
                               Input::simulateTouch(2, {20, 20}, TouchPhase::Began);
                             },
                             {"1:Began:0,0"}},
                            {[] {
                               Input::simulateTouch(2, {25, 20}, TouchPhase::Moved);
                               Input::simulateTouch(1, {10, 10}, TouchPhase::Ended);
                             },
                             {"1:Ended:0,0"}},
                            {[] {
                               // Finger 1 has lifted by now, yet finger 2 does not take its place
                               // halfway through a gesture: its end is dropped too. It shows up
                               // only with a new Began, as in the next row.
                               Input::simulateTouch(2, {25, 20}, TouchPhase::Ended);
                             },
                             {}},
                            {[] {
                               Input::simulateTouch(2, {30, 30}, TouchPhase::Began);
                             },
                             {"2:Began:0,0"}},
                        });
}

TEST_F(InputTest, KeyCodeNamesMatchValues) {
  // Starts below zero so that a first code of 0 passes. The strict comparison in the loop also
  // rules out two entries with the same value.
  int previous = -1;
  for (const KeyCodeName& n : keyCodeNames()) {
    EXPECT_GT(static_cast<int>(n.code), previous) << n.name << " out of value order";
    previous = static_cast<int>(n.code);
    EXPECT_EQ(keyCodeName(n.code), n.name);
    // The lookup has to overwrite this value, so each name is followed from code to name and back
    // to the same code.
    KeyCode back = KeyCode::None;
    EXPECT_TRUE(keyCodeFromName(n.name, back));
    EXPECT_EQ(back, n.code);
  }
  EXPECT_EQ(static_cast<int>(KeyCode::X), 120);
  EXPECT_EQ(static_cast<int>(KeyCode::F12), 293);
  // A value without a name gives an empty string.
  EXPECT_EQ(keyCodeName(static_cast<KeyCode>(14)), "");
  KeyCode none;
  EXPECT_FALSE(keyCodeFromName("NoSuchKey", none));
}

TEST_F(InputTest, ResetForgetsStateAndInputStillArrivesAfterwards) {
  Input::simulateKey(KeyCode::A, true);
  Input::simulateTouch(1, {1, 1}, TouchPhase::Began);
  frames(1);
  Input::simulateKey(KeyCode::B, true);  // queued, dropped by the reset
  resetEngine();
  // This frame would apply the press of B if the reset had left it in the queue.
  frames(1);
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Input::GetKey(KeyCode::B));
  EXPECT_EQ(Input::touchCount(), 0);
  Input::simulateKey(KeyCode::C, true);
  frames(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  // A second frame is needed because the down edge of C goes away only when a new input frame
  // begins.
  frames(1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::C)) << "the frame hook came back after the reset";
}

}  // namespace
}  // namespace korva::test
