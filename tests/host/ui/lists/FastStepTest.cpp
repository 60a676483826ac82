// The fast scroll step against the walk over every item: two views with the same settings replay the same
// seeded random sequence of scroll jumps (more than a screen either way, to both ends, small moves) and
// layouts (other counts, the same count), one stepping fast, one walking every item. Every callback (with
// the cell it got, cells named by the order they were made), the items bound and the cells made must match
// after every step; the check inside each fast step compares it with the full walk too.
#include <gtest/gtest.h>

#include <random>

#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

using Strings = std::vector<std::string>;

// Drives pairs of list views through the same random steps and fails at the first step where they
// differ. For each configuration one view steps normally and its twin is switched to the full walk
// before Init. Each step draws its action once from a seeded generator and applies it to both
// views, then compares the recorded callbacks, the bindings and the number of cells made. The
// offset and the content's length are read from the first view alone, which holds as long as the
// two have agreed so far. That is why the comparisons are ASSERTs: after a difference, later steps
// would mean nothing.
struct Config {
  const char* name;
  Scroll_Direction dir;
  int row;
  // Goes to both m_RowSpacing and m_ColSpacing in the first two tests, but to m_RowSpacing alone
  // for the tips.
  float spacing;
  Vector2 cell;
  // The generator gives the same numbers for the same seed, so a failing step number can be
  // reached again. Adding or reordering a draw changes all the steps after it.
  unsigned seed;
};

// The base's constructor turns on the check inside the fast steps, and its destructor fails the
// test if the count of mismatches has grown. A test can therefore fail there even when the two
// views agree.
class FastStepTest : public ListTest {};

TEST_F(FastStepTest, LoopViewsStepLikeTheFullWalk) {
  const Config configs[] = {
      {"vertical list", Scroll_Direction::Vertical, 1, 0, {100, 30}, 1},
      {"vertical grid", Scroll_Direction::Vertical, 3, 2, {30, 30}, 2},
      {"horizontal grid", Scroll_Direction::Horizontal, 2, 5, {25, 40}, 3},
      {"spaced list", Scroll_Direction::Vertical, 1, 7, {100, 13}, 4},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    // The two views stand side by side without overlapping, and each rig numbers cells by its own
    // first sight. Equal names thus mean that both views made and reused their cells in the same
    // order.
    ListRig<UILoopScrollView> lists[2] = {
        makeList<UILoopScrollView>(c.dir, {-100, 0}, {100, 100}, c.cell, "fast"),
        makeList<UILoopScrollView>(c.dir, {100, 0}, {100, 100}, c.cell, "full")};
    lists[1].view->setFullWalk(true);
    for (auto& l : lists) {
      l.view->m_Row = c.row;
      l.view->m_RowSpacing = l.view->m_ColSpacing = c.spacing;
      l.view->Init(l.record());
    }
    std::mt19937 random(c.seed);
    int count = 200;
    for (auto& l : lists) l.view->ShowList(count);
    for (int step = 0; step < 400; ++step) {
      // Gives 0..n-1. n must be above 0, since a remainder by zero is undefined, hence the
      // std::max(end, 1.f) where a length is passed.
      auto pick = [&](int n) { return int(random() % unsigned(n)); };
      float length = (c.dir == Scroll_Direction::Vertical ? c.cell.y : c.cell.x) + c.spacing;
      // Lines are rounded up, and the view's 100 is taken off. For 200 items in rows of 3 with 32
      // a line: 67 x 32 - 100 = 2044. A list shorter than the view gives a negative end.
      float end = length * float((count + c.row - 1) / c.row) - 100;
      // Out of ten draws, one is a layout, one the start, one the end, three are jumps and four
      // are small moves.
      int kind = pick(10);
      float scrolled = 0;  // how far from the start
      bool relayout = false;
      if (kind == 0) {
        count = pick(3) == 0 ? count : pick(400);  // another count, or the same
        relayout = true;
      } else if (kind == 1) {
        scrolled = 0;
      } else if (kind == 2) {
        scrolled = end;
      } else if (kind < 6) {
        scrolled = float(pick(int(std::max(end, 1.f))));  // a jump anywhere, often more than a screen
      } else {
        // A horizontal list's offset is negative, so abs() turns it back into a distance. The move
        // is -30..30 and may pass either end a little.
        scrolled = std::abs(lists[0].offset()) + float(pick(61) - 30);
      }
      // The content moves up for a vertical list, left for a horizontal one.
      float offset = c.dir == Scroll_Direction::Vertical ? scrolled : -scrolled;
      for (auto& l : lists) {
        if (relayout) {
          l.view->ShowList(count);
        } else {
          l.setOffset(offset);
          // No frame runs in this loop, so the step is called by hand once the offset is set.
          l.view->UpdateCheck();
        }
      }
      ASSERT_EQ(lists[0].take(), lists[1].take()) << "step " << step;
      ASSERT_EQ(lists[0].bound(), lists[1].bound()) << "step " << step;
      ASSERT_EQ(lists[0].view->cellsMade(), lists[1].view->cellsMade()) << "step " << step;
    }
    // The next configuration puts its pair in the same two places on the same canvas.
    for (auto& l : lists) Object::DestroyImmediate(l.view->gameObject());
  }
}

TEST_F(FastStepTest, ExpandableGroupsStepLikeTheFullWalk) {
  const Config configs[] = {
      {"vertical groups", Scroll_Direction::Vertical, 1, 2, {100, 30}, 11},
      {"vertical grid groups", Scroll_Direction::Vertical, 3, 1, {30, 25}, 12},
      {"horizontal groups", Scroll_Direction::Horizontal, 2, 3, {30, 40}, 13},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    using E = ExpandLoopScrollView;
    ListRig<E> lists[2] = {makeList<E>(c.dir, {-100, 0}, {100, 100}, c.cell, "fast"),
                           makeList<E>(c.dir, {100, 0}, {100, 100}, c.cell, "full")};
    lists[1].view->setFullWalk(true);
    for (auto& l : lists) {
      addHeader(l, c.dir == Scroll_Direction::Vertical ? Vector2{100, 20} : Vector2{20, 100});
      l.view->m_Row = c.row;
      l.view->m_RowSpacing = l.view->m_ColSpacing = c.spacing;
      l.view->m_IsExpand = true;
      // Headers and cells share the rig's numbering here, and a header's own callback has no cell
      // and records "none".
      l.view->Init([&l](GameObject* h, GameObject* cell, int g, int j) {
        l.calls.push_back(l.id(h) + "/" + l.id(cell) + ":" + std::to_string(g) + "," + std::to_string(j));
      });
    }
    std::mt19937 random(c.seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Makes 1 to 40 groups of 0 to 11 cells, such as "0|7|11". A quarter of the draws force a 0,
    // so that empty groups, which are headers without a block of cells, come up often.
    auto counts = [&] {
      std::string text;
      int groups = 1 + pick(40);
      for (int g = 0; g < groups; ++g) text += (g ? "|" : "") + std::to_string(pick(4) == 0 ? 0 : pick(12));
      return text;
    };
    std::string text = counts();
    for (auto& l : lists) l.view->ShowList(std::string_view(text));
    for (int step = 0; step < 400; ++step) {
      int kind = pick(12);
      auto& infos = lists[0].view->expandInfos();
      // Read from the content at each step, since opening or closing a group changes the length
      // without a new layout.
      float end = (c.dir == Scroll_Direction::Vertical ? lists[0].content->sizeDelta().y
                                                       : lists[0].content->sizeDelta().x) -
                  100;
      float scrolled = 0;
      if (kind == 0) {
        text = pick(3) == 0 ? text : counts();
        for (auto& l : lists) l.view->ShowList(std::string_view(text));
      } else if (kind < 3 && !infos.empty()) {
        // OnClickExpand counts groups from 1, hence the 1 added to the draw.
        int g = 1 + pick(int(infos.size()));
        for (auto& l : lists) l.view->OnClickExpand(g);
      } else {
        if (kind == 3)
          scrolled = 0;
        else if (kind == 4)
          scrolled = end;
        else if (kind < 9)
          scrolled = float(pick(int(std::max(end, 1.f))));
        else
          scrolled = std::abs(lists[0].offset()) + float(pick(61) - 30);
        for (auto& l : lists) {
          l.setOffset(c.dir == Scroll_Direction::Vertical ? scrolled : -scrolled);
          l.view->UpdateCheck();
        }
      }
      ASSERT_EQ(lists[0].take(), lists[1].take()) << "step " << step;
      ASSERT_EQ(lists[0].view->cellsMade(), lists[1].view->cellsMade()) << "step " << step;
      // Compares each cell of each group, closed groups included. A cell without an object gives
      // "none" on both sides, so one that is bound in a single view shows up.
      for (size_t g = 0; g < infos.size(); ++g)
        for (size_t j = 0; j < infos[g].cellInfos.size(); ++j)
          ASSERT_EQ(lists[0].id(infos[g].cellInfos[j].obj.get()),
                    lists[1].id(lists[1].view->expandInfos()[g].cellInfos[j].obj.get()))
              << "step " << step << ", group " << g << ", cell " << j;
    }
    for (auto& l : lists) Object::DestroyImmediate(l.view->gameObject());
  }
}

TEST_F(FastStepTest, TipsClicksAndStepsLikeTheFullWalk) {
  const Config configs[] = {
      {"tips list", Scroll_Direction::Vertical, 1, 2, {100, 30}, 21},
      {"tips grid", Scroll_Direction::Vertical, 4, 3, {25, 20}, 22},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    using T = ExpandTipsLoopScrollView;
    ListRig<T> lists[2] = {makeList<T>(c.dir, {-100, 0}, {100, 100}, c.cell, "fast"),
                           makeList<T>(c.dir, {100, 0}, {100, 100}, c.cell, "full")};
    lists[1].view->setFullWalk(true);
    for (auto& l : lists) {
      // The panel is added after the cell template, which therefore stays the content's first
      // child.
      l.view->m_ExpandTips = korva::test::makeChild<Image>(l.content, {0, 0, 100, 45}, "Tips")->gameObject();
      l.view->m_Row = c.row;
      l.view->m_RowSpacing = c.spacing;
      l.view->m_TipsSpacing = 6;  // more than the gap: rows below the panel reach past E + T
      l.view->Init(l.record(), l.record("click "));
    }
    std::mt19937 random(c.seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int count = 150;
    for (auto& l : lists) l.view->ShowList(count);
    for (int step = 0; step < 400; ++step) {
      int kind = pick(10);
      float end = lists[0].content->sizeDelta().y - 100;
      if (kind == 0) {
        count = pick(3) == 0 ? count : pick(300);
        for (auto& l : lists) l.view->ShowList(count);
      } else if (kind < 5) {
        // Only a bound item has an object to click. An empty list has none, and the step is then
        // skipped, as pick(0) would divide by zero.
        std::vector<int> bound;
        for (size_t i = 0; i < lists[0].view->cellInfos().size(); ++i)
          if (lists[0].view->cellInfos()[i].obj) bound.push_back(int(i));
        if (bound.empty()) continue;
        int i = bound[size_t(pick(int(bound.size())))];
        // Each view gets its own object for the same item. The comparison of bound() after the
        // step before ensures that the second view has one there too.
        for (auto& l : lists) l.view->OnClickCell(l.view->cellInfos()[size_t(i)].obj.get());
      } else {
        float scrolled = kind == 5 ? 0 : kind == 6 ? end : float(pick(int(std::max(end, 1.f))));
        for (auto& l : lists) {
          l.setOffset(scrolled);
          l.view->UpdateCheck();
        }
      }
      ASSERT_EQ(lists[0].take(), lists[1].take()) << "step " << step;
      ASSERT_EQ(lists[0].bound(), lists[1].bound()) << "step " << step;
      ASSERT_EQ(lists[0].view->cellsMade(), lists[1].view->cellsMade()) << "step " << step;
    }
    for (auto& l : lists) Object::DestroyImmediate(l.view->gameObject());
  }
}

}  // namespace
}  // namespace korva::host::test
