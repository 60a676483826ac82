/*
 * Checks that recorded input can be written, read back and replayed without loss. One test sends
 * hand-made events through JSON and compares them field by field. Another feeds the same input to
 * the engine and to a recorder, saves it, replays the file in a reset engine and compares what a
 * game would see in each frame. The last one looks at the file on disk while recording goes on,
 * and at paths that cannot be written.
 */
#include "engine/core/InputRecorder.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/frame/InputPlayback.h"
#include "tests/engine/core/EngineFixture.h"
#include "tests/support/Files.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using Event = InputScript::Event;
using Kind = Event::Kind;

class InputRecorderTest : public EngineTest {
 protected:
  void SetUp() override {
    // Every test of this process gets the same path, so the folder is emptied before use as well
    // as after.
    dir = fs::path(::testing::TempDir()) / ("korva-recorder-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// What a game can read of the input in one frame.
struct Seen {
  // One entry for each touch, closed by ";", so the comparison covers their number and order too.
  // std::to_string keeps six decimals; smaller differences in a touch position do not show.
  std::string touches;
  Vector3 mouse;
  bool held = false, pressed = false, released = false, keyA = false, keyADown = false;
  std::string text;
  Vector2 scroll;
  int width = 0, height = 0;
  bool operator==(const Seen&) const = default;
};

Seen seeNow() {
  Seen s;
  for (const Touch& t : Input::touches())
    s.touches += std::to_string(t.fingerId) + ":" + std::to_string(int(t.phase)) + "@" +
                 std::to_string(t.position.x) + "," + std::to_string(t.position.y) + " d" +
                 std::to_string(t.deltaPosition.x) + "," + std::to_string(t.deltaPosition.y) + " x" +
                 std::to_string(t.tapCount) + ";";
  s.mouse = Input::mousePosition();
  s.held = Input::GetMouseButton(0);
  s.pressed = Input::GetMouseButtonDown(0);
  s.released = Input::GetMouseButtonUp(0);
  s.keyA = Input::GetKey(KeyCode::A);
  s.keyADown = Input::GetKeyDown(KeyCode::A);
  s.text = Input::inputString();
  s.scroll = Input::mouseScrollDelta();
  s.width = Screen::width();
  s.height = Screen::height();
  return s;
}

// Meant for failure messages and shorter than the comparison: mouse z and horizontal scroll are
// left out, so two states that differ only there print alike. Held, pressed and released appear as
// three digits, 100 for a button that is just held.
std::string describe(const Seen& s) {
  return s.touches + " mouse " + std::to_string(s.mouse.x) + "," + std::to_string(s.mouse.y) + " held " +
         std::to_string(s.held) + std::to_string(s.pressed) + std::to_string(s.released) + " A " +
         std::to_string(s.keyA) + std::to_string(s.keyADown) + " text '" + s.text + "' scroll " +
         std::to_string(s.scroll.y) + " screen " + std::to_string(s.width) + "x" + std::to_string(s.height);
}

TEST_F(InputRecorderTest, EveryKindOfEventReadsBackAsWritten) {
  std::vector<Event> events;
  auto add = [&](Event e) { events.push_back(std::move(e)); };
  add({.frame = 3,
       .time = 0.05,
       .kind = Kind::Touch,
       .id = 2,
       .taps = 2,
       .phase = TouchPhase::Began,
       .value = {133.33333f, -0.5f, 0}});
  add({.frame = 4, .kind = Kind::Touch, .id = 2, .phase = TouchPhase::Moved, .value = {1e-3f, 1919.75f, 0}});
  // Has a time and no frame. The frame keeps its default and must come back as that same default.
  add({.time = 0.21666666666666667,
       .kind = Kind::Touch,
       .id = 2,
       .phase = TouchPhase::Canceled,
       .value = {1, 2, 0}});
  add({.frame = 5, .kind = Kind::Key, .key = KeyCode::KeypadEnter, .down = true});
  // Quotes, a line break and a backslash need escaping in JSON, and the Chinese characters must
  // survive as UTF-8.
  add({.frame = 5, .kind = Kind::Text, .text = "a \"quoted\"\nline \\ 汉字"});
  // Id -1 is a move without a button; the next event has a button number and is a release.
  add({.frame = 6, .kind = Kind::Mouse, .id = -1, .value = {7, 8, 0}});
  add({.frame = 6, .kind = Kind::Mouse, .id = 1, .down = false, .value = {7, 9, 0}});
  add({.frame = 7, .kind = Kind::Scroll, .value = {-1, 2.5f, 0}});
  add({.frame = 8, .kind = Kind::Acceleration, .value = {0.25f, -1, 0.125f}});
  // Frame 0 after frame 8: events are compared by index below, so reading must keep the written
  // order and not sort by frame.
  add({.frame = 0, .kind = Kind::Screen, .value = {540, 960, 0}});
  // Values such as 1.0 / 3.0 have no short decimal form and come back equal only if enough digits
  // are written.
  const std::vector<double> frameTimes = {
      0.016754880998632870, 1.0 / 3.0, 0.02, 1e-4, 0.5, 0.25, 0.125, 0.0625, 0.01, 0.03, 0.07};
  InputScript back = InputScript::parse(InputScript::toJson(events, frameTimes), "written");
  EXPECT_EQ(back.frameTimes(), frameTimes) << "frame lengths are exact, to the last bit";
  ASSERT_EQ(back.events().size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const Event &a = events[i], &b = back.events()[i];
    SCOPED_TRACE(InputScript::eventJson(a));
    EXPECT_EQ(b.frame, a.frame);
    EXPECT_EQ(b.time, a.time) << "times are exact, to the last bit";
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.value, a.value) << "positions are exact, to the last bit";
    EXPECT_EQ(b.text, a.text);
    // From here on a field is compared only for the kinds that use it. A mouse move with id -1 has
    // no button, so its down flag means nothing.
    if (a.kind == Kind::Touch) {
      EXPECT_EQ(b.phase, a.phase);
      EXPECT_EQ(b.taps, a.taps);
    }
    if (a.kind == Kind::Key) {
      EXPECT_EQ(b.key, a.key);
    }
    if (a.kind == Kind::Key || (a.kind == Kind::Mouse && a.id >= 0)) {
      EXPECT_EQ(b.down, a.down);
    }
    if (a.kind == Kind::Touch || a.kind == Kind::Mouse) {
      EXPECT_EQ(b.id, a.id);
    }
  }
  // With no events and no frame times, the file has no entry for frame times at all.
  EXPECT_EQ(InputScript::toJson({}), "{\"events\": []}\n");
}

// The window's input as the window hands it over: a mouse that is touch 0 while its button is held.
struct Player1 {
  // May stay null: the input then reaches the engine and is not recorded.
  InputRecorder* rec = nullptr;
  // Every step goes to the engine and to the recorder in the same order, or the two would describe
  // different input. Button 0 is also finger 0: pressing begins the touch and releasing ends it.
  void mouse(Vector2 p, int button = -1, bool down = false) {
    Input::simulateMouse(p, button, down);
    if (rec) rec->mouse(p, button, down);
    if (button == 0) {
      Input::simulateTouch(0, p, down ? TouchPhase::Began : TouchPhase::Ended);
      if (rec) rec->touch(0, p, down ? TouchPhase::Began : TouchPhase::Ended);
      held = down;
    }
  }
  // The touch follows the mouse only while button 0 is held, so a plain move gives one event and a
  // drag gives two.
  void move(Vector2 p) {
    mouse(p);
    if (held) {
      Input::simulateTouch(0, p, TouchPhase::Moved);
      if (rec) rec->touch(0, p, TouchPhase::Moved);
    }
  }
  void key(KeyCode k, bool down) {
    Input::simulateKey(k, down);
    if (rec) rec->key(k, down);
  }
  bool held = false;
};

TEST_F(InputRecorderTest, TheRecordingReplaysToTheSameInputInEveryFrame) {
  fs::path file = dir / "moves.json";
  auto rec = std::make_unique<InputRecorder>(file.string());
  Player1 hand{rec.get()};
  // Recorded before the first frame runs, which is why it is expected at frame 0 below.
  rec->screen(540, 960);
  Screen::SetResolution(540, 960);
  // Actions by frame number. Frames 5, 10 and 11 have none and test that quiet frames are recorded
  // too.
  std::map<long, std::function<void()>> play = {
      {1,
       [&] {
         hand.move({5, 5});
       }},
      {2,
       [&] {
         hand.move({10, 10}), hand.move({12, 11});
       }},  // one move
      {3,
       [&] {
         hand.mouse({12, 11}, 0, true), hand.move({20, 11});
       }},
      {4,
       [&] {
         // The first two drags come before the key and fold into one at (35, 20). The key stands
         // between them and the third, so (40, 20) stays separate and the order around the key
         // press is kept.
         hand.move({30, 15}), hand.move({35, 20}), hand.key(KeyCode::A, true), hand.move({40, 20});
       }},
      {6,
       [&] {
         hand.mouse({40, 20}, 0, false);
         Input::simulateText("hé");
         rec->text("hé");
         Input::simulateScroll({0, -1});
         rec->scroll({0, -1});
       }},
      // A press and release in one frame: the release waits a frame, in the replay too.
      {7,
       [&] {
         hand.key(KeyCode::A, false), hand.mouse({60, 70}, 0, true), hand.mouse({60, 70}, 0, false);
       }},
      {8,
       [&] {
         hand.move({45, 20}), hand.move({60, 70});
       }},  // back where it was: nothing to write
      {9,
       [&] {
         Screen::SetResolution(960, 540);
         rec->screen(960, 540);
         rec->screen(960, 540);  // a window system repeating the size: one event
       }},
  };
  // Runs in the input phase of each frame, so the rest of that frame sees the input. endFrame
  // comes after the actions, to close the frame they belong to, and is called in frames without
  // input as well, or the list of frame times would be too short.
  int hook = Player::addHook(FramePhase::Input, [&] {
    if (auto it = play.find(Time::frameCount()); it != play.end()) it->second();
    rec->endFrame();
  });
  std::vector<Seen> live;
  for (int i = 0; i < 11; ++i) {
    // 0.25 is exact in binary, so sums such as 11 * 0.25 = 2.75 can be compared without a
    // tolerance.
    frames(1, 0.25);
    live.push_back(seeNow());
  }
  std::string error;
  ASSERT_TRUE(rec->save(error)) << error;
  // The hook uses rec and play by reference, so it has to go before rec is reset; another frame
  // would otherwise call endFrame through a null pointer.
  Player::removeHook(hook);
  rec.reset();

  InputScript script = InputScript::load(file.string());
  auto at = [&](long frame) {
    std::vector<std::string> lines;
    for (const Event& e : script.events())
      if (e.frame == frame) lines.push_back(InputScript::eventJson(e));
    return lines;
  };
  EXPECT_EQ(at(0), std::vector<std::string>{R"({"frame": 0, "time": 0, "screen": [540, 960]})"});
  // Frame 2 at 0.25 s a frame is time 0.5. Of the moves to (10, 10) and (12, 11) only the last is
  // written.
  EXPECT_EQ(at(2), std::vector<std::string>{R"({"frame": 2, "time": 0.5, "mouse": [12, 11]})"});
  EXPECT_EQ(at(4), (std::vector<std::string>{
                       R"({"frame": 4, "time": 1, "mouse": [35, 20]})",
                       R"({"frame": 4, "time": 1, "touch": "move", "id": 0, "x": 35, "y": 20})",
                       R"({"frame": 4, "time": 1, "key": "A", "down": true})",
                       R"({"frame": 4, "time": 1, "mouse": [40, 20]})",
                       R"({"frame": 4, "time": 1, "touch": "move", "id": 0, "x": 40, "y": 20})"}));
  EXPECT_TRUE(at(5).empty());
  EXPECT_TRUE(at(8).empty());
  EXPECT_EQ(at(9).size(), 1u);
  // The mouse release, the end of the touch, the text and the scroll; the touch is second because
  // the mouse is recorded first.
  ASSERT_EQ(at(6).size(), 4u);
  EXPECT_EQ(at(6)[1], R"({"frame": 6, "time": 1.5, "touch": "up", "id": 0, "x": 40, "y": 20})");

  EXPECT_EQ(script.frameTimes(), std::vector<double>(11, 0.25));

  resetEngine();
  Screen::SetResolution(1080, 1920);  // the replay's own screen until the script sets it
  playInputScript(std::make_shared<InputScript>(script));
  std::vector<Seen> replayed;
  // playRecordedFrames runs all the frames in one call, so the state has to be collected from a
  // hook inside each frame and not between frames as in the live run.
  int look = Player::addHook(FramePhase::Audio, [&] { replayed.push_back(seeNow()); });
  EXPECT_EQ(playRecordedFrames(player(), script.frameTimes(), -1, -1), 0);
  Player::removeHook(look);
  EXPECT_EQ(Time::frameCount(), 11) << "the replay stops where the recording did";
  EXPECT_EQ(Time::time(), 11 * 0.25);
  // Must stop the test on a mismatch, because the loop below indexes both lists with one counter.
  ASSERT_EQ(replayed.size(), live.size());
  for (size_t f = 0; f < live.size(); ++f)
    EXPECT_EQ(replayed[f], live[f]) << "frame " << f + 1 << "\n live:   " << describe(live[f])
                                    << "\n replay: " << describe(replayed[f]);
}

TEST_F(InputRecorderTest, TheFileOnDiskIsAWholeScriptWhileRecording) {
  fs::path file = dir / "moves.json";
  // An interval of zero lets the first endFrame start a write, with no waiting time to pass.
  InputRecorder rec(file.string(), std::chrono::milliseconds(0));
  frames(1);
  rec.key(KeyCode::Space, true);
  rec.endFrame();  // handed to the background writer
  bool written = false;
  // The write happens on another thread, so the file is polled, for up to 500 * 10 ms = 5 seconds.
  for (int i = 0; i < 500 && !written; ++i) {
    written = fs::exists(file) && readFile(file).find("Space") != std::string::npos;
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(written);
  // Read while the recorder is still open: what is on disk has to be a complete script, not the
  // first half of one.
  EXPECT_EQ(InputScript::parse(readFile(file), "moves.json").events().size(), 1u);
  // No endFrame follows this release; save must still include it, which makes two events.
  rec.key(KeyCode::Space, false);
  std::string error;
  ASSERT_TRUE(rec.save(error)) << error;
  EXPECT_EQ(InputScript::load(file.string()).events().size(), 2u);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path(), file) << "no temporary file stays";

  // Checking the path leaves the recording that is there as it is.
  std::string before = readFile(file);
  EXPECT_TRUE(InputRecorder(file.string()).checkWritable(error)) << error;
  EXPECT_EQ(readFile(file), before);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path(), file) << "the check leaves nothing";

  // A path that cannot be written is reported, and the file that was there is kept.
  writeFile(dir / "plain", "x");
  // "plain" is a regular file, so no folder of that name can exist and the path fails whatever the
  // user's permissions are.
  InputRecorder bad((dir / "plain" / "moves.json").string());
  EXPECT_FALSE(bad.checkWritable(error));
  EXPECT_FALSE(bad.save(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readFile(dir / "plain"), "x");
}

}  // namespace
}  // namespace korva::test
