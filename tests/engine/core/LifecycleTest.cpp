/*
 * Checks the order in which components receive their life events, and what happens to the object
 * tree as parts of it are moved, disabled or destroyed. Recorder components append each event to
 * one shared list, which the tests compare with the expected order, often after filtering it by
 * kind. A hook on a Recorder lets a test act from inside an event, for example destroy an object
 * during its own teardown. The remaining tests look at weak references, the order of scene roots,
 * component lookup and scene changes.
 */
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

// Shared by all Recorders, because AddComponent creates them without arguments and leaves no way
// to pass a list in. Some tests push "--" as a marker to separate what happened before a step from
// what came after.
std::vector<std::string> g_events;

// Records every life event as "<object>.<event>".
class Recorder : public Behaviour {
  KORVA_OBJECT(Recorder, Behaviour)
 public:
  // Called from inside the event, right after it is recorded, so whatever the hook causes lands
  // behind that event in the list.
  std::function<void(Recorder&, const std::string&)> onEvent;
  void Awake() override { note("Awake"); }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"); }
  void FixedUpdate() override { note("FixedUpdate"); }
  void Update() override { note("Update"); }
  void LateUpdate() override { note("LateUpdate"); }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }
  void OnApplicationQuit() override { note("OnApplicationQuit"); }

 private:
  void note(const std::string& e) {
    g_events.push_back(name() + "." + e);
    // Must stay the last step: the hook may destroy this very component, and nothing here reads it
    // afterwards.
    if (onEvent) onEvent(*this, e);
  }
};

// Keeps only the events of the given kinds, to compare the order that matters in a scenario.
std::vector<std::string> only(std::initializer_list<std::string> kinds) {
  std::vector<std::string> out;
  for (auto& e : g_events) {
    // Takes what follows the first dot, so object names must not contain one. The marker "--" has
    // no dot: find returns npos, npos + 1 wraps to 0, and the whole string becomes the kind. It
    // can thus be asked for like an event.
    std::string kind = e.substr(e.find('.') + 1);
    for (auto& k : kinds)
      if (kind == k) out.push_back(e);
  }
  return out;
}

using Events = std::vector<std::string>;

class LifecycleTest : public EngineTest {
 protected:
  // The test framework builds a new fixture for each test, so each one starts with an empty list.
  LifecycleTest() { g_events.clear(); }
};

TEST_F(LifecycleTest, OrderOnActiveObjectAcrossFrames) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Awake and OnEnable run within AddComponent itself; Start waits for the next frame.
  EXPECT_EQ(g_events, (Events{"a.Awake", "a.OnEnable"}));
  g_events.clear();
  frames(1, 0.02);
  EXPECT_EQ(g_events, (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  g_events.clear();
  Object::Destroy(go);
  EXPECT_TRUE(g_events.empty()) << "Destroy waits for the end of the frame";
  // A frame of zero length has no FixedUpdate, unlike the 0.02 s frame above. The object marked
  // for destruction still gets its Update and LateUpdate before the teardown.
  frames(1, 0.0);
  EXPECT_EQ(g_events, (Events{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

struct Scenario {
  const char* name;
  // Gets the fixture so that it can run frames itself.
  std::function<void(LifecycleTest&)> run;
  Events expected;
  bool teardownOnly = false;  // compare only OnDisable / OnDestroy
};

TEST_F(LifecycleTest, Scenarios) {
  const Scenario cases[] = {
      {"inactive parent delays Awake until activation",
       [](LifecycleTest& t) {
         GameObject* parent = GameObject::Create("p");
         parent->SetActive(false);
         GameObject* child = GameObject::Create("c");
         child->transform()->SetParent(parent->transform());
         child->AddComponent<Recorder>();
         // Stands first in the expected list, which shows that adding the component under an
         // inactive parent recorded nothing. The frame that follows must stay silent as well.
         g_events.push_back("--");
         t.frames(1);
         parent->SetActive(true);
         t.frames(1);
       },
       {"--", "c.Awake", "c.OnEnable", "c.Start", "c.Update"}},
      {"component added during Update starts next frame before its Update",
       [](LifecycleTest& t) {
         GameObject* a = GameObject::Create("a");
         GameObject* b = GameObject::Create("b");
         auto* r = a->AddComponent<Recorder>();
         bool added = false;
         r->onEvent = [&](Recorder&, const std::string& e) {
           // Without the added flag the Update of the second frame would add another Recorder to
           // b. The new component gets Awake and OnEnable at once, inside a's Update, and its
           // Start opens the second frame ahead of a's Update.
           if (e == "Update" && !added) {
             added = true;
             b->AddComponent<Recorder>();
           }
         };
         t.frames(2);
       },
       {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake", "b.OnEnable", "b.Start", "a.Update",
        "b.Update"}},
      {"destroy in Awake: no OnEnable, Start or Update",
       [](LifecycleTest& t) {
         GameObject* a = GameObject::Create("a");
         // Built by hand and attached, because AddComponent would run Awake before the hook could
         // be set. It never became enabled, so the teardown has no OnDisable either.
         auto r = std::make_unique<Recorder>();
         r->onEvent = [](Recorder& self, const std::string& e) {
           if (e == "Awake") Object::DestroyImmediate(&self);
         };
         a->attach(std::move(r));
         t.frames(1);
       },
       {"a.Awake", "a.OnDestroy"}},
      {"re-activation: OnDisable/OnEnable again, Awake and Start once",
       [](LifecycleTest& t) {
         GameObject* a = GameObject::Create("a");
         a->AddComponent<Recorder>();
         t.frames(1);
         a->SetActive(false);
         // The object is inactive for this frame, so no Update is expected between OnDisable and
         // the second OnEnable.
         t.frames(1);
         a->SetActive(true);
         t.frames(1);
       },
       {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.OnDisable", "a.OnEnable", "a.Update"}},
      {"disabled behaviour: Awake yes, Start only once enabled",
       [](LifecycleTest& t) {
         GameObject* a = GameObject::Create("a");
         GameObject* holder = GameObject::Create("h");
         // With the holder inactive, Awake is held back and the component can be disabled first.
         // On an active object AddComponent would already have run both Awake and OnEnable.
         holder->SetActive(false);
         auto* r = holder->AddComponent<Recorder>();
         r->setEnabled(false);
         holder->transform()->SetParent(a->transform());
         holder->SetActive(true);
         t.frames(1);
         r->setEnabled(true);
         t.frames(1);
       },
       {"h.Awake", "h.OnEnable", "h.Start", "h.Update"}},
      {"destroying a parent destroys children in the same end of frame",
       [](LifecycleTest& t) {
         GameObject* p = GameObject::Create("p");
         GameObject* c = GameObject::Create("c");
         c->transform()->SetParent(p->transform());
         p->AddComponent<Recorder>();
         c->AddComponent<Recorder>();
         t.frames(1);
         g_events.push_back("--");
         // The expected order differs by event: OnDisable goes from parent to child, while
         // OnDestroy reaches the child before the parent.
         Object::Destroy(p);
         t.frames(1);
       },
       {"--", "p.OnDisable", "c.OnDisable", "c.OnDestroy", "p.OnDestroy"},
       true},
      // An object counts as destroyed only once its teardown returns: destroys of it from inside that
      // teardown (its own OnDestroy, a child's) are ignored instead of starting it again.
      {"OnDestroy destroying its own object, at once and later, and its parent",
       [](LifecycleTest& t) {
         GameObject* p = GameObject::Create("p");
         GameObject* c = GameObject::Create("c");
         c->transform()->SetParent(p->transform());
         for (GameObject* go : {p, c})
           go->AddComponent<Recorder>()->onEvent = [p](Recorder& self, const std::string& e) {
             if (e != "OnDestroy") return;
             // Tries each way back into a running teardown: the object at once, the object at the
             // end of the frame, the parent, and the component itself. The expected list has each
             // event once, so none of these may repeat it.
             Object::DestroyImmediate(self.gameObject());
             Object::Destroy(self.gameObject());
             Object::DestroyImmediate(p);
             Object::DestroyImmediate(&self);
           };
         g_events.push_back("--");
         Object::Destroy(p);
         t.frames(1);
         // A further frame gives the destroys queued inside OnDestroy a chance to show up as a
         // second teardown.
         t.frames(1);
       },
       {"--", "p.OnDisable", "c.OnDisable", "c.OnDestroy", "p.OnDestroy"},
       true},
  };
  for (const Scenario& sc : cases) {
    // Comes before the list is cleared, so events recorded while the previous scenario's objects
    // go away do not leak into this one.
    resetEngine();
    g_events.clear();
    sc.run(*this);
    // FixedUpdate and LateUpdate are in neither filter, which is why no scenario lists them.
    auto got = sc.teardownOnly
                   ? only({"OnDisable", "OnDestroy", "--"})
                   : only({"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnDestroy", "--"});
    EXPECT_EQ(got, sc.expected) << sc.name;
  }
}

TEST_F(LifecycleTest, DeferredDestroyAndWeakReferences) {
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c");
  c->transform()->SetParent(p->transform());
  auto* r = c->AddComponent<Recorder>();
  // These references do not keep their objects alive: they turn false once the target is
  // destroyed. Destroying p must empty those to its child and to the child's component too.
  Ref<GameObject> refP(p), refC(c);
  Ref<Recorder> refR(r);
  Object::Destroy(p);
  Object::Destroy(p);  // a second request is ignored
  EXPECT_TRUE(refP && refC && refR) << "still alive until the end of the frame";
  frames(1);
  EXPECT_FALSE(refP);
  EXPECT_FALSE(refC);
  EXPECT_FALSE(refR);
  // Counts components as well as objects, so a transform left behind would show here.
  EXPECT_EQ(ObjectStore::liveCount(), 0u);
  EXPECT_TRUE(SceneManager::activeScene().roots().empty());

  GameObject* d = GameObject::Create("d");
  Ref<GameObject> refD(d);
  Object::DestroyImmediate(d);
  // No frame is run here: an immediate destroy empties the reference and takes the name out of
  // Find before it returns.
  EXPECT_FALSE(refD);
  EXPECT_EQ(GameObject::Find("d"), nullptr);
}

// A parent takes its children down front to back, each child's tree before the parent's own components;
// a child moved out of the tree by an earlier sibling's OnDestroy is destroyed all the same, safely.
TEST_F(LifecycleTest, DestroyImmediateTakesTheTreeDownInOrder) {
  GameObject* p = GameObject::Create("p");
  p->AddComponent<Recorder>();
  GameObject* elsewhere = GameObject::Create("elsewhere");
  std::vector<GameObject*> kids;
  for (const char* name : {"c0", "c1", "c2"}) {
    kids.push_back(GameObject::Create(name));
    kids.back()->transform()->SetParent(p->transform());
    kids.back()->AddComponent<Recorder>();
  }
  GameObject* grandchild = GameObject::Create("g");
  grandchild->transform()->SetParent(kids[1]->transform());
  grandchild->AddComponent<Recorder>();
  // Moves c2 away while p is still walking through its children. The order expected below keeps c2
  // after c1 and before p, as if it had never moved.
  kids[0]->GetComponent<Recorder>()->onEvent = [&](Recorder&, const std::string& e) {
    if (e == "OnDestroy") kids[2]->transform()->SetParent(elsewhere->transform());
  };
  g_events.clear();
  Object::DestroyImmediate(p);
  EXPECT_EQ(only({"OnDestroy"}),
            (Events{"c0.OnDestroy", "g.OnDestroy", "c1.OnDestroy", "c2.OnDestroy", "p.OnDestroy"}));
  // c2 was under this object for a while, so its destruction must also have removed it from the
  // new parent's children.
  EXPECT_EQ(elsewhere->transform()->childCount(), 0);
  EXPECT_EQ(SceneManager::activeScene().roots(), (std::vector<GameObject*>{elsewhere}));
  frames(1);
  EXPECT_EQ(ObjectStore::liveCount(), 2u) << "elsewhere and its transform";
}

// Removing roots leaves holes that are closed later; the order scripts see stays the sibling order.
TEST_F(LifecycleTest, RootsKeepTheirOrderThroughRemovalsAndMoves) {
  std::vector<GameObject*> all, kept;
  for (int i = 0; i < 300; ++i) all.push_back(GameObject::Create("r" + std::to_string(i)));
  // Of every three roots one stays, one is destroyed and one becomes a child of r0, which leaves
  // 100 roots: r0, r3, r6 and so on up to r297.
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) {
      kept.push_back(all[i]);
    } else if (i % 3 == 1) {
      Object::DestroyImmediate(all[i]);
    } else {
      all[i]->transform()->SetParent(all[0]->transform());
    }
  }
  EXPECT_EQ(SceneManager::activeScene().roots(), kept);
  // kept[7] is r21, whose index must count the remaining roots and not the slots it was created
  // in.
  EXPECT_EQ(kept[7]->transform()->GetSiblingIndex(), 7);
  // From here kept repeats by hand what the scene should do. r297 moves to index 1, giving r0,
  // r297, r3, r6; then index 2, which is r3, is destroyed.
  kept.back()->transform()->SetSiblingIndex(1);
  kept.insert(kept.begin() + 1, kept.back());
  kept.pop_back();
  Object::DestroyImmediate(kept[2]);
  kept.erase(kept.begin() + 2);
  all[2]->transform()->SetParent(nullptr);  // back to the end of the roots
  kept.push_back(all[2]);
  EXPECT_EQ(SceneManager::activeScene().roots(), kept);
  // 100 roots less r3 plus the returning r2 makes 100 again, so r2 has index 99.
  EXPECT_EQ(all[2]->transform()->GetSiblingIndex(), int(kept.size()) - 1);
  EXPECT_EQ(GameObject::Find("r2"), all[2]);
}

TEST_F(LifecycleTest, ComponentsByTypeAndInHierarchy) {
  // Registers the type so that AddComponent can create it from the text "Recorder" below.
  ComponentRegistry::add<Recorder>();
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid");
  GameObject* leaf = GameObject::Create("leaf");
  mid->transform()->SetParent(root->transform());
  leaf->transform()->SetParent(mid->transform());
  Component* byName = leaf->AddComponent("Recorder");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(leaf->GetComponent<Recorder>(), byName);
  EXPECT_EQ(leaf->GetComponent("Behaviour"), byName) << "a base type finds derived components";
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), byName);
  // The search upwards begins with the object itself, so leaf finds its own transform and not that
  // of mid.
  EXPECT_EQ(leaf->GetComponentInParent<Transform>(), leaf->transform());
  mid->SetActive(false);
  // leaf is active itself but sits below the inactive mid, so the search skips it unless inactive
  // objects are asked for.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), byName);
  EXPECT_EQ(root->AddComponent("NoSuchType"), nullptr);
  EXPECT_EQ(GameObject::Find("root/mid"), nullptr) << "inactive objects are not found";
  mid->SetActive(true);
  // Find takes a path from the root as well as a bare name, and the bare name also reaches objects
  // deep in the tree.
  EXPECT_EQ(GameObject::Find("root/mid/leaf"), leaf);
  EXPECT_EQ(GameObject::Find("leaf"), leaf);
  EXPECT_EQ(SceneManager::FindObjectsOfType(Recorder::staticType()).size(), 1u);
}

TEST_F(LifecycleTest, ApplicationQuitAndKeepAcrossScenes) {
  GameObject* keep = GameObject::Create("keep");
  keep->AddComponent<Recorder>();
  GameObject* gone = GameObject::Create("gone");
  gone->AddComponent<Recorder>();
  SceneManager::DontDestroyOnLoad(keep);
  frames(1);
  SceneManager::NewScene("next");
  EXPECT_NE(GameObject::Find("keep"), nullptr);
  EXPECT_EQ(GameObject::Find("gone"), nullptr);
  // Drops what the scene change recorded, so that the quit event stands alone. gone was destroyed
  // with its scene and must not receive it.
  g_events.clear();
  Player::sendApplicationQuit();
  EXPECT_EQ(g_events, (Events{"keep.OnApplicationQuit"}));
}

}  // namespace
}  // namespace korva::test
