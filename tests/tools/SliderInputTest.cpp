// A scripted drag across a slider that a script made, in a packed game run by the real korva command:
// the event system, the slider, its registration for scripts and the script's value-changed listener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Files.h"
#include "tests/tools/ScriptedInput.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// Each expected value follows from the layout. The slider spans x 340 to 740, so a press at 440 is
// (440 - 340) / 400 = 0.25, which is 25 on the 0 to 100 scale. The move to 540 gives 50, and 940
// lies at 1.5 of the width, held to 1, which gives 100. The handle's anchorMin.x follows the
// normalized value. The scrollbar's three steps are 0, 0.5 and 1, so setting 0.6 lands on 0.5.
TEST(SliderInputTest, AScriptedDragAcrossASliderReportsWholeValues) {
  fs::path dir = fs::path(::testing::TempDir()) / ("korva-slider-input-" + std::to_string(::getpid()));
  // The process id keeps concurrent runs apart, and this clears what a failed run with the same id
  // left behind.
  fs::remove_all(dir);
  writeFile(dir / "game" / "korva.json", R"({"pack": {"scripts": "lua"}})");
  // The rect helper returns both the object and its RectTransform: callers that write "local _,
  // handle" keep the second, which is what handleRect and content are given. The "transitions ok"
  // line comes last in Start, so a failed assert above it ends Start and the line never reaches
  // the log. It reads false because assigning 7 as a transition must raise an error, which pcall
  // catches.
  writeFile(dir / "game" / "lua" / "Update" / "LuaGame.lua", R"(
LuaGame = {}
local function rect(name, parent, w, h)
  local go = GameObject.New(name)
  local rt = go:AddComponent("RectTransform")
  if parent then go.transform:SetParent(parent.transform, false) end
  rt.sizeDelta = Vector2.New(w, h)
  return go, rt
end
function LuaGame.Start()
  local canvas = rect("Canvas", nil, 0, 0)
  canvas:AddComponent("Canvas")
  -- 400 wide at the screen's centre: x 340..740.
  local volume = rect("Volume", canvas, 400, 40)
  volume:AddComponent("Image")
  local _, handle = rect("Handle", volume, 20, 40)
  handle.gameObject:AddComponent("Image")
  local slider = volume:AddComponent("Slider")
  slider.handleRect = handle
  slider.maxValue = 100
  slider.wholeNumbers = true
  slider.direction = Slider.Direction.LeftToRight
  slider.onValueChanged:AddListener(function(v) Debug.Log("slider " .. v .. " handle " .. handle.anchorMin.x) end)
  slider:SetValueWithoutNotify(10)
  Debug.Log("quiet " .. slider.value .. " " .. slider.normalizedValue)

  local bar = rect("Bar", canvas, 40, 400)
  bar.transform.localPosition = Vector3.New(400, 0, 0)
  local scrollbar = bar:AddComponent("Scrollbar")
  scrollbar.direction = Scrollbar.Direction.BottomToTop
  scrollbar.numberOfSteps = 3
  scrollbar.onValueChanged:AddListener(function(v) Debug.Log("bar " .. v) end)
  scrollbar.value = 0.6

  -- A scroll view drives the bar; a button shows its states by sprites and objects.
  local view = rect("View", canvas, 100, 100)
  view.transform.localPosition = Vector3.New(0, -600, 0)
  local _, content = rect("Content", view, 100, 400)
  local scroll = view:AddComponent("ScrollRect")
  scroll.content = content
  scroll.verticalScrollbar = scrollbar
  scroll.verticalScrollbarVisibility = ScrollRect.ScrollbarVisibility.AutoHide
  assert(scroll.verticalScrollbar == scrollbar)
  local tex = Texture2D.New(2, 2)
  local pressed = Sprite.Create(tex, Rect.New(0, 0, 2, 2), Vector2.New(0.5, 0.5))
  local ok = rect("OK", canvas, 50, 50)
  ok:AddComponent("Image")
  local button = ok:AddComponent("Button")
  button.transition = Selectable.Transition.SpriteSwap
  button:SetStateSprite(Selectable.SelectionState.Pressed, pressed)
  assert(button:GetStateSprite(Selectable.SelectionState.Pressed) == pressed)
  assert(button:GetStateSprite(Selectable.SelectionState.Normal) == nil)
  button:SetStateColor(Selectable.SelectionState.Selected, Color.New(1, 0, 0, 1))
  assert(button:GetStateColor(Selectable.SelectionState.Selected).r == 1)
  local idle = rect("Idle", ok, 10, 10)
  button:SetStateObject(Selectable.SelectionState.Normal, idle)
  assert(button:GetStateObject(Selectable.SelectionState.Normal) == idle)
  assert(button.currentSelectionState == Selectable.SelectionState.Normal and not button:IsSelected())
  assert(button.image == ok:GetComponent("Image"))
  local okCall = pcall(function() button.transition = 7 end)
  Debug.Log("transitions ok " .. tostring(okCall))
end
function LuaGame.Destroy() end
)");
  // Press a quarter along (25), drag to the middle (50), then past the end (100), release.
  writeFile(dir / "drag.json", R"({"events": [
    {"frame": 5, "touch": "down", "x": 440, "y": 960}, {"frame": 6, "touch": "move", "x": 540, "y": 962},
    {"frame": 7, "touch": "move", "x": 940, "y": 962}, {"frame": 8, "touch": "up", "x": 940, "y": 962}
  ]})");
  std::string log = (dir / "run.log").string();
  // The last event is on frame 8, within the 12 frames that runWithInput plays. A failed run
  // returns here, before the cleanup, so the directory and its log stay on disk.
  ASSERT_EQ(runWithInput(dir, dir / "drag.json", log), 0) << readFile(log);
  std::string text = readFile(log);
  // The lines are searched for anywhere in the log, so their order is not checked. EXPECT lets the
  // loop go on and report every missing line.
  for (const char* line : {"quiet 10 0.1", "bar 0.5", "transitions ok false", "slider 25 handle 0.25",
                           "slider 50 handle 0.5", "slider 100 handle 1"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korva::test
