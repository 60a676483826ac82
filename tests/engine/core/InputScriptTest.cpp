/*
 * Checks scripted input from its JSON text through to what a game reads from Input. The first test
 * parses a script, starts playing it, runs nine frames and keeps a copy of the input state after
 * each, since key edges and touch phases last a single frame. The second hands the parser texts
 * that it has to refuse and looks for the matching message in the exception.
 */
#include "engine/core/InputScript.h"

#include <memory>
#include <string>

#include "engine/core/Time.h"
#include "engine/frame/InputPlayback.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

using InputScriptTest = EngineTest;

TEST_F(InputScriptTest, EventsArriveInTheirFrameOrAtTheirGameTime) {
  auto script = std::make_shared<InputScript>(InputScript::parse(R"({"events": [
    {"frame": 2, "touch": "down", "id": 3, "x": 10, "y": 20},
    {"frame": 3, "touch": "move", "id": 3, "x": 15, "y": 28},
    {"frame": 3, "key": "Space", "down": true},
    {"time": 0.11, "touch": "up", "id": 3, "x": 15, "y": 28},
    {"time": 0.11, "key": "Space", "down": false},
    {"frame": 7, "text": "hi"},
    {"frame": 7, "acceleration": [0, -1, 0.5]},
    {"frame": 8, "mouse": [40, 50], "button": 0, "down": true},
    {"frame": 8, "scroll": [0, -2]}
  ]})", "moves.json"));
  // A hook of the input phase registered before the script's: the events still land in their frame.
  Player::addHook(FramePhase::Input, [] { Input::beginFrame(); });
  playInputScript(script);
  struct Seen {
    int touches = 0;
    TouchPhase phase{};
    Vector2 position, delta;
    bool spaceDown = false, spaceUp = false;
    std::string text;
  };
  // Script frames count from 1 and this list from 0, so seen[i] holds frame i + 1.
  std::vector<Seen> seen;
  for (int i = 0; i < 9; ++i) {
    frames(1, 0.02);  // frame 6 is the first at t >= 0.11
    Seen s;
    s.touches = Input::touchCount();
    if (s.touches) {
      Touch t = Input::GetTouch(0);
      s.phase = t.phase;
      s.position = t.position;
      s.delta = t.deltaPosition;
    }
    s.spaceDown = Input::GetKeyDown(KeyCode::Space);
    s.spaceUp = Input::GetKeyUp(KeyCode::Space);
    s.text = Input::inputString();
    seen.push_back(s);
  }
  EXPECT_EQ(seen[0].touches, 0) << "frame 1";
  EXPECT_EQ(seen[1].touches, 1) << "frame 2: down";
  EXPECT_EQ(seen[1].phase, TouchPhase::Began);
  EXPECT_EQ(seen[1].position, (Vector2{10, 20}));
  EXPECT_EQ(seen[2].phase, TouchPhase::Moved) << "frame 3: move";
  // The move goes from (10, 20) to (15, 28), which makes a delta of (5, 8).
  EXPECT_EQ(seen[2].delta, (Vector2{5, 8}));
  EXPECT_TRUE(seen[2].spaceDown);
  EXPECT_EQ(seen[3].phase, TouchPhase::Stationary) << "frame 4";
  EXPECT_EQ(seen[4].touches, 1) << "frame 5: t = 0.11 not reached yet";
  EXPECT_EQ(seen[5].phase, TouchPhase::Ended) << "frame 6: up at t = 0.12";
  EXPECT_TRUE(seen[5].spaceUp);
  EXPECT_EQ(seen[6].text, "hi") << "frame 7";
  // From here on Input is read directly, after the ninth frame. The acceleration set in frame 7
  // and the button pressed in frame 8 must still hold then, as no later event changes them.
  EXPECT_EQ(Input::acceleration(), (Vector3{0, -1, 0.5f}));
  EXPECT_TRUE(Input::GetMouseButton(0)) << "frame 8: mouse press";
  EXPECT_EQ(Input::mousePosition(), (Vector3{40, 50, 0}));
  EXPECT_TRUE(script->finished());
}

TEST_F(InputScriptTest, AWrongScriptNamesTheEventAndWhatIsWrong) {
  // error is a part of the expected message, not the whole of it.
  struct Case {
    const char* json;
    const char* error;
  };
  // Events are numbered from 1 in the messages. The fourth row holds two faulty events, and the
  // one reported is the first.
  const Case cases[] = {
      {"[1, 2]", "it needs an \"events\" array"},
      {"{\"events\": [", "not JSON"},
      {R"({"events": [{"touch": "down", "x": 1, "y": 2}]})", "event 1: an event needs \"frame\" or \"time\""},
      {R"({"events": [{"frame": 1}, {"frame": 2, "touch": "press", "x": 1, "y": 2}]})", "event 1: an event needs one of"},
      {R"({"events": [{"frame": 2, "touch": "press", "x": 1, "y": 2}]})", "event 1: \"touch\" must be \"down\""},
      {R"({"events": [{"frame": 2, "key": "Spacebar", "down": true}]})", "\"key\" must name a key code"},
      {R"({"events": [{"frame": 2, "touch": "down", "x": "left", "y": 2}]})", "\"x\" must be a number"},
      {R"({"events": [{"frame": -1, "text": "a"}]})", "\"frame\" must be a whole number >= 0"},
      {R"({"events": [{"frame": 1, "acceleration": [0, 1]}]})", "\"acceleration\" must be an array of 3 numbers"},
      {R"({"events": [{"frame": 1, "screen": [0, 960]}]})", "\"screen\" must be a width and a height"},
      {R"({"events": [{"frame": 1, "touch": "down", "id": 1e30, "x": 1, "y": 2}]})", "\"id\" must be a whole number"},
      {R"({"events": [{"frame": 1, "touch": "down", "x": 1, "y": 2, "taps": 0}]})", "\"taps\" must be a whole number"},
      {R"({"events": [{"frame": 1, "mouse": [1, 2], "button": 7, "down": true}]})", "\"button\" must be 0, 1 or 2"},
      {R"({"events": [], "frameTimes": [0.016, 0]})", "\"frameTimes\" must be an array of frame lengths"},
  };
  for (const Case& c : cases) {
    // A text that parses without an exception adds a failure and the loop goes on to the next row.
    // An exception not derived from std::runtime_error is not caught here and ends the test as
    // failed.
    try {
      InputScript::parse(c.json, "moves.json");
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const std::runtime_error& e) {
      // Besides the cause, each message must carry the file name given to parse.
      EXPECT_NE(std::string(e.what()).find("Failed to read the input script 'moves.json': "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace korva::test
