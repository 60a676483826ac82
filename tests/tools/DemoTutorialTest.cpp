// The demo's tutorial step played through `korva run --input`: a press a pixel outside the Play button is
// caught by the guidance mask, a press on the button goes through the hole and ends the step; the
// screenshot shows the screen dimmed around the bright button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

TEST(DemoTutorial, APressOnTheButtonGoesThroughTheMaskAndOneBesideItIsCaught) {
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "demo-tutorial";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // On the 540x960 screen the Play button spans x 160..380, y 60..140 (pixels from the lower left); the
  // step shows at 0.6 s, frame 31. Frame 70: one pixel above the button; frame 90: inside its corner.
  std::ofstream(dir / "moves.json") << R"({"events": [
    {"frame": 70, "touch": "down", "id": 0, "x": 270, "y": 140.5}, {"frame": 71, "touch": "up", "id": 0, "x": 270, "y": 140.5},
    {"frame": 90, "touch": "down", "id": 0, "x": 161, "y": 61}, {"frame": 91, "touch": "up", "id": 0, "x": 161, "y": 61}
  ]})";
  std::string shot = (dir / "tutorial.png").string();
  ChildProcess run({KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data",
                    (dir / "data").string(), "--dt", "0.02", "--size", "540x960", "--strict", "--input",
                    (dir / "moves.json").string(), "--screenshot", shot, "--screenshot-frame", "85"},
                   (dir / "run.log").string());
  ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0);
  std::ifstream logFile(dir / "run.log");
  std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  size_t shown = log.find("demo: tutorial step shows the play button");
  size_t caught = log.find("demo: tutorial mask caught a press at frame 71");
  size_t done = log.find("demo: tutorial step done at frame 91");
  ASSERT_NE(shown, std::string::npos) << log;
  ASSERT_NE(caught, std::string::npos) << "the press beside the button is the mask's\n" << log;
  ASSERT_NE(done, std::string::npos) << "the press on the button reaches it\n" << log;
  EXPECT_LT(shown, caught);
  EXPECT_LT(caught, done);
  EXPECT_EQ(log.find("tutorial step done at frame 71"), std::string::npos) << log;
  EXPECT_EQ(log.find("mask caught a press at frame 91"), std::string::npos) << log;

  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes, img, error)) << error;
  auto at = [&](int x, int y) { return img.pixels[size_t(y) * 540 + size_t(x)]; };
  Color32 button = at(200, 100), panel = at(270, 500);
  EXPECT_GT(button.g, 150) << "the button in the hole, at full brightness";
  EXPECT_LT(panel.r, 90) << "the home screen's light panel, dimmed outside the hole";
}

}  // namespace
}  // namespace korva::test
