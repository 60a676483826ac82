#pragma once
// A virtual X server of the test's own. Xvfb picks a free display number itself (-displayfd) and says
// which once it accepts connections, so tests running side by side never share a display.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {

// Why window tests cannot run on this machine ("" when they can). In sanitized runs it also turns the leak
// check off for the programs the test starts: the window system's libraries (D-Bus, the X and GL drivers
// SDL unloads at exit) leave memory LeakSanitizer cannot name; the address checks stay.
inline std::string windowTestsUnavailable() {
  for (const char* program : {"Xvfb", "xdotool"})
    if (std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) != 0)
      return "Xvfb and xdotool are needed (scripts/install-deps)";
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    ::setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
  return "";
}

// Waits up to `tries` times 10 ms for the text to appear in the file.
inline bool waitForText(const std::filesystem::path& file, const std::string& text, int tries = 1500) {
  for (int i = 0; i < tries; ++i) {
    if (readFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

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
