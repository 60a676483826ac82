// The geometry of the procedural images: vertex and triangle counts, positions, texture coordinates,
// and what odd settings draw.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/CircleImage.h"
#include "host/ui/graphics/CustomImage.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "tests/host/ui/graphics/GraphicsFixture.h"

namespace korva::host::test {
namespace {

using ProceduralImage = GraphicsTest;

void expectNear(Vector3 p, Vector2 want, const char* what) {
  EXPECT_NEAR(p.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(p.y, want.y, 1e-3f) << what;
}

// Twice the signed area of a triangle of the mesh.
float area2(const Graphic* g, Triangle t) {
  Vector3 a = at(g, t[0]), b = at(g, t[1]), c = at(g, t[2]);
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

TEST_F(ProceduralImage, CircleCountsFollowTheFillAndTheSegments) {
  struct Case {
    int segements;
    float fill;
    int vertices, triangles;
    bool closed;
  } cases[] = {
      {40, 1.0f, 41, 40, true},     // the defaults: the last triangle is (40, 0, 1)
      {40, 0.999f, 40, 38, false},  // no closing triangle short of a full circle
      {40, 0.5f, 21, 19, false},    // 20 rim points, 19 triangles
      {0, 1.0f, 1, 0, false},       // no rim: the centre alone, no triangle even at a full fill
      {-5, 1.0f, 1, 0, false},     {40, 1.5f, 41, 40, true},  // fills beyond 0..1 draw as the nearest end
      {40, -0.25f, 1, 0, false},   {40, std::nanf(""), 1, 0, false},
  };
  for (const Case& c : cases) {
    auto* img = child<CircleImage>(100, 50);
    img->setSegements(c.segements);
    img->setFillPercent(c.fill);
    auto tris = rebuild(img);
    EXPECT_EQ(img->mesh().currentVertCount(), c.vertices) << c.segements << " " << c.fill;
    ASSERT_EQ(int(tris.size()), c.triangles) << c.segements << " " << c.fill;
    if (c.triangles) {
      EXPECT_EQ(tris[0], (Triangle{1, 0, 2}));
      EXPECT_EQ(tris.back() == (Triangle{c.vertices - 1, 0, 1}), c.closed) << c.fill;
    }
  }
}

TEST_F(ProceduralImage, CircleRimRunsCounterClockwiseFromThePositiveXAxis) {
  // Pivot at the bottom-left: the centre is (50, 25) and the radius half the smaller side.
  auto* img = child<CircleImage>(100, 50, {0, 0});
  img->setColor({1, 0.5f, 0.25f, 1});
  img->Rebuild();
  const auto& v = img->mesh().vertices();
  expectNear(v[0].position, {50, 25}, "centre");
  expectNear(v[1].position, {75, 25}, "first rim point");
  expectNear(v[11].position, {50, 50}, "a quarter turn on");
  expectNear(v[21].position, {25, 25}, "half a turn on");
  // A pie of 0.5 ends at the 20th rim point: (20 - 1) steps of 9 degrees.
  img->setFillPercent(0.5f);
  img->Rebuild();
  Vector3 last = at(img, img->mesh().currentVertCount() - 1) - Vector3{50, 25};
  EXPECT_NEAR(std::atan2(last.y, last.x) * 180 / std::numbers::pi_v<float>, 171, 1e-3);
  for (const StreamVertex& s : img->mesh().vertices()) {
    EXPECT_EQ(s.normal, Vector3{});
    EXPECT_EQ(s.tangent, Vector4{});
    EXPECT_EQ(s.color, (Color32{255, 127, 63, 255}));
    EXPECT_EQ(s.uv0, Vector2{});  // no sprite: every coordinate is the (zero) base
  }
}

TEST_F(ProceduralImage, SettersStoreAndTheShapeWaitsForARebuild) {
  auto* img = child<CircleImage>(100, 100);
  frames(1);
  uint64_t version = img->meshVersion();
  img->setFillPercent(0.5f);
  img->setSegements(10);
  frames(1);
  EXPECT_EQ(img->meshVersion(), version);
  EXPECT_EQ(img->mesh().currentVertCount(), 41);
  img->SetVerticesDirty();
  frames(1);
  EXPECT_EQ(img->mesh().currentVertCount(), 6);
}

TEST_F(ProceduralImage, CustomImageIsAFanThroughItsCornersInRectUnits) {
  auto* img = child<CustomImage>(100, 50);
  // Empty: the plain image quad.
  EXPECT_EQ(rebuild(img).size(), 2u);
  EXPECT_EQ(img->mesh().currentVertCount(), 4);
  img->AllPoints() = {{0.25f, 0.25f}};
  EXPECT_EQ(rebuild(img), (std::vector<Triangle>{{1, 0, 1}}));
  img->AllPoints() = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  auto tris = rebuild(img);
  EXPECT_EQ(tris, (std::vector<Triangle>{{1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 1}}));
  expectNear(at(img, 3), {50, 25}, "(0.5, 0.5) is the top-right corner");
  float covered = 0;
  for (Triangle t : tris) covered += std::abs(area2(img, t)) / 2;
  EXPECT_NEAR(covered, 100 * 50, 1e-2);
}

TEST_F(ProceduralImage, CustomImageWeightsItsTextureBaseByThePivot) {
  // A sprite of the right half of its texture: u 0.5..1, v 0..1.
  Texture2D* tex = korva::test::makeTexture(8, 8);
  auto* img = child<CustomImage>(100, 50, {0.5f, 0.5f});
  img->setSprite(Sprite::Create(tex, {4, 0, 4, 8}));
  img->AllPoints() = {{0.5f, 0.5f}, {-0.5f, -0.5f}};
  img->Rebuild();
  const auto& v = img->mesh().vertices();
  EXPECT_NEAR(v[0].uv0.x, 0.75f, 1e-5f);  // (0.5 + 1) x 0.5
  EXPECT_NEAR(v[0].uv0.y, 0.5f, 1e-5f);
  EXPECT_NEAR(v[1].uv0.x, 1.0f, 1e-5f);  // the top-right corner maps onto the sprite's
  EXPECT_NEAR(v[1].uv0.y, 1.0f, 1e-5f);
  EXPECT_NEAR(v[2].uv0.x, 0.5f, 1e-5f);
  EXPECT_NEAR(v[2].uv0.y, 0.0f, 1e-5f);
}

TEST_F(ProceduralImage, BrokenLineTrianglesRunBetweenTheLineAndTheBottomEdge) {
  struct Case {
    int points, vertices;
    std::vector<Triangle> triangles;
  } cases[] = {
      {3, 3, {}},
      {4, 4, {{2, 3, 0}, {2, 0, 1}}},
      {5, 6, {{3, 4, 5}, {3, 5, 2}, {2, 5, 0}, {2, 0, 1}}},
      {6, 8, {{4, 5, 6}, {4, 6, 3}, {3, 6, 7}, {3, 7, 2}, {2, 7, 0}, {2, 0, 1}}},
  };
  for (const Case& c : cases) {
    auto* img = child<BrokenLineImage>(100, 100);
    img->setWidth(100);
    img->setHeight(100);
    for (int i = 0; i < c.points; ++i) img->AllPoints().push_back({float(i) * 10, float(i % 2) * 30});
    EXPECT_EQ(rebuild(img), c.triangles) << c.points << " points";
    EXPECT_EQ(img->mesh().currentVertCount(), c.vertices) << c.points << " points";
  }
}

TEST_F(ProceduralImage, BrokenLineFillsExactlyTheAreaUnderTheLine) {
  // A line (0, 40) - (50, 60) - (100, 40) with its ends dropped to the baseline, in a space of 100 x 100
  // drawn on a 200 x 100 rect: the area under it is 5000 space units, twice that on the rect.
  auto* img = child<BrokenLineImage>(200, 100, {0, 0});
  img->setWidth(100);
  img->setHeight(100);
  img->AllPoints() = {{0, 0}, {0, 40}, {50, 60}, {100, 40}, {100, 0}};
  auto tris = rebuild(img);
  float signedSum = 0, absSum = 0;
  for (Triangle t : tris) signedSum += area2(img, t) / 2, absSum += std::abs(area2(img, t)) / 2;
  EXPECT_NEAR(absSum, 10000, 1e-2);
  EXPECT_NEAR(std::abs(signedSum), absSum, 1e-2);  // one winding: no triangle folds back over another
  expectNear(at(img, 5), {100, 0}, "p2 dropped onto the bottom edge");

  // Width 100 and height 50 on a 200 x 100 rect (pivot in the middle): (100, 50) is the top-right corner.
  auto* chart = child<BrokenLineImage>(200, 100);
  chart->setWidth(100);
  chart->setHeight(50);
  chart->AllPoints() = {{100, 50}};
  chart->Rebuild();
  expectNear(at(chart, 0), {100, 50}, "top-right");
  // No space set: the points are in the rect's own units.
  chart->setWidth(0);
  chart->setHeight(0);
  chart->AllPoints() = {{200, 100}, {0, 0}};
  chart->Rebuild();
  expectNear(at(chart, 0), {100, 50}, "top-right in rect units");
  expectNear(at(chart, 1), {-100, -50}, "bottom-left in rect units");
  for (const StreamVertex& s : chart->mesh().vertices()) EXPECT_EQ(s.uv0, (Vector2{-0.5f, -0.5f}));
}

TEST_F(ProceduralImage, RoundRectangleCountsFollowTheFill) {
  auto* img = child<RoundRectangleImage>(100, 60);
  auto tris = rebuild(img);
  EXPECT_EQ(img->mesh().currentVertCount(), 45);
  ASSERT_EQ(tris.size(), 44u);
  EXPECT_EQ(tris.back(), (Triangle{44, 0, 1}));
  img->fillPercent = 0.5f;
  tris = rebuild(img);
  EXPECT_EQ(img->mesh().currentVertCount(), 45);  // every rim point, whatever the fill
  ASSERT_EQ(tris.size(), 21u);
  EXPECT_EQ(tris.front(), (Triangle{1, 0, 2}));
  EXPECT_EQ(tris.back(), (Triangle{21, 0, 22}));
}

TEST_F(ProceduralImage, RoundRectangleCornersAreQuarterCircles) {
  auto* img = child<RoundRectangleImage>(100, 60);
  img->segements = 2;
  img->roundRectangleRadius = 10;
  img->Rebuild();
  ASSERT_EQ(img->mesh().currentVertCount(), 13);
  const float d = 10 * (1 - std::sqrt(0.5f));
  // Corner 0 (top right) from the right edge to the top edge, then corner 1 (top left) on.
  expectNear(at(img, 1), {50, 20}, "corner 0 start");
  expectNear(at(img, 2), {50 - d, 30 - d}, "corner 0 middle");
  expectNear(at(img, 3), {40, 30}, "corner 0 end");
  expectNear(at(img, 4), {-40, 30}, "corner 1 start: the top edge runs between");
  expectNear(at(img, 9), {-40, -30}, "corner 2 end");
  expectNear(at(img, 10), {40, -30}, "corner 3 start: the bottom edge runs between");
  expectNear(at(img, 12), {50, -20}, "corner 3 end");

  // Radius 0: every point of a corner sits on the rect's corner.
  img->roundRectangleRadius = 0;
  img->Rebuild();
  for (int i = 1; i <= 3; ++i) expectNear(at(img, i), {50, 30}, "square corner");
  // A radius beyond half the smaller side draws as half of it: a rounded end, nothing outside the rect.
  img->roundRectangleRadius = 500;
  img->Rebuild();
  for (const StreamVertex& v : img->mesh().vertices()) {
    EXPECT_LE(std::abs(v.position.x), 50 + 1e-3f);
    EXPECT_LE(std::abs(v.position.y), 30 + 1e-3f);
    EXPECT_EQ(v.normal, Vector3{});
  }
  expectNear(at(img, 1), {50, 0}, "the right end is a half circle");
}

}  // namespace
}  // namespace korva::host::test
