// The drawing classes as scripts see them: a scene built from Lua, drawn by the real renderer, read back.
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/render/RenderSystem.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// Gives each test a headless renderer, a script state with the engine classes and a player of its
// own.
class RenderClassesTest : public LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(32, 32);
    std::string error;
    // On failure this returns from SetUp and the test body is skipped, but TearDown still runs;
    // resetting the null pointers there does nothing.
    ASSERT_TRUE(RenderSystem::startHeadless(error)) << error;
    LuaTest::SetUp();
    wrap_Engine(*state);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
  }
  void TearDown() override {
    LuaTest::TearDown();
    player.reset();
    // Stopped only once the script state and the player are gone, and before the engine is reset.
    RenderSystem::stop();
    resetEngine();
    Log::setEcho(true);
  }
  std::unique_ptr<Player> player;
};

TEST_F(RenderClassesTest, AScriptBuildsASceneAndReadsTheFrameBack) {
  // With orthographicSize as half the visible height, 4 units span 32 pixels, 8 for each unit. The
  // sprite's 4 texels at 4 per unit make it 1 unit wide, so it covers about pixels 12 to 20: (16,
  // 16) lies inside, (1, 1) outside.
  EXPECT_LUA(R"lua(
    local cam = GameObject.New('cam'):AddComponent(Camera)
    cam.transform.position = Vector3.New(0, 0, -10)
    cam.orthographic = true
    cam.orthographicSize = 2
    cam.backgroundColor = Color.New(0, 0, 1, 1)
    cam.clearFlags = CameraClearFlags.SolidColor
    assert(Camera.main == cam and cam.pixelWidth == 32)

    local tex = Texture2D.New(4, 4)
    for y = 0, 3 do for x = 0, 3 do tex:SetPixel(x, y, Color.New(1, 0, 0, 1)) end end
    tex.filterMode = FilterMode.Point
    tex:Apply()
    local sprite = Sprite.Create(tex, Rect.New(0, 0, 4, 4), Vector2.New(0.5, 0.5), 4)
    assert(sprite.pixelsPerUnit == 4 and sprite.texture == tex)
    local r = GameObject.New('sprite'):AddComponent(SpriteRenderer)
    r.sprite = sprite
    r.color = Color.New(1, 1, 0, 1)
    r.sortingLayerName = 'uiLayer'
    assert(r.sortingLayerID == SortingLayer.NameToID('uiLayer') and SortingLayer.GetLayerValueFromName('uiLayer') == 1)

    local m = Material.New(Shader.Find('UI/Default'))
    m:SetColor('_Color', Color.New(0, 1, 0, 1))
    m:SetFloat('_Cutoff', 0.25)
    assert(m.shader == Shader.Find('UI/Default') and m:GetFloat('_Cutoff') == 0.25 and m:HasProperty('_Color'))
    assert(Shader.Find('No/Such') == nil)
    Game = {tex = tex}
  )lua");
  // Draws the frame that the next chunk reads back. The first chunk's locals are gone by then, so
  // the scene has to live on in the engine.
  player->step(1.0 / 60);
  // The tint (1, 1, 0) times the red texel (1, 0, 0) gives (1, 0, 0): green stays 0 only if the
  // texture is multiplied in.
  EXPECT_LUA(R"lua(
    local shot = Texture2D.New(32, 32)
    shot:ReadPixels(Rect.New(0, 0, 32, 32), 0, 0)
    shot:Apply()
    local centre, corner = shot:GetPixel(16, 16), shot:GetPixel(1, 1)
    assert(centre.r == 1 and centre.g == 0 and centre.b == 0, tostring(centre))  -- red: the sprite's texture
    assert(corner.b == 1 and corner.r == 0, tostring(corner))                    -- the background
    local px = shot:GetPixels32()
    assert(#px == 32 * 32 and px[1].b == 1)
    assert(#shot:GetRawTextureData() == 32 * 32 * 4)
    assert(shot:LoadImage(shot:EncodeToPNG()) and shot.width == 32)
    assert(not shot:LoadImage('not a picture'))
  )lua");
}

TEST_F(RenderClassesTest, RenderTexturesComeFromThePoolAndBackIntoIt) {
  // A released texture is handed out again for the same size, and as it is then in use, the next
  // request gets another. As a camera's target its width of 16 replaces the screen's 32.
  EXPECT_LUA(R"lua(
    local a = RenderTexture.GetTemporary(16, 8)
    assert(a.width == 16 and a.height == 8 and a.depth == 24)
    RenderTexture.ReleaseTemporary(a)
    assert(RenderTexture.GetTemporary(16, 8) == a)
    assert(RenderTexture.GetTemporary(16, 8) ~= a)
    local cam = GameObject.New('cam'):AddComponent(Camera)
    cam.targetTexture = a
    assert(cam.targetTexture == a and cam.pixelWidth == 16)
  )lua");
}

}  // namespace
}  // namespace korva::binding::test
