// The list views as prefabs carry them and scripts drive them: every view of fixtures/views.prefab comes
// with its fields from the file, and Lua calls each class's members with Lua functions as callbacks.
#include <gtest/gtest.h>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"
#include "host/ui/lists/wrap_ExpandLoopScrollView.h"
#include "host/ui/lists/wrap_ExpandTipsLoopScrollView.h"
#include "host/ui/lists/wrap_FlipPageLoopScrollView.h"
#include "host/ui/lists/wrap_UILoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

// Instantiates a prefab of list views and checks the instance twice: C++ reads the fields through
// typed pointers, then Lua drives the same views through their bindings. The constructor makes the
// prefab instance first, then a Lua state with the engine and view classes registered, and lets
// one frame pass before a test body starts. The script test sends its chunks one after another
// into that one state, so a global set by one chunk serves the later ones and the order of the
// chunks matters.
class ListViewLuaTest : public ListTest {
 protected:
  ListViewLuaTest() {
    auto prefab = Prefab::FromFile(KORVA_SOURCE_DIR "/tests/host/ui/lists/fixtures/views.prefab");
    root = Instantiate(*prefab);
    // The loader answers for one name, the base script, and returns nullopt for every other, so a
    // chunk cannot load a further script by this route.
    lua = std::make_unique<binding::State>([](std::string_view name) -> std::optional<std::string> {
      if (name == binding::kBaseScriptName) return std::string(binding::embeddedBaseScript());
      return std::nullopt;
    });
    lua->start();
    // The chunks name GameObject as well as the view classes, so all the registrations come before
    // the first doString.
    binding::wrap_Engine(*lua);
    wrap_UILoopScrollView(*lua);
    wrap_ExpandLoopScrollView(*lua);
    wrap_ExpandTipsLoopScrollView(*lua);
    wrap_FlipPageLoopScrollView(*lua);
    frames(1);
  }
  // The state goes in the derived destructor's body, while the ListTest part of the fixture still
  // stands.
  ~ListViewLuaTest() override { lua.reset(); }
  // Runs each chunk; "" means it must run cleanly, else its error must contain the text.
  void expectLua(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (auto [code, error] : cases) {
      // Declared inside the loop, so an error from one chunk cannot pass for the error of the
      // next.
      std::string got;
      try {
        // Lua shows a chunk name that begins with = as it stands, so a message reads "test:" and
        // the line within the chunk.
        lua->doString(code, "=test");
      } catch (const binding::ScriptError& e) {
        // ScriptError alone counts as a Lua failure; another type of exception leaves the loop and
        // ends the test.
        got = e.message();
      }
      // Clean runs need a comparison of their own: find("") matches at position 0 of any message,
      // so the search below would accept every error. Both branches use EXPECT, so the chunks
      // after a failed one still run.
      if (!*error)
        EXPECT_EQ(got, "") << code;
      else
        EXPECT_NE(got.find(error), std::string::npos) << code << "\ngot: " << got;
    }
  }
  // The name must lead from the instance's root to an object that carries a V.
  template <class V>
  V* view(const char* name) {
    return root->transform()->Find(name)->gameObject()->GetComponent<V>();
  }
  GameObject* root = nullptr;
  std::unique_ptr<binding::State> lua;
};

// Reads the fields before any Init or ShowList, so the values are the ones the prefab gave. A
// reference is checked by the name of the object it points to.
TEST_F(ListViewLuaTest, PrefabsCarryTheViewsFields) {
  auto* loop = view<UILoopScrollView>("Loop");
  EXPECT_EQ(loop->m_Direction, Scroll_Direction::Vertical);
  EXPECT_EQ(loop->m_Row, 2);
  EXPECT_EQ(loop->m_RowSpacing, 4);
  EXPECT_EQ(loop->m_ColSpacing, 1);
  EXPECT_FALSE(loop->m_IsShowArrow);
  EXPECT_EQ(loop->m_CellGameObject->name(), "Cell");
  EXPECT_EQ(loop->m_PointingEndArrow->name(), "End");
  auto* groups = view<ExpandLoopScrollView>("Groups");
  EXPECT_EQ(groups->m_ExpandButton->name(), "Header");
  EXPECT_EQ(groups->m_BackgroundMargin, 3);
  EXPECT_TRUE(groups->m_IsExpand);
  auto* tips = view<ExpandTipsLoopScrollView>("Tips");
  EXPECT_EQ(tips->m_ExpandTips->name(), "Panel");
  EXPECT_EQ(tips->m_Arrow->name(), "Arrow");
  EXPECT_EQ(tips->m_TipsSpacing, 5);
  auto* pages = view<FlipPageLoopScrollView>("Pages");
  EXPECT_EQ(pages->m_SlideSpeed, 8);
  EXPECT_TRUE(pages->m_IsMaxRange);
  EXPECT_TRUE(pages->m_IsOpenNavIcon);
  EXPECT_EQ(pages->m_IconSize, 12);
  EXPECT_EQ(pages->m_IconSpacing, 16);
  EXPECT_EQ(pages->m_ObjNavigation->gameObject()->name(), "Nav");
  // A clone carries them too, its references pointing into the clone.
  GameObject* copy = Instantiate(root);
  auto* clone = copy->transform()->Find("Loop")->gameObject()->GetComponent<UILoopScrollView>();
  EXPECT_EQ(clone->m_Row, 2);
  // The topmost parent tells the two instances apart: a reference left pointing into the first one
  // would give its root here and not the copy's.
  EXPECT_EQ(clone->m_CellGameObject->transform()->root(), copy->transform());
}

TEST_F(ListViewLuaTest, ScriptsDriveEveryView) {
  expectLua({
      {"loop = GameObject.Find('Lists/Loop'):GetComponent(UILoopScrollView)", ""},
      {"assert(loop.m_Row == 2 and loop.m_Direction == Scroll_Direction.Vertical and not loop.m_IsShowArrow)",
       ""},
      {"assert(loop.m_CellGameObject.name == 'Cell' and loop.m_PointingFirstArrow.name == 'First')", ""},
      {"got = {}; loop:Init(function(cell, i) got[#got + 1] = cell.name .. ':' .. i end)", ""},
      {"loop:ShowList(7); assert(#got == 6 and got[6] == '5:6', table.concat(got, ' '))",
       ""},  // rows 0..2 in view
      {"got = {}; loop:ShowList('7'); assert(#got == 6)", ""},
      {"loop:ShowList('seven')", "'seven' is not a count"},
      {"loop:UpdateCell(8)", "index 8 out of range 1..7"},
      {"clicks = {}; loop:Init(function() end, function(cell, i) clicks[#clicks + 1] = i end, function() "
       "end)",
       ""},
      {"loop:OnClickCell(loop.m_CellGameObject); assert(clicks[1] == 1)", ""},
      {"loop.m_Row = 0; loop:ShowList(3)", "m_Row is 0, it must be at least 1"},
      {"loop.m_Row = 2; loop.m_Direction = Scroll_Direction.IntToEnum(1); "
       "UILoopScrollView.SetActive(loop.m_PointingEndArrow, false)",
       ""},
      {"assert(not loop.m_PointingEndArrow.activeSelf)", ""},

      {"groups = GameObject.Find('Lists/Groups'):GetComponent(ExpandLoopScrollView); log = {}", ""},
      {"groups:Init(function(h, c, g, j) log[#log + 1] = g .. ',' .. j end, nil, "
       "function(g, open, h) log[#log + 1] = 'button ' .. g .. tostring(open) end)",
       ""},
      {"groups:ShowList('2|1'); assert(table.concat(log, ' ') == '1,1 1,2 1,-1 2,1 2,-1', table.concat(log, "
       "' '))",
       ""},
      {"log = {}; groups:OnClickExpand(2); assert(table.concat(log, ' ') == '2,-1')", ""},
      {"log = {}; groups:OnClickExpand(groups.m_ExpandButton); assert(log[#log] == 'button 1false', "
       "log[#log])",
       ""},
      {"groups:ShowList(3); assert(groups.m_IsExpand and groups.m_BackgroundMargin == 3)", ""},
      {"groups:ShowList('1|x')", "'x' is not a count"},

      {"tips = GameObject.Find('Lists/Tips'):GetComponent(ExpandTipsLoopScrollView); opened = nil", ""},
      {"tips:Init(function() end, function(cell, i) opened = i end); tips:ShowList(6)", ""},
      {"tips:OnClickCell(GameObject.Find('Lists/Tips/Content/3')); assert(opened == 4 and "
       "tips.m_ExpandTips.activeSelf)",
       ""},
      {"assert(tips.m_TipsSpacing == 5 and tips.m_Arrow.name == 'Arrow')", ""},

      {"pages = GameObject.Find('Lists/Pages'):GetComponent(FlipPageLoopScrollView); seen = {}", ""},
      {"pages:SetPageCallBack(function(p) seen[#seen + 1] = p end); pages:Init(function() end); "
       "pages:ShowList(4)",
       ""},
      {"pages:SetToPageIndex(3); assert(seen[1] == 1 and seen[2] == 3)", ""},
      {"pages:OnBeginDrag(nil); pages:OnEndDrag()", ""},
      {"assert(pages.m_ObjNavigation.name == 'Nav' and pages.m_IconSpacing == 16 and pages.m_IsOpenNavIcon)",
       ""},
      {"pages:SetToPageIndex(9)", "index 9 out of range 1..4"},
  });
}

}  // namespace
}  // namespace korva::host::test
