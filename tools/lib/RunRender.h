#pragma once
// The drawing side of `korva run`: the headless renderer or the window (and the recording of its input),
// screenshots and the stats printed at the end.
#include <memory>
#include <string>
#include <vector>

#include "tools/lib/Runner.h"

namespace korva {
class InputRecorder;
}

namespace korva::tools {

class RunRender {
 public:
  explicit RunRender(const RunOptions& options);
  ~RunRender();
  // Sets the screen size and starts the renderer unless drawing is off; false (reported) when it can't.
  bool start();
  // Writes the last frame's screenshot when one was asked for and the input recording, prints the stats,
  // stops the renderer. False (reported) when the screenshot or the recording could not be written.
  bool finish();

 private:
  // A screenshot asked for: after a frame (-1: after the last), into a file.
  struct Shot {
    long frame;
    std::string path;
    bool taken = false;
  };
  bool shoot(Shot& shot);
  bool startRecording();
  bool finishRecording();
  static void findShadersInAssets();
  const RunOptions& m_opt;
  int m_hook = 0;
  int m_inputHook = 0;
  std::vector<Shot> m_shots;
  bool m_shotFailed = false;
  std::unique_ptr<InputRecorder> m_recorder;
};

}  // namespace korva::tools
