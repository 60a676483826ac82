#pragma once
// Runs frames: input, fixed steps, Update, routines, LateUpdate, UI, GUI, render, end of frame, destroys.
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

// Frame phases that other engine parts hook into, in frame order.
enum class FramePhase { Input, Physics, UILayout, GUI, Render, Audio };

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

  // Adds work to a frame phase; returns an id for removeHook.
  static int addHook(FramePhase phase, std::function<void()> fn);
  static void removeHook(int id);

  // Delivers OnApplicationQuit to every behaviour.
  static void sendApplicationQuit();

 private:
  void frame(double realDelta);
  std::unique_ptr<Clock> m_clock;
  double m_lastReal = 0;
  double m_startReal = 0;
  bool m_first = true;
};

// Tears down the whole engine state: objects, routines, scenes, time, hooks (tests, shutdown).
void resetEngine();

}  // namespace korva
