#pragma once
// Recorded input played back into a run: touches, mouse, keys, typed text and acceleration at given
// frames or game times, so a headless run (a test, CI) drives a game's UI as a player's fingers would.
//
//   {"events": [
//     {"frame": 3, "touch": "down", "id": 0, "x": 100, "y": 200},
//     {"frame": 4, "touch": "move", "id": 0, "x": 140, "y": 200},
//     {"time": 0.5, "touch": "up", "id": 0, "x": 140, "y": 200},
//     {"frame": 6, "key": "Space", "down": true},  {"frame": 7, "key": "Space", "down": false},
//     {"frame": 8, "text": "hello"},
//     {"frame": 9, "mouse": [10, 20], "button": 0, "down": true},
//     {"frame": 10, "scroll": [0, -1]},
//     {"frame": 11, "acceleration": [0, -1, 0]},
//     {"frame": 12, "screen": [540, 960]}
//   ]}
//
// Positions are screen pixels from the lower-left corner; "screen" sets the screen size as a resized
// window does, and a "down" touch may carry its tap count ("taps": 2). An event is applied in the first
// frame whose number (Time.frameCount) reaches its "frame", or (without "frame") whose game time reaches
// its "time"; events play in file order, so one that is not yet due holds back those after it.
// `korva run --window --record` writes this format (InputRecorder.h), with both "frame" and "time", and
// "frameTimes": [0.016, 0.017, ...] beside "events": the length of every frame of the recorded run from
// frame 1 on, so a replay can run the same frames (playRecordedFrames).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Input.h"

namespace korva {

class InputScript {
 public:
  struct Event {
    long frame = -1;    // due at this frame number, or
    double time = -1;   // at this game time
    enum class Kind { Touch, Key, Text, Mouse, Scroll, Acceleration, Screen } kind = Kind::Touch;
    int id = 0;          // finger, or mouse button (-1: a move only)
    int taps = 1;        // a touch's tap count
    TouchPhase phase = TouchPhase::Began;
    KeyCode key = KeyCode::None;
    bool down = false;
    Vector3 value;  // position, scroll, acceleration or screen size
    std::string text;
  };

  // Reads a script; throws std::runtime_error naming the source and the event that is wrong.
  static InputScript parse(std::string_view json, const std::string& source);
  // Reads a script file; throws std::runtime_error when it cannot be read or is wrong.
  static InputScript load(const std::string& path);

  // One event as a line of the script (a JSON object with "frame", and "time" when it is >= 0).
  static std::string eventJson(const Event& event);
  // The whole script as text that parse() reads back to the same events and frame times.
  static std::string toJson(const std::vector<Event>& events, const std::vector<double>& frameTimes = {});
  // Appends the frame time at index (0: frame 1) to a "frameTimes" list being written.
  static void appendFrameTime(std::string& out, size_t index, double seconds);

  // Queues the events due now (call from an input-phase hook: they are applied in this frame).
  void play();
  // True once every event has been played.
  bool finished() const { return m_next >= m_events.size(); }
  const std::vector<Event>& events() const { return m_events; }
  // The recorded run's frame lengths in seconds (frame 1 first); empty when the script has none.
  const std::vector<double>& frameTimes() const { return m_frameTimes; }

 private:
  std::vector<Event> m_events;
  std::vector<double> m_frameTimes;
  size_t m_next = 0;
};

}  // namespace korva
