// The demo's home screen as `korva run --screenshot` writes it: the background, the sliced panel and its
// Chinese line (drawn through the fallback font) are where the prefab puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// A screenshot the run wrote (empty, with a failure, when it cannot be read).
ImageData readScreenshot(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  if (!decodeImage(bytes, img, error)) ADD_FAILURE() << path << ": " << error;
  return img;
}

TEST(DemoScreen, TheScreenshotShowsTheHomeScreen) {
  if (!fs::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
    GTEST_SKIP() << "no Chinese font installed";
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "demo-screen";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string shot = (dir / "home.png").string();
  ChildProcess run(
      {KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data", (dir / "data").string(),
       "--dt", "0.02", "--size", "540x960", "--screenshot", shot, "--screenshot-frame", "5"},
      (dir / "run.log").string());
  ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0);
  ImageData img = readScreenshot(shot);
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  // Rows counted from the top, as one looks at the picture.
  auto at = [&](int x, int yFromTop) { return img.pixels[size_t(959 - yFromTop) * 540 + size_t(x)]; };
  Color32 corner = at(5, 950);
  EXPECT_LT(corner.r, 60);
  EXPECT_GT(corner.b, corner.g);  // the dark blue-purple background
  Color32 panel = at(270, 520);
  EXPECT_GT(panel.r, 230);  // the panel's light fill, between the icons and the quest log
  // The Chinese line: a band of dark red glyph pixels on the panel.
  int red = 0;
  for (int y = 272; y < 306; ++y)
    for (int x = 70; x < 470; ++x) {
      Color32 c = at(x, y);
      red += c.r > 100 && c.r < 200 && c.g < 110 && c.b < 80;
    }
  // About 1,950 with the Chinese font; the fallback's empty boxes (no Chinese font) make about 1,260.
  EXPECT_GT(red, 1600) << "the Chinese text is missing or drawn as empty boxes";
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

// The demo's log console, driven by an input script: the back-quote key opens and closes it, three fingers
// open it, and the screenshot shows its window over the home screen.
TEST(DemoScreen, TheKeyAndThreeFingersOpenTheLogConsole) {
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "demo-console";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "moves.json") << R"({"events": [
    {"frame": 5, "key": "BackQuote", "down": true}, {"frame": 6, "key": "BackQuote", "down": false},
    {"frame": 8, "key": "BackQuote", "down": true}, {"frame": 9, "key": "BackQuote", "down": false},
    {"frame": 11, "touch": "down", "id": 1, "x": 100, "y": 100},
    {"frame": 11, "touch": "down", "id": 2, "x": 200, "y": 100},
    {"frame": 11, "touch": "down", "id": 3, "x": 300, "y": 100},
    {"frame": 13, "touch": "up", "id": 1, "x": 100, "y": 100},
    {"frame": 13, "touch": "up", "id": 2, "x": 200, "y": 100},
    {"frame": 13, "touch": "up", "id": 3, "x": 300, "y": 100}
  ]})";
  std::string shot = (dir / "console.png").string();
  ChildProcess run({KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data",
                    (dir / "data").string(), "--dt", "0.02", "--size", "540x960", "--input",
                    (dir / "moves.json").string(), "--screenshot", shot, "--screenshot-frame", "15"},
                   (dir / "run.log").string());
  ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0);
  std::ifstream logFile(dir / "run.log");
  std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  size_t shown = log.find("demo: console shown"), hidden = log.find("demo: console hidden");
  ASSERT_NE(shown, std::string::npos) << log;
  ASSERT_NE(hidden, std::string::npos) << log;
  EXPECT_LT(shown, hidden);
  EXPECT_NE(log.find("demo: console shown", hidden), std::string::npos) << "three fingers open it again";

  ImageData img = readScreenshot(shot);
  ASSERT_EQ(img.pixels.size(), size_t(540 * 960));
  auto at = [&](int x, int yFromTop) { return img.pixels[size_t(959 - yFromTop) * 540 + size_t(x)]; };
  Color32 title = at(270, 30);
  EXPECT_TRUE(title.b > 100 && title.g > 50 && title.r < 70) << "the window's title strip at the top";
  // The list's first line, the boot message, in the info colour.
  int green = 0;
  for (int y = 45; y < 80; ++y)
    for (int x = 28; x < 400; ++x) green += at(x, y).g > 200 && at(x, y).r < 80 && at(x, y).b < 80;
  EXPECT_GT(green, 200);
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

bool near(Color32 a, Color32 b, int tolerance) {
  auto d = [&](int p, int q) { return std::abs(p - q) <= tolerance; };
  return d(a.r, b.r) && d(a.g, b.g) && d(a.b, b.b) && d(a.a, b.a);
}

// The home screen's "Graphics" button opens the graphics screen (a pie timer, a polygon, an area chart on
// a rounded panel, a gradient title, linked text with an emoji); its "go back" link closes it again.
TEST(DemoScreen, TheGraphicsButtonOpensTheGraphicsScreenAndItsLinkClosesIt) {
  fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "demo-graphics";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The button sits at the bottom right (460, 100); "go back" on the text's second line (265, 223).
  std::ofstream(dir / "taps.json") << R"({"events": [
    {"frame": 3, "touch": "down", "x": 460, "y": 100}, {"frame": 4, "touch": "up", "x": 460, "y": 100},
    {"frame": 8, "touch": "down", "x": 265, "y": 223}, {"frame": 9, "touch": "up", "x": 265, "y": 223}
  ]})";
  std::string shot = (dir / "graphics.png").string();
  ChildProcess run({KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data",
                    (dir / "data").string(), "--dt", "0.02", "--size", "540x960", "--input",
                    (dir / "taps.json").string(), "--screenshot-at", "6=" + shot, "--frames", "12"},
                   (dir / "run.log").string());
  ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0);
  std::ifstream logFile(dir / "run.log");
  std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  size_t open = log.find("demo: graphics screen open"), link = log.find("demo: graphics link 'back'"),
         closed = log.find("demo: graphics screen closed");
  ASSERT_NE(open, std::string::npos) << log;
  ASSERT_NE(link, std::string::npos) << log;
  ASSERT_NE(closed, std::string::npos) << log;
  EXPECT_LT(open, link);
  EXPECT_LT(link, closed);

  ImageData img = readScreenshot(shot);
  ASSERT_EQ(img.pixels.size(), size_t(540 * 960));
  auto at = [&](int x, int yFromTop) { return img.pixels[size_t(959 - yFromTop) * 540 + size_t(x)]; };
  EXPECT_TRUE(near(at(270, 430), {247, 240, 227, 255}, 4)) << "the card's cream between the shapes";
  EXPECT_TRUE(near(at(110, 340), {63, 169, 245, 255}, 4)) << "the pie timer's blue";
  EXPECT_TRUE(near(at(390, 300), {232, 106, 146, 255}, 4)) << "the polygon's pink";
  Color32 chart = at(200, 600);
  EXPECT_TRUE(chart.g > 120 && chart.r < 120) << "the area chart's green";
}

}  // namespace
}  // namespace korva::test
