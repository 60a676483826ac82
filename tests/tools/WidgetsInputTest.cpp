// The endless picker, the paged banner, a radio button and tabs of one prefab (tests/tools/fixtures/widgets)
// played headless by `korva run --input` on a 540x960 screen. The game checks itself (every cell at the
// slot of the item its events reported, one arrival per drag, readable callbacks) and logs each step; the
// test checks the steps' order. Each drag's first move of 12 pixels passes the drag threshold; the content
// follows the pointer from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/tools/KorvaCommand.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

struct Point {
  int x, y;
};

std::string touch(int frame, const char* phase, Point p) {
  return "{\"frame\": " + std::to_string(frame) + ", \"touch\": \"" + phase +
         "\", \"id\": 0, \"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) + "}";
}

// A press at `from`, one move per frame by each step in turn, and the release where it ended.
std::string drag(int frame, Point from, const std::vector<Point>& steps) {
  std::string out = touch(frame, "down", from);
  for (Point s : steps) {
    from = {from.x + s.x, from.y + s.y};
    out += ", " + touch(++frame, "move", from);
  }
  return out + ", " + touch(++frame, "up", from);
}

std::string tap(int frame, Point at) {
  return drag(frame, at, {});
}

TEST(WidgetsInputTest, ScriptedDragsAndClicksOnThePickerTheBannerTheRadioButtonAndTheTabs) {
  fs::path dir = fs::path(::testing::TempDir()) / ("korva-widgets-input-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The picker's view spans y 500..900 at x 150, the banner's x 120..420 at y 400 (a page is 300, a flip
  // needs more than 75), the radio button is at (420, 780), tabs B and C at (270, 130) and (390, 130).
  const std::vector<std::string> gestures = {
      drag(20, {150, 700}, {{0, 12}, {0, 250}}),                                // forward, then it glides
      drag(30, {150, 700}, {{0, -12}, {0, -350}}),                              // back past the start
      drag(70, {150, 520}, {{0, 12}, {0, 300}, {0, 300}, {0, 300}, {0, 300}}),  // a fast fling
      drag(200, {300, 400}, {{-12, 0}, {-76, 0}}),                              // just above a quarter
      drag(230, {300, 400}, {{-12, 0}, {-74, 0}}),                              // just below
      drag(260, {200, 400}, {{12, 0}, {76, 0}}),                                // back to the first page
      drag(290, {150, 400}, {{12, 0}, {200, 0}}),                               // before the first page
      drag(320, {300, 400}, {{-12, 0}, {-76, 0}}),
      drag(350, {300, 400}, {{-12, 0}, {-76, 0}}),
      drag(380, {300, 400}, {{-12, 0}, {-76, 0}}),   // the last page
      drag(410, {400, 400}, {{-12, 0}, {-200, 0}}),  // after the last page
      // The radio button twice, then tab B and tab C.
      tap(450, {420, 780}),
      tap(455, {420, 780}),
      tap(460, {270, 130}),
      tap(475, {390, 130}),
  };
  std::string moves = "{\"events\": [";
  for (size_t i = 0; i < gestures.size(); ++i) moves += (i ? ",\n" : "\n") + gestures[i];
  writeFile(dir / "moves.json", moves + "\n]}\n");

  KorvaRun run =
      runKorva(dir,
               {"run", KORVA_SOURCE_DIR "/tests/tools/fixtures/widgets", "--no-render", "--dt", "0.02",
                "--frames", "600", "--size", "540x960", "--strict", "--input", (dir / "moves.json").string()},
               dir / "run.log");
  ASSERT_EQ(run.code, 0) << run.log;
  const std::vector<std::string> steps = {
      "widgets: started at frame 2",
      // The first drag and its glide recycle every cell once; the drag back brings them back in turn.
      "picker cell 0 shows 5",
      "picker cell 4 shows 9",
      "picker cell 4 shows 4",
      "picker cell 0 shows 0",
      "picker jumped to 12: 15 16 12 13 14",
      "picker jumped to 3: 5 6 7 3 4",
      "picker jumped to 500: 95 96 97 98 99",
      "picker jumped to 0: 0 1 2 3 4",
      "picker still after the fling at item 30, line whole true",
      "banner arrived at -300 after 1 drags",
      "banner arrived at -300 after 2 drags",
      "banner arrived at 0 after 3 drags",
      "banner arrived at 0 after 4 drags",
      "banner arrived at -300 after 5 drags",
      "banner arrived at -600 after 6 drags",
      "banner arrived at -900 after 7 drags",
      "banner arrived at -900 after 8 drags",
      "sound true",
      "sound false",
      "pages shown: B, selected TabB, recorded page PageB",
      "tab C check false back true",
      "pages shown: C, selected TabC, recorded page PageC",
      "tab C check true back false",
      "widgets: all checks passed",
  };
  size_t at = 0;
  for (const std::string& step : steps) {
    size_t found = run.log.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step << "\n" << run.log;
    at = found + step.size();
  }
  EXPECT_FALSE(run.has("FAILED")) << run.log;
  EXPECT_FALSE(run.has("after 9 drags")) << "one arrival per move";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korva::test
