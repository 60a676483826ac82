#pragma once
// The korva command run as a user runs it: a child process with its own home folder (so packed games and
// persistent data stay inside the test's folder), its output in a log file.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {

struct KorvaRun {
  int code = -1;  // the exit code, -1 when the run did not end in time or ended by a signal
  std::string log;
  bool has(const std::string& text) const { return log.find(text) != std::string::npos; }
};

// Runs `korva <args>` with HOME in `home` and the extra environment, to its end (at most `limit`); its
// stdout and stderr go to `log`.
inline KorvaRun runKorva(const std::filesystem::path& home, std::vector<std::string> args,
                         const std::filesystem::path& log, std::vector<std::string> env = {},
                         std::chrono::seconds limit = std::chrono::seconds(120)) {
  args.insert(args.begin(), KORVA_BINARY_DIR "/korva");
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=");
  ChildProcess child(args, log.string(), env);
  KorvaRun r;
  r.code = child.wait(limit);
  r.log = readFile(log);
  return r;
}

}  // namespace korva::test
