#pragma once
// Plays the game in dir/game headless for 12 frames of 0.02 s with the input script `input`, in a home of
// its own (dir), with stdout and stderr in `log`; returns what std::system gives (0 when the run exits 0).
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korva::test {

inline int runWithInput(const std::filesystem::path& dir, const std::filesystem::path& input,
                        const std::string& log) {
  std::string cmd = "HOME='" + dir.string() + "' XDG_DATA_HOME= '" KORVA_BINARY_DIR "/korva' run '" +
                    (dir / "game").string() + "' --no-render --dt 0.02 --frames 12 --input '" + input.string() +
                    "' >'" + log + "' 2>&1";
  return std::system(cmd.c_str());
}

}  // namespace korva::test
