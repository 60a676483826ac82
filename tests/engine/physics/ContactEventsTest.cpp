/*
 * Checks which contact events colliders report, in which order and to whom, by placing boxes and
 * running fixed steps. The fixture's box() builds an object with a collider, optionally a trigger
 * or with a body, and a Listener that writes each callback to g_physicsLog; step() returns what
 * one step produced. Contacts live from step to step, so the same overlap reads as enter, stay or
 * exit depending on the step before, and tests run settling steps to start from a known state. The
 * final test compares the number of contacts with a brute-force count over many random boxes.
 */
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace korva::test {
namespace {

struct Row {
  float x;  // where the mover is put before the step
  EventLog expected;
};

// A trigger zone at the origin and a body moved along x by its transform, in 2D and in 3D.
TEST_F(PhysicsTest, TriggerEnterStayExitAcrossFixedSteps) {
  for (Dim dim : {Dim::D2, Dim::D3}) {
    SCOPED_TRACE(dim == Dim::D2 ? "2D" : "3D");
    g_physicsLog.clear();
    GameObject* zone = box("zone", {}, dim, true, false, {2, 2, 2});
    GameObject* mover = box("mover", {5, 0, 0}, dim, false, true);
    const Row rows[] = {
        {5, {}},
        {1.45f, {"zone.TriggerEnter(mover)", "mover.TriggerEnter(zone)"}},
        {0, {"zone.TriggerStay(mover)", "mover.TriggerStay(zone)"}},
        {-1.4f, {"zone.TriggerStay(mover)", "mover.TriggerStay(zone)"}},
        {-3, {"zone.TriggerExit(mover)", "mover.TriggerExit(zone)"}},
        {-3, {}},
        {1.4f, {"zone.TriggerEnter(mover)", "mover.TriggerEnter(zone)"}},
    };
    for (const Row& row : rows) {
      mover->transform()->setPosition({row.x, 0, 0});
      EXPECT_EQ(step(), row.expected) << "mover at x = " << row.x;
    }
    // Both objects go at once, so the 2D pair is not around when the 3D round starts.
    Object::DestroyImmediate(zone);
    Object::DestroyImmediate(mover);
  }
}

TEST_F(PhysicsTest, SeveralFixedStepsInOneFrameEachReport) {
  box("zone", {}, Dim::D2, true, false);
  box("mover", {}, Dim::D2, false, true);
  g_physicsLog.clear();
  // One frame of 0.06 s holds three steps of 0.02 s, which report one enter and two stays.
  frames(1, 0.06);  // three fixed steps
  EXPECT_EQ(g_physicsLog,
            (EventLog{"zone.TriggerEnter(mover)", "mover.TriggerEnter(zone)", "zone.TriggerStay(mover)",
                      "mover.TriggerStay(zone)", "zone.TriggerStay(mover)", "mover.TriggerStay(zone)"}));
}

// Which kind of event two overlapping colliders report.
struct RuleCase {
  const char* name;
  bool aTrigger, aBody, bTrigger, bBody;
  bool bIn3D;            // b is a 3D collider while a is 2D
  const char* expected;  // "collision", "trigger" or "none"
};

TEST_F(PhysicsTest, EventKindFollowsTriggersAndBodies) {
  const RuleCase cases[] = {
      {"two static colliders", false, false, false, false, false, "none"},
      {"static trigger and static collider", true, false, false, false, false, "none"},
      {"body and static collider", false, true, false, false, false, "collision"},
      {"static collider and body", false, false, false, true, false, "collision"},
      {"two bodies", false, true, false, true, false, "collision"},
      {"body and static trigger", false, true, true, false, false, "trigger"},
      {"trigger body and static collider", true, true, false, false, false, "trigger"},
      {"two static triggers", true, false, true, false, false, "none"},
      {"2D body over 3D collider", false, true, false, true, true, "none"},
      {"2D trigger body over 3D trigger body", true, true, true, true, true, "none"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneManager::NewScene("rules");
    step();  // let the destroyed scene's contacts end
    box("a", {}, Dim::D2, c.aTrigger, c.aBody);
    // At 0.5 the unit boxes overlap by half, so a missing event comes from the rules and not from
    // distance.
    box("b", {0.5f, 0, 0}, c.bIn3D ? Dim::D3 : Dim::D2, c.bTrigger, c.bBody);
    // Stays empty for "none", which then demands a step without events.
    EventLog expected;
    if (std::string(c.expected) == "collision") expected = {"a.CollisionEnter(b)", "b.CollisionEnter(a)"};
    if (std::string(c.expected) == "trigger") expected = {"a.TriggerEnter(b)", "b.TriggerEnter(a)"};
    EXPECT_EQ(step(), expected);
  }
}

TEST_F(PhysicsTest, CollisionDescribesTheOtherSideAndTheOverlap) {
  GameObject* wall = box("wall", {0, 0, 0}, Dim::D3, false, false, {2, 2, 2});
  GameObject* ball = box("ball", {1.25f, 0.5f, 0}, Dim::D3, false, true);
  step();
  auto* onWall = wall->GetComponent<Listener>();
  auto* onBall = ball->GetComponent<Listener>();
  // A reference into the listener, which a later event overwrites, so it is read in full before
  // the next step.
  const Collision& seenByWall = onWall->lastCollision;
  EXPECT_EQ(seenByWall.collider, ball->GetComponent<BoxCollider>());
  EXPECT_EQ(seenByWall.gameObject, ball);
  EXPECT_EQ(seenByWall.transform, ball->transform());
  EXPECT_EQ(seenByWall.rigidbody, ball->GetComponent<Rigidbody>());
  EXPECT_EQ(seenByWall.relativeVelocity, Vector3{});
  ASSERT_EQ(seenByWall.contactCount, 1);
  // Overlap x 0.75..1, y 0..1, z -0.5..0.5: least overlap along x.
  const ContactPoint& cp = seenByWall.GetContact(0);
  // The wall spans -1..1 and the ball 0.75..1.75 on x, so the overlap is 0.25 deep there against 1
  // on y and on z. The smallest depth gives the normal's axis and the separation of -0.25; the
  // point is the middle of the overlap, x = 0.875 and y = 0.5.
  EXPECT_NEAR(cp.point.x, 0.875f, 1e-5f);
  EXPECT_NEAR(cp.point.y, 0.5f, 1e-5f);
  EXPECT_NEAR(cp.point.z, 0, 1e-5f);
  EXPECT_EQ(cp.normal, (Vector3{-1, 0, 0})) << "away from the ball, towards the wall";
  EXPECT_NEAR(cp.separation, -0.25f, 1e-5f);
  EXPECT_EQ(cp.thisCollider, wall->GetComponent<BoxCollider>());
  EXPECT_EQ(onBall->lastCollision.rigidbody, nullptr) << "the wall is static";
  // Each side gets its own view of the contact: the normal points towards the receiver, so the
  // ball sees the opposite sign.
  EXPECT_EQ(onBall->lastCollision.GetContact(0).normal, (Vector3{1, 0, 0}));

  ball->transform()->setPosition({5, 0, 0});
  step();
  EXPECT_EQ(onWall->lastCollision.contactCount, 0) << "no contact in the exit event";
}

// Upright, the boxes reach 0.5 + 0.5 = 1, short of the 1.15 between them. Turned by 45 degrees the
// zone reaches 0.707, and 1.207 is enough, because the test uses the axis-aligned box around the
// turned shape.
TEST_F(PhysicsTest, RotatedAndScaledBoxesUseTheirWorldBox) {
  GameObject* zone = box("zone", {}, Dim::D2, true, false);
  box("mover", {1.15f, 0, 0}, Dim::D2, false, true);
  EXPECT_EQ(step(), EventLog{}) << "unit boxes 1.15 apart do not touch";
  // Turned by 45 degrees the zone reaches sqrt(0.5) ~ 0.707 from its centre.
  zone->transform()->setEulerAngles({0, 0, 45});
  EXPECT_EQ(step().size(), 2u);
  zone->transform()->setEulerAngles({});
  // This step takes the exit, so that the next overlap is reported as an enter.
  step();
  // A parent's scale carries over to the child's box.
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->setLocalScale({2, 1, 1});
  // Keeping the local values lets the parent's scale act: the zone's half width becomes 1, and 1 +
  // 0.5 again exceeds 1.15. Keeping world values would cancel the scale.
  zone->transform()->SetParent(parent->transform(), false);
  EXPECT_EQ(step(), (EventLog{"zone.TriggerEnter(mover)", "mover.TriggerEnter(zone)"}));
  EXPECT_NEAR(zone->GetComponent<BoxCollider2D>()->bounds().extents.x, 1.f, 1e-5f);
}

TEST_F(PhysicsTest, CollidersOfOneBodyDoNotMeetAndTheBodyObjectHears) {
  GameObject* ship = box("ship", {}, Dim::D2, false, true);
  GameObject* wing = box("wing", {0.5f, 0, 0}, Dim::D2, false, false);
  // The wing has no body of its own; through its parent it counts as part of the ship's.
  wing->transform()->SetParent(ship->transform());
  EXPECT_EQ(step(), EventLog{}) << "the wing belongs to the ship's body";
  // The rock begins at x = 0.7. The wing ends at 1 and overlaps it, while the ship ends at 0.5 and
  // does not, so the ship hears of it only through its body.
  box("rock", {1.2f, 0, 0}, Dim::D2, false, false);
  // The wing touches the rock; the ship holds the wing's body and hears it too.
  EXPECT_EQ(step(), (EventLog{"wing.CollisionEnter(rock)", "ship.CollisionEnter(rock)",
                              "rock.CollisionEnter(wing)"}));
}

// Ways a contact ends other than moving apart; each ends it once, with an exit to the sides still active.
struct EndCase {
  const char* name;
  std::function<void(GameObject* mover)> act;
  EventLog expected;  // over the acting frame and the one after
};

TEST_F(PhysicsTest, DisablingOrDestroyingEndsContacts) {
  // Who hears the exit depends on the mover's object: if only its collider or body goes, the
  // object is still active and both sides are told; if the object itself is inactive or destroyed,
  // only the zone is.
  const EventLog both = {"zone.TriggerExit(mover)", "mover.TriggerExit(zone)"};
  const EventLog zoneOnly = {"zone.TriggerExit(mover)"};
  // A deferred destroy lets the frame's own step report the contact once more.
  const EventLog stay = {"zone.TriggerStay(mover)", "mover.TriggerStay(zone)"};
  // Takes the first log by value, so the shared lists stay unchanged while a copy is extended.
  auto then = [](EventLog first, const EventLog& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
  };
  const EndCase cases[] = {
      {"collider disabled", [](GameObject* m) { m->GetComponent<BoxCollider2D>()->setEnabled(false); }, both},
      {"object deactivated", [](GameObject* m) { m->SetActive(false); }, zoneOnly},
      {"collider destroyed", [](GameObject* m) { Object::Destroy(m->GetComponent<BoxCollider2D>()); },
       then(stay, both)},
      {"object destroyed", [](GameObject* m) { Object::Destroy(m); }, then(stay, zoneOnly)},
      {"object destroyed at once", [](GameObject* m) { Object::DestroyImmediate(m); }, zoneOnly},
      {"collider destroyed at once",
       [](GameObject* m) { Object::DestroyImmediate(m->GetComponent<BoxCollider2D>()); }, both},
      {"body removed", [](GameObject* m) { Object::DestroyImmediate(m->GetComponent<Rigidbody2D>()); }, both},
      {"body no longer simulated", [](GameObject* m) { m->GetComponent<Rigidbody2D>()->setSimulated(false); },
       both},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneManager::NewScene("end");
    step();
    box("zone", {}, Dim::D2, true, false);
    GameObject* mover = box("mover", {}, Dim::D2, false, true);
    step();
    // The first step enters and the second stays, so the action meets an established contact.
    step();
    ASSERT_EQ(PhysicsWorld::contactCount(), 1u);
    g_physicsLog.clear();
    c.act(mover);
    frames(1, 0.02);
    // The second frame is needed for deferred destruction, whose exit comes a frame after the last
    // stay. For the immediate cases it shows that the exit is not repeated.
    frames(1, 0.02);
    EXPECT_EQ(g_physicsLog, c.expected);
    // A contact that stayed in the table would refer to something disabled or destroyed, so the
    // count has to drop to zero as well as the events being right.
    EXPECT_EQ(PhysicsWorld::contactCount(), 0u);
  }
}

TEST_F(PhysicsTest, TurningIntoATriggerSwitchesTheKindOfContact) {
  box("wall", {}, Dim::D2, false, false);
  GameObject* ball = box("ball", {}, Dim::D2, false, true);
  step();
  ball->GetComponent<BoxCollider2D>()->setIsTrigger(true);
  // The old contact ends before the new one begins, within a single step, so a listener never sees
  // both kinds open at once.
  EXPECT_EQ(step(), (EventLog{"wall.CollisionExit(ball)", "ball.CollisionExit(wall)",
                              "wall.TriggerEnter(ball)", "ball.TriggerEnter(wall)"}));
}

TEST_F(PhysicsTest, ListenerDestroyingItsOwnObjectMidStepIsSafe) {
  class SelfDestruct : public Behaviour {
    KORVA_OBJECT(SelfDestruct, Behaviour)
   public:
    // The object vanishes while the events of the same step are still being handed out.
    void OnTriggerEnter(Component*) override { Object::DestroyImmediate(gameObject()); }
  };
  box("zone", {}, Dim::D2, true, false);
  // The three boxes overlap each other as well as the zone, so destroying one also affects
  // contacts between the remaining ones.
  for (float x : {0.f, 0.2f, 0.4f}) box("b", {x, 0, 0}, Dim::D2, false, true)->AddComponent<SelfDestruct>();
  step();
  step();
  EXPECT_EQ(PhysicsWorld::contactCount(), 0u);
  // All three share the name "b", so a null result means that none survived.
  EXPECT_EQ(GameObject::Find("b"), nullptr);
}

TEST_F(PhysicsTest, AThrowingListenerDoesNotSilenceTheOthers) {
  class Thrower : public Behaviour {
    KORVA_OBJECT(Thrower, Behaviour)
   public:
    void OnTriggerEnter(Component*) override { throw std::runtime_error("boom"); }
  };
  // Built by hand instead of with box(), because the Thrower has to be added before the Listener
  // to be called first.
  GameObject* zone = GameObject::Create("zone");
  zone->AddComponent<BoxCollider2D>()->setIsTrigger(true);
  zone->AddComponent<Thrower>();
  zone->AddComponent<Listener>();
  box("mover", {}, Dim::D2, false, true);
  // The thrower comes first on the zone; the zone's listener, the mover and the next step still hear.
  EXPECT_EQ(step(), (EventLog{"zone.TriggerEnter(mover)", "mover.TriggerEnter(zone)"}));
  EXPECT_EQ(step(), (EventLog{"zone.TriggerStay(mover)", "mover.TriggerStay(zone)"}));
}

// The sweep must find exactly the pairs a plain all-pairs test finds.
TEST_F(PhysicsTest, SweepFindsTheSamePairsAsAllPairs) {
  // The fixed seed makes the engine's sequence the same on every run. The distributions may differ
  // between standard libraries, so no exact contact count is written down below.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-20, 20), size(0.2f, 3);
  std::vector<ColliderBase*> colliders;
  for (int i = 0; i < 300; ++i) {
    GameObject* go = GameObject::Create("c");
    // Dividing z by 4 flattens the volume to -5..5 and makes overlaps more common.
    go->transform()->setPosition({pos(rng), pos(rng), pos(rng) / 4});
    auto* c = go->AddComponent<BoxCollider>();
    c->setSize({size(rng), size(rng), size(rng)});
    // Every box gets a body, since a pair without one reports no contact and would upset the
    // comparison with the plain geometric count.
    go->AddComponent<Rigidbody>();
    colliders.push_back(c);
  }
  auto allPairs = [&] {
    size_t n = 0;
    for (size_t i = 0; i < colliders.size(); ++i)
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        Bounds a = colliders[i]->bounds(), b = colliders[j]->bounds();
        Vector3 d = a.center - b.center, e = a.extents + b.extents;
        // Adds 1 for a pair that overlaps on all three axes. The comparison is strict, so boxes
        // that only touch at a face are not counted.
        n += std::fabs(d.x) < e.x && std::fabs(d.y) < e.y && std::fabs(d.z) < e.z;
      }
    return n;
  };
  // Later rounds start from the contacts of the step before, so the sweep must also drop pairs
  // that parted and add new ones.
  for (int round = 0; round < 3; ++round) {
    step();
    size_t expected = allPairs();
    // Keeps the comparison meaningful: with hardly any overlaps, a sweep that found nothing could
    // nearly pass.
    EXPECT_GT(expected, 20u);
    EXPECT_EQ(PhysicsWorld::contactCount(), expected);
    // Moves each box by up to 2 on x and y, only after the counts were compared, so that both
    // counts describe the same positions.
    for (ColliderBase* c : colliders)
      c->transform()->setPosition(c->transform()->position() + Vector3{pos(rng) / 10, pos(rng) / 10, 0});
  }
}

}  // namespace
}  // namespace korva::test
