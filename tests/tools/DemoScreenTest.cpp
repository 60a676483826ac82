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
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes, img, error)) << error;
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
