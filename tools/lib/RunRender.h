#pragma once
// The drawing side of `korva run`: the headless renderer, screenshots and the stats printed at the end.
#include "tools/lib/Runner.h"

namespace korva::tools {

class RunRender {
 public:
  explicit RunRender(const RunOptions& options) : m_opt(options) {}
  ~RunRender();
  // Sets the screen size and starts the renderer unless drawing is off; false (reported) when it can't.
  bool start();
  // Writes the last frame's screenshot when one was asked for, prints the stats, stops the renderer.
  // False (reported) when the screenshot could not be written.
  bool finish();

 private:
  bool shoot();
  static void findShadersInAssets();
  const RunOptions& m_opt;
  int m_hook = 0;
  int m_inputHook = 0;
  bool m_shot = false;
  bool m_shotFailed = false;
};

}  // namespace korva::tools
