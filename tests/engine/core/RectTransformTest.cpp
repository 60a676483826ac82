/*
 * Checks the arithmetic that turns anchors, pivot, size delta and anchored position into a rect
 * and a local position, mostly with tables of worked layouts under a 400 x 300 parent. Anchors are
 * fractions of the parent's rect; rect() is measured from the object's own pivot, and
 * localPosition() places that pivot in the parent's space, so the tests add the two to get edges
 * in the parent. Later tests change the parent, the position or the transform component itself and
 * check which values stay and which are derived anew. The last one counts change notifications.
 */
#include <array>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

void expectVec2(Vector2 actual, Vector2 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

void expectVec3(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectRect(Rect actual, Rect expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.width, expected.width, tol);
  EXPECT_NEAR(actual.height, expected.height, tol);
}

// The tables fill this by position, and since each field is a Vector2, a changed field order would
// still compile and silently alter every layout.
struct Layout {
  Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
};

class RectTransformTest : public EngineTest {
 protected:
  RectTransform* make(const char* name, RectTransform* parent = nullptr) {
    auto* rt =
        objectCast<RectTransform>(GameObject::Create(name, GameObject::TransformKind::Rect)->transform());
    // Passing false keeps the anchored values instead of the world position, so a layout means the
    // same whatever parent it is given.
    if (parent) rt->SetParent(parent, false);
    return rt;
  }
  RectTransform* make(const char* name, RectTransform* parent, const Layout& l) {
    RectTransform* rt = make(name, parent);
    rt->setAnchorMin(l.anchorMin);
    rt->setAnchorMax(l.anchorMax);
    rt->setPivot(l.pivot);
    rt->setSizeDelta(l.sizeDelta);
    rt->setAnchoredPosition(l.anchoredPosition);
    return rt;
  }
  // A root rect of 400 x 300 centred on the origin: its rect runs from (-200, -150) to (200, 150).
  RectTransform* parent400x300() {
    RectTransform* p = make("parent");
    p->setSizeDelta({400, 300});
    return p;
  }
};

TEST_F(RectTransformTest, RegisteredAndMadeByCreate) {
  EXPECT_EQ(ComponentRegistry::find("RectTransform"), RectTransform::staticType());
  RectTransform* rt = make("r");
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->gameObject()->GetComponent("Transform"), rt);
}

TEST_F(RectTransformTest, RootRectIsSizeDeltaAroundPivotWithAnchorsIgnored) {
  // The pivot (0.25, 1) puts the lower-left corner at -0.25 * 200 = -50 and -1 * 80 = -80. With a
  // parent, anchors from (0, 0) to (1, 1) would stretch the rect; at the root they add nothing to
  // its size.
  RectTransform* r = make("root", nullptr, {{0, 0}, {1, 1}, {0.25f, 1}, {200, 80}, {30, 40}});
  expectRect(r->rect(), {-50, -80, 200, 80});
  expectVec3(r->localPosition(), {30, 40, 0});
}

TEST_F(RectTransformTest, ChildLayoutInParent) {
  struct Case {
    const char* what;
    Layout layout;
    // The size is the parent's size times the anchor span, plus sizeDelta; the corner is minus
    // pivot times size.
    Rect rect;
    // The local position is the point the pivot marks between the two anchors, plus
    // anchoredPosition. The offsets run from each anchor to the matching corner of the rect:
    // offsetMin is anchoredPosition - pivot * sizeDelta, and offsetMax adds sizeDelta to that.
    Vector2 local, offsetMin, offsetMax;
  } cases[] = {
      {"centred",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}},
       {-50, -25, 100, 50},
       {10, 20},
       {-40, -5},
       {60, 45}},
      {"stretched with a margin",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}},
       {-190, -130, 380, 260},
       {0, 0},
       {10, 20},
       {-10, -20}},
      {"top-left corner",
       {{0, 1}, {0, 1}, {0, 1}, {120, 80}, {15, -25}},
       {0, -80, 120, 80},
       {-185, 125},
       {15, -105},
       {135, -25}},
      {"bottom strip, off-centre pivot",
       {{0, 0}, {1, 0}, {0.25f, 0}, {-100, 60}, {30, 10}},
       {-75, 0, 300, 60},
       {-70, -140},
       {55, 10},
       {-45, 70}},
      {"partial anchors, top-right pivot",
       {{0.25f, 0.5f}, {0.75f, 1}, {1, 1}, {0, 0}, {0, 0}},
       {-200, -150, 200, 150},
       {100, 150},
       {0, 0},
       {0, 0}},
  };
  RectTransform* p = parent400x300();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* r = make("child", p, c.layout);
    // For the bottom strip the width is 400 - 100 = 300, so x starts at -0.25 * 300 = -75. The
    // pivot's anchor point is -200 + 0.25 * 400 = -100, and adding 30 gives a local x of -70.
    // offsetMin.x is 30 + 25 = 55 and offsetMax.x is 55 - 100 = -45.
    expectRect(r->rect(), c.rect);
    expectVec2(Vector2(r->localPosition()), c.local);
    expectVec2(r->offsetMin(), c.offsetMin);
    expectVec2(r->offsetMax(), c.offsetMax);
    expectVec2(r->anchoredPosition(), c.layout.anchoredPosition);
  }
}

TEST_F(RectTransformTest, OffsetsRoundTrip) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, offsetMin, offsetMax;
    Vector2 sizeDelta, anchoredPosition;
    Vector2 lowerLeft, upperRight;  // the rect's corners in the parent's space
  } cases[] = {
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 20}, {-30, -40}, {-40, -60}, {-10, -10}, {-190, -130}, {170, 110}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {-50, -20}, {70, 30}, {120, 50}, {-50, 30}, {-50, -20}, {70, 30}},
      {{0, 1}, {1, 1}, {0.2f, 0.6f}, {5, -60}, {-15, -10}, {-20, 50}, {1, -30}, {-195, 90}, {185, 140}},
  };
  RectTransform* p = parent400x300();
  for (const Case& c : cases) {
    RectTransform* r = make("child", p);
    r->setAnchorMin(c.anchorMin);
    r->setAnchorMax(c.anchorMax);
    r->setPivot(c.pivot);
    // The pivot has to be set before the offsets, because anchoredPosition is worked out from them
    // with it. In the first row sizeDelta.x is -30 - 10 = -40, and anchoredPosition.x is 10 + 0.5
    // * -40 = -10.
    r->setOffsetMin(c.offsetMin);
    r->setOffsetMax(c.offsetMax);
    expectVec2(r->offsetMin(), c.offsetMin);
    expectVec2(r->offsetMax(), c.offsetMax);
    expectVec2(r->sizeDelta(), c.sizeDelta);
    expectVec2(r->anchoredPosition(), c.anchoredPosition);
    Rect rect = r->rect();
    Vector2 local(r->localPosition());
    // In the first row the rect is 360 wide and starts 180 left of its pivot, which sits at x =
    // -10, so the left edge is at -190: the parent's edge at -200 plus the offset of 10.
    expectVec2(local + rect.position(), c.lowerLeft);
    expectVec2(local + rect.position() + rect.size(), c.upperRight);
  }
}

TEST_F(RectTransformTest, SizeAndInsetFromParentEdge) {
  using Edge = RectTransform::Edge;
  struct Case {
    Edge edge;
    float inset, size;
    Vector2 pivot;
    float anchor, anchoredPosition, from, to;  // on the edge's axis; from..to in the parent's space
  } cases[] = {
      {Edge::Left, 10, 50, {0.5f, 0.5f}, 0, 35, -190, -140},
      {Edge::Right, 10, 50, {0.5f, 0.5f}, 1, -35, 140, 190},
      {Edge::Top, 20, 100, {0.5f, 0}, 1, -120, 30, 130},
      {Edge::Bottom, 5, 40, {0.5f, 1}, 0, 45, -145, -105},
  };
  RectTransform* p = parent400x300();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edge));
    RectTransform* r = make("child", p);
    r->setPivot(c.pivot);
    // Both anchors on the edge's axis move to that edge, so the size no longer depends on the
    // parent. For Right, an inset of 10 from 200 puts the far side at 190 and the near side at
    // 140; the centred pivot is then 10 + 25 = 35 inside the edge, hence -35.
    r->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
    bool vertical = c.edge == Edge::Top || c.edge == Edge::Bottom;
    auto on = [vertical](Vector2 v) { return vertical ? v.y : v.x; };
    EXPECT_FLOAT_EQ(on(r->anchorMin()), c.anchor);
    EXPECT_FLOAT_EQ(on(r->anchorMax()), c.anchor);
    EXPECT_FLOAT_EQ(on(r->anchoredPosition()), c.anchoredPosition);
    Rect rect = r->rect();
    float lo = on(Vector2(r->localPosition())) + on(rect.position());
    EXPECT_NEAR(lo, c.from, 1e-3f);
    EXPECT_NEAR(lo + on(rect.size()), c.to, 1e-3f);
  }

  RectTransform* r = make("sized", p);
  r->setAnchorMin({0.25f, 0.5f});
  r->setAnchorMax({0.75f, 0.5f});
  // The anchors span half of the parent's 400, so a width of 300 needs a sizeDelta of 300 - 200 =
  // 100. Vertically they coincide, and sizeDelta is simply the height of 40.
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 40);
  expectVec2(r->sizeDelta(), {100, 40});
  expectVec2(r->rect().size(), {300, 40});
}

TEST_F(RectTransformTest, NestedRectsFollowTheRootSize) {
  // A full-screen root, a panel with a 20 px margin, a top bar inside it, a left column in the bar.
  RectTransform* root = make("root", nullptr, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {1080, 1920}, {540, 960}});
  RectTransform* panel = make("panel", root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}});
  RectTransform* bar = make("bar", panel, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, -10}});
  RectTransform* cell = make("cell", bar, {{0, 0}, {0, 1}, {0, 0.5f}, {100, -20}, {10, 0}});
  struct Case {
    Vector2 screen;
    Rect panelRect, barRect, cellRect;
    Vector2 barLocal, cellLocal;
    // Summing the pivots down the chain gives the cell's world corner. For 1080 x 1920 the x is
    // 540 + 0 + 0 - 510 + 0 = 30, and the y is 960 + 0 + 930 - 100 - 90 = 1700.
    Vector3 cellBottomLeft, cellTopRight;  // world
  } cases[] = {
      {{1080, 1920},
       {-520, -940, 1040, 1880},
       {-520, -200, 1040, 200},
       {0, -90, 100, 180},
       {0, 930},
       {-510, -100},
       {30, 1700, 0},
       {130, 1880, 0}},
      {{720, 1280},
       {-340, -620, 680, 1240},
       {-340, -200, 680, 200},
       {0, -90, 100, 180},
       {0, 610},
       {-330, -100},
       {30, 1060, 0},
       {130, 1240, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen " << c.screen.x << " x " << c.screen.y);
    root->setSizeDelta(c.screen);
    // Half the size puts the centred pivot where the root's lower-left corner lies on the world
    // origin.
    root->setAnchoredPosition(c.screen / 2);
    expectRect(panel->rect(), c.panelRect);
    expectRect(bar->rect(), c.barRect);
    expectRect(cell->rect(), c.cellRect);
    expectVec2(Vector2(bar->localPosition()), c.barLocal);
    expectVec2(Vector2(cell->localPosition()), c.cellLocal);
    std::array<Vector3, 4> corners;
    cell->GetWorldCorners(corners);
    // The corners go clockwise from the bottom left: top left, top right, bottom right.
    expectVec3(corners[0], c.cellBottomLeft);
    expectVec3(corners[1], {c.cellBottomLeft.x, c.cellTopRight.y, 0});
    expectVec3(corners[2], c.cellTopRight);
    expectVec3(corners[3], {c.cellTopRight.x, c.cellBottomLeft.y, 0});
    // The anchored values are what the layout keeps.
    expectVec2(bar->anchoredPosition(), {0, -10});
    expectVec2(cell->anchoredPosition(), {10, 0});
  }
}

TEST_F(RectTransformTest, WorldCornersUnderRotatedScaledParent) {
  RectTransform* p = make("p", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, 50}});
  p->setLocalEulerAngles({0, 0, 90});
  p->setLocalScale({2, 2, 1});
  RectTransform* q = make("q", p, {{1, 1}, {1, 1}, {1, 1}, {40, 20}, {0, 0}});
  std::array<Vector3, 4> local, world;
  q->GetLocalCorners(local);
  q->GetWorldCorners(world);
  Vector3 expectedLocal[] = {{-40, -20, 0}, {-40, 0, 0}, {0, 0, 0}, {0, -20, 0}};
  // Each corner is moved into p's space, scaled by 2, turned by 90 degrees, so (x, y) becomes (-y,
  // x), and shifted by (100, 50). The first corner is (60, 30) in p, then (120, 60), then (-60,
  // 120), and ends at (40, 170).
  Vector3 expectedWorld[] = {{40, 170, 0}, {0, 170, 0}, {0, 250, 0}, {40, 250, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectVec3(local[i], expectedLocal[i]);
    expectVec3(world[i], expectedWorld[i]);
  }
}

TEST_F(RectTransformTest, SetParentKeepsAnchoredValuesOrWorldPosition) {
  struct Case {
    bool worldPositionStays;
    Vector2 anchoredPosition, local;
  } cases[] = {
      {false, {50, 60}, {-150, -90}},
      {true, {250, 210}, {50, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays ? "keeping world position" : "keeping anchored values");
    RectTransform* p = parent400x300();
    // Anchored to the parent's lower-left corner; at the root that is its local position.
    RectTransform* x = make("x", nullptr, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 60}});
    // Keeping the anchored values puts x at (-200 + 50, -150 + 60) = (-150, -90). Keeping the
    // world position leaves it at (50, 60), so the distance from the parent's corner becomes (250,
    // 210).
    x->SetParent(p, c.worldPositionStays);
    expectVec2(x->anchoredPosition(), c.anchoredPosition);
    expectVec2(Vector2(x->localPosition()), c.local);
    // From now on the parent's size moves it with its anchor.
    p->setSizeDelta({600, 300});
    expectVec2(x->anchoredPosition(), c.anchoredPosition);
    expectVec2(Vector2(x->localPosition()), c.local + Vector2{-100, 0});

    // A stretched rect takes its size from the new parent, and its children follow.
    RectTransform* s = make("s", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {100, 100}, {0, 0}});
    RectTransform* inner = make("inner", s, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    int changes = 0;
    inner->addRectChangedListener([&](RectTransform&) { ++changes; });
    s->SetParent(p, c.worldPositionStays);
    // The size is 600 + 100 by 300 + 100 in both modes: keeping the world position does not keep
    // the size of a stretched rect.
    expectRect(s->rect(), {-350, -200, 700, 400});
    expectRect(inner->rect(), {-350, -200, 700, 400});
    // One reparenting must give one notification, even for a rect that changes only through its
    // parent.
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(RectTransformTest, PositionSetDirectlyUpdatesAnchoredPosition) {
  RectTransform* p = parent400x300();
  RectTransform* r = make("r", p, {{1, 0}, {1, 0}, {0.5f, 0.5f}, {20, 20}, {0, 0}});
  expectVec2(Vector2(r->localPosition()), {200, -150});
  // The anchor is the parent's lower-right corner, (200, -150), so the anchored position becomes
  // (150 - 200, -100 + 150) = (-50, 50), while z passes through unchanged.
  r->setLocalPosition({150, -100, 7});
  expectVec3(r->anchoredPosition3D(), {-50, 50, 7});
  p->setLocalPosition({1000, 0, 0});
  // With the parent at x = 1000 the world x of 1100 is 100 locally, which lies 100 left of the
  // anchor at 200.
  r->setPosition({1100, 0, 7});
  expectVec2(r->anchoredPosition(), {-100, 150});
  r->setAnchoredPosition3D({1, 2, 3});
  expectVec3(r->localPosition(), {201, -148, 3});
}

TEST_F(RectTransformTest, ReplacingPlainTransformKeepsPositions) {
  RectTransform* p = make("p", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}, {0, 0}});
  Transform* g = GameObject::Create("g")->transform();
  g->SetParent(p, false);
  g->setLocalPosition({30, 40, 5});
  // Under a plain Transform there is no parent rect to anchor to, so k's anchored position (7, 8)
  // is also its local position.
  RectTransform* k = make("k");
  k->SetParent(g, false);
  k->setAnchorMin({0, 0});
  k->setAnchorMax({0, 0});
  k->setAnchoredPosition({7, 8});

  // The new component takes over as the object's transform and as k's parent. Use rg instead of g
  // from here on.
  auto* rg = g->gameObject()->AddComponent<RectTransform>();
  ASSERT_NE(rg, nullptr);
  EXPECT_EQ(rg->gameObject()->transform(), rg);
  EXPECT_EQ(k->parent(), rg);
  expectVec3(rg->localPosition(), {30, 40, 5});
  expectVec2(rg->anchoredPosition(), {-170, -110});  // the anchors point at the parent's centre (200, 150)
  expectVec2(k->anchoredPosition(), {57, 58});       // its anchor is the new rect's lower-left (-50, -50)
  expectVec2(Vector2(k->localPosition()), {7, 8});

  // Growing to 200 x 200 moves the lower-left corner to (-100, -100). k keeps its anchored (57,
  // 58), so it lands at (-43, -42).
  rg->setSizeDelta({200, 200});
  expectVec2(Vector2(k->localPosition()), {-43, -42});
}

TEST_F(RectTransformTest, RectChangeListeners) {
  RectTransform* p = parent400x300();
  RectTransform* stretched = make("s", p, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  RectTransform* fixed = make("f", p);
  RectTransform* inner = make("i", stretched, {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  int s = 0, f = 0, i = 0;
  Rect seen;
  stretched->addRectChangedListener([&](RectTransform& rt) {
    ++s;
    seen = rt.rect();
  });
  fixed->addRectChangedListener([&](RectTransform&) { ++f; });
  int innerId = inner->addRectChangedListener([&](RectTransform&) { ++i; });

  // The stretched rect follows the new width and passes the change on to inner. The one with
  // coinciding anchors keeps its size and stays silent.
  p->setSizeDelta({500, 300});
  EXPECT_EQ(s, 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(f, 0);
  expectRect(seen, {-250, -150, 500, 300});

  p->setAnchoredPosition({10, 10});  // moving is not a rect change
  stretched->setAnchoredPosition({5, 5});
  EXPECT_EQ(s, 1);

  // rect() is measured from the pivot, so its x and y change although the size does not. The
  // child's rect is the same as before, so it is not notified.
  stretched->setPivot({0, 0});  // the rect moves around the pivot
  EXPECT_EQ(s, 2);
  EXPECT_EQ(i, 1);

  inner->removeRectChangedListener(innerId);
  fixed->SetParent(stretched, false);  // same anchors, same size: no change
  EXPECT_EQ(f, 0);
  // Spreading the anchors over half of the 500 wide parent adds 250 to the width.
  fixed->setAnchorMax({1, 0.5f});
  EXPECT_EQ(f, 1);
  // The parent shrinks to 400, which takes 50 off the width of fixed. The width of inner changes
  // too, but its listener has been removed, so i stays at 1.
  stretched->setSizeDelta({-100, 0});
  EXPECT_EQ(f, 2);
  EXPECT_EQ(i, 1);
}

}  // namespace
}  // namespace korva::test
