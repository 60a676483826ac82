// The paged scroll view on a real scroll view, dragged through the event system: a view 750 wide over
// five pages (content 3750 wide), so a page is 750 and a flip needs a drag longer than 187.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "host/ui/lists/ScrollRectExtend.h"
#include "tests/host/ui/lists/ScrollViewFixture.h"

namespace korva::host {
namespace {

// Drags a ScrollRectExtend with simulated touches and checks the page it aims for, where its
// content comes to rest and which callbacks ran. A test builds a view, drags it, reads the target
// and then lets frames pass until the page move arrives. The callbacks write to counters in the
// fixture, not in the view, so a test that builds a second view must first clear the ones it goes
// on to check.
class ScrollRectExtendTest : public test::EngineTest {
 protected:
  ScrollRectExtendTest() : drags([this] { frames(1, 0.02); }) { canvas = test::makeCanvas(1000, 600); }
  // A view of the size over a content of the size; the content starts at page `page` along x.
  void build(Vector2 viewSize, Vector2 contentSize, int page = 0, bool verticalOnly = false) {
    view = test::makeScrollView(canvas, viewSize, contentSize, &pager);
    // Must come before the frame at the end of build, in which the pager measures its page: with
    // horizontal scrolling off it goes by the view's height and not its width.
    pager->setHorizontal(!verticalOnly);
    // Pages lie to the left of the origin: page 2 of a 750 wide view puts the content at -1500.
    view.content->setAnchoredPosition({-viewSize.x * float(page), 0});
    pager->onAutoMoveEnd().AddListener([this] { ++arrivals; });
    pager->SetDragBeginCallBack([this] { calls += "b"; });
    pager->SetDragCallBack([this] { calls += "d"; });
    pager->SetDragEndCallBack([this] { calls += "e"; });
    frames(1);
  }
  Vector2 at() const { return view.content->anchoredPosition(); }
  // Frames until the page move arrives (a bounded number), then a second more.
  void arrive() {
    // At 30 units a frame, 300 frames cover 9000, far more than any move in these tests, so
    // running out means the move is stuck.
    for (int i = 0; i < 300 && !pager->moveComplete(); ++i) frames(1);
    EXPECT_TRUE(pager->moveComplete()) << "the page move never arrived";
    // The extra frames give a second arrival or left-over inertia time to show in the count and
    // the position.
    frames(50);
  }

  test::TouchDrags drags;
  Canvas* canvas = nullptr;
  test::ScrollView view;
  ScrollRectExtend* pager = nullptr;
  int arrivals = 0;
  std::string calls;
};

TEST_F(ScrollRectExtendTest, SetUpMeasuresAPageByTheView) {
  build({750, 400}, {3750, 400});
  EXPECT_EQ(pager->minMoveLength(), 750);
  // A quarter of 750 is 187.5 and the fraction is dropped. A flip needs more than this, so 188 is
  // the shortest whole drag that turns the page.
  EXPECT_EQ(pager->effectLength(), 187);
  EXPECT_EQ(pager->pagedContent(), view.content);
}

TEST_F(ScrollRectExtendTest, DragsFlipOrSpringBackAndArriveOnce) {
  using MT = ScrollRect::MovementType;
  struct Case {
    const char* what;
    int page;
    Vector2 drag;
    MT movement;
    Vector2 target;
  };
  // Content at -750 is page 1, so a flip left aims for -1500 and a flip right for 0. TouchDrags
  // begins with one extra pixel, which only starts the drag and is not part of the distance, so
  // 187 stays below the limit.
  const Case cases[] = {
      {"200 to the left flips a page left", 1, {-200, 0}, MT::Elastic, {-1500, 0}},
      {"100 springs back", 1, {-100, 0}, MT::Elastic, {-750, 0}},
      {"exactly a quarter springs back", 1, {-187, 0}, MT::Elastic, {-750, 0}},
      {"just above a quarter flips", 1, {-188, 0}, MT::Elastic, {-1500, 0}},
      {"just below a quarter to the right springs back", 1, {187, 0}, MT::Elastic, {-750, 0}},
      {"just above a quarter to the right flips", 1, {188, 0}, MT::Elastic, {0, 0}},
      {"a diagonal drag decides on x alone", 2, {-200, 300}, MT::Elastic, {-2250, 0}},
      {"before the first page it stays on the first", 0, {600, 0}, MT::Elastic, {0, 0}},
      {"after the last page it stays on the last", 4, {-600, 0}, MT::Elastic, {-3000, 0}},
      {"a clamped view cannot pass the last page", 4, {-600, 0}, MT::Clamped, {-3000, 0}},
      {"an unrestricted view flips past the first page", 0, {600, 0}, MT::Unrestricted, {750, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build({750, 400}, {3750, 400}, c.page);
    pager->setMovementType(c.movement);
    drags.drag({500, 300}, {c.drag});
    // Read straight after the release, while the content is still on its way.
    EXPECT_EQ(pager->targetPosition(), c.target);
    arrive();
    EXPECT_EQ(at(), c.target) << "exactly on the page, and no inertia after it";
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(calls, "bdde") << "begin, the drag's first pixel and its move, end";
    // The next case builds its view at the same place on the same canvas, so this one has to be
    // gone by then.
    Object::DestroyImmediate(view.view->gameObject());
    arrivals = 0;
    calls.clear();
  }
}

TEST_F(ScrollRectExtendTest, AMoveStepsThirtyAFrameAndAVerticalPagerFlipsAlongY) {
  build({750, 400}, {3750, 400}, 1);
  drags.drag({500, 300}, {{-200, 0}});
  // The release frame already took the first step: 30 from where the drag left the content.
  EXPECT_EQ(at(), (Vector2{-980, 0}));
  frames(1);
  EXPECT_EQ(at(), (Vector2{-1010, 0}));
  arrive();
  EXPECT_EQ(arrivals, 1);

  Object::DestroyImmediate(view.view->gameObject());
  arrivals = 0;
  // A view that scrolls only vertically pages by its height.
  build({400, 300}, {400, 1500}, 0, true);
  EXPECT_EQ(pager->minMoveLength(), 300);
  EXPECT_EQ(pager->effectLength(), 75);
  drags.drag({500, 300}, {{0, 76}});
  // Upward is positive, so the next page down the list lies at y 300; 76 is one more than the
  // quarter of 75.
  EXPECT_EQ(pager->targetPosition(), (Vector2{0, 300}));
  arrive();
  EXPECT_EQ(at(), (Vector2{0, 300}));
  drags.drag({500, 300}, {{0, -75}});
  arrive();
  EXPECT_EQ(at(), (Vector2{0, 300})) << "a quarter springs back";
  // Springing back ends in an arrival too: one for the flip, one for the return.
  EXPECT_EQ(arrivals, 2);
}

TEST_F(ScrollRectExtendTest, WithoutFlippingOrAPageLengthADragOnlyReportsItsEnd) {
  build({750, 400}, {3750, 400}, 1);
  pager->setAutoMove(false);
  drags.drag({500, 300}, {{-300, 0}});
  EXPECT_EQ(calls, "bdde");
  EXPECT_TRUE(pager->moveComplete());
  frames(50);
  // The drag alone ends at -750 - 300 = -1050, so a smaller x shows movement after the release.
  EXPECT_LT(at().x, -1050) << "the view's own inertia carries the content on";
  EXPECT_EQ(arrivals, 0);

  pager->setAutoMove(true);
  pager->setMinMoveLength(0);
  calls.clear();
  // Taken afresh because inertia has carried the content away from any page position.
  Vector2 before = at();
  drags.drag({500, 300}, {{-300, 0}});
  EXPECT_EQ(calls, "bdde") << "the end is reported without a page length too";
  EXPECT_TRUE(pager->moveComplete());
  EXPECT_EQ(arrivals, 0);
  EXPECT_NE(at(), before);
}

TEST_F(ScrollRectExtendTest, AViewWithoutItsContentSaysSo) {
  std::vector<std::string> errors;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error || t == LogType::Exception) errors.push_back(m);
  });
  build({750, 400}, {3750, 400});
  EXPECT_TRUE(errors.empty());
  Object::DestroyImmediate(view.view->gameObject());
  // Built without the fixture's build, which would run the set-up frame before the viewport could
  // be renamed.
  view = test::makeScrollView(canvas, {750, 400}, {3750, 400}, &pager);
  // The scroll view still holds its pointers to viewport and content; it is the lookup by path
  // that fails.
  view.viewport->gameObject()->setName("Port");
  frames(1);
  ASSERT_EQ(errors.size(), 1u);
  const std::string expected =
      "scroll view 'View': it has no descendant 'Viewport/Content' with a RectTransform";
  EXPECT_NE(errors[0].find("Failed to set up " + expected), std::string::npos) << errors[0];
  drags.drag({500, 300}, {{-300, 0}});
  // The whole drag adds a single error, not one for each frame.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("Failed to flip the page of " + expected), std::string::npos) << errors[1];
  Log::unsubscribe(id);
}

}  // namespace
}  // namespace korva::host
