#pragma once
// Runs the engine's frames. Each frame runs the phase table of Frame.cpp: input, the event system, the
// collider pointer, fixed steps, Update, tweens, routines, LateUpdate, UI layout and mesh rebuild, render,
// audio, end-of-frame routines, deferred destroys. Parts outside the engine join a phase with a hook.
#include <functional>
#include <memory>
#include <vector>

namespace korva {

// Where the player reads real time from; tests inject a stepped clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;  // seconds
};
std::unique_ptr<Clock> makeSystemClock();

// A clock that advances only when told to.
class ManualClock : public Clock {
 public:
  double now() override { return m_now; }
  void advance(double seconds) { m_now += seconds; }

 private:
  double m_now = 0;
};

// The points of a frame where hooks run, in frame order:
//   Input     before the queued input is applied, so what a hook queues (a window's events, a recorded
//             script's) is seen in this frame
//   Physics   in each fixed step, after the physics step's collision and trigger events
//   UILayout  after the UI's layout and mesh rebuild, before render
//   Render    after the render
//   Audio     after the render, before the sound of the frame is mixed and end-of-frame routines run
enum class FramePhase { Input, Physics, UILayout, Render, Audio };

class Player {
 public:
  explicit Player(std::unique_ptr<Clock> clock = makeSystemClock());
  ~Player();
  // Runs one frame whose length is the clock's time since the last frame.
  void step();
  // Runs one frame of exactly dt seconds (advances a ManualClock by dt first).
  void step(double dt);
  // Runs frames until quit is requested or the limit is reached; dt <= 0 means real time.
  // frames < 0 and seconds < 0 mean no limit. Returns the quit code (0 when a limit stopped it).
  int run(long frames, double seconds, double dt, double targetFps = 60);
  Clock& clock() { return *m_clock; }

  // Adds work to a frame phase (run in the order added); returns an id for removeHook. An engine reset
  // drops every hook.
  static int addHook(FramePhase phase, std::function<void()> fn);
  static void removeHook(int id);

  // Delivers OnApplicationQuit to every behaviour.
  static void sendApplicationQuit();

 private:
  void frame(double realDelta);
  std::unique_ptr<Clock> m_clock;
  double m_lastReal = 0;
  double m_startReal = 0;
};

// Tears down the whole engine state: objects, routines, scenes, time, input, pointers, physics, tweens
// and frame hooks, each subsystem's in turn (tests, a restarted run).
void resetEngine();

}  // namespace korva
