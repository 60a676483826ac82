// The four list views drawn by the real renderer (llvmpipe) before and after a drag, against reference
// pictures (golden/lists_*.png beside this file; scripts/update-golden refreshes them after a reviewed
// change). Each item's cell takes a colour of its own, so a picture shows which items are bound where.
// The screen is 240x120; the views are 50x100, side by side: a two-column grid, groups under headers, a
// grid with its tips panel open under item 2's row, and pages with their navigation icons.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderFixture.h"
#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

const char* const kGolden = "tests/host/ui/lists/golden";

// The colour of an item: six hues, lighter and darker by its index.
Color itemColor(int index) {
  static const Color hues[] = {{0.9f, 0.3f, 0.3f, 1},  {0.3f, 0.8f, 0.3f, 1},  {0.3f, 0.5f, 0.95f, 1},
                               {0.95f, 0.8f, 0.2f, 1}, {0.8f, 0.35f, 0.9f, 1}, {0.2f, 0.85f, 0.85f, 1}};
  Color c = hues[(index - 1) % 6];
  float shade = 1.0f - 0.12f * float(((index - 1) / 6) % 4);
  return {c.r * shade, c.g * shade, c.b * shade, 1};
}

void paint(GameObject* cell, int index) {
  cell->GetComponent<Image>()->setColor(itemColor(index));
}

class ListRenderTest : public korva::test::RenderTest {
 protected:
  ListRenderTest() {
    registerListViewTypes();
    setFullWalkCheck(true);
    EventSystem::setPixelDragThreshold(0);
    canvas = korva::test::makeCanvas(240, 120);
    korva::test::makeChild<Image>(canvas, {0, 0, 240, 120}, "Back")->setColor({0.05f, 0.05f, 0.08f, 1});
  }
  ~ListRenderTest() override { EventSystem::setPixelDragThreshold(10); }
  void drag(Vector2 from, Vector2 by) {
    dragFor([this] { frames(1); }, from, by);
  }
  Canvas* canvas = nullptr;
};

TEST_F(ListRenderTest, EveryViewBeforeAndAfterADrag) {
  std::uint64_t mismatches = fullWalkMismatches();
  using Dir = Scroll_Direction;
  auto grid = makeListOn<UILoopScrollView>(canvas, Dir::Vertical, {-90, 0}, {50, 100}, {24, 18}, "grid");
  grid.view->m_Row = 2;
  grid.view->m_RowSpacing = 2;
  grid.view->Init(paint);
  grid.view->ShowList(60);

  auto groups =
      makeListOn<ExpandLoopScrollView>(canvas, Dir::Vertical, {-30, 0}, {50, 100}, {44, 14}, "groups");
  GameObject* header = addHeader(groups, {50, 12});
  header->GetComponent<Image>()->setColor({0.3f, 0.35f, 0.6f, 1});
  // The background: a bar down the header's right edge, 4 wide, that stretches over the group's cells.
  auto* bar = static_cast<RectTransform*>(header->transform()->Find("background"));
  bar->setAnchorMin({0, 1});
  bar->setAnchorMax({0, 1});
  bar->setPivot({0, 1});
  bar->setAnchoredPosition({46, 0});
  bar->setSizeDelta({4, 12});
  bar->gameObject()->GetComponent<Image>()->setColor({0.9f, 0.9f, 0.95f, 1});
  groups.view->m_RowSpacing = 2;
  groups.view->m_IsExpand = true;
  groups.view->m_BackgroundMargin = 2;
  groups.view->Init([](GameObject*, GameObject* cell, int g, int j) {
    if (cell) paint(cell, g * 6 + j);
  });
  groups.view->ShowList(std::string_view("3|2|4|3"));
  groups.view->OnClickExpand(2);  // group 2 collapses; a layout sized every other group's bar

  auto tips =
      makeListOn<ExpandTipsLoopScrollView>(canvas, Dir::Vertical, {30, 0}, {50, 100}, {24, 18}, "tips");
  auto* panel = korva::test::makeChild<Image>(tips.content, {0, 0, 50, 20}, "Tips");
  panel->setColor({0.95f, 0.9f, 0.6f, 1});
  auto* arrow = korva::test::makeChild<Image>(panel, {0, 0, 6, 6}, "Arrow");
  arrow->setColor({0.9f, 0.5f, 0.1f, 1});
  tips.view->m_ExpandTips = panel->gameObject();
  tips.view->m_Arrow = arrow->gameObject();
  tips.view->m_Row = 2;
  tips.view->m_RowSpacing = 2;
  tips.view->m_TipsSpacing = 3;
  tips.view->Init(paint);
  tips.view->ShowList(20);
  tips.view->OnClickCell(tips.view->cellInfos()[1].obj.get());  // item 2: the panel opens under row 0

  auto pages =
      makeListOn<FlipPageLoopScrollView>(canvas, Dir::Horizontal, {90, 0}, {50, 100}, {50, 100}, "pages");
  Texture2D* dots = korva::test::makeTexture(2, 1);
  dots->SetPixel(1, 0, {0.4f, 0.4f, 0.45f, 1});
  dots->filterMode = FilterMode::Point;
  dots->Apply();
  pages.view->m_SelectIcon = Sprite::Create(dots, {0, 0, 1, 1});
  pages.view->m_NormalIcon = Sprite::Create(dots, {1, 0, 1, 1});
  pages.view->m_IsOpenNavIcon = true;
  pages.view->m_IconSize = 6;
  pages.view->m_IconSpacing = 9;
  pages.view->m_SlideSpeed = 10;
  GameObject* nav = GameObject::Create("m_ObjNavigation", GameObject::TransformKind::Rect);
  nav->transform()->SetParent(pages.view->transform(), false);
  static_cast<RectTransform*>(nav->transform())->setAnchoredPosition({0, -42});
  pages.view->Init(paint);
  pages.view->ShowList(5);

  frames(2);
  ImageData before = drawFrame();
  korva::test::expectGolden(before, "lists_before", 3, kGolden);
  auto color32 = [](Color c) {
    return Color32{uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)),
                   uint8_t(std::lround(c.b * 255)), 255};
  };
  EXPECT_TRUE(korva::test::near(korva::test::pixelAt(before, 210, 80), color32(itemColor(1)))) << "page 1";
  EXPECT_TRUE(korva::test::near(korva::test::pixelAt(before, 150, 70), Color32{242, 230, 153, 255}))
      << "the tips panel under row 0: view top 110, row 0 ends 18 + 2 below it, then the spacing of 3";

  // Screen x ranges: grid 5..55, groups 65..115, tips 125..175, pages 185..235; y 10..110.
  drag({30, 60}, {0, 45});
  drag({90, 60}, {0, 30});
  drag({150, 60}, {0, 25});
  drag({210, 60}, {-20, 0});  // past page 1's position: the list glides to page 2
  frames(90);
  EXPECT_EQ(pages.view->nowIndex(), 1);
  ImageData after = drawFrame();
  korva::test::expectGolden(after, "lists_after", 3, kGolden);
  EXPECT_TRUE(korva::test::near(korva::test::pixelAt(after, 210, 80), color32(itemColor(2)))) << "page 2";
  EXPECT_EQ(fullWalkMismatches(), mismatches);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace korva::host::test
