// A scripted press and release on a button that a script made: the real korva command, the packed game,
// the event system and the script's click listener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Files.h"
#include "tests/tools/ScriptedInput.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

TEST(UiInputTest, AScriptedTapOnAButtonRunsItsClickListener) {
  fs::path dir = fs::path(::testing::TempDir()) / ("korva-ui-input-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  writeCanvasGame(dir, R"(
  local ok = GameObject.New("OK")
  ok:AddComponent("RectTransform")
  ok.transform:SetParent(canvas.transform, false)
  ok:AddComponent("Image")
  ok:GetComponent("RectTransform").sizeDelta = Vector2.New(200, 80)
  local button = ok:AddComponent("Button")
  button.onClick:AddListener(function() Debug.Log("clicked at frame " .. Time.frameCount) end)
)");
  // The screen is 1080x1920; the button sits at its centre. The second tap misses it.
  writeFile(dir / "taps.json", R"({"events": [
    {"frame": 5, "touch": "down", "x": 540, "y": 960}, {"frame": 6, "touch": "up", "x": 540, "y": 960},
    {"frame": 8, "touch": "down", "x": 20, "y": 20}, {"frame": 9, "touch": "up", "x": 20, "y": 20}
  ]})");
  std::string log = (dir / "run.log").string();
  ASSERT_EQ(runWithInput(dir, dir / "taps.json", log), 0) << readFile(log);
  std::string text = readFile(log);
  EXPECT_NE(text.find("clicked at frame 6"), std::string::npos) << text;
  EXPECT_EQ(text.find("clicked at frame 9"), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korva::test
