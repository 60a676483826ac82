/*
 * Checks the maths of Euler angles and of a parented transform tree against values worked out by
 * hand. The angle tests need only Quaternion; the transform tests build named objects through the
 * fixture's make() and place(), then read local and world values back from them. Most tests walk a
 * table of cases, with a SCOPED_TRACE naming the failing row. Vectors are compared per component,
 * angles by distance around the circle, and rotations with the sign of the quaternion ignored, so
 * a result may differ in form as long as it means the same.
 */
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

void expectVec(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Angles compared on the circle, so 359.9999 matches 0.
void expectAngles(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  // Gives the shorter way round between two angles, 0 to 180. For 359.9999 and 0 the remainder is
  // 359.9999 and the other way round is 0.0001, which is within the tolerance.
  auto diff = [](float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.f);
    return std::fmin(d, 360.f - d);
  };
  EXPECT_LT(diff(actual.x, expected.x), tol) << actual.x << " vs " << expected.x;
  EXPECT_LT(diff(actual.y, expected.y), tol) << actual.y << " vs " << expected.y;
  EXPECT_LT(diff(actual.z, expected.z), tol) << actual.z << " vs " << expected.z;
}

// q and -q are the same rotation.
bool sameRotation(Quaternion a, Quaternion b) {
  // For unit quaternions the dot product is 1 or -1 exactly when both describe one rotation, hence
  // the double fabs. Inputs that are not of unit length would break the comparison.
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  return std::fabs(std::fabs(dot) - 1) < 1e-5f;
}

// Whole turns are removed first: 400 becomes 40 and -90 becomes 270. An x beyond 90 is mirrored,
// so 120 comes back as 180 - 120 = 60 with y and z each turned by 180.
TEST(EulerAngles, QuaternionRoundTripGivesCanonicalAngles) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           {{30, 45, 60}, {30, 45, 60}},
      {{10, 200, 350}, {10, 200, 350}}, {{300, 10, 0}, {300, 10, 0}},
      {{-30, 0, 0}, {330, 0, 0}},       {{0, 400, -90}, {0, 40, 270}},
      {{180, 0, 0}, {0, 180, 180}},  // x past 90 folds over into y and z
      {{120, 0, 0}, {60, 180, 180}},    {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},    // gimbal lock at x = 90: only y - z counts
      {{270, 30, 20}, {270, 50, 0}},  // and at x = 270 only y + z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
    Quaternion q = Quaternion::Euler(c.in);
    expectAngles(q.eulerAngles(), c.out);
    // The returned angles may differ from the input, so they are also turned back into a
    // quaternion, which must be the rotation they came from.
    EXPECT_TRUE(sameRotation(Quaternion::Euler(q.eulerAngles()), q));
  }
}

// The two combined rows tell the orders apart. With (90, 90, 0), x takes (0, 1, 0) to (0, 0, 1)
// and y takes that to (1, 0, 0); with y first, the vector would stay put and end at (0, 0, 1).
TEST(EulerAngles, RotateZThenXThenY) {
  struct Case {
    Vector3 euler, v, expected;
  } cases[] = {
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},  // x first, then y
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},                                       // z first, then y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
    expectVec(Quaternion::Euler(c.euler) * c.v, c.expected);
  }
}

class TransformTest : public EngineTest {
 protected:
  Transform* make(const char* name, Transform* parent = nullptr) {
    Transform* t = GameObject::Create(name)->transform();
    // Passing false keeps the child's local values as they are, so place() sets them directly in
    // the parent's space.
    if (parent) t->SetParent(parent, false);
    return t;
  }
  void place(Transform* t, Vector3 pos, Vector3 euler, Vector3 scale) {
    t->setLocalPosition(pos);
    t->setLocalEulerAngles(euler);
    t->setLocalScale(scale);
  }
};

// Each level scales, then rotates, then translates. For c's point (0, 2, 0): c gives (0, 1, 3), b
// turns and shifts it to (4, 1, 0), and a doubles it to (8, 2, 0), turns it to (-2, 8, 0) and adds
// 10 to x, giving (8, 8, 0).
TEST_F(TransformTest, PointsThroughThreeLevels) {
  Transform* a = make("a");
  Transform* b = make("b", a);
  Transform* c = make("c", b);
  place(a, {10, 0, 0}, {0, 0, 90}, {2, 2, 2});
  place(b, {1, 0, 0}, {0, 90, 0}, {1, 1, 1});
  place(c, {0, 0, 3}, {0, 0, 0}, {1, 0.5f, 1});
  struct Case {
    Transform* t;
    Vector3 local, world;
  } cases[] = {
      {a, {1, 0, 0}, {10, 2, 0}},
      {b, {0, 0, 1}, {10, 4, 0}},
      {c, {0, 0, 0}, {10, 8, 0}},
      {c, {0, 2, 0}, {8, 8, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t->name());
    expectVec(k.t->TransformPoint(k.local), k.world);
    expectVec(k.t->InverseTransformPoint(k.world), k.local);
  }
  expectVec(c->position(), {10, 8, 0});
  expectVec(c->lossyScale(), {2, 1, 2});
  // A direction takes only the rotations, so its length stays 1 although a scales by 2.
  expectVec(c->TransformDirection({1, 0, 0}), {0, 0, -1});

  // Setting world values goes back through the parents.
  c->setPosition({8, 8, 0});
  expectVec(c->localPosition(), {0, 1, 3});
  c->setRotation(Quaternion::identity());
  EXPECT_TRUE(sameRotation(c->rotation(), Quaternion::identity()));
  // The local rotation must cancel a's 90 about z and b's 90 about y, which gives -90 on each,
  // read back as 270.
  expectAngles(c->localEulerAngles(), {0, 270, 270});
}

// Keeping world values, x is at (-4, 1, 0) from p; undoing the 90 degree turn gives (1, 4, 0) and
// halving gives (0.5, 2, 0), with an angle of 30 - 90 = 300. Keeping local values, (1, 1, 0)
// doubles to (2, 2, 0), turns to (-2, 2, 0) and lands at (3, 2, 0).
TEST_F(TransformTest, SetParentKeepsWorldOrLocalValues) {
  struct Case {
    bool worldPositionStays;
    Vector3 local, world, localEuler, worldEuler, localScale, worldScale;
  } cases[] = {
      {true, {0.5f, 2, 0}, {1, 1, 0}, {0, 0, 300}, {0, 0, 30}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}},
      {false, {1, 1, 0}, {3, 2, 0}, {0, 0, 30}, {0, 0, 120}, {1, 1, 1}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays ? "keeping world values" : "keeping local values");
    Transform* p = make("p");
    Transform* x = make("x");
    place(p, {5, 0, 0}, {0, 0, 90}, {2, 2, 2});
    place(x, {1, 1, 0}, {0, 0, 30}, {1, 1, 1});
    x->SetParent(p, c.worldPositionStays);
    EXPECT_EQ(x->parent(), p);
    expectVec(x->localPosition(), c.local);
    expectVec(x->position(), c.world);
    expectAngles(x->localEulerAngles(), c.localEuler);
    expectAngles(x->eulerAngles(), c.worldEuler);
    expectVec(x->localScale(), c.localScale);
    expectVec(x->lossyScale(), c.worldScale);

    // Back to the root keeping the world values.
    x->SetParent(nullptr, true);
    // Without a parent, local and world values are the same, so the world columns of the table
    // serve for both.
    EXPECT_EQ(x->parent(), nullptr);
    expectVec(x->localPosition(), c.world);
    expectAngles(x->localEulerAngles(), c.worldEuler);
    expectVec(x->localScale(), c.worldScale);
  }
}

TEST_F(TransformTest, SiblingOrderChildrenAndFind) {
  Transform* r = make("r");
  Transform* a = make("a", r);
  Transform* b = make("b", r);
  Transform* c = make("c", r);
  Transform* x = make("x", a);
  auto order = [r] {
    std::string s;
    for (int i = 0; i < r->childCount(); ++i) s += r->GetChild(i)->name();
    return s;
  };
  EXPECT_EQ(order(), "abc");
  c->SetSiblingIndex(0);
  EXPECT_EQ(order(), "cab");
  b->SetAsFirstSibling();
  EXPECT_EQ(order(), "bca");
  b->SetAsLastSibling();
  EXPECT_EQ(order(), "cab");
  // An index past the end is clamped to the last place, so "cab" becomes "cba" instead of failing.
  a->SetSiblingIndex(99);
  EXPECT_EQ(order(), "cba");
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  EXPECT_EQ(r->GetChild(3), nullptr);
  EXPECT_EQ(r->GetChild(-1), nullptr);

  EXPECT_EQ(r->Find("a/x"), x);
  EXPECT_EQ(r->Find("c"), c);
  EXPECT_EQ(r->Find("x"), nullptr);  // only direct children match a path step
  EXPECT_EQ(r->Find("a/y"), nullptr);
  EXPECT_EQ(a->Find("x"), x);

  // Root objects keep their order in the scene too.
  Transform* s = make("s");
  s->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::activeScene().roots().front(), s->gameObject());
  // This counts on r having been the first root: s moves ahead of it and pushes it from 0 to 1.
  // Another root created before r would shift the number.
  EXPECT_EQ(r->GetSiblingIndex(), 1);
}

}  // namespace
}  // namespace korva::test
