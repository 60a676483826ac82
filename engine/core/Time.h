#pragma once
// Frame time as game code reads it.

namespace korva {

class Time {
 public:
  static double deltaTime() { return s.deltaTime; }
  static double unscaledDeltaTime() { return s.unscaledDeltaTime; }
  static double timeScale() { return s.timeScale; }
  static void setTimeScale(double scale) { s.timeScale = scale < 0 ? 0 : scale; }
  // Game time at the start of this frame (scaled).
  static double time() { return s.time; }
  static double unscaledTime() { return s.unscaledTime; }
  // Real seconds since the player started.
  static double realtimeSinceStartup() { return s.realtime; }
  static long frameCount() { return s.frameCount; }
  static double fixedDeltaTime() { return s.fixedDeltaTime; }
  static void setFixedDeltaTime(double dt) { s.fixedDeltaTime = dt; }
  static double fixedTime() { return s.fixedTime; }
  static double maximumDeltaTime() { return s.maximumDeltaTime; }
  static bool inFixedTimeStep() { return s.inFixedStep; }

  struct State {
    double deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, time = 0, unscaledTime = 0, realtime = 0;
    double fixedDeltaTime = 0.02, fixedTime = 0, maximumDeltaTime = 1.0 / 3.0;
    long frameCount = 0;
    bool inFixedStep = false;
  };
  // The frame loop writes this; tests may reset it.
  static State s;
};

}  // namespace korva
