/*
 * Checks what Instantiate produces from a live object tree. The fixture builds one tree whose
 * components refer to objects both inside and outside it, and the tests clone all or part of that
 * tree, or a tree of their own, and read the copy back. References within the cloned part must
 * move to the copy while the rest stay, so what counts as outside depends on the object passed in.
 * The log returned by events() and the object counts in census() show when callbacks ran and
 * whether a failed clone left anything behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/RectTransform.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/LoadError.h"
#include "tests/engine/scene/SceneTestTypes.h"

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// A component the registry does not know: a tree holding one cannot be cloned.
class Unregistered : public Behaviour {
  KORVA_OBJECT(Unregistered, Behaviour)
};

// Enemy's probe points down to Gun and Gun's points back up to Enemy, so a clone that filled
// references while creating objects would find one of the targets missing.
class CloneTest : public SceneTest {
 protected:
  // Enemy (probe, kinds) -> Gun (probe, disabled) -> Muzzle (inactive); plus Player outside the tree.
  CloneTest() {
    player = GameObject::Create("Player");
    texture = ObjectStore::create<ProbeTexture>();
    enemy = GameObject::Create("Enemy");
    enemy->setLayer(3);
    enemy->setTag("Foe");
    gun = GameObject::Create("Gun");
    gun->transform()->SetParent(enemy->transform(), false);
    gun->transform()->setLocalPosition({0, 1, 0});
    muzzle = GameObject::Create("Muzzle");
    muzzle->transform()->SetParent(gun->transform(), false);
    muzzle->SetActive(false);
    enemyProbe = enemy->AddComponent<PrefabProbe>();
    gunProbe = gun->AddComponent<PrefabProbe>();
    gunProbe->setEnabled(false);
    enemyProbe->m_speed = 4;
    enemyProbe->m_target = gun;
    enemyProbe->m_next = gunProbe;
    enemyProbe->m_outside = player;
    gunProbe->m_speed = 9;
    gunProbe->m_target = enemy;
    kinds = enemy->AddComponent<PrefabKinds>();
    kinds->m_string = "boss";
    kinds->m_points = {{1, 2, 3}};
    // The same list holds one link into the tree and one out of it, so each element has to be
    // decided separately.
    kinds->m_links = {{"inside", muzzle}, {"outside", player}};
    kinds->m_stats.link = {"gun", gun};
    kinds->m_transform = muzzle->transform();
    kinds->m_texture = texture;
    kinds->setLevel(6);
    // Drops whatever the set-up logged, so a test sees only the events of its own cloning.
    events().clear();
  }
  GameObject *player, *enemy, *gun, *muzzle;
  PrefabProbe *enemyProbe, *gunProbe;
  PrefabKinds* kinds;
  ProbeTexture* texture;
};

TEST_F(CloneTest, ReferencesIntoTheTreeFollowTheCloneAndOthersStay) {
  GameObject* clone = Instantiate(enemy);
  ASSERT_NE(clone, enemy);
  EXPECT_EQ(clone->name(), "Enemy(Clone)");
  EXPECT_EQ(clone->layer(), 3);
  EXPECT_EQ(clone->tag(), "Foe");
  // Only the clone's root gets the (Clone) suffix; the children keep their names, so paths such as
  // Gun/Muzzle still work on the copy.
  Transform* cgunT = clone->transform()->Find("Gun");
  ASSERT_NE(cgunT, nullptr);
  GameObject* cgun = cgunT->gameObject();
  GameObject* cmuzzle = clone->transform()->Find("Gun/Muzzle")->gameObject();
  EXPECT_EQ(cgunT->localPosition(), Vector3(0, 1, 0));
  EXPECT_FALSE(cmuzzle->activeSelf());

  auto* p = clone->GetComponent<PrefabProbe>();
  auto* gp = cgun->GetComponent<PrefabProbe>();
  ASSERT_TRUE(p && gp);
  EXPECT_EQ(p->m_speed, 4);
  EXPECT_EQ(p->m_target.get(), cgun);
  EXPECT_EQ(p->m_next.get(), gp);
  EXPECT_EQ(p->m_outside.get(), player);
  EXPECT_EQ(gp->m_target.get(), clone);
  EXPECT_FALSE(gp->enabled());

  auto* k = clone->GetComponent<PrefabKinds>();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->m_string, "boss");
  EXPECT_EQ(k->m_points, std::vector<Vector3>{Vector3(1, 2, 3)});
  ASSERT_EQ(k->m_links.size(), 2u);
  EXPECT_EQ(k->m_links[0].value.get(), cmuzzle);
  EXPECT_EQ(k->m_links[1].value.get(), player);
  EXPECT_EQ(k->m_stats.link.value.get(), cgun);
  EXPECT_EQ(k->m_transform.get(), cmuzzle->transform());
  EXPECT_EQ(k->m_texture.get(), texture);
  EXPECT_EQ(k->m_level, 6);

  // The original is untouched.
  EXPECT_EQ(enemyProbe->m_target.get(), gun);
  EXPECT_EQ(kinds->m_links[0].value.get(), muzzle);
  // Awake ran once the clone was complete, in tree order; the disabled Gun probe is not enabled.
  EXPECT_THAT(events(), ElementsAre("Enemy(Clone).Awake", "Enemy(Clone).OnEnable", "Gun.Awake"));
  // Enemy's Awake is the first to run, yet it saw its target set with speed 9, the value held by
  // Gun's probe. That is possible only if the fields were copied before any Awake.
  EXPECT_TRUE(p->seen.targetSet);
  EXPECT_EQ(p->seen.targetSpeed, 9);
}

TEST_F(CloneTest, PlacementWithAndWithoutParent) {
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->setLocalPosition({10, 0, 0});
  enemy->transform()->setLocalPosition({1, 0, 0});
  // A nested original cloned without a parent keeps its world position.
  Transform* gunAlone = Instantiate(gun)->transform();
  EXPECT_EQ(gunAlone->parent(), nullptr);
  // Enemy at (1, 0, 0) plus Gun's local (0, 1, 0).
  EXPECT_EQ(gunAlone->position(), Vector3(1, 1, 0));
  // Under a parent the local values stay, unless the world position is asked to stay.
  EXPECT_EQ(Instantiate(gun, holder->transform())->transform()->position(), Vector3(10, 1, 0));
  // Holder is at x = 10, so keeping the world position takes a local position of (-9, 1, 0).
  EXPECT_EQ(Instantiate(gun, holder->transform(), true)->transform()->position(), Vector3(1, 1, 0));
  // Cloning a component returns the clone's matching component.
  PrefabProbe* probe = Instantiate(gunProbe, holder->transform());
  ASSERT_NE(probe, nullptr);
  EXPECT_NE(probe, gunProbe);
  EXPECT_EQ(probe->gameObject()->name(), "Gun(Clone)");
  EXPECT_EQ(probe->m_target.get(), enemy);  // outside the cloned tree: kept
}

TEST_F(CloneTest, RectTransformsAreClonedWithTheirLayout) {
  GameObject* canvas = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
  auto* canvasRect = objectCast<RectTransform>(canvas->transform());
  canvasRect->setSizeDelta({200, 100});
  GameObject* panel = GameObject::Create("Panel", GameObject::TransformKind::Rect);
  panel->transform()->SetParent(canvas->transform(), false);
  auto* rect = objectCast<RectTransform>(panel->transform());
  rect->setAnchorMin({0, 0});
  rect->setAnchorMax({1, 1});
  rect->setSizeDelta({-20, -20});
  rect->setAnchoredPosition({5, 0});
  auto* clone = objectCast<RectTransform>(Instantiate(panel, canvas->transform())->transform());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->anchorMax(), Vector2(1, 1));
  EXPECT_EQ(clone->sizeDelta(), Vector2(-20, -20));
  EXPECT_EQ(clone->anchoredPosition(), Vector2(5, 0));
  // The clone is placed under the same canvas because the anchors span the parent, so the
  // rectangle depends on the parent's size.
  EXPECT_EQ(clone->rect(), rect->rect());
}

TEST_F(CloneTest, BadOriginalsFailAndLeaveNothing) {
  // The cast gives the null a type; a bare nullptr would not say which form of Instantiate is
  // meant.
  EXPECT_THROW(Instantiate(static_cast<GameObject*>(nullptr)), std::invalid_argument);
  muzzle->AddComponent<Unregistered>();
  // Counted after the extra component was added, so that one is in both totals.
  Census before = census();
  try {
    Instantiate(enemy);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_STREQ(
        e.what(),
        "Failed to instantiate 'Enemy': object 'Enemy/Gun/Muzzle', component 'Unregistered': the type is "
        "not registered");
  }
  EXPECT_EQ(census(), before);
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace korva::test
