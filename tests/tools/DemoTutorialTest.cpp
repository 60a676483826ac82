// The demo's tutorial step played through `korva run --input`: a press a pixel outside the Play button is
// caught by the guidance mask, a press on the button goes through the hole and ends the step; the
// screenshot shows the screen dimmed around the bright button.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/DemoInput.h"

namespace korva::test {
namespace {

TEST(DemoTutorial, APressOnTheButtonGoesThroughTheMaskAndOneBesideItIsCaught) {
  // On the 540x960 screen the Play button spans x 160..380, y 60..140 (pixels from the lower left); the
  // step shows at 0.6 s, frame 31. Frame 70: one pixel above the button; frame 90: inside its corner.
  DemoRun run = runDemoWithInput("demo-tutorial", R"({"events": [
    {"frame": 70, "touch": "down", "id": 0, "x": 270, "y": 140.5}, {"frame": 71, "touch": "up", "id": 0, "x": 270, "y": 140.5},
    {"frame": 90, "touch": "down", "id": 0, "x": 161, "y": 61}, {"frame": 91, "touch": "up", "id": 0, "x": 161, "y": 61}
  ]})",
                                 {"--screenshot-frame", "85"});
  ASSERT_EQ(run.code, 0) << run.log;
  const std::string& log = run.log;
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

  ASSERT_EQ(run.shot.width, 540) << "the screenshot";
  Color32 button = run.at(200, 100), panel = run.at(270, 500);
  EXPECT_GT(button.g, 150) << "the button in the hole, at full brightness";
  EXPECT_LT(panel.r, 90) << "the home screen's light panel, dimmed outside the hole";
}

}  // namespace
}  // namespace korva::test
