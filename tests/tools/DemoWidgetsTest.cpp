// The demo's widget screen played through `korva run --input` on a 540x960 screen: the home screen's
// Widgets button opens it, a drag turns the endless picker, a drag of more than a quarter page flips the
// banner, a click opens the Settings tab and a click on its Sound radio button turns the sound off; the
// screenshot shows the second page, the Settings tab's bright bar and its page.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/DemoInput.h"

namespace korva::test {
namespace {

TEST(DemoWidgets, ThePickerTheBannerTheTabsAndARadioButtonAnswerScriptedInput) {
  // Widgets button (460, 932); the picker's view x 40..240, y 530..770; the banner's x 290..510; the
  // Settings tab (430, 420); the Sound radio button (270, 280). Each drag passes the 10-pixel threshold
  // first.
  DemoRun run = runDemoWithInput("demo-widgets", R"({"events": [
    {"frame": 10, "touch": "down", "id": 0, "x": 460, "y": 932}, {"frame": 11, "touch": "up", "id": 0, "x": 460, "y": 932},
    {"frame": 20, "touch": "down", "id": 0, "x": 140, "y": 600}, {"frame": 21, "touch": "move", "id": 0, "x": 140, "y": 612},
    {"frame": 22, "touch": "move", "id": 0, "x": 140, "y": 700}, {"frame": 23, "touch": "up", "id": 0, "x": 140, "y": 700},
    {"frame": 40, "touch": "down", "id": 0, "x": 450, "y": 650}, {"frame": 41, "touch": "move", "id": 0, "x": 438, "y": 650},
    {"frame": 42, "touch": "move", "id": 0, "x": 338, "y": 650}, {"frame": 43, "touch": "up", "id": 0, "x": 338, "y": 650},
    {"frame": 60, "touch": "down", "id": 0, "x": 430, "y": 420}, {"frame": 61, "touch": "up", "id": 0, "x": 430, "y": 420},
    {"frame": 70, "touch": "down", "id": 0, "x": 270, "y": 280}, {"frame": 71, "touch": "up", "id": 0, "x": 270, "y": 280}
  ]})",
                                 {"--frames", "100"});
  ASSERT_EQ(run.code, 0) << run.log;
  const std::string& log = run.log;
  size_t from = 0;
  for (const char* step : {"demo: widget screen open", "demo: picker shows 3 in the middle",
                           "demo: picker shows 4 in the middle", "demo: banner on page 2",
                           "demo: tab Settings", "demo: sound off"}) {
    size_t found = log.find(step, from);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
    from = found;
  }
  EXPECT_EQ(log.find("banner on page 3"), std::string::npos) << log;

  ASSERT_EQ(run.shot.width, 540) << "the screenshot";
  Color32 page = run.at(320, 560), bright = run.at(430, 398), dim = run.at(110, 398);
  EXPECT_EQ(page.g, 0xC2) << "the banner's second page, green";
  EXPECT_EQ(bright.r, 0xF2) << "the Settings tab's bright bar";
  EXPECT_EQ(dim.r, 0xC9) << "the Items tab's dim bar";
}

}  // namespace
}  // namespace korva::test
