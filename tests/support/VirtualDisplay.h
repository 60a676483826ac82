#pragma once
// A virtual X server of the test's own. Xvfb picks a free display number itself (-displayfd) and says
// which once it accepts connections, so tests running side by side never share a display.
#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  // Starts Xvfb (one 1280x1024 screen) with its output in logFile and waits up to 10 s for it to come up;
  // display() is empty when it did not.
  explicit VirtualDisplay(const std::string& logFile)
      : m_server({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, logFile) {
    for (int i = 0; i < 1000 && m_display.empty() && m_server.running(); ++i) {
      std::istringstream lines(readFile(logFile));
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) m_display = ":" + line;
      if (m_display.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The display's name (":N"), for DISPLAY.
  const std::string& display() const { return m_display; }

 private:
  ChildProcess m_server;
  std::string m_display;
};

}  // namespace korva::test
