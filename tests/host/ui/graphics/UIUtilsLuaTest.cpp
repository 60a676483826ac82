// UIUtils and CircleGuidanceMask as scripts call them: the members reach the host with their arguments,
// results come back as engine objects and value types, and the host's errors reach the script.
#include <memory>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/boot/HostTypes.h"
#include "host/ui/graphics/wrap_CircleGuidanceMask.h"
#include "host/ui/graphics/wrap_UIUtils.h"
#include "tests/binding/LuaTest.h"

namespace korva::host {
namespace {

// Runs snippets of script against the UIUtils and CircleGuidanceMask bindings, with a real engine
// behind them. The fixture resets the engine, registers the host types, fills the Lua state with
// the engine and host wrappers, and adds a Frames function so that a script can advance the player
// itself. One table of cases then runs from top to bottom, each pairing a snippet with the error
// text it should raise, or an empty string when it should succeed. The snippets share globals, so
// their order matters.
class UIUtilsLua : public binding::test::LuaTest {
 protected:
  // The engine is reset first so that nothing from an earlier test is found by these scripts. The
  // wrappers dereference `state`, so they come after the base class's SetUp.
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    registerHostTypes();
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    wrap_UIUtils(*state);
    wrap_CircleGuidanceMask(*state);
    // Lets a script run whole frames between its own statements: Frames(2) steps the player twice
    // by 0.02 seconds. Deferred work, such as child destruction or an end-of-frame capture, needs
    // this before its result can be asserted.
    binding::function(*state, "Frames", [this](int n) {
      for (int i = 0; i < n; ++i) player.step(0.02);
    });
  }
  // Undoes SetUp in reverse: the Lua side is torn down before the engine objects it may refer to.
  // Echo is switched back on because the log setting is shared beyond this fixture.
  void TearDown() override {
    LuaTest::TearDown();
    resetEngine();
    Log::setEcho(true);
  }
  Player player{std::make_unique<ManualClock>()};
};

TEST_F(UIUtilsLua, MembersReachTheHost) {
  // `canvas`, `go`, `img`, `t` and `mask` are globals set by one row and read by later ones, so a
  // row can't be moved or removed alone. On the 400x200 screen the centre is (200, 100), so screen
  // point (230, 120) is (30, 20) in the canvas, and a 40 wide image centred at x 30 has its left
  // edge at 30 - 20 = 10.
  expectCases({
      {"Screen.SetResolution(400, 200); canvas = GameObject.New('Canvas'); "
       "canvas:AddComponent('RectTransform');"
       "canvas = canvas:AddComponent(Canvas); Frames(1)",
       ""},
      {"go = UIUtils.CreateGameObject(canvas.transform, 'Made', Vector3.New(1, 2, 3), Vector3.New(0, 0, 0));"
       "assert(go.name == 'Made' and go.transform.parent == canvas.transform and "
       "go.transform.localPosition.y == 2)",
       ""},
      {"img = UIUtils.CreateGameObject(canvas.transform, nil, Vector3.New(30, 20, 0), Vector3.New(0, 0, 0), "
       "Image);"
       "assert(img.gameObject.name == 'Image' and img.rectTransform ~= nil)",
       ""},
      {"img.rectTransform.sizeDelta = Vector2.New(40, 20); Frames(1);"
       "local r = UIUtils.GetRectInCanvas(canvas, img.rectTransform); assert(r.x == 10 and r.width == 40, "
       "r.x)",
       ""},
      {"local p = UIUtils.ScreenPointToLocalPoint(canvas, Vector3.New(230, 120, 0)); assert(p.x == 30 and "
       "p.y == 20)",
       ""},
      {"assert(math.abs(UIUtils.VectorAngle(Vector2.New(1, 0), Vector2.New(0, 1)) + 90) < 1e-4)", ""},
      {"local v = UIUtils.AngleToVector2D(90); assert(math.abs(v.y - 1) < 1e-6)", ""},
      {"t = Texture2D.New(3, 3); assert(UIUtils.ScaleTextureBilinear(t, 2).width == 6)", ""},
      {"assert(UIUtils.SizeTextureBilinear(t, Vector2.New(2.2, 1)).width == 3)", ""},
      {"assert(UIUtils.RotateTexture(t, 45).height == 3)", ""},
      {"UIUtils.ScaleTextureBilinear(t, 0)", "the scale factor is 0; it must be above 0"},
      {"local s = UIUtils.TextureToSprite(t); assert(s.rect.width == 3 and UIUtils.TextureToSprite(nil) == "
       "nil)",
       ""},
      {"local i = UIUtils.AddImage(go, UIUtils.TextureToSprite(t)); assert(i == go:GetComponent(Image))", ""},
      {"UIUtils.SetAllChildrenLayer(canvas.transform, 5); assert(go.layer == 5)", ""},
      {"UIUtils.SetAllChildrenActive(canvas.transform, false); assert(not go.activeSelf);"
       "UIUtils.SetAllChildrenActive(canvas.transform, true)",
       ""},
      {"item = UIUtils.CreateGameObject(nil, 'Item', Vector3.New(0, 0, 0), Vector3.New(0, 0, 0), "
       "RectTransform)"
       ".gameObject; UIUtils.AttachAndReset(item, img.transform); assert(item.transform.parent == "
       "img.transform)",
       ""},
      {"local shot = UIUtils.PrintScreen(Rect.New(0, 0, 4, 2), Vector2.New(0, 0)); assert(shot.width == 4)",
       ""},
      {"got = nil; UIUtils.PrintScreenNextFrame(canvas, function(tex) got = tex end, Rect.New(0, 0, 0, 0),"
       "Vector2.New(0, 0)); assert(got == nil); Frames(1); assert(got.width == 400 and got.height == 200)",
       ""},
      {"UIUtils.GetCameraRawImage(nil, nil, 24, RenderTextureFormat.ARGB32)", ""},
      {"UIUtils.DestroyChildren(img.transform); Frames(1); assert(img.transform.childCount == 0)", ""},
      {"UIUtils.DestroyChildren(nil)", "Failed to destroy children: the parent is missing"},
      {"mask = go:AddComponent(CircleGuidanceMask); assert(mask.target == nil); mask.target = "
       "img.rectTransform;"
       "assert(mask.target == img.rectTransform)",
       ""},
      {"mask:RefreshMask()", "Failed to refresh guidance mask 'Made': its image has no material"},
  });
}

}  // namespace
}  // namespace korva::host
