#pragma once
// Writes the input a person gives a window into an input script (InputScript.h) while they play, so
// the run can be replayed headless with `korva run --input`. Events are stamped with the frame
// (Time.frameCount) and game time at which the window handed them to the input; consecutive pointer moves
// in one frame are coalesced into one per pointer, and a move to where the pointer already was is dropped.
//
// The file is replaced atomically (temporary file, flush, rename): on save(), and in the background once
// every `saveEvery` while frames go on, so the file on disk is always a whole script and a crash loses at
// most the last second of play.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/InputScript.h"

namespace korva {

class InputRecorder {
 public:
  using Event = InputScript::Event;

  // Records into the file at path (nothing is written before save() or the first background save),
  // saving in the background at most every `saveEvery` while frames or events come in.
  explicit InputRecorder(std::string path, std::chrono::milliseconds saveEvery = std::chrono::seconds(1));
  // Stops the background writer; call save() first to keep the tail.
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Records a touch of a finger (a Moved phase is coalesced with the frame's other moves).
  void touch(int id, Vector2 position, TouchPhase phase, int taps = 1);
  // Records a mouse move, or with button >= 0 a press or release there.
  void mouse(Vector2 position, int button = -1, bool down = false);
  // Records a key press or release.
  void key(KeyCode key, bool down);
  // Records typed text.
  void text(std::string_view text);
  // Records a wheel movement.
  void scroll(Vector2 delta);
  // Records the screen size (at the start, and when the window is resized).
  void screen(int width, int height);
  // Closes the frame's batch of events (call once a frame, with or without events): writes its coalesced
  // moves and the frame's length, and hands the script to the background writer when the last save is a
  // second old.
  void endFrame();

  // Checks that the file can be written (by writing and removing a file beside it), leaving a file that
  // is already there as it is; false with `error` (the reason) when it cannot.
  bool checkWritable(std::string& error) const;
  // Writes the whole script now and waits for it; false with `error` (the reason) when it failed.
  bool save(std::string& error);
  // The first background save's failure (reported once), or empty.
  std::string takeBackgroundError();

  const std::vector<Event>& events() const { return m_events; }
  const std::vector<double>& frameTimes() const { return m_frameTimes; }
  const std::string& path() const { return m_path; }

 private:
  void add(Event e);
  void addMove(Event e);
  void flushMoves();
  std::string script() const;
  void writerLoop();

  std::string m_path;
  std::vector<Event> m_events;
  std::string m_body;                             // the events written out so far, one per line
  std::vector<double> m_frameTimes;               // the length of every frame from frame 1 on
  std::string m_times;                            // the same, written out
  std::vector<Event> m_moves;                     // the frame's pending moves, one per pointer
  std::map<std::pair<int, int>, Vector2> m_last;  // (kind, id) -> position last written
  std::pair<int, int> m_screen{0, 0};             // the size last written
  std::chrono::milliseconds m_saveEvery;
  std::chrono::steady_clock::time_point m_lastSave;
  bool m_dirty = false;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<std::string> m_pending;  // the newest script for the background writer
  bool m_stop = false;
  bool m_writing = false;
  std::string m_backgroundError;
  bool m_errorReported = false;
  std::thread m_writer;
};

}  // namespace korva
