// Layout groups place children where a hand computation says, and only when something changed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

class LayoutGroupTest : public test::EngineTest {
 protected:
  LayoutGroupTest() { canvas = test::makeCanvas(400, 400); }
  // A 300x200 panel at the canvas's centre with n 10x10 children.
  template <class G>
  G* panelWith(int n) {
    auto* panel = test::makeChild<Image>(canvas, {0, 0, 300, 200}, "panel");
    panelRect = static_cast<RectTransform*>(panel->transform());
    for (int i = 0; i < n; ++i) children.push_back(static_cast<RectTransform*>(
                                    test::makeChild<Image>(panel, {0, 0, 10, 10}, "c" + std::to_string(i))->transform()));
    return panel->gameObject()->AddComponent<G>();
  }
  // A child's rect corners in the panel's space, as (left, top) from the panel's top-left corner.
  Vector2 topLeft(int i) {
    RectTransform* c = children[size_t(i)];
    Rect r = c->rect();
    Vector3 lp = c->localPosition();
    Rect panel = panelRect->rect();
    return {lp.x + r.x - panel.x, panel.y + panel.height - (lp.y + r.y + r.height)};
  }
  Canvas* canvas;
  RectTransform* panelRect = nullptr;
  std::vector<RectTransform*> children;
};

TEST_F(LayoutGroupTest, GridFillsRowsFromTheStartCorner) {
  auto* grid = panelWith<GridLayoutGroup>(5);
  grid->setCellSize({40, 30});
  grid->setSpacing({10, 5});
  grid->setPadding({6, 0, 4, 0});
  grid->setConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->setConstraintCount(3);
  frames(1);
  // Cell i: column i % 3, row i / 3; x = 6 + col * 50, y = 4 + row * 35.
  const Vector2 expected[] = {{6, 4}, {56, 4}, {106, 4}, {6, 39}, {56, 39}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(topLeft(i).x, expected[i].x, 1e-3) << "cell " << i;
    EXPECT_NEAR(topLeft(i).y, expected[i].y, 1e-3) << "cell " << i;
    EXPECT_EQ(children[size_t(i)]->rect().width, 40);
  }
  grid->setStartCorner(GridLayoutGroup::Corner::LowerRight);
  frames(1);
  // From the lower right: columns and rows count back; the block is 140x65.
  EXPECT_NEAR(topLeft(0).x, 106, 1e-3);
  EXPECT_NEAR(topLeft(0).y, 39, 1e-3);
  EXPECT_NEAR(topLeft(4).x, 56, 1e-3);
  EXPECT_NEAR(topLeft(4).y, 4, 1e-3);
  EXPECT_EQ(grid->preferredSize(), (Vector2{146, 69})) << "3 * 40 + 2 * 10 + 6, 2 * 30 + 5 + 4";
}

TEST_F(LayoutGroupTest, VerticalGroupStacksWithSpacingAlignmentAndAFitter) {
  auto* column = panelWith<VerticalLayoutGroup>(3);
  column->setSpacing(5);
  column->setPadding({10, 10, 20, 0});
  column->setChildAlignment(ChildAlignment::UpperCenter);
  children[1]->setSizeDelta({30, 40});
  frames(1);
  // x centred in the 280 wide inner area: 10 + (280 - w) / 2; y from 20 down with 5 between.
  EXPECT_NEAR(topLeft(0).x, 145, 1e-3);
  EXPECT_NEAR(topLeft(0).y, 20, 1e-3);
  EXPECT_NEAR(topLeft(1).x, 135, 1e-3);
  EXPECT_NEAR(topLeft(1).y, 35, 1e-3);
  EXPECT_NEAR(topLeft(2).y, 80, 1e-3);
  EXPECT_EQ(column->preferredSize(), (Vector2{50, 90})) << "30 + 20 wide, 20 + 10 + 5 + 40 + 5 + 10 high";

  auto* fitter = column->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  frames(1);
  EXPECT_EQ(static_cast<RectTransform*>(column->transform())->rect().height, 90);
  EXPECT_NEAR(topLeft(0).y, 20, 1e-3) << "placed again from the fitted rect's top";
}

TEST_F(LayoutGroupTest, ACleanFrameLaysOutNothingAndANewChildMarksTheGroup) {
  auto* row = panelWith<HorizontalLayoutGroup>(2);
  frames(1);
  frames(1);
  EXPECT_EQ(LayoutRebuilder::lastRebuilt(), 0) << "nothing changed";
  auto* extra = test::makeChild<Image>(row, {0, 0, 10, 10}, "extra");
  frames(1);
  EXPECT_EQ(LayoutRebuilder::lastRebuilt(), 1);
  children.push_back(static_cast<RectTransform*>(extra->transform()));
  EXPECT_NEAR(topLeft(2).x, 20, 1e-3);
  row->setSpacing(4);
  frames(1);
  EXPECT_EQ(LayoutRebuilder::lastRebuilt(), 1);
  EXPECT_NEAR(topLeft(2).x, 28, 1e-3);
}

}  // namespace
}  // namespace korva
