#pragma once
// Routines: multi-frame work on C++20 coroutines, run by the frame loop on a behaviour.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korva {

class Behaviour;

// Work that finishes later; routines wait on it. Completed on the main thread.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return m_done; }
  float progress() const { return m_done ? 1.f : m_progress; }
  void setProgress(float p) { m_progress = p; }
  // Marks the operation done and runs its completion callbacks.
  void complete();
  // Runs fn when the operation completes (at once when it already has).
  void onCompleted(std::function<void(AsyncOperation&)> fn);
  // Advanced by the frame loop once a frame while listed with RoutineScheduler::track.
  virtual void poll() {}

 private:
  bool m_done = false;
  float m_progress = 0;
  std::vector<std::function<void(AsyncOperation&)>> m_completed;
};

class RoutineState;

// Identifies a started routine; empty when default-constructed.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : m_state(std::move(s)) {}
  // True while the routine has not finished or been stopped.
  bool running() const;
  explicit operator bool() const { return m_state != nullptr; }
  bool operator==(const RoutineHandle& o) const { return m_state == o.m_state; }
  const std::shared_ptr<RoutineState>& state() const { return m_state; }

 private:
  std::shared_ptr<RoutineState> m_state;
};

// What a suspended routine waits for.
struct Wait {
  enum class Kind : uint8_t {
    NextFrame,
    Frames,
    Seconds,
    RealSeconds,
    FixedUpdate,
    EndOfFrame,
    Async,
    Routine
  };
  Kind kind = Kind::NextFrame;
  double amount = 0;
  std::shared_ptr<AsyncOperation> operation;
  RoutineHandle routine;

  static Wait nextFrame() { return {}; }
  static Wait frames(int n) { return {Kind::Frames, double(n), {}, {}}; }
  // Game seconds: scaled by the time scale, frozen while it is 0.
  static Wait seconds(double s) { return {Kind::Seconds, s, {}, {}}; }
  static Wait realSeconds(double s) { return {Kind::RealSeconds, s, {}, {}}; }
  static Wait fixedUpdate() { return {Kind::FixedUpdate, 0, {}, {}}; }
  static Wait endOfFrame() { return {Kind::EndOfFrame, 0, {}, {}}; }
  static Wait until(std::shared_ptr<AsyncOperation> op) { return {Kind::Async, 0, std::move(op), {}}; }
  static Wait finished(RoutineHandle r) { return {Kind::Routine, 0, {}, std::move(r)}; }
};

// The coroutine type of a routine: `Routine load() { co_await Wait::seconds(1); ... }`.
class Routine {
 public:
  struct promise_type {
    Wait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  ~Routine() { reset(); }
  // Gives up ownership of the coroutine frame.
  Handle release() { return std::exchange(m_handle, {}); }
  explicit operator bool() const { return bool(m_handle); }

 private:
  void reset() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
inline WaitAwaiter operator co_await(Wait w) {
  return {std::move(w)};
}
inline WaitAwaiter operator co_await(std::shared_ptr<AsyncOperation> op) {
  return {Wait::until(std::move(op))};
}
inline WaitAwaiter operator co_await(RoutineHandle r) {
  return {Wait::finished(std::move(r))};
}

// A routine made of a callable: each call runs one step and returns the next wait, or nothing to end.
// The binding layer drives script coroutines this way.
using RoutineStep = std::function<bool(Wait& next)>;
Routine routineFromSteps(RoutineStep step);

// Runs every started routine at its frame phase.
class RoutineScheduler {
 public:
  // Starts a routine owned by `owner` (may be null for engine-owned work); the first step runs now.
  static RoutineHandle start(Behaviour* owner, Routine routine);
  static void stop(const RoutineHandle& handle);
  static void stopAll(const Behaviour* owner);
  // Frame phases.
  static void resumeFixedUpdate();
  static void resumeFrame();
  static void resumeEndOfFrame();
  // Lists an operation to poll once a frame until it is done.
  static void track(std::shared_ptr<AsyncOperation> op);
  static void pollOperations();
  static size_t count();
  // Stops everything (shutdown, tests).
  static void clear();
};

}  // namespace korva
