#pragma once
// The demo played headless by `korva run --input` on a 540x960 screen at 0.02 s a frame: the input script
// written into the test's output folder, the run's exit code and log, and the screenshot it took.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {

struct DemoRun {
  int code = -1;
  std::string log;
  ImageData shot;
  // The screenshot's colour at a pixel counted from the lower left, as input positions are.
  Color32 at(int x, int y) const { return shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]; }
};

// Runs the demo with `moves` (an input script) and the extra options (a frame limit, the screenshot's
// frame) and environment entries ("NAME=value"), in build/test-output/<name>.
inline DemoRun runDemoWithInput(const std::string& name, const std::string& moves,
                                std::vector<std::string> options, const std::vector<std::string>& env = {}) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  writeFile(dir / "moves.json", moves);
  std::string shot = (dir / (name + ".png")).string();
  std::vector<std::string> args = {KORVA_BINARY_DIR "/korva",
                                   "run",
                                   KORVA_BINARY_DIR "/examples/demo",
                                   "--data",
                                   (dir / "data").string(),
                                   "--dt",
                                   "0.02",
                                   "--size",
                                   "540x960",
                                   "--strict",
                                   "--input",
                                   (dir / "moves.json").string(),
                                   "--screenshot",
                                   shot};
  args.insert(args.end(), options.begin(), options.end());
  ChildProcess run(args, (dir / "run.log").string(), env);
  DemoRun r;
  r.code = run.wait(std::chrono::seconds(60));
  r.log = readFile(dir / "run.log");
  std::string file = readFile(shot);
  std::string error;
  if (!decodeImage(std::vector<uint8_t>(file.begin(), file.end()), r.shot, error)) r.shot = {};
  return r;
}

}  // namespace korva::test
