// UILoopScrollView on a real scroll container: layout, recycling while scrolling (by touches and by the
// normalised position), clicks, arrows, set-up and its errors. The view is 100x100 at the screen's centre
// (screen x 150..250, y 100..200), cells 100x30, so rows at offset 0 are visible while their top lies
// within 30 above and 100 below the view's top.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

using Strings = std::vector<std::string>;
using V = UILoopScrollView;

// Runs a UILoopScrollView through layouts, scrolling, taps and misuse, and checks the log of its
// callbacks. The rig logs "c1:2" when cell 1 is given item 2; c0 is the template and the cells
// made later count up from there, so the log shows which cell was reused. take() hands over what
// was logged since the last take, so tests call it to drop calls they do not check. bound() lists
// the items that have a cell now.
class LoopScrollViewTest : public ListTest {
 protected:
  LoopScrollViewTest() : rig(makeList<V>(Scroll_Direction::Vertical)) {
    rig.view->Init(rig.record(), rig.record("click "));
    // The scroll container reports changes only after its first frame, so this one lets a test
    // scroll at once.
    frames(1);
  }
  ListRig<V> rig;
};

TEST_F(LoopScrollViewTest, ALayoutBindsTheVisibleItemsStartingWithTheTemplateAndZeroItemsFreeEveryCell) {
  rig.view->ShowList(10);
  // Rows start at 0, 30, 60 and 90, all above the view's lower edge at 100; row 4 would start at
  // 120.
  EXPECT_EQ(rig.take(), (Strings{"c0:1", "c1:2", "c2:3", "c3:4"}))
      << "rows 0..3 are in view, the template first";
  EXPECT_EQ(rig.content->sizeDelta().y, 300) << "10 rows of 30";
  EXPECT_EQ(rig.view->cellInfos()[3].obj->name(), "3");
  EXPECT_EQ(rig.view->cellInfos()[9].pos, (Vector3{0, -270, 0}));
  // Init had put the template in the pool, and the layout took it out for item 1.
  EXPECT_EQ(rig.view->poolCount(), 0);

  rig.view->ShowList(0);
  EXPECT_TRUE(rig.take().empty()) << "no callback for an empty list";
  EXPECT_EQ(rig.view->poolCount(), 4) << "every cell back in the pool";
  EXPECT_EQ(rig.content->sizeDelta().y, 100) << "the content takes the view's size";
  EXPECT_FALSE(rig.cell->activeSelf());

  rig.view->ShowList(1);
  // The pool works as a stack: c3, which item 4 gave back last, serves item 1.
  EXPECT_EQ(rig.take(), (Strings{"c3:1"})) << "last returned, first taken";
  // The template is not counted: c1, c2 and c3 were made.
  EXPECT_EQ(rig.view->cellsMade(), 3);
}

TEST_F(LoopScrollViewTest, TheSameCountKeepsTheOffsetAndAnotherCountReturnsToTheStart) {
  rig.view->ShowList(10);
  rig.take();
  // The content is 300 long in a view of 100, so 200 can scroll. Vertical position 1 is the top,
  // hence 45 / 200 taken off 1.
  rig.scroll->setVerticalNormalizedPosition(1 - 45.f / 200);  // offset 45: rows 1..4 in view
  frames(1);
  EXPECT_FLOAT_EQ(rig.offset(), 45);
  // Row 0 now starts 45 above the view, past the 30 allowed, and row 4 starts at 120 - 45 = 75.
  // Row 0's cell is freed first, so no new one is made.
  EXPECT_EQ(rig.take(), (Strings{"c0:5"}))
      << "row 0 left (its cell, the template, went to the pool), row 4 came";
  rig.view->ShowList(10);
  EXPECT_FLOAT_EQ(rig.offset(), 45);
  EXPECT_EQ(rig.take(), (Strings{"c1:2", "c2:3", "c3:4", "c0:5"}))
      << "one callback per visible item, cells kept";
  rig.view->ShowList(12);
  EXPECT_FLOAT_EQ(rig.offset(), 0);
  EXPECT_EQ(rig.take(), (Strings{"c4:1", "c1:2", "c2:3", "c3:4"}))
      << "in item order: item 1 comes into view before item 5 gives its cell back, so a new cell is made";
  // c0 is missing because item 5 gave it up once the list was back at the start.
  EXPECT_EQ(rig.bound(), (Strings{"1=c4", "2=c1", "3=c2", "4=c3"}));
}

TEST_F(LoopScrollViewTest, ItemsThatScrollOutAndBackInAreBoundAgainAndItemsThatStayAreLeftAlone) {
  rig.view->ShowList(20);
  rig.take();
  // Drag the content up by 90 pixels, 30 a frame: one step per frame.
  drag({200, 150}, {0, 90});
  EXPECT_FLOAT_EQ(rig.offset(), 90);
  // At offset 30 row 0 is exactly 30 above and still counts as visible, so row 4, now at 90, needs
  // the new cell c4. At 60 row 0 leaves and row 5 takes c0; at 90 row 1 leaves and row 6 takes c1.
  EXPECT_EQ(rig.take(), (Strings{"c4:5", "c0:6", "c1:7"}))
      << "row 0 stays in view at offset 30; rows 0 and 1 give their cells to rows 5 and 6; items 3 and 4 "
         "stay";
  EXPECT_EQ(rig.bound(), (Strings{"3=c2", "4=c3", "5=c4", "6=c0", "7=c1"}));
  drag({200, 150}, {0, -90});
  EXPECT_FLOAT_EQ(rig.offset(), 0);
  // At offset 60 row 1 is back at 30 above and is bound before row 6, now at 120, lets go of c1.
  // At 30 row 0 finds c1 in the pool.
  EXPECT_EQ(rig.take(), (Strings{"c5:2", "c1:1"}))
      << "scrolling back, item 2 comes into view before item 7 leaves it: a new cell";
  EXPECT_EQ(rig.bound(), (Strings{"1=c1", "2=c5", "3=c2", "4=c3"}));
  EXPECT_EQ(rig.view->cellsMade(), 5);
}

TEST_F(LoopScrollViewTest, AClickReportsTheItemTheCellShowsNow) {
  rig.view->ShowList(20);
  rig.take();
  // The view's top edge is at y 200, so 185 lies 15 down, halfway into the first row.
  tap({200, 185});  // the top row
  EXPECT_EQ(rig.take(), (Strings{"click c0:1"}));
  // Twenty rows make 600, of which 500 can scroll.
  rig.scroll->setVerticalNormalizedPosition(1 - 120.f / 500);  // offset 120: rows 4..7
  frames(1);
  rig.take();
  tap({200, 185});
  // Items 1, 2 and 3 leave in that order, so c2 lies on top of the pool for item 5, c1 comes next
  // for item 6 and c0 for item 7. Item 4, exactly 30 above the view, keeps c3.
  EXPECT_EQ(rig.take(), (Strings{"click c2:5"})) << "the cell that showed item 3 shows item 5 now";
  rig.view->OnClickCell(rig.cell);
  EXPECT_EQ(rig.take(), (Strings{"click c0:7"}));
}

TEST_F(LoopScrollViewTest, ASecondInitOnlyReplacesTheCallbacks) {
  rig.view->ShowList(5);
  rig.take();
  rig.view->Init(rig.record("new "));
  EXPECT_EQ(rig.view->poolCount(), 0) << "the template is not pooled again";
  rig.view->UpdateList();
  EXPECT_EQ(rig.take(), (Strings{"new c0:1", "new c1:2", "new c2:3", "new c3:4"}));
  tap({200, 185});
  EXPECT_TRUE(rig.take().empty()) << "the click callback not passed again is none";
  rig.view->UpdateCell(2);
  EXPECT_EQ(rig.take(), (Strings{"new c1:2"}));
  rig.view->UpdateCell(5);
  // Its row starts at 120, below the view; the index is valid, so the call does nothing and does
  // not throw.
  EXPECT_TRUE(rig.take().empty()) << "item 5 has no cell";
  rig.view->DisposeAll();
  rig.view->UpdateList();
  // After DisposeAll the update still runs without an error, but there is no callback left to
  // report to.
  EXPECT_TRUE(rig.take().empty());
}

TEST_F(LoopScrollViewTest, GridsFillALineAcrossTheListAxisFirst) {
  struct Case {
    Scroll_Direction dir;
    int row;
    float spacing;
    int count;
    int item;  // 1-based
    Vector3 pos;
    float length;  // the list's length on its axis
  };
  const Case cases[] = {
      {Scroll_Direction::Vertical, 3, 2, 7, 7, {0, -64, 0}, 96},  // 3 lines of 30 + 2; item 7 alone in line 3
      {Scroll_Direction::Vertical, 3, 2, 7, 6, {64, -32, 0}, 96},     // column 2 of line 2 (cells 30 wide)
      {Scroll_Direction::Horizontal, 2, 4, 5, 4, {34, -34, 0}, 102},  // top to bottom, then the next column
      {Scroll_Direction::Horizontal, 2, 4, 5, 5, {68, 0, 0}, 102},
  };
  for (const Case& c : cases) {
    auto grid = makeList<V>(c.dir, {100, 0}, {100, 100}, {30, 30}, "grid");
    grid.view->m_Row = c.row;
    (c.dir == Scroll_Direction::Vertical ? grid.view->m_RowSpacing : grid.view->m_ColSpacing) = c.spacing;
    grid.view->Init(grid.record());
    grid.view->ShowList(c.count);
    EXPECT_EQ(grid.view->cellInfos()[size_t(c.item - 1)].pos, c.pos) << "item " << c.item;
    Vector2 size = grid.content->sizeDelta();
    // The content is never shorter than the view, so the 96 long list gets 100.
    EXPECT_EQ(c.dir == Scroll_Direction::Vertical ? size.y : size.x, std::max(c.length, 100.f));
    Object::DestroyImmediate(grid.view->gameObject());
  }
}

TEST_F(LoopScrollViewTest, ArrowsPointToWhatLiesOutOfViewInBothDirections) {
  struct Case {
    Scroll_Direction dir;
    int count;
    float normalised;
    bool first, end;
  };
  // Cells 100x30 (vertical) or 30x100 (horizontal): 4 items are 120 long, 20 more than the view.
  const Case cases[] = {
      {Scroll_Direction::Vertical, 10, 1, false, true},  // at the start (the top)
      {Scroll_Direction::Vertical, 10, 0.5f, true, true},
      {Scroll_Direction::Vertical, 10, 0, true, false},    // at the end
      {Scroll_Direction::Horizontal, 10, 0, false, true},  // at the start (the left)
      {Scroll_Direction::Horizontal, 10, 0.5f, true, true},
      {Scroll_Direction::Horizontal, 10, 1, true, false},
      {Scroll_Direction::Vertical, 4, 0.5f, true, true},    // 20 over: shown
      {Scroll_Direction::Vertical, 3, 0.5f, false, false},  // 90 long: nothing to point at
  };
  for (const Case& c : cases) {
    bool vertical = c.dir == Scroll_Direction::Vertical;
    auto list =
        makeList<V>(c.dir, {100, 0}, {100, 100}, vertical ? Vector2{100, 30} : Vector2{30, 100}, "arrows");
    // Plain objects are enough here, as the test reads nothing but whether each is active.
    list.view->m_PointingFirstArrow = GameObject::Create("first");
    list.view->m_PointingEndArrow = GameObject::Create("end");
    list.view->Init(list.record());
    list.view->ShowList(c.count);
    frames(1);  // the container's first frame: it reports changes from the next on
    // The two axes run opposite ways: the start of the list is 1 on the vertical axis and 0 on the
    // horizontal one.
    if (vertical)
      list.scroll->setVerticalNormalizedPosition(c.normalised);
    else
      list.scroll->setHorizontalNormalizedPosition(c.normalised);
    frames(1);
    std::string what =
        std::string(vertical ? "vertical" : "horizontal") + " at " + std::to_string(c.normalised);
    EXPECT_EQ(list.view->m_PointingFirstArrow->activeSelf(), c.first) << what;
    EXPECT_EQ(list.view->m_PointingEndArrow->activeSelf(), c.end) << what;
    Object::DestroyImmediate(list.view->gameObject());
  }
}

TEST_F(LoopScrollViewTest, ACountGivenAsTextLaysOutThatMany) {
  rig.view->ShowList(std::string_view("6"));
  EXPECT_EQ(rig.view->cellInfos().size(), 6u);
  // Six items are laid out, but only the four in view are reported.
  EXPECT_EQ(rig.take().size(), 4u);
}

TEST_F(LoopScrollViewTest, MisuseIsAnErrorThatChangesNothing) {
  // The fixture's own list has had its Init already, so the calls made too early need a list of
  // their own.
  auto fresh = makeList<V>(Scroll_Direction::Vertical, {100, 0}, {100, 100}, {100, 30}, "fresh");
  EXPECT_THROW(fresh.view->ShowList(3), std::logic_error) << "ShowList before Init";
  fresh.view->Init(fresh.record());
  EXPECT_THROW(fresh.view->UpdateList(), std::logic_error) << "UpdateList before a layout";
  rig.view->ShowList(5);
  rig.take();
  // Items count from 1, so with five laid out both 0 and 6 fall just outside the range.
  EXPECT_THROW(rig.view->UpdateCell(0), std::out_of_range);
  EXPECT_THROW(rig.view->UpdateCell(6), std::out_of_range);
  EXPECT_THROW(rig.view->ShowList(-1), std::invalid_argument);
  // Several counts joined by a bar suit the view with groups; this one takes a single number.
  EXPECT_THROW(rig.view->ShowList(std::string_view("3|4")), std::invalid_argument);
  rig.view->m_Row = 0;
  EXPECT_THROW(rig.view->ShowList(5), std::invalid_argument) << "no division by zero";
  // The layout of five stands after all the refused calls, and none of them reached a callback.
  EXPECT_EQ(rig.view->cellInfos().size(), 5u);
  EXPECT_TRUE(rig.take().empty());
  rig.view->m_Row = 1;
  rig.view->cellInfos()[0].obj->setName("x");
  // The view reads a cell's item from its name, so a name that is not a number cannot be resolved.
  EXPECT_THROW(rig.view->UpdateCell(1), std::invalid_argument) << "a cell renamed by a script";

  auto bare = makeList<V>(Scroll_Direction::Vertical, {100, 0}, {100, 100}, {100, 30}, "bare");
  // The button has to go before Init, which is where the template is checked.
  Object::DestroyImmediate(bare.cell->GetComponent<Button>());
  EXPECT_THROW(bare.view->Init(bare.record()), std::runtime_error) << "the template must carry a button";
}

}  // namespace
}  // namespace korva::host::test
