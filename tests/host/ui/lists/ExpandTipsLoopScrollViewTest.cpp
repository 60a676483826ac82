// ExpandTipsLoopScrollView on a real scroll container: the tips panel opening under a clicked cell's row,
// moving between rows and closing, with the rows below it moving and the content growing. Cells 50x30
// in two columns, gap 2, tips spacing 4, a 100x40 panel, the view 100x100 at the screen's centre.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

using Strings = std::vector<std::string>;
using V = ExpandTipsLoopScrollView;

class TipsTest : public ListTest {
 protected:
  TipsTest() : rig(makeList<V>(Scroll_Direction::Vertical, {0, 0}, {100, 100}, {50, 30})) {
    auto* tips = korva::test::makeChild<Image>(rig.content, {0, 0, 80, 40}, "Tips");
    tips->setColor({0.9f, 0.8f, 0.3f, 1});
    tips->transform()->SetAsFirstSibling();  // the content's first child: not the cell template
    auto* arrow = korva::test::makeChild<Image>(tips, {0, 0, 10, 10}, "Arrow");
    panel = tips->gameObject();
    rig.view->m_ExpandTips = panel;
    rig.view->m_Arrow = arrow->gameObject();
    rig.view->m_Row = 2;
    rig.view->m_RowSpacing = 2;
    rig.view->m_TipsSpacing = 4;
    rig.view->Init(rig.record(), rig.record("click "));
    rig.view->ShowList(10);  // rows 0..3 in view: items 1..8 on cells c0..c7
    rig.take();
    frames(1);
  }
  GameObject* cellOf(int item) { return rig.view->cellInfos()[size_t(item - 1)].obj.get(); }
  // The y of a row's cells (two to a row).
  float rowY(int row) { return rig.view->cellInfos()[size_t(row * 2)].pos.y; }
  float panelY() { return panel->transform()->localPosition().y; }
  ListRig<V> rig;
  GameObject* panel = nullptr;
};

TEST_F(TipsTest, TheTemplateIsTheFirstCellNotThePanel) {
  EXPECT_EQ(rig.view->cellInfos()[0].obj.get(), rig.cell);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(static_cast<RectTransform*>(panel->transform())->sizeDelta().x, 100) << "the content's width";
}

TEST_F(TipsTest, ClickingOpensMovesAndClosesThePanel) {
  tap({225, 150});  // item 4: row 1, column 1
  EXPECT_EQ(rig.take(), (Strings{"click c3:4"})) << "rows 2 and 3 moved out of view: no item callback";
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(panelY(), -(4 + 2 * 32));
  EXPECT_EQ(rowY(0), -2) << "rows above the panel sit one gap lower than the layout put them";
  EXPECT_EQ(rowY(1), -34);
  EXPECT_EQ(rowY(2), -(60 + 6 + 46)) << "rows below it another E + 2T - S lower";
  EXPECT_EQ(rig.content->sizeDelta().y, 150 + 10 + 46)
      << "down to the last row's end (E + T would cut 2 off)";
  EXPECT_EQ(static_cast<RectTransform*>(rig.view->m_Arrow->transform())->anchoredPosition().x, 52 + 25)
      << "the middle of the clicked cell";
  EXPECT_EQ(cellOf(5), nullptr) << "a cell that left the view is no longer bound";
  EXPECT_EQ(rig.view->poolCount(), 4);

  tap({225, 150});  // the same cell: closes
  EXPECT_EQ(rig.take(), (Strings{"c7:5", "c6:6", "c5:7", "c4:8", "click c3:4"}))
      << "closing brings rows 2 and 3 back into view";
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(rowY(2), -(60 + 6)) << "still one gap below the layout";
  EXPECT_EQ(rig.content->sizeDelta().y, 160);

  tap({225, 150});
  rig.take();
  tap({175, 185});  // item 1 while open: the panel stays open and moves under row 0
  EXPECT_EQ(rig.take(), (Strings{"click c0:1"})) << "row 1 moves down but stays in view";
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(panelY(), -(4 + 32));
  EXPECT_EQ(rowY(1), -(30 + 4 + 46));
  EXPECT_EQ(static_cast<RectTransform*>(rig.view->m_Arrow->transform())->anchoredPosition().x, 25);

  rig.view->ShowList(10);
  EXPECT_FALSE(panel->activeSelf()) << "a layout closes the panel";
  EXPECT_EQ(rowY(1), -32) << "and puts every row back";
  EXPECT_EQ(rig.take().size(), 8u);
}

TEST_F(TipsTest, ACellNamedOtherwiseMovesNothing) {
  cellOf(2)->setName("x");
  EXPECT_THROW(rig.view->OnClickCell(cellOf(2)), std::invalid_argument);
  EXPECT_FALSE(rig.view->tipsOpen()) << "the panel did not flip";
  EXPECT_EQ(rowY(0), 0);
  EXPECT_TRUE(rig.take().empty());
}

}  // namespace
}  // namespace korva::host::test
