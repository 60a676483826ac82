// FlipPageLoopScrollView on a real scroll container: page positions, the navigation icons, the page a drag
// end picks under both rules, SetToPageIndex, and the glide toward the page. A horizontal view 100x100 at
// the screen's centre shows one 100x100 cell a page; five items make a 500-wide content (400 to scroll).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/ui/Image.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"
#include "tests/host/ui/lists/ListFixture.h"

namespace korva::host::test {
namespace {

using Strings = std::vector<std::string>;
using V = FlipPageLoopScrollView;

// Sets up a paged list with two icon sprites, a navigation object and a page callback, then checks
// which page becomes current and where the list comes to rest. A drag end or SetToPageIndex
// changes the current page at once and reports it, while the list itself moves only as frames run.
// Tests therefore check nowIndex() first and the position after glide(). Pages count from 1 in
// SetToPageIndex and the callback, but from 0 in nowIndex().
class PageTest : public ListTest {
 protected:
  PageTest() : rig(makeList<V>(Scroll_Direction::Horizontal, {0, 0}, {100, 100}, {100, 100})) {
    Texture2D* atlas = korva::test::makeTexture(16, 8);
    selected = Sprite::Create(atlas, {0, 0, 8, 8});
    normal = Sprite::Create(atlas, {8, 0, 8, 8});
    // The icons are looked up under this name as a child of the view, not of the content, so they
    // do not scroll along.
    GameObject* nav = GameObject::Create("m_ObjNavigation", GameObject::TransformKind::Rect);
    nav->transform()->SetParent(rig.view->transform(), false);
    rig.view->m_SelectIcon = selected;
    rig.view->m_NormalIcon = normal;
    rig.view->SetPageCallBack([this](int page) { pages.push_back("page " + std::to_string(page)); });
    rig.view->Init(rig.record());
  }
  float position() { return rig.scroll->horizontalNormalizedPosition(); }
  // Lets the glide run for two seconds of 50 frames each (a tenth of the way a frame at this speed: it is
  // within half a pixel of a page 400 pixels away after 57 frames, and ends there).
  void glide() { frames(100, 0.02); }
  Strings takePages() { return std::exchange(pages, {}); }
  std::vector<int> iconXs() {
    std::vector<int> xs;
    for (const auto& icon : rig.view->navigationIcons())
      xs.push_back(int(icon->transform()->localPosition().x));
    return xs;
  }
  // Gives -1 when no icon is selected and -2 when several are, so a result of 0 or more also
  // proves that exactly one icon has the selected sprite.
  int selectedIcon() {
    int at = -1;
    for (size_t i = 0; i < rig.view->navigationIcons().size(); ++i)
      if (rig.view->navigationIcons()[i]->sprite() == selected) at = at == -1 ? int(i) : -2;
    return at;
  }
  ListRig<V> rig;
  Sprite* selected = nullptr;
  Sprite* normal = nullptr;
  Strings pages;
};

TEST_F(PageTest, PagePositionsAndIconsFollowTheCount) {
  rig.view->m_IsOpenNavIcon = true;
  rig.view->ShowList(5);
  EXPECT_EQ(rig.view->pageValues(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  // Icons stand 5 apart, starting at -5 times half the count rounded down: five and four icons
  // both start at -10.
  EXPECT_EQ(iconXs(), (std::vector<int>{-10, -5, 0, 5, 10}));
  EXPECT_EQ(selectedIcon(), 0);
  EXPECT_EQ(rig.view->navigationIcons()[2]->gameObject()->name(), "icon2");
  rig.view->ShowList(4);
  EXPECT_EQ(iconXs(), (std::vector<int>{-10, -5, 0, 5})) << "not centred for an even count";
  EXPECT_FALSE(rig.view->transform()->Find("m_ObjNavigation/icon4")->gameObject()->activeSelf())
      << "the icon of a page that is gone hides";
  rig.view->m_OnePageCount = 2;
  rig.view->ShowList(5);
  // Pages advance by one item, so five items at two a page make 5 - 2 + 1 = 4 pages, with steps of
  // a third between them.
  EXPECT_EQ(rig.view->pageValues(), (std::vector<float>{0, 1.f / 3, 2.f / 3, 1}));
  EXPECT_EQ(rig.view->navigationIcons().size(), 4u) << "one icon per page";
  rig.view->m_OnePageCount = 5;
  rig.view->ShowList(5);
  // A single page has no distance to divide, so its position is plainly 0.
  EXPECT_EQ(rig.view->pageValues(), (std::vector<float>{0}));
  EXPECT_TRUE(rig.view->navigationIcons().empty());
  // One report for each of the four layouts above, even though the page is the same each time.
  EXPECT_EQ(takePages(), (Strings{"page 1", "page 1", "page 1", "page 1"}));
}

TEST_F(PageTest, ADragEndMovesOnePageOrToTheNearestPage) {
  rig.view->ShowList(5);
  frames(1);
  takePages();
  drag({200, 150}, {-30, 0});  // a little past page 1's position
  EXPECT_EQ(rig.view->nowIndex(), 1);
  EXPECT_EQ(takePages(), (Strings{"page 2"}));
  glide();
  EXPECT_FLOAT_EQ(position(), 0.25f) << "glided to the page";
  // From 100 this runs past the end at 400 and is clamped there. The nearest page would be the
  // last one, but without m_IsMaxRange the page goes only from index 1 to 2.
  drag({200, 150}, {-330, 0});  // far: still one page
  EXPECT_EQ(rig.view->nowIndex(), 2);
  glide();
  EXPECT_FLOAT_EQ(position(), 0.5f);
  // The temporary event data lives until the end of this statement, long enough for the call.
  rig.view->OnEndDrag(*std::make_unique<PointerEventData>());
  EXPECT_EQ(rig.view->nowIndex(), 2) << "a release exactly on the page stays";

  rig.view->m_IsMaxRange = true;
  // 0.6 is 0.1 away from page 3 and 0.15 from page 4. The page does not change, so no callback is
  // recorded.
  rig.scroll->setHorizontalNormalizedPosition(0.6f);
  rig.view->OnEndDrag(*std::make_unique<PointerEventData>());
  EXPECT_EQ(rig.view->nowIndex(), 2) << "0.6 is nearest to 0.5";
  glide();
  // 200 - 160 leaves 40 of 400, which is 0.1: nearer to 0 than to 0.25.
  drag({200, 150}, {160, 0});  // from 0.5 back to 0.1
  EXPECT_EQ(rig.view->nowIndex(), 0);
  EXPECT_EQ(takePages(), (Strings{"page 3", "page 1"}))
      << "the callback for a page other than the last drag's";
}

TEST_F(PageTest, SetToPageIndexMakesThePageCurrentAndTheListGlidesThere) {
  rig.view->m_IsOpenNavIcon = true;
  rig.view->ShowList(5);
  takePages();
  rig.view->SetToPageIndex(3);
  EXPECT_EQ(rig.view->nowIndex(), 2);
  EXPECT_EQ(selectedIcon(), 2);
  EXPECT_EQ(takePages(), (Strings{"page 3"}));
  glide();
  EXPECT_FLOAT_EQ(position(), 0.5f);
  EXPECT_EQ(rig.offset(), -200);
  EXPECT_THROW(rig.view->SetToPageIndex(0), std::out_of_range);
  EXPECT_THROW(rig.view->SetToPageIndex(6), std::out_of_range);
  rig.view->ShowList(5);
  EXPECT_EQ(rig.view->nowIndex(), 2) << "the same count keeps the page";
  rig.view->ShowList(2);
  EXPECT_EQ(rig.view->nowIndex(), 0) << "another count starts at the first page";
  rig.view->SetToPageIndex(2);
  rig.view->m_OnePageCount = 2;
  // The count is the same, which alone would keep index 1, but at two items a page only 2 - 2 + 1
  // = 1 page is left, so the index has to be limited to it.
  rig.view->ShowList(2);
  EXPECT_EQ(rig.view->nowIndex(), 0) << "within the single page left";
}

TEST_F(PageTest, ASinglePageHoldsTheListAtTheStart) {
  rig.view->ShowList(1);
  // One 100-wide item fills the view exactly, so there is nothing to scroll and the glide must not
  // move the content.
  rig.view->OnBeginDrag(*std::make_unique<PointerEventData>());
  rig.view->OnEndDrag(*std::make_unique<PointerEventData>());
  glide();
  EXPECT_FLOAT_EQ(rig.offset(), 0);
  EXPECT_EQ(rig.view->nowIndex(), 0);
}

TEST_F(PageTest, AVerticalListStartsAtItsTopAndTheDragsInertiaStops) {
  auto list = makeList<V>(Scroll_Direction::Vertical, {120, 0}, {100, 100}, {100, 100}, "upright");
  list.scroll->setInertia(true);
  list.view->Init(list.record());
  list.view->ShowList(5);
  // A vertical normalised position is 1 at the top, so the values run downwards. With page 1 at 0
  // the glide would carry a fresh list to its bottom.
  EXPECT_EQ(list.view->pageValues(), (std::vector<float>{1, 0.75f, 0.5f, 0.25f, 0}));
  glide();
  EXPECT_FLOAT_EQ(list.offset(), 0) << "page 1 is the top: the list stays where the layout put it";
  touch(TouchPhase::Began, {320, 150});
  touch(TouchPhase::Moved, {320, 150});
  // 40 pixels in a frame of 0.02 seconds is 2000 a second. If that velocity stayed, inertia would
  // go on moving the content against the glide.
  touch(TouchPhase::Moved, {320, 190});  // up by 40, fast
  touch(TouchPhase::Ended, {320, 190});
  EXPECT_EQ(list.view->nowIndex(), 1);
  EXPECT_EQ(list.scroll->velocity(), (Vector2{0, 0})) << "the glide alone moves the list after a drag";
  glide();
  EXPECT_FLOAT_EQ(list.offset(), 100);
}

}  // namespace
}  // namespace korva::host::test
