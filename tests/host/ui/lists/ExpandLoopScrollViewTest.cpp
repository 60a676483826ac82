// ExpandLoopScrollView on a real scroll container: groups laid out from "|"-separated counts, headers
// that expand and collapse their groups (by taps and from scripts), backgrounds, the content's length and
// the recycling of the expanded groups' cells. Headers are 100x20 with a "background" child, cells 50x30,
// the gap 2, the view 100x100 at the screen's centre (its top at screen y 200).
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/ui/lists/ExpandLoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

using Strings = std::vector<std::string>;
using V = ExpandLoopScrollView;

// Builds a vertical list with a header and a cell template, then checks the exact order of its
// callbacks together with the layout numbers. Item, click and header-button callbacks all append
// to the one list of strings in the rig, and take() empties it, so a test that skips a take() sees
// earlier calls too. Headers get their names from a map apart from the cells' one, in both cases
// by first sight. Groups count from 1 in callbacks and in OnClickExpand, but from 0 in
// expandInfos().
class ExpandTest : public ListTest {
 protected:
  ExpandTest() : rig(makeList<V>(Scroll_Direction::Vertical, {0, 0}, {100, 100}, {50, 30})) {
    headerTemplate = addHeader(rig, {100, 20});
    rig.view->m_RowSpacing = 2;
    rig.view->m_BackgroundMargin = 4;
    rig.view->Init(record(""), record("click "), [this](int g, bool expanded, GameObject* h) {
      rig.calls.push_back("button " + std::to_string(g) + (expanded ? "+" : "-") + " " + headerId(h));
    });
    frames(1);
  }
  // One recorder serves headers and cells: a header's own callback comes with a null cell and cell
  // number -1, which reads "h0/none:1,-1".
  V::ExpandCallBack record(std::string what) {
    return [this, what](GameObject* header, GameObject* cell, int g, int j) {
      rig.calls.push_back(what + headerId(header) + "/" + (cell ? rig.id(cell) : "none") + ":" +
                          std::to_string(g) + "," + std::to_string(j));
    };
  }
  // Headers by the order they were first seen (h0 is the template).
  std::string headerId(const GameObject* h) {
    // headers.size() is read before the insertion, so the first header gets 0, and a known header
    // keeps its number. A test that wants the template to be h0 must call this before its first
    // layout.
    auto [it, fresh] = headers.try_emplace(h, int(headers.size()));
    return "h" + std::to_string(it->second);
  }
  float y(const GameObject* go) const {
    return static_cast<RectTransform*>(go->transform())->anchoredPosition().y;
  }
  float contentLength() const { return rig.content->sizeDelta().y; }
  // Takes the group's index from 0 and finds the child through the group's present header, so it
  // measures the right object even after a layout has dealt the headers out differently.
  float backgroundHeight(int g) const {
    return static_cast<RectTransform*>(
               rig.view->expandInfos()[size_t(g)].button->transform()->Find("background"))
        ->sizeDelta()
        .y;
  }
  ListRig<V> rig;
  GameObject* headerTemplate = nullptr;
  std::map<const GameObject*, int> headers;
};

TEST_F(ExpandTest, CollapsedGroupsShowTheirHeadersOnly) {
  headerId(headerTemplate);
  rig.view->ShowList(std::string_view("3|0|2"));
  EXPECT_EQ(rig.take(), (Strings{"h0/none:1,-1", "h1/none:2,-1", "h2/none:3,-1"}))
      << "the template is the first header";
  EXPECT_EQ(contentLength(), 66) << "(2 + 20) x 3";
  // With g = 2 this is 20 x 2 + 2 x 3 = 46: a gap lies above each header, the first included.
  EXPECT_EQ(y(rig.view->expandInfos()[2].button.get()), -(40 + 6)) << "B g + S (g + 1)";
  EXPECT_EQ(rig.view->poolCount(), 1) << "no cell taken";
  EXPECT_EQ(rig.cell->transform()->GetSiblingIndex(), 3) << "the headers were moved in front of the cells";
}

TEST_F(ExpandTest, ExpandingMovesTheFollowingHeadersAndStretchesTheBackground) {
  headerId(headerTemplate);
  rig.view->ShowList(std::string_view("3|0|2"));
  rig.take();
  // Content y is 200 - 188 = 12, inside the first header's 2..22.
  tap({175, 188});  // the first header
  EXPECT_EQ(rig.take(), (Strings{"h0/c0:1,1", "h0/c1:1,2", "h0/c2:1,3", "h0/none:1,-1", "button 1+ h0"}))
      << "new cells with their callbacks, the header's callback, then the group-button callback";
  EXPECT_EQ(contentLength(), 66 + 96) << "grown by the group's block: 3 x (30 + 2)";
  EXPECT_EQ(y(rig.view->expandInfos()[1].button.get()), -(20 + 4 + 96));
  EXPECT_EQ(y(rig.view->expandInfos()[2].button.get()), -(40 + 6 + 96));
  // 22 for the first gap and header, 2 for the gap under it, 64 for two lines of 32. The third
  // cell spans 88..118, so it still cuts into the view and gets an object.
  EXPECT_EQ(rig.view->expandInfos()[0].cellInfos[2].pos, (Vector3{0, -(64 + 2 + 22), 0}));
  EXPECT_EQ(backgroundHeight(0), 20 + 96 + 4) << "origin + block + margin";

  rig.view->OnClickExpand(3);  // from a script: no group-button callback
  EXPECT_EQ(rig.take(), (Strings{"h2/none:3,-1"})) << "group 3's cells lie below the view";
  EXPECT_EQ(contentLength(), 66 + 96 + 64);
  rig.view->OnClickExpand(2);
  EXPECT_EQ(rig.take(), (Strings{"h1/none:2,-1"}));
  EXPECT_EQ(backgroundHeight(1), 20)
      << "an empty group's vertical background keeps its size (0 is not above 3)";
  EXPECT_EQ(contentLength(), 66 + 96 + 64);

  // With group 1 closed, header 3 is back at 46..66 and its cells start at 68 and 100. The second
  // is bound although it only touches the view's lower edge. c2 comes before c1 because the cell
  // given back last is taken first.
  tap({175, 188});
  EXPECT_EQ(rig.take(), (Strings{"h2/c2:3,1", "h2/c1:3,2", "h0/none:1,-1", "button 1- h0"}))
      << "closing group 1 brings group 3's cells into view: they take the cells group 1 gave back";
  EXPECT_EQ(contentLength(), 66 + 64);
  EXPECT_EQ(backgroundHeight(0), 20);
  EXPECT_EQ(y(rig.view->expandInfos()[2].button.get()), -46) << "back in place";
  EXPECT_EQ(rig.view->expandInfos()[2].cellInfos[1].pos.y, -(32 + 2 + 66));
}

TEST_F(ExpandTest, ALayoutOfTheSameGroupsKeepsTheirStatesAndSizesEveryBackground) {
  headerId(headerTemplate);
  rig.view->ShowList(std::string_view("2|2"));
  rig.view->OnClickExpand(1);
  EXPECT_EQ(backgroundHeight(0), 20 + 64 + 4);
  rig.take();
  // h0 was stretched to 88 for group 1 and now serves the closed group 2, so the layout has to
  // shrink its background to 20 as well as stretch h1's.
  rig.view->ShowList(std::string_view("2|2"));
  EXPECT_EQ(rig.take(), (Strings{"h1/c1:1,1", "h1/c0:1,2", "h1/none:1,-1", "h0/none:2,-1"}))
      << "the pool hands the headers back the other way round";
  EXPECT_TRUE(rig.view->expandInfos()[0].isExpand);
  EXPECT_EQ(backgroundHeight(0), 20 + 64 + 4)
      << "group 1's header now is h1: its background follows the group";
  EXPECT_EQ(backgroundHeight(1), 20);
  EXPECT_EQ(contentLength(), 44 + 64);
  rig.view->ShowList(std::string_view("2|2|2"));
  EXPECT_FALSE(rig.view->expandInfos()[0].isExpand) << "another number of groups starts from m_IsExpand";
  EXPECT_EQ(contentLength(), 66) << "the content follows the new groups";
}

TEST_F(ExpandTest, BlocksOfGridGroupsCountTheirOwnLines) {
  rig.view->m_Row = 2;
  rig.view->m_IsExpand = true;
  rig.view->ShowList(std::string_view("1|1|1"));
  const auto& infos = rig.view->expandInfos();
  EXPECT_EQ(infos[1].cellInfos[0].pos.y, -(2 + 44 + 32));
  // Each group's single cell takes a whole line of two places. Counting the two cells above as one
  // shared line would put this header at -78, right on group 2's cell. Rounding up per group gives
  // -110, just under that cell's end at -108.
  EXPECT_EQ(y(infos[2].button.get()), -(40 + 6 + 64)) << "two lines of cells above it, one per group";
  EXPECT_LT(y(infos[2].button.get()), infos[1].cellInfos[0].pos.y - 30) << "below group 2's cell";
  EXPECT_EQ(contentLength(), 66 + 3 * 32);
  rig.view->OnClickExpand(2);
  rig.view->OnClickExpand(2);
  EXPECT_EQ(contentLength(), 66 + 3 * 32) << "a toggle and back leave the length as it was";
}

TEST_F(ExpandTest, CellClicksReportTheirGroupAndCell) {
  headerId(headerTemplate);
  rig.view->m_IsExpand = true;
  rig.view->ShowList(std::string_view("2|1"));
  rig.take();
  tap({175, 130});  // group 1's second cell: content y 56..86
  EXPECT_EQ(rig.take(), (Strings{"click h0/c1:1,2"}));
  // The content is 44 + 96 = 140 long, so its end shows 40..140. Group 1's first cell (24..54)
  // stays in view and keeps c0, so group 2's cell at 110 needs a new object, c2.
  rig.scroll->setVerticalNormalizedPosition(0);  // the end: group 2's cell comes into view
  frames(1);
  EXPECT_EQ(rig.take(), (Strings{"h1/c2:2,1"}));
  rig.view->OnClickCell(rig.view->expandInfos()[1].cellInfos[0].obj.get());
  EXPECT_EQ(rig.take(), (Strings{"click h1/c2:2,1"}));
}

TEST_F(ExpandTest, ASecondInitPoolsTheHeaderTemplateOnce) {
  // The fixture has already called Init with this template. Pooling it twice would hand one object
  // to both groups, which the comparison of the two buttons would catch.
  rig.view->Init(record("again "));
  EXPECT_EQ(rig.view->headerPoolCount(), 1);
  rig.view->ShowList(std::string_view("1|1"));
  EXPECT_NE(rig.view->expandInfos()[0].button.get(), rig.view->expandInfos()[1].button.get());
  EXPECT_EQ(rig.take(), (Strings{"again h0/none:1,-1", "again h1/none:2,-1"}));
}

TEST_F(ExpandTest, BadCountsAndGroupsAreErrorsThatChangeNothing) {
  rig.view->ShowList(std::string_view("1|2"));
  rig.take();
  // The first count is good and the second is not, so the whole text has to be read before the old
  // layout is touched.
  EXPECT_THROW(rig.view->ShowList(std::string_view("3|x|2")), std::invalid_argument);
  EXPECT_THROW(rig.view->ShowList(std::string_view("3|-1")), std::invalid_argument);
  EXPECT_THROW(rig.view->OnClickExpand(0), std::out_of_range);
  // With two groups the valid numbers are 1 and 2, so 0 and 3 are the nearest bad ones on either
  // side.
  EXPECT_THROW(rig.view->OnClickExpand(3), std::out_of_range);
  EXPECT_EQ(rig.view->expandInfos().size(), 2u);
  EXPECT_TRUE(rig.view->expandInfos()[1].button->activeSelf()) << "the layout stands";
  EXPECT_TRUE(rig.take().empty());
  rig.view->ShowList(4);
  EXPECT_EQ(rig.view->expandInfos().size(), 1u) << "a number is one group of that many cells";
  EXPECT_EQ(rig.view->expandInfos()[0].cellCount, 4);
}

}  // namespace
}  // namespace korva::host::test
