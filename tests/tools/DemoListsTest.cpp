// The demo's list screen as a player reaches it: `korva run` with scripted touches taps the home screen's
// "Lists" button, drags the 10,000-item grid and taps a cell that came into view, opens a group and taps
// its first cell, swipes the pages to the second, and goes back; the fast scroll steps are checked
// against the full walk all along (KORVA_LIST_CHECK=1), and the screenshot shows the screen mid-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

TEST(DemoLists, ScriptedTouchesDriveTheListScreen) {
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "demo-lists";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Screen pixels from the lower-left corner (540x960 is the screens' reference size). The grid spans
  // y 560..840, the groups 260..520, the pages 55..215; cells are 60 high at a pitch of 66. A drag starts
  // with the first move past the 10-pixel threshold, and moves the content from there.
  std::ofstream(dir / "moves.json") << R"({"events": [
    {"frame": 5, "touch": "down", "x": 466, "y": 928}, {"frame": 6, "touch": "up", "x": 466, "y": 928},
    {"frame": 10, "touch": "down", "x": 270, "y": 570}, {"frame": 11, "touch": "move", "x": 270, "y": 590},
    {"frame": 12, "touch": "move", "x": 270, "y": 670}, {"frame": 13, "touch": "move", "x": 270, "y": 750},
    {"frame": 14, "touch": "move", "x": 270, "y": 830}, {"frame": 15, "touch": "up", "x": 270, "y": 830},
    {"frame": 18, "touch": "down", "x": 270, "y": 700}, {"frame": 19, "touch": "up", "x": 270, "y": 700},
    {"frame": 22, "touch": "down", "x": 270, "y": 494}, {"frame": 23, "touch": "up", "x": 270, "y": 494},
    {"frame": 26, "touch": "down", "x": 270, "y": 448}, {"frame": 27, "touch": "up", "x": 270, "y": 448},
    {"frame": 30, "touch": "down", "x": 420, "y": 135}, {"frame": 31, "touch": "move", "x": 400, "y": 135},
    {"frame": 32, "touch": "move", "x": 333, "y": 135}, {"frame": 33, "touch": "move", "x": 266, "y": 135},
    {"frame": 34, "touch": "move", "x": 200, "y": 135}, {"frame": 35, "touch": "up", "x": 200, "y": 135},
    {"frame": 105, "touch": "down", "x": 70, "y": 910}, {"frame": 106, "touch": "up", "x": 70, "y": 910}
  ]})";
  std::string shot = (dir / "lists.png").string();
  ChildProcess run(
      {KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data", (dir / "data").string(),
       "--dt", "0.02", "--size", "540x960", "--input", (dir / "moves.json").string(), "--screenshot", shot,
       "--screenshot-frame", "100", "--frames", "600"},
      (dir / "run.log").string(), {"KORVA_LIST_CHECK=1"});
  ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0);
  std::ifstream logFile(dir / "run.log");
  std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  // Each in order: the grid scrolled by 240 puts item 17 under the tap (row 5, column 2).
  size_t at = 0;
  for (const char* line : {"demo: list screen open", "demo: grid item 17 clicked", "demo: group 1 expanded",
                           "demo: group item 1.1 clicked", "demo: page 2", "demo: list screen closed",
                           "demo: LuaGame.Destroy"}) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Failed to check the scroll step"), std::string::npos) << log;
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;

  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes, img, error)) << error;
  auto at960 = [&](int x, int yFromTop) { return img.pixels[size_t(959 - yFromTop) * 540 + size_t(x)]; };
  Color32 page = at960(60, 960 - 200);
  EXPECT_TRUE(page.g > 180 && page.r < 160) << "the second page's green";
  Color32 header = at960(40, 960 - 500);
  EXPECT_TRUE(header.b > 100 && header.r < 80) << "the first group's header";
}

}  // namespace
}  // namespace korva::test
