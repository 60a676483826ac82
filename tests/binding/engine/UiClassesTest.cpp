// The UI classes as scripts see them: a canvas with an image and a text built from Lua, drawn by the
// real renderer and read back.
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/render/RenderSystem.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// Each test gets a fresh script state and player, while the renderer started by the first one is
// shared by those that follow.
class UiClassesTest : public LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    // Twice the reference resolution of 32 by 16 in both directions, so the canvas scale is 2
    // whether width or height is matched.
    Screen::SetResolution(64, 32);
    // One renderer for the program, left running: stopping it unloads the GL driver, whose own
    // allocations the leak checker could then no longer attribute.
    if (!RenderSystem::current()) {
      std::string error;
      // Returns from SetUp on failure, before `state` exists for wrap_Engine to use.
      ASSERT_TRUE(RenderSystem::startHeadless(error)) << error;
    }
    LuaTest::SetUp();
    wrap_Engine(*state);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
  }
  void TearDown() override {
    LuaTest::TearDown();
    player.reset();
    // Clears the engine between tests without stopping the renderer, which the next SetUp finds
    // through RenderSystem::current().
    resetEngine();
    Log::setEcho(true);
  }
  std::unique_ptr<Player> player;
};

TEST_F(UiClassesTest, AScriptBuildsACanvasWithAnImageAndAText) {
  // The image is 16 units wide and centred 8 left of the middle, so it spans -16 to 0 on a canvas
  // reaching from -16 to 16. At scale 2 that is the left half of the 64 pixels. The other checks
  // read defaults the script has not set, such as font size 14.
  EXPECT_LUA(R"lua(
    local root = GameObject.New('Canvas')
    root:AddComponent(RectTransform)
    local canvas = root:AddComponent(Canvas)
    assert(canvas.renderMode == RenderMode.ScreenSpaceOverlay and canvas.isRootCanvas)
    local scaler = root:AddComponent(CanvasScaler)
    scaler.uiScaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = Vector2.New(32, 16)
    assert(scaler.screenMatchMode == CanvasScaler.ScreenMatchMode.MatchWidthOrHeight)

    local tex = Texture2D.New(2, 2)
    for y = 0, 1 do for x = 0, 1 do tex:SetPixel(x, y, Color.New(1, 1, 1, 1)) end end
    tex:Apply()
    local go = GameObject.New('Left')
    go:AddComponent(RectTransform)
    go.transform:SetParent(root.transform, false)
    go.transform.sizeDelta = Vector2.New(16, 16)
    go.transform.anchoredPosition = Vector2.New(-8, 0)
    local img = go:AddComponent(Image)
    img.sprite = Sprite.Create(tex, Rect.New(0, 0, 2, 2), Vector2.New(0.5, 0.5))
    img.color = Color.New(1, 0, 0, 1)
    img.type = Image.Type.Filled
    img.fillMethod = Image.FillMethod.Horizontal
    img.fillOrigin = Image.OriginHorizontal.Left
    img.fillAmount = 0.5
    assert(img.type == Image.Type.Filled and img.fillAmount == 0.5 and img.canvas == canvas)
    assert(Image.FillMethod.IntToEnum(4) == Image.FillMethod.Radial360)

    local label = GameObject.New('Label')
    label:AddComponent(RectTransform)
    label.transform:SetParent(root.transform, false)
    local text = label:AddComponent(Text)
    text.text = '<b>hi</b>'
    text.alignment = TextAnchor.MiddleCenter
    text.horizontalOverflow = HorizontalWrapMode.Overflow
    assert(text.fontSize == 14 and text.supportRichText and text.preferredWidth > 0)
    label:AddComponent(Outline).effectDistance = Vector2.New(1, -1)
    local group = label:AddComponent(CanvasGroup)
    group.alpha = 0
    assert(group.blocksRaycasts)
  )lua");
  // The second chunk checks the scale factor and the pixels after this step, when the scaler's
  // settings have been applied and the frame drawn.
  player->step(1.0 / 60);
  // Pixel 8 lies in the filled half of the image and 24 in the emptied half. Pixel 32 is the first
  // one to the right of the image, in the middle of the screen where the centred label would show,
  // so it must carry no red or green.
  EXPECT_LUA(R"lua(
    assert(GameObject.Find('Canvas'):GetComponent(Canvas).scaleFactor == 2)
    local shot = Texture2D.New(64, 32)
    shot:ReadPixels(Rect.New(0, 0, 64, 32), 0, 0)
    shot:Apply()
    -- The image covers x 0..32 at scale 2; filled halfway from the left: red over 0..16 only.
    local filled, empty = shot:GetPixel(8, 16), shot:GetPixel(24, 16)
    assert(filled.r == 1 and filled.g == 0, tostring(filled))
    assert(empty.r == 0, tostring(empty))
    -- The text's group is fully transparent: nothing of it shows in the middle.
    local mid = shot:GetPixel(32, 16)
    assert(mid.r == 0 and mid.g == 0, tostring(mid))
  )lua");
}

}  // namespace
}  // namespace korva::binding::test
