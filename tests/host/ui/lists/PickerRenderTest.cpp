// The endless picker drawn by the real renderer (llvmpipe) at start, after a drag of two and a half slots
// and after a jump, against reference pictures in golden/ beside this file (scripts/update-golden
// rewrites them after a reviewed change). Each item has a colour of its own, given to a cell when the
// list reports that the cell shows it, so a picture shows which items are bound where. The screen is
// 120x160; the view, 80x120 with a clip, shows three slots of 40.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "host/ui/lists/CInfinityLoopComponent.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/host/ui/lists/ScrollViewFixture.h"

namespace korva::host {
namespace {

constexpr const char* kGolden = "tests/host/ui/lists/golden";

// Eight hues, darker every eight items.
Color itemColor(int item) {
  static const Color hues[] = {{0.9f, 0.3f, 0.3f, 1}, {0.95f, 0.6f, 0.2f, 1}, {0.95f, 0.85f, 0.2f, 1},
                               {0.3f, 0.8f, 0.3f, 1}, {0.2f, 0.8f, 0.8f, 1},  {0.3f, 0.5f, 0.95f, 1},
                               {0.6f, 0.4f, 0.9f, 1}, {0.9f, 0.4f, 0.8f, 1}};
  Color c = hues[item % 8];
  float shade = 1.0f - 0.25f * float((item / 8) % 3);
  return {c.r * shade, c.g * shade, c.b * shade, 1};
}

class PickerRender : public test::RenderTest {
 protected:
  PickerRender() : drags([this] { frames(1); }) {}
  test::TouchDrags drags;
};

TEST_F(PickerRender, CellsTakeTheItemsTheyAreMovedTo) {
  Canvas* canvas = test::makeCanvas(120, 160);
  test::makeChild<Image>(canvas, {0, 0, 120, 160}, "Back")->setColor({0.08f, 0.08f, 0.12f, 1});
  ScrollRect* scroll = nullptr;
  test::ScrollView view = test::makeScrollView(canvas, {80, 120}, {80, 80}, &scroll);
  view.view->GetComponent<Image>()->setColor({0.2f, 0.2f, 0.26f, 1});
  view.viewport->gameObject()->AddComponent<RectMask2D>();
  scroll->setHorizontal(false);
  scroll->setInertia(false);
  GameObject* content = view.content->gameObject();
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->setCellSize({72, 32});
  grid->setSpacing({0, 8});
  grid->setPadding({4, 4, 4, 0});
  grid->setConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->setConstraintCount(1);
  content->AddComponent<ContentSizeFitter>();
  for (int i = 0; i < 5; ++i)
    test::makeChild<Image>(view.content, {0, 0, 10, 10}, "Cell")->setColor(itemColor(i));
  auto* picker = content->AddComponent<CInfinityLoopComponent>();
  auto paint = [&](int cell, int item) {
    view.content->GetChild(cell)->gameObject()->GetComponent<Image>()->setColor(itemColor(item));
  };
  picker->onDragMove().AddListener(paint);
  picker->onAutoMoveTo().AddListener([&](UIntList items) {
    for (size_t i = 0; i < items->size(); ++i) paint(int(i), int((*items)[i]));
  });
  frames(1);
  picker->SetAmount(40);
  frames(1);
  test::expectGolden(renderer().captureScreen(), "picker_start", 3, kGolden);

  // Up by two and a half slots: items 0 and 1 went below, as items 5 and 6.
  drags.drag({60, 80}, {{0, 100}});
  frames(1);
  EXPECT_EQ(*picker->realIndices(), (std::vector<unsigned>{5, 6, 2, 3, 4}));
  ImageData dragged = renderer().captureScreen();
  test::expectGolden(dragged, "picker_dragged", 3, kGolden);
  // The view's top shows the lower half of item 2; its bottom, item 5.
  EXPECT_TRUE(test::near(test::pixelAt(dragged, 60, 135), Color32{242, 217, 51, 255}, 3));
  EXPECT_TRUE(test::near(test::pixelAt(dragged, 60, 27), Color32{76, 127, 242, 255}, 3));

  picker->AutoMoveTo(20);
  frames(1);
  test::expectGolden(renderer().captureScreen(), "picker_jumped", 3, kGolden);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
}  // namespace korva::host
