/*
 * Checks 3D ray casts, 2D point overlaps and the pointer pick that chooses between both kinds of
 * collider. The tests place boxes with the fixture's box() and query them without running a frame,
 * so new colliders and later changes to transforms, layers or masks must show in the very next
 * query. Results are compared by object name, and nameOf accepts null so that a miss can be
 * compared like a hit.
 */
#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/physics/ColliderPointer.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace korva::test {
namespace {

std::string nameOf(const Component* c) {
  return c ? c->name() : "";
}

struct RayCase {
  const char* name;
  Vector3 origin;
  float maxDistance;
  int mask;
  bool hitTriggers;
  const char* expected;
  float distance;
};

TEST_F(PhysicsTest, RaycastFindsTheNearestRotatedBoxOnTheMaskedLayers) {
  box("near", {0, 0, 5}, Dim::D3, false, false);
  box("far", {0, 0, 10}, Dim::D3, false, false, {4, 4, 4});
  // Turned by 45 degrees, the unit box reaches 0.707 from its centre along x and y. The ray at
  // offset (0, 0.6) hits it although an unturned box ends at 0.5. Offset (0.6, 0.6) is within its
  // world bounds but outside the box, as 0.6 + 0.6 is more than 0.707.
  box("tilted", {3, 0, 5}, Dim::D3, false, false)->transform()->setEulerAngles({0, 0, 45});
  box("hidden", {-3, 0, 5}, Dim::D3, false, false)->setLayer(2);
  box("mist", {6, 0, 5}, Dim::D3, true, false);
  box("flat", {9, 0, 5}, Dim::D2, false, false);  // 2D colliders are not ray targets
  // -1 has every bit set and so accepts all layers, while the default mask is expected to leave
  // out layer 2, where "hidden" sits.
  const int all = -1, def = kDefaultRaycastLayers;
  // Distances run to the front face: 5 - 0.5 = 4.5 for "near" and 10 - 2 = 8 for "far". At x = 1.5
  // the ray passes "near", which ends at 0.5, but meets "far", which reaches 2. From z = 5 the ray
  // starts inside "near", which does not count as a hit, so "far" is found at 8 - 5 = 3.
  const RayCase cases[] = {
      {"straight ahead", {0, 0, 0}, kInfinity, def, true, "near", 4.5f},
      {"beside the near box", {1.5f, 0, 0}, kInfinity, def, true, "far", 8},
      {"inside the turned box", {3, 0.6f, 0}, kInfinity, def, true, "tilted", 4.5f},
      {"in its world box but off the turned box", {3.6f, 0.6f, 0}, kInfinity, def, true, "", 0},
      {"ignore-raycast layer", {-3, 0, 0}, kInfinity, def, true, "", 0},
      {"ignore-raycast layer, all layers", {-3, 0, 0}, kInfinity, all, true, "hidden", 4.5f},
      {"trigger", {6, 0, 0}, kInfinity, def, true, "mist", 4.5f},
      {"trigger, queries skip triggers", {6, 0, 0}, kInfinity, def, false, "", 0},
      {"too short", {0, 0, 0}, 4, def, true, "", 0},
      {"starting inside a box", {0, 0, 5}, kInfinity, def, true, "far", 3},
      {"2D collider", {9, 0, 0}, kInfinity, all, true, "", 0},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Physics::setQueriesHitTriggers(c.hitTriggers);
    RaycastHit hit;
    bool got = Physics::Raycast(Ray{c.origin, {0, 0, 1}}, hit, c.maxDistance, c.mask);
    EXPECT_EQ(got ? nameOf(hit.collider) : "", c.expected);
    if (got) {
      EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
      // The direction is +z with length 1, so the hit's z is the origin's z plus the distance.
      EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 2e-3f);
    }
  }
  // The setting is static and outlives the loop, so it must not depend on which case ran last.
  Physics::setQueriesHitTriggers(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.normal, (Vector3{0, 0, -1}));
  auto hits = Physics::RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(nameOf(hits[0].collider) + "," + nameOf(hits[1].collider), "near,far");
}

TEST_F(PhysicsTest, OverlapPointHonoursRotationDepthAndEnabled) {
  GameObject* card = box("card", {}, Dim::D2, false, false, {2, 1, 0});
  card->transform()->setEulerAngles({0, 0, 90});  // now 1 wide, 2 high
  box("front", {0, 0, -1}, Dim::D2, false, false);
  box("off", {5, 0, 0}, Dim::D2, false, false)->GetComponent<BoxCollider2D>()->setEnabled(false);
  box("cube", {0, 3, 0}, Dim::D3, false, false);  // 3D colliders are not point targets
  // (0, 0.8) is inside the card only because it is turned, and (0.8, 0) is outside for the same
  // reason. At (0, 0) both cards match and the one at z = -1 wins.
  const std::pair<Vector2, const char*> cases[] = {
      {{0, 0.8f}, "card"}, {{0, 0}, "front"}, {{0.8f, 0}, ""}, {{5, 0}, ""}, {{0, 3}, ""},
  };
  for (auto& [point, expected] : cases)
    EXPECT_EQ(nameOf(Physics2D::OverlapPoint(point)), expected) << point.x << "," << point.y;
  auto all = Physics2D::OverlapPointAll({0, 0});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(nameOf(all[0]) + "," + nameOf(all[1]), "front,card") << "lowest z first";
}

// The default 1080 x 1920 screen: an orthographic camera of size 5 at z = -10 shows 192 pixels per unit
// with the world origin at the screen centre (540, 960).
TEST_F(PhysicsTest, PointerPickTakesTheNearerOf2DAnd3D) {
  // Screen state is static, and the pixel positions below hold only for the default size.
  Screen::s = Screen::State{};
  GameObject* camObject = GameObject::Create("camera");
  camObject->transform()->setPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->setOrthographic(true);
  cam->setOrthographicSize(5);
  GameObject* sprite = box("sprite", {0, 0, 0}, Dim::D2, false, false);
  GameObject* cube = box("cube", {0, 0, -2}, Dim::D3, false, false);
  EXPECT_EQ(nameOf(ColliderPointer::pick(*cam, {540, 960})), "cube");
  // From the camera at z = -10 the cube's front face was 7.5 away and the sprite 10. Now the face
  // is at z = 1.5, 11.5 away, so the sprite is nearer.
  cube->transform()->setPosition({0, 0, 2});
  EXPECT_EQ(nameOf(ColliderPointer::pick(*cam, {540, 960})), "sprite");
  EXPECT_EQ(nameOf(ColliderPointer::pick(*cam, {540 + 192, 960})), "") << "one unit right of both";
  cam->setCullingMask(~(1 << 5));
  sprite->setLayer(5);
  EXPECT_EQ(nameOf(ColliderPointer::pick(*cam, {540, 960})), "cube") << "the camera does not see layer 5";

  // A perspective camera meets the 2D box where its ray crosses the box's plane.
  cam->setOrthographic(false);
  cam->setFieldOfView(90);
  sprite->setLayer(0);
  sprite->transform()->setPosition({3, 2, 0});
  // At distance 10 a 90 degree view is 20 units high, or 96 pixels a unit, so the point lies 288
  // pixels right of the centre. Taking the pixel from the camera itself checks that pick undoes
  // the same projection.
  Vector3 onScreen = cam->WorldToScreenPoint({3, 2, 0});
  EXPECT_EQ(nameOf(ColliderPointer::pick(*cam, {onScreen.x, onScreen.y})), "sprite");
}

}  // namespace
}  // namespace korva::test
