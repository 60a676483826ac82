// The procedural images, effects and text helpers as scripts see them: members, the point lists, the
// vertex stream and vertex lists the effects take, link callbacks and the sprite loader.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/frame/Player.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/GraphicsTypes.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/wrap_Graphics.h"
#include "tests/binding/LuaTest.h"

namespace korva::host {
namespace {

// Exercises the wrapped image, effect and text classes from Lua, on components attached under a
// real canvas. The set-up registers the component types, wraps them into the state and defines a
// script function that builds a 100 x 100 child and returns the requested component. The tests
// then read and write members, pass vertex data through the effects and connect script functions
// to the links and the sprite loader. Objects get the same default name, so a script that must
// find one again passes its own.
class GraphicsLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    // Done before any script runs, because scripts add these components by type or by name.
    registerGraphicsTypes();
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    for (auto wrap :
         {wrap_BrokenLineImage, wrap_CircleImage, wrap_CustomImage, wrap_GradientColor, wrap_GraphicOutline,
          wrap_RoundRectangleImage, wrap_TextNonBreakingSpace, wrap_TextSpacing, wrap_LinkImageText})
      wrap(*state);
    // Gives scripts the HrefClickEvent constructor, which the link test calls with a function and
    // the object to pass as its self.
    binding::callbackKind<void(std::string)>(*state, "HrefClickEvent");
    // The make function looks the canvas up by name, so it has to exist before the first call.
    korva::test::makeCanvas(400, 300);
    EXPECT_LUA(R"lua(
      function make(kind, name)
        local go = GameObject.New(name or "Made")
        go:AddComponent("RectTransform")
        go.transform:SetParent(GameObject.Find("Canvas").transform, false)
        go:GetComponent("RectTransform").sizeDelta = Vector2.New(100, 100)
        return go:AddComponent(kind)
      end
    )lua");
  }
  void TearDown() override {
    LuaTest::TearDown();
    // The loader is static and would outlast this test; clearing it keeps the next one from
    // calling a function set here.
    LinkImageText::setFunLoadSprite({});
    resetEngine();
  }
};

// AllPoints is a live view of the component's own list: two reads compare equal, and what is added
// through it stays. Indices start at 1, and writing index 1 of an empty list appends. The list can
// be edited but not replaced, a value of the wrong type is reported with the member's name, and a
// view kept after its object was destroyed raises an error when used.
TEST_F(GraphicsLua, ImagesShowTheirMembers) {
  expectCases({
      {R"lua(
        local c = make(CircleImage)
        assert(c.Segements == 40 and c.FillPercent == 1)
        c.Segements = 12
        c.FillPercent = 0.5
        assert(c.Segements == 12 and c.FillPercent == 0.5 and c.sprite == nil)
        c:SetVerticesDirty()
        local r = make(RoundRectangleImage)
        assert(r.segements == 10 and r.roundRectangleRadius == 1 and r.fillPercent == 1)
        r.roundRectangleRadius = 8
        assert(r.roundRectangleRadius == 8)
        local b = make(BrokenLineImage)
        b.Width, b.Height = 100, 50
        assert(b.Width == 100 and b.Height == 50)
        b.AllPoints:Add(Vector2.New(0, 0))
        b.AllPoints:Add(Vector2.New(50, 25))
        assert(#b.AllPoints == 2 and b.AllPoints[2].x == 50 and b.AllPoints == b.AllPoints)
        local p = make(CustomImage)
        p.AllPoints[1] = Vector2.New(0.5, 0.5)
        assert(p.AllPoints.Count == 1)
      )lua",
       ""},
      {"make(CustomImage).AllPoints = nil", "read-only"},
      {"make(CircleImage).Segements = 'many'", "CircleImage.Segements"},
      {R"lua(
        local points = make(CustomImage, 'Points').AllPoints
        Object.DestroyImmediate(GameObject.Find('Points'))
        return #points
      )lua",
       "destroyed"},
  });
}

// The triangle spans heights 0 to 10, so with a vertical gradient the first vertex takes the
// bottom colour, whose red is 0, and the second takes the red top. ModifyVertices changes only the
// script's list and accepts nil; the helper's own vertices change later, in ModifyMesh.
TEST_F(GraphicsLua, EffectsWorkOnVertexStreamsAndListsScriptsMake) {
  // Lists count from 1 but the helper's vertex numbers from 0, so list[2] and vertex 1 are the
  // same corner. The outline turns the 3 vertices into 27, nine copies of the triangle, and the
  // spacing effect then receives that larger mesh.
  EXPECT_LUA(R"lua(
    local vh = VertexHelper.New()
    vh:AddVert(Vector3.New(0, 0, 0), Color.white, Vector2.New(0, 0))
    vh:AddVert(Vector3.New(0, 10, 0), Color.white, Vector2.New(0, 1))
    vh:AddVert(Vector3.New(10, 10, 0), Color.white, Vector2.New(1, 1))
    vh:AddTriangle(0, 1, 2)
    local g = make(GradientColor)
    assert(g.Direction == GradientColor.DIRECTION.Both)
    g.Direction = GradientColor.DIRECTION.Vertical
    g.ColorTop = Color.New(1, 0, 0, 1)
    local list = UIVertexList.New()
    vh:GetUIVertexStream(list)
    assert(#list == 3)
    g:ModifyVertices(list)
    assert(list[1].color.r == 0 and list[2].color.r == 1, tostring(list[2].color.r))
    g:ModifyVertices(nil)
    g:ModifyMesh(vh)
    local v = UIVertex.New()
    vh:PopulateUIVertex(v, 1)
    assert(v.color.r == 1 and v.position.y == 10 and vh.currentVertCount == 3)
    v.color = Color.New(0.2, 0.4, 0.6, 1)
    vh:SetUIVertex(v, 1)
    vh:PopulateUIVertex(v, 1)
    assert(math.abs(v.color.g - 0.4) < 1e-6)
    g:Refresh()

    local o = make(GraphicOutline)
    o.effectDistance = Vector2.New(1, 1)
    o:ModifyMesh(vh)
    assert(vh.currentVertCount == 27)
    local s = make(TextSpacing)
    assert(s.Spacing == 1 and TextSpacing.HorizontalAligmentType.Center:ToInt() == 1)
    s.Spacing = 3
    s:ModifyMesh(vh)
    assert(s.Spacing == 3)
  )lua");
}

// Assigning the text asks the loader for the sprite at once, without waiting for a rebuild, and a
// loader that returns nil is tolerated. The event made with a table passes it as self, hence
// 'm:direct', while a plain function is accepted as well. The pointer click hits no link, so the
// count must stay at 1. Assigning nil removes the handler.
TEST_F(GraphicsLua, LinksCallBackAndSpritesLoadThroughTheScriptsLoader) {
  EXPECT_LUA(R"lua(
    local asked = {}
    LinkImageText.funLoadSprite = function(name) asked[#asked + 1] = name return nil end
    assert(LinkImageText.funLoadSprite ~= nil)
    local t = make(LinkImageText)
    t.text = "<quad name=star size=20 width=1 /><a href=shop>shop</a>"
    assert(asked[1] == 'star', tostring(asked[1]))
    local got = {}
    t.onHrefClick = HrefClickEvent(function(self, name) got[#got + 1] = self.tag .. name end, {tag = 'm:'})
    t.onHrefClick('direct')
    assert(got[1] == 'm:direct')
    t.onHrefClick = function(name) got[#got + 1] = name end
    t:SetVerticesDirty()
    t:OnPointerClick(PointerEventData.New())  -- far from any box (none are measured yet)
    assert(#got == 1)
    t.onHrefClick = nil
    assert(t.onHrefClick == nil)
    make(TextNonBreakingSpace)
    -- Not in the catalogue: scripts add it by name and see it as a behaviour.
    assert(tostring(make("CTextLineFeed", "Feed")) == "Feed (Behaviour)")
  )lua");
}

}  // namespace
}  // namespace korva::host
