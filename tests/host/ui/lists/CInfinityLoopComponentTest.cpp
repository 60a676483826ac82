// The endless list on a real scroll view, dragged through the event system, vertically and horizontally:
// 5 cells 80 long with a spacing of 20 (a slot of 100) in a view 400 long, so the view shows 4 slots.
// The cells keep the centre pivot the layout leaves them. Every check of where the cells are goes through
// expectWholeLine: each cell sits at the slot of the item it reports, and the cells cover the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UISystem.h"
#include "host/ui/lists/CInfinityLoopComponent.h"
#include "tests/host/ui/lists/ScrollViewFixture.h"

namespace korva::host {
namespace {

using Moves = std::vector<std::pair<int, int>>;

class InfinityLoopTest : public test::EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  InfinityLoopTest() : drags([this] { frame(); }) {
    canvas = test::makeCanvas(600, 600);
    view =
        test::makeScrollView(canvas, vertical() ? Vector2{100, 400} : Vector2{400, 100}, {100, 100}, &scroll);
    scroll->setHorizontal(!vertical());
    scroll->setVertical(vertical());
    scroll->setInertia(false);
    GameObject* go = view.content->gameObject();
    grid = go->AddComponent<GridLayoutGroup>();
    grid->setCellSize(vertical() ? Vector2{100, 80} : Vector2{80, 100});
    grid->setSpacing(vertical() ? Vector2{0, 20} : Vector2{20, 0});
    grid->setConstraint(vertical() ? GridLayoutGroup::Constraint::FixedColumnCount
                                   : GridLayoutGroup::Constraint::FixedRowCount);
    grid->setConstraintCount(1);
    auto* fitter = go->AddComponent<ContentSizeFitter>();
    (vertical() ? fitter->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize)
                : fitter->setHorizontalFit(ContentSizeFitter::FitMode::PreferredSize));
    for (int i = 0; i < 5; ++i)
      test::makeChild<Image>(view.content, {0, 0, 10, 10}, "Cell" + std::to_string(i));
    loop = go->AddComponent<CInfinityLoopComponent>();
    loop->onDragMove().AddListener([this](int cell, int item) { moves.emplace_back(cell, item); });
    frame();
  }
  bool vertical() const { return GetParam(); }
  void frame() {
    frames(1, dt);
    layoutRebuilds += LayoutRebuilder::lastRebuilt();
    graphicRebuilds += UISystem::stats().rebuiltGraphics;
    most = std::max(most, moves.size() - movesBefore);
    movesBefore = moves.size();
  }
  // A drag from the view's centre, forward (towards later items) by each amount in turn, a frame each.
  void dragForward(std::initializer_list<float> amounts) {
    std::vector<Vector2> steps;
    for (float a : amounts) steps.push_back(vertical() ? Vector2{0, a} : Vector2{-a, 0});
    drags.drag({300, 300}, steps);
  }
  // How far the content has scrolled towards later items.
  float scrolled() const {
    Vector2 p = view.content->anchoredPosition();
    return vertical() ? p.y : -p.x;
  }
  RectTransform* cell(int i) const { return static_cast<RectTransform*>(view.content->GetChild(i)); }
  // The slot a cell's top-left corner stands at.
  int slotOf(int i) const {
    RectTransform* c = cell(i);
    Vector2 ap = c->anchoredPosition();
    float corner =
        vertical() ? -(ap.y + c->rect().height * (1 - c->pivot().y)) : ap.x - c->rect().width * c->pivot().x;
    return int(std::lround(corner / 100));
  }
  std::vector<unsigned> items() const { return *loop->realIndices(); }
  // Every active cell at the slot of its item, the cells on consecutive slots, and every slot the view
  // shows (of the items there are) held by a cell.
  void expectWholeLine() {
    std::vector<int> slots;
    for (int i = 0; i < 5; ++i) {
      if (!cell(i)->gameObject()->activeSelf()) continue;
      EXPECT_EQ(slotOf(i), int(items()[size_t(i)])) << "cell " << i;
      slots.push_back(slotOf(i));
    }
    std::sort(slots.begin(), slots.end());
    for (size_t k = 1; k < slots.size(); ++k) EXPECT_EQ(slots[k], slots[k - 1] + 1) << "a gap in the line";
    int first = std::max(0, int(std::floor(scrolled() / 100)));
    int last = std::min(loop->amount() - 1, int(std::floor((scrolled() + 399) / 100)));
    EXPECT_LE(slots.front(), first) << "scrolled " << scrolled();
    EXPECT_GE(slots.back(), last) << "scrolled " << scrolled();
  }
  // Frames until the content stops (a bounded number).
  void settle() {
    Vector2 before = view.content->anchoredPosition();
    for (int i = 0; i < 600; ++i) {
      frame();
      Vector2 now = view.content->anchoredPosition();
      if (now == before && scroll->velocity() == Vector2{}) return;
      before = now;
    }
    FAIL() << "the content did not stop";
  }

  test::TouchDrags drags;
  Canvas* canvas = nullptr;
  test::ScrollView view;
  ScrollRect* scroll = nullptr;
  GridLayoutGroup* grid = nullptr;
  CInfinityLoopComponent* loop = nullptr;
  Moves moves;
  double dt = 0.02;
  int layoutRebuilds = 0, graphicRebuilds = 0;
  // The most cells one frame moved.
  size_t most = 0, movesBefore = 0;
};

INSTANTIATE_TEST_SUITE_P(Axes, InfinityLoopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Vertical" : "Horizontal"; });

TEST_P(InfinityLoopTest, SetUpTakesTheGridsCellsAndStopsTheLayout) {
  EXPECT_TRUE(loop->hasInit());
  EXPECT_EQ(loop->minAmount(), 5);
  EXPECT_EQ(loop->realIndex(), 4);
  EXPECT_EQ(items(), (std::vector<unsigned>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(grid->enabled());
  EXPECT_FALSE(view.content->gameObject()->GetComponent<ContentSizeFitter>()->enabled());
  // A little longer than the view along the list, a cell across it.
  Vector2 size = view.content->sizeDelta();
  EXPECT_NEAR(vertical() ? size.y : size.x, 420.1f, 1e-3);
  EXPECT_NEAR(vertical() ? size.x : size.y, 100.1f, 1e-3);
  expectWholeLine();
  loop->SetAmount(100);
  size = view.content->sizeDelta();
  EXPECT_FLOAT_EQ(vertical() ? size.y : size.x, 10000) << "a slot per item";
  EXPECT_NEAR(vertical() ? size.x : size.y, 100.1f, 1e-3) << "the cross axis keeps the cells' size";
}

TEST_P(InfinityLoopTest, CellsRecycleBothWaysAndStopAtTheEnds) {
  loop->SetAmount(8);
  layoutRebuilds = graphicRebuilds = 0;
  dragForward({250});
  EXPECT_EQ(moves, (Moves{{0, 5}, {1, 6}})) << "the two cells above the view, in one change";
  expectWholeLine();
  // Past the end: the last item is 7, and the cell after it stays where it is.
  dragForward({200});
  settle();
  EXPECT_NEAR(scrolled(), 400, 0.01) << "back at the end";
  EXPECT_EQ(moves, (Moves{{0, 5}, {1, 6}, {2, 7}}));
  EXPECT_EQ(loop->realIndex(), 7);
  expectWholeLine();
  // Back past the start, all in one move: the cells come back in order, and stop at the first item.
  moves.clear();
  dragForward({-500});
  settle();
  EXPECT_EQ(moves, (Moves{{2, 2}, {1, 1}, {0, 0}}));
  EXPECT_EQ(loop->realIndex(), 4);
  EXPECT_EQ(items(), (std::vector<unsigned>{0, 1, 2, 3, 4}));
  expectWholeLine();
  EXPECT_EQ(layoutRebuilds, 0) << "moving a cell lays nothing out";
  EXPECT_EQ(graphicRebuilds, 0) << "moving a cell rebuilds no geometry";
}

TEST_P(InfinityLoopTest, AFastFlingEndsWithEveryCellInPlace) {
  loop->SetAmount(100);
  scroll->setInertia(true);
  // Moves of 3 slots 0.05 s apart: the content glides on by its inertia, more than a slot a frame at first.
  dt = 0.05;
  dragForward({300, 300, 300, 300});
  settle();
  EXPECT_GT(scrolled(), 2000) << "the fling carried the content on";
  EXPECT_GE(most, 3u) << "a frame that passed several slots";
  expectWholeLine();
  std::vector<unsigned> shown = items();
  EXPECT_EQ(loop->realIndex(), int(*std::max_element(shown.begin(), shown.end())));
  dragForward({-300, -300, -300, -300});
  settle();
  expectWholeLine();
}

TEST_P(InfinityLoopTest, AutoMoveToJumpsBeforeAndAfterTheCurrentItem) {
  loop->SetAmount(100);
  std::vector<UIntList> reported;
  loop->onAutoMoveTo().AddListener([&](UIntList l) { reported.push_back(l); });
  struct Jump {
    int index;
    std::vector<unsigned> items;
    int realIndex;
    int slots;  // how far the content moved
  };
  const Jump jumps[] = {
      {12, {15, 16, 12, 13, 14}, 16, 12},
      {3, {5, 6, 7, 3, 4}, 7, 3},           // before the current item
      {500, {95, 96, 97, 98, 99}, 99, 96},  // past the end: the view ends at the last item
      {-3, {0, 1, 2, 3, 4}, 4, 0},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.index);
    loop->AutoMoveTo(j.index);
    EXPECT_EQ(items(), j.items);
    EXPECT_EQ(loop->realIndex(), j.realIndex);
    EXPECT_FLOAT_EQ(scrolled(), float(100 * j.slots));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().get(), loop->realIndices().get()) << "the component's own list";
    frame();
    EXPECT_TRUE(moves.empty()) << "the view's change after the jump moves nothing";
    expectWholeLine();
  }
  // Scrolling on from a jump: the cells before come back with their items.
  loop->AutoMoveTo(12);
  dragForward({-150});
  EXPECT_EQ(moves, (Moves{{1, 11}, {0, 10}}));
  expectWholeLine();
}

TEST_P(InfinityLoopTest, FewerItemsThanCellsHideTheRestAndDoNotScroll) {
  loop->SetAmount(3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cell(i)->gameObject()->activeSelf(), i < 3) << i;
  Vector2 size = view.content->sizeDelta();
  EXPECT_FLOAT_EQ(vertical() ? size.y : size.x, 400) << "the view's length";
  dragForward({150});
  settle();
  dragForward({-150});
  settle();
  EXPECT_TRUE(moves.empty());
  expectWholeLine();
  // More items again: every cell is back, from the start.
  loop->SetAmount(10);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(cell(i)->gameObject()->activeSelf()) << i;
  expectWholeLine();
  dragForward({150});
  EXPECT_EQ(moves, (Moves{{0, 5}}));
}

using InfinityLoopSetUpTest = test::EngineTest;

TEST_F(InfinityLoopSetUpTest, MissingPiecesAndStrangersAreReported) {
  std::vector<std::string> errors;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error || t == LogType::Exception) errors.push_back(m);
  });
  Canvas* canvas = test::makeCanvas(600, 600);
  struct Case {
    bool scroll, grid, fitter;
    std::string error;
  };
  const Case cases[] = {
      {false, true, true, "Failed to set up endless list 'Content': its parent's parent has no ScrollRect"},
      {true, false, true, "Failed to set up endless list 'Content': it has no GridLayoutGroup"},
      {true, true, false, "Failed to set up endless list 'Content': it has no ContentSizeFitter"},
  };
  for (const Case& c : cases) {
    errors.clear();
    ScrollRect* scroll = nullptr;
    test::ScrollView v = test::makeScrollView(canvas, {100, 400}, {100, 100}, &scroll);
    if (!c.scroll) Object::DestroyImmediate(scroll);
    if (c.grid) v.content->gameObject()->AddComponent<GridLayoutGroup>();
    if (c.fitter) v.content->gameObject()->AddComponent<ContentSizeFitter>();
    auto* loop = v.content->gameObject()->AddComponent<CInfinityLoopComponent>();
    frames(1);
    EXPECT_FALSE(loop->hasInit());
    ASSERT_FALSE(errors.empty()) << c.error;
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    Object::DestroyImmediate(v.view->gameObject());
  }
  // A child that came after set-up keeps its place on a reset, and says so.
  errors.clear();
  ScrollRect* scroll = nullptr;
  test::ScrollView v = test::makeScrollView(canvas, {100, 400}, {100, 100}, &scroll);
  v.content->gameObject()->AddComponent<GridLayoutGroup>()->setConstraint(
      GridLayoutGroup::Constraint::FixedColumnCount);
  v.content->gameObject()->AddComponent<ContentSizeFitter>();
  test::makeChild<Image>(v.content, {0, 0, 10, 10}, "Cell");
  auto* loop = v.content->gameObject()->AddComponent<CInfinityLoopComponent>();
  frames(1);
  auto* late = test::makeChild<Image>(v.content, {7, 7, 10, 10}, "Late");
  loop->Clear();
  EXPECT_EQ(errors, (std::vector<std::string>{"mChildsAnchoredPosition no contain Late"}));
  EXPECT_EQ(late->rectTransform()->anchoredPosition(), (Vector2{7, 7}));
  EXPECT_THROW(loop->SetAmount(-1), std::runtime_error);
  Log::unsubscribe(id);
}

}  // namespace
}  // namespace korva::host
