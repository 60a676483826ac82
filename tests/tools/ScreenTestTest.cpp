// `korva test` on the template game, as a team uses it: the first run writes the reference pictures, the
// next passes, a one-pixel change to the layout fails with a difference picture that shows where, and
// --update takes the change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/KorvaCommand.h"
#include "tools/lib/ScreenTest.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

using Ran = KorvaRun;

class ScreenTestTest : public ::testing::Test {
 protected:
  ScreenTestTest() {
    m_root = fs::path(::testing::TempDir()) / ("korva-screen-test-" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  ~ScreenTestTest() override {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  Ran korva(std::vector<std::string> args) {
    return runKorva(m_root, std::move(args), m_root / ("korva-" + std::to_string(++m_runs) + ".log"));
  }
  fs::path m_root;
  int m_runs = 0;
};

// The red pixels of a difference picture, and how far they spread.
struct Red {
  long pixels = 0;
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};
Red redOf(const fs::path& file) {
  ImageData picture;
  std::string error;
  EXPECT_TRUE(tools::readPicture(file, picture, error)) << error;
  Red red;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      Color32 c = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
      if (c.r != 255 || c.g != 0 || c.b != 0) continue;
      ++red.pixels;
      red.left = std::min(red.left, x), red.right = std::max(red.right, x);
      red.bottom = std::min(red.bottom, y), red.top = std::max(red.top, y);
    }
  return red;
}

TEST_F(ScreenTestTest, TheTemplatesCasePassesThenFailsWithADifferencePictureAfterAOnePixelChange) {
  fs::path game = m_root / "skyhop";
  ASSERT_EQ(korva({"new", game.string()}).code, 0);
  ASSERT_TRUE(fs::is_regular_file(game / "tests/main.json"));

  Ran first = korva({"test", game.string()});
  ASSERT_EQ(first.code, 0) << first.log;
  EXPECT_TRUE(first.has("new     main  2 screenshots")) << first.log;
  EXPECT_TRUE(fs::is_regular_file(game / "tests/main/start.png"));
  EXPECT_TRUE(fs::is_regular_file(game / "tests/main/tapped.png"));
  Ran again = korva({"test", game.string(), "main", "--ci"});
  EXPECT_EQ(again.code, 0) << again.log;
  EXPECT_TRUE(again.has("ok      main  2 screenshots")) << again.log;
  EXPECT_TRUE(again.has("korva test: 1 case, 1 passed, 0 failed")) << again.log;

  // The coin one screen pixel higher (two units of the 540x960 layout on the 270x480 screen).
  std::string prefab = readFile(game / "assets/ui/main/main.prefab");
  const std::string from = "\"anchoredPosition\": [0, 40]";
  ASSERT_NE(prefab.find(from), std::string::npos);
  prefab.replace(prefab.find(from), from.size(), "\"anchoredPosition\": [0, 42]");
  writeFile(game / "assets/ui/main/main.prefab", prefab);
  Ran moved = korva({"test", game.string(), "--ci"});
  EXPECT_EQ(moved.code, 1) << moved.log;
  EXPECT_TRUE(moved.has("FAIL    main  start differs in ")) << moved.log;
  EXPECT_TRUE(moved.has("tests/main/start.diff.png")) << moved.log;
  EXPECT_TRUE(moved.has("korva test: 1 case, 0 passed, 1 failed")) << moved.log;
  for (const char* file : {"start.actual.png", "start.diff.png", "tapped.diff.png", "run.actual.log"})
    EXPECT_TRUE(fs::is_regular_file(game / "tests/main" / file)) << file;
  // Only the coin's edge differs: the red lies around the screen's centre, where the coin is.
  Red red = redOf(game / "tests/main/start.diff.png");
  EXPECT_GT(red.pixels, 20);
  EXPECT_GE(red.left, 90);
  EXPECT_LE(red.right, 180);
  EXPECT_GE(red.bottom, 210);
  EXPECT_LE(red.top, 310);

  Ran updated = korva({"test", game.string(), "--update"});
  EXPECT_EQ(updated.code, 0) << updated.log;
  EXPECT_TRUE(updated.has("updated main")) << updated.log;
  EXPECT_FALSE(fs::exists(game / "tests/main/start.diff.png")) << "a passing case leaves no difference behind";
  EXPECT_EQ(korva({"test", game.string(), "--ci"}).code, 0);
}

TEST_F(ScreenTestTest, MistakenCasesFailWithTheirReasonAndTheOthersStillRun) {
  fs::path game = m_root / "cases";
  ASSERT_EQ(korva({"new", game.string()}).code, 0);
  struct Case {
    const char* file;
    std::string json, says;
  };
  const std::vector<Case> cases = {
      {"typo", R"({"frams": 3})", "typo  Failed to read '" + (game / "tests/typo.json").string() +
                                      "': unknown key 'frams' (did you mean frames?)"},
      {"nothing", R"({"description": "no screenshots, no frames"})", "\"screenshots\" is missing"},
      {"size", R"({"size": [0, 10], "frames": 1})", "\"size[0]\" must be a whole number from 1 to 8192, not the integer 0"},
      {"missing", R"({"frames": 2, "expect": ["game: never said"]})", "the log has no line with \"game: never said\""},
      {"errors", R"({"frames": 2, "settings": {"androidVersion": "2"}, "input": "nowhere.json"})",
       "\"input\" names the file '"},
      {"exit", R"({"frames": 200, "exitCode": 3})", "the run ended with code 0, not 3"},
      {"noref", R"({"screenshots": [2]})", "frame-2 has no reference picture " + (game / "tests/noref/frame-2.png").string()},
  };
  std::vector<std::string> args = {"test", game.string(), "--ci", "--jobs", "3"};
  for (const Case& c : cases) {
    writeFile(game / "tests" / (std::string(c.file) + ".json"), c.json);
    args.push_back(c.file);
  }
  args.push_back("main");  // the template's own case, with its references
  ASSERT_EQ(korva({"test", game.string(), "main"}).code, 0);
  Ran r = korva(args);
  EXPECT_EQ(r.code, 1) << r.log;
  for (const Case& c : cases) EXPECT_TRUE(r.has(c.says)) << c.file << "\n" << r.log;
  EXPECT_TRUE(r.has("ok      main")) << r.log;
  EXPECT_TRUE(r.has("korva test: 8 cases, 1 passed, 7 failed")) << r.log;
}

}  // namespace
}  // namespace korva::test
