// An input field in window mode under a virtual X server (Xvfb, started by the test): a real click focuses
// it, real key strokes type into it through the window's text input, and Return ends the edit.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/Files.h"
#include "tests/tools/ScriptedInput.h"
#include "tests/support/Process.h"
#include "tests/support/VirtualDisplay.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

TEST(InputFieldWindowTest, AClickFocusesTheFieldAndTheKeyboardTypesIntoIt) {
  if (std::string why = windowTestsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  fs::path dir = fs::path(::testing::TempDir()) / ("korva-field-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  VirtualDisplay xvfb((dir / "xvfb.log").string());
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty()) << readFile(dir / "xvfb.log");

  // A field over the middle of the 540x960 window; the script says when it gains focus and what was entered.
  writeCanvasGame(dir, R"(
  local box = GameObject.New("Field")
  box:AddComponent("RectTransform")
  box.transform:SetParent(canvas.transform, false)
  box:AddComponent("Image")
  box:GetComponent("RectTransform").sizeDelta = Vector2.New(400, 80)
  local label = GameObject.New("Text")
  label:AddComponent("RectTransform")
  label.transform:SetParent(box.transform, false)
  label:GetComponent("RectTransform").sizeDelta = Vector2.New(380, 80)
  local text = label:AddComponent("Text")
  text.fontSize = 32
  local field = box:AddComponent("InputField")
  field.textComponent = text
  field.onEndEdit:AddListener(function(value) Debug.Log("entered [" .. value .. "]") end)
  local focused = false
  UpdateBeat:Add(function()
    if field.isFocused ~= focused then
      focused = field.isFocused
      Debug.Log(focused and "focused" or "unfocused")
    end
  end)
  Debug.Log("ready")
)");
  fs::path log = dir / "run.log";
  ChildProcess run({KORVA_BINARY_DIR "/korva", "run", (dir / "game").string(), "--window", "--size",
                    "540x960", "--data", (dir / "data").string()},
                   log.string(), {"DISPLAY=" + display, "HOME=" + dir.string()});
  ASSERT_TRUE(waitForText(log, "ready")) << readFile(log);
  auto xdotool = [&](const std::string& args) {
    std::string out = (dir / "xdotool.txt").string();
    std::system(("DISPLAY=" + display + " xdotool " + args + " >'" + out + "' 2>&1").c_str());
    return readFile(out);
  };
  std::string window = xdotool("search --sync --name '^korva$'");
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  // Click the field until the game says it has focus (the first click may land before the pointer is seen).
  xdotool("mousemove --window " + window + " 270 480");
  bool focused = false;
  for (int i = 0; i < 20 && !focused; ++i) {
    xdotool("click 1");
    focused = waitForText(log, "focused", 50);
  }
  ASSERT_TRUE(focused) << readFile(log);
  // The keyboard goes to the window under the pointer (no window manager gives focus otherwise).
  xdotool("type --delay 20 'Hey 1'");
  xdotool("key BackSpace");
  xdotool("key Return");
  EXPECT_TRUE(waitForText(log, "entered [Hey ]")) << readFile(log);
  EXPECT_TRUE(waitForText(log, "unfocused")) << readFile(log);
  ::kill(run.pid(), SIGTERM);
  run.wait(std::chrono::seconds(20));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korva::test
