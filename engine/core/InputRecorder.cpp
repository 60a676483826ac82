#include "engine/core/InputRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/AtomicFile.h"
#include "engine/core/Time.h"

namespace korva {

namespace {
// Which position a move updates: the mouse's, or one finger's.
std::pair<int, int> pointerOf(const InputScript::Event& e) {
  return {static_cast<int>(e.kind), e.kind == InputScript::Event::Kind::Mouse ? -1 : e.id};
}

InputScript::Event stamped(InputScript::Event::Kind kind) {
  InputScript::Event e;
  e.kind = kind;
  e.frame = Time::frameCount();
  // Whole microseconds, rounded down: readable, and still due in the same frame when played by time.
  e.time = std::floor(Time::time() * 1e6) / 1e6;
  return e;
}
}  // namespace

InputRecorder::InputRecorder(std::string path, std::chrono::milliseconds saveEvery)
    : m_path(std::move(path)), m_saveEvery(saveEvery), m_lastSave(std::chrono::steady_clock::now()) {
  m_writer = std::thread([this] { writerLoop(); });
}

InputRecorder::~InputRecorder() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_writer.join();
}

void InputRecorder::touch(int id, Vector2 position, TouchPhase phase, int taps) {
  Event e = stamped(Event::Kind::Touch);
  e.id = id;
  e.phase = phase == TouchPhase::Stationary ? TouchPhase::Moved : phase;
  e.value = {position.x, position.y, 0};
  e.taps = std::max(1, taps);
  if (e.phase == TouchPhase::Moved)
    addMove(e);
  else
    add(e);
}

void InputRecorder::mouse(Vector2 position, int button, bool down) {
  Event e = stamped(Event::Kind::Mouse);
  e.id = button < 0 ? -1 : button;
  e.down = button >= 0 && down;
  e.value = {position.x, position.y, 0};
  if (e.id < 0)
    addMove(e);
  else
    add(e);
}

void InputRecorder::key(KeyCode key, bool down) {
  if (keyCodeName(key).empty() || key == KeyCode::None) return;
  Event e = stamped(Event::Kind::Key);
  e.key = key;
  e.down = down;
  add(e);
}

void InputRecorder::text(std::string_view text) {
  if (text.empty()) return;
  Event e = stamped(Event::Kind::Text);
  e.text = std::string(text);
  add(e);
}

void InputRecorder::scroll(Vector2 delta) {
  Event e = stamped(Event::Kind::Scroll);
  e.value = {delta.x, delta.y, 0};
  add(e);
}

void InputRecorder::screen(int width, int height) {
  // A window system that reports the size it already had changes nothing for the game.
  if (m_screen == std::pair{width, height}) return;
  m_screen = {width, height};
  Event e = stamped(Event::Kind::Screen);
  e.value = {float(width), float(height), 0};
  add(e);
}

void InputRecorder::add(Event e) {
  // Moves stay before what came after them, so the replay queues the events in the window's order.
  flushMoves();
  if (e.kind == Event::Kind::Touch || e.kind == Event::Kind::Mouse)
    m_last[pointerOf(e)] = {e.value.x, e.value.y};
  m_body += m_events.empty() ? "\n  " : ",\n  ";
  m_body += InputScript::eventJson(e);
  m_events.push_back(std::move(e));
  m_dirty = true;
}

void InputRecorder::addMove(Event e) {
  // Later moves of a pointer in the same run of moves replace its earlier one: the input sums them into
  // one position and delta for the frame anyway.
  for (Event& m : m_moves)
    if (pointerOf(m) == pointerOf(e) && m.frame == e.frame) {
      m = std::move(e);
      return;
    }
  if (!m_moves.empty() && m_moves.front().frame != e.frame) flushMoves();
  m_moves.push_back(std::move(e));
}

void InputRecorder::flushMoves() {
  std::vector<Event> moves;
  moves.swap(m_moves);
  for (Event& m : moves) {
    auto last = m_last.find(pointerOf(m));
    if (last != m_last.end() && last->second == Vector2{m.value.x, m.value.y}) continue;
    add(std::move(m));
  }
}

std::string InputRecorder::script() const {
  std::string out = "{\"events\": [" + m_body + (m_events.empty() ? "]" : "\n]");
  if (!m_frameTimes.empty()) out += ",\n\"frameTimes\": [" + m_times + "]";
  return out + "}\n";
}

void InputRecorder::endFrame() {
  flushMoves();
  // The length the player gave this frame (real time, clamped as the player clamps it). A frame the
  // recorder did not see (none while the window pumps) takes the length of the one after it.
  long frame = Time::frameCount();
  while (frame > 0 && long(m_frameTimes.size()) < frame) {
    InputScript::appendFrameTime(m_times, m_frameTimes.size(), Time::unscaledDeltaTime());
    m_frameTimes.push_back(Time::unscaledDeltaTime());
    m_dirty = true;
  }
  auto now = std::chrono::steady_clock::now();
  if (!m_dirty || now - m_lastSave < m_saveEvery) return;
  m_dirty = false;
  m_lastSave = now;
  {
    std::lock_guard lock(m_mutex);
    m_pending = script();
  }
  m_wake.notify_all();
}

bool InputRecorder::checkWritable(std::string& error) const {
  std::string probe = m_path + ".korva-check";
  if (!writeFileAtomically(probe, std::string_view("{\"events\": []}\n"), error)) return false;
  std::remove(probe.c_str());
  return true;
}

bool InputRecorder::save(std::string& error) {
  flushMoves();
  std::string text = script();
  {
    // The background writer and this save share the temporary file: wait until it is idle, and drop
    // the older script it has not started on.
    std::unique_lock lock(m_mutex);
    m_pending.reset();
    m_wake.wait(lock, [this] { return !m_writing; });
    m_writing = true;
  }
  bool ok = writeFileAtomically(m_path, text, error);
  {
    std::lock_guard lock(m_mutex);
    m_writing = false;
  }
  m_wake.notify_all();
  if (ok) {
    m_dirty = false;
    m_lastSave = std::chrono::steady_clock::now();
  }
  return ok;
}

std::string InputRecorder::takeBackgroundError() {
  std::lock_guard lock(m_mutex);
  if (m_errorReported || m_backgroundError.empty()) return {};
  m_errorReported = true;
  return m_backgroundError;
}

void InputRecorder::writerLoop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || (m_pending && !m_writing); });
    if (m_stop) return;
    std::string text = std::move(*m_pending);
    m_pending.reset();
    m_writing = true;
    lock.unlock();
    std::string error;
    bool ok = writeFileAtomically(m_path, text, error);
    lock.lock();
    m_writing = false;
    if (!ok && m_backgroundError.empty()) m_backgroundError = error;
    m_wake.notify_all();
  }
}

}  // namespace korva
