// The demo's list screen as a player reaches it: `korva run --input` taps the home screen's "Lists" button,
// drags the 10,000-item grid and taps a cell that came into view, opens a group and taps its first cell,
// swipes the pages to the second, and goes back; the fast scroll steps are checked against the full walk
// all along (KORVA_LIST_CHECK=1, and --strict ends the run at an error), and the screenshot shows the
// screen mid-way.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/DemoInput.h"

namespace korva::test {
namespace {

TEST(DemoLists, ScriptedTouchesDriveTheListScreen) {
  // Screen pixels from the lower left. The Lists button (74, 932); the grid spans y 560..840, the groups
  // 260..520, the pages 55..215, x 30..510; grid cells are 60 high at a pitch of 66; Back (70, 910). A
  // drag starts with the first move past the 10-pixel threshold and moves the content from there: the
  // grid by 240, the pages by 200 (past the first page's position, so they glide to the second).
  DemoRun run = runDemoWithInput("demo-lists", R"({"events": [
    {"frame": 5, "touch": "down", "x": 74, "y": 932}, {"frame": 6, "touch": "up", "x": 74, "y": 932},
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
  ]})",
                                 {"--screenshot-frame", "100", "--frames", "600"}, {"KORVA_LIST_CHECK=1"});
  ASSERT_EQ(run.code, 0) << run.log;
  // In order: the grid scrolled by 240 puts item 17 under the tap (row 5, column 2).
  size_t at = 0;
  for (const char* line : {"demo: list screen open", "demo: grid item 17 clicked", "demo: group 1 expanded",
                           "demo: group item 1.1 clicked", "demo: page 2", "demo: list screen closed",
                           "demo: LuaGame.Destroy"}) {
    size_t found = run.log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << run.log;
    at = found;
  }
  ASSERT_EQ(run.shot.width, 540) << "the screenshot";
  Color32 page = run.at(60, 200);
  EXPECT_TRUE(page.g > 180 && page.r < 160) << "the second page's green";
  Color32 header = run.at(40, 500);
  EXPECT_TRUE(header.b > 100 && header.r < 80) << "the first group's header";
}

}  // namespace
}  // namespace korva::test
