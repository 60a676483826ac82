#pragma once
// The device screen as game code reads it: size in pixels and density. The runner sets it.

namespace korva {

class Screen {
 public:
  static int width() { return s.width; }
  static int height() { return s.height; }
  // Dots per inch of the display.
  static float dpi() { return s.dpi; }
  // Sets the screen size in pixels (the runner, a window resize, tests).
  static void SetResolution(int width, int height);
  static void setDpi(float dpi) { s.dpi = dpi; }

  // A portrait phone by default.
  struct State {
    int width = 1080;
    int height = 1920;
    float dpi = 440;
  };
  static State s;
};

}  // namespace korva
