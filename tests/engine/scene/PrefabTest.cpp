/*
 * Covers prefabs written as JSON text, from parsing through instantiation. Prefab::FromText checks
 * names, types, values and internal reference paths, and throws LoadError without leaving an
 * object behind. Instantiate then builds a tree, connects its references, asks the asset resolver
 * for outside assets and only afterwards lets the callbacks run. The tests read callback order
 * from events(), and the failure tests compare census() before and after to show that a half-built
 * tree is gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/RectTransform.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"
#include "tests/engine/scene/SceneTestTypes.h"

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Root -> Panel -> Button, Root -> Hidden (inactive). Every probe points into the tree.
constexpr const char* kPanel = R"({
  "name": "Root", "layer": 5, "tag": "Player",
  "components": [
    {"type": "Transform", "fields": {"localPosition": [1, 2, 3], "localRotation": [0, 90, 0], "localScale": [2, 2, 2]}},
    {"type": "PrefabProbe", "fields": {"m_speed": 1, "m_target": "Panel/Button", "m_next": "Panel/Button"}}
  ],
  "children": [
    {"name": "Panel", "rect": true,
     "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -10],
                                             "pivot": [0, 1], "anchoredPosition": [4, 5]}},
       {"type": "PrefabProbe", "fields": {"m_speed": 2, "m_target": ".", "m_next": ".:PrefabProbe"}}
     ],
     "children": [
       {"name": "Button", "components": [
         {"type": "PrefabProbe", "enabled": false, "fields": {"m_speed": 3, "m_target": "Panel", "m_next": "Panel"}}
       ]}
     ]},
    {"name": "Hidden", "active": false, "components": [{"type": "PrefabProbe", "fields": {"m_target": "Hidden"}}]}
  ]
})";

// An empty path means the root itself, and a path that leads nowhere gives null.
PrefabProbe* probeAt(GameObject* root, const char* path) {
  Transform* t = *path ? root->transform()->Find(path) : root->transform();
  return t ? t->gameObject()->GetComponent<PrefabProbe>() : nullptr;
}

using PrefabTest = SceneTest;

// Two copies come from one prefab, so a reference resolved against the prefab or the first copy
// would show up as a wrong pointer in the second.
TEST_F(PrefabTest, InstantiateBuildsTheTreeAndPointsReferencesIntoEachCopy) {
  auto prefab = Prefab::FromText(kPanel, "ui/panel.prefab");
  EXPECT_EQ(prefab->name(), "Root");
  GameObject* a = Instantiate(*prefab);
  GameObject* b = Instantiate(*prefab);
  ASSERT_NE(a, b);
  for (GameObject* root : {a, b}) {
    SCOPED_TRACE(root->GetInstanceID());
    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(root->transform()->localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(root->transform()->localScale(), Vector3(2, 2, 2));
    PrefabProbe* rootProbe = probeAt(root, "");
    PrefabProbe* panel = probeAt(root, "Panel");
    PrefabProbe* button = probeAt(root, "Panel/Button");
    ASSERT_TRUE(rootProbe && panel && button);
    // The same path, Panel/Button, fills both fields: the field's type decides whether it yields
    // the object or its probe.
    EXPECT_EQ(rootProbe->m_target.get(), button->gameObject());
    EXPECT_EQ(rootProbe->m_next.get(), button);
    // Written as "." in Panel's component, yet it means Root: reference paths start at the
    // prefab's root and not at the object that holds them.
    EXPECT_EQ(panel->m_target.get(), root);
    EXPECT_EQ(panel->m_next.get(), rootProbe);
    EXPECT_EQ(button->m_next.get(), panel);
    EXPECT_FALSE(button->enabled());
    EXPECT_FLOAT_EQ(button->m_speed, 3);
    auto* rect = objectCast<RectTransform>(panel->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMax(), Vector2(1, 1));
    EXPECT_EQ(rect->sizeDelta(), Vector2(-20, -10));
    EXPECT_EQ(rect->pivot(), Vector2(0, 1));
    EXPECT_EQ(rect->anchoredPosition(), Vector2(4, 5));
    EXPECT_FALSE(root->transform()->Find("Hidden")->gameObject()->activeSelf());
  }
  // Only the two roots may be listed, in the order they were instantiated; a child here would mean
  // it was never attached to its parent.
  EXPECT_THAT(SceneManager::activeScene().roots(), ElementsAre(a, b));
}

TEST_F(PrefabTest, EveryObjectIsCompleteBeforeTheFirstAwakeWhichRunsInTreeOrder) {
  auto prefab = Prefab::FromText(kPanel, "ui/panel.prefab");
  GameObject* root = Instantiate(*prefab);
  // The disabled Button is awoken but not enabled; the inactive Hidden object is not awoken.
  EXPECT_EQ(events(), (std::vector<std::string>{"Root.Awake", "Root.OnEnable", "Panel.Awake",
                                                "Panel.OnEnable", "Button.Awake"}));
  // Root's Awake already saw the Button's fields and the whole tree.
  AwakeSnapshot seen = probeAt(root, "")->seen;
  // Speed 3 is the value in Button's entry, and the two children are Panel and Hidden. Button
  // comes last in wake order, so Root could see this only if the fields were filled before any
  // Awake.
  EXPECT_TRUE(seen.targetSet);
  EXPECT_FLOAT_EQ(seen.targetSpeed, 3);
  EXPECT_EQ(seen.rootChildren, 2);
  events().clear();
  // Awake is put off, not lost: the first activation delivers it, followed by OnEnable.
  root->transform()->Find("Hidden")->gameObject()->SetActive(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"Hidden.Awake", "Hidden.OnEnable"}));
}

TEST_F(PrefabTest, ParentAndWorldPositionStays) {
  auto prefab = Prefab::FromText(R"({"name": "P", "components": [{"type": "Transform",
      "fields": {"localPosition": [1, 0, 0]}}, {"type": "PrefabProbe"}]})",
                                 "p.prefab");
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->setLocalPosition({10, 0, 0});
  GameObject* local = Instantiate(*prefab, parent->transform());
  EXPECT_EQ(local->transform()->parent(), parent->transform());
  EXPECT_EQ(local->transform()->position(), Vector3(11, 0, 0));
  GameObject* world = Instantiate(*prefab, parent->transform(), true);
  EXPECT_EQ(world->transform()->position(), Vector3(1, 0, 0));
  // With the world position kept, the prefab's (1, 0, 0) is read as a world position, so under the
  // parent at x = 10 the local x becomes 1 - 10 = -9.
  EXPECT_EQ(world->transform()->localPosition(), Vector3(-9, 0, 0));

  // Under an inactive parent nothing wakes until the parent is activated.
  parent->SetActive(false);
  events().clear();
  GameObject* asleep = Instantiate(*prefab, parent->transform());
  EXPECT_TRUE(events().empty());
  // The object's own flag stays on; it sleeps only because its parent is inactive.
  EXPECT_TRUE(asleep->activeSelf());
  parent->SetActive(true);
  // The first two entries belong to local and world, which had woken earlier and are only enabled
  // again. The third object wakes for the first time, so it gets Awake before OnEnable.
  EXPECT_THAT(events(), ElementsAre("P.OnEnable", "P.OnEnable", "P.Awake", "P.OnEnable"));
}

constexpr const char* kWithAssets = R"({
  "name": "Icon",
  "components": [{"type": "PrefabKinds", "fields": {
    "m_texture": "ui/atlas.png", "m_textures": ["ui/a.png", null, "ui/atlas.png"]}}],
  "children": [{"name": "Child", "components": [{"type": "PrefabKinds", "fields": {"m_texture": "ui/a.png"}}]}]
})";

TEST_F(PrefabTest, AssetReferencesAreListedAndResolvedThroughTheResolver) {
  auto prefab = Prefab::FromText(kWithAssets, "ui/icon.prefab");
  // The text holds four texture paths and a null. Repeats are dropped and the order of first
  // appearance is kept: ui/atlas.png, then ui/a.png.
  EXPECT_THAT(prefab->assetReferences(), ElementsAre("ui/atlas.png", "ui/a.png"));

  // Without a resolver the references stay empty.
  GameObject* bare = Instantiate(*prefab);
  EXPECT_FALSE(bare->GetComponent<PrefabKinds>()->m_texture);

  std::map<std::string, ProbeTexture*> assets{{"ui/atlas.png", ObjectStore::create<ProbeTexture>()},
                                              {"ui/a.png", ObjectStore::create<ProbeTexture>()}};
  std::vector<std::string> asked;
  // The resolver keeps references to asked and assets, both locals, so it must not be called once
  // this test has returned.
  setAssetResolver([&](std::string_view path, const TypeInfo* expected) -> Object* {
    asked.push_back(std::string(path) + " as " + std::string(expected->name));
    auto it = assets.find(std::string(path));
    return it == assets.end() ? nullptr : it->second;
  });
  GameObject* root = Instantiate(*prefab);
  auto* kinds = root->GetComponent<PrefabKinds>();
  EXPECT_EQ(kinds->m_texture.get(), assets["ui/atlas.png"]);
  ASSERT_EQ(kinds->m_textures.size(), 3u);
  EXPECT_EQ(kinds->m_textures[0].get(), assets["ui/a.png"]);
  EXPECT_FALSE(kinds->m_textures[1]);
  EXPECT_EQ(kinds->m_textures[2].get(), assets["ui/atlas.png"]);
  EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->GetComponent<PrefabKinds>()->m_texture.get(),
            assets["ui/a.png"]);
  // Four uses lead to two questions, one for each distinct path, and the type asked for is that of
  // the field.
  EXPECT_THAT(asked, ElementsAre("ui/atlas.png as ProbeTexture", "ui/a.png as ProbeTexture"));
}

TEST_F(PrefabTest, AnAssetThatCannotBeResolvedFailsTheInstantiationAndLeavesNothing) {
  auto prefab = Prefab::FromText(kWithAssets, "ui/icon.prefab");
  struct Case {
    const char* name;
    Object* (*resolve)(std::string_view);
    const char* message;
  };
  // The resolvers below are stored as plain function pointers, and a lambda converts to one only
  // when it captures nothing. Statics can be used without a capture; they are assigned separately
  // so that each run uses fresh objects.
  static ProbeSprite* sprite = nullptr;
  static ProbeTexture* texture = nullptr;
  sprite = ObjectStore::create<ProbeSprite>();
  texture = ObjectStore::create<ProbeTexture>();
  // In the first case m_texture resolves and the failure comes at ui/a.png, the first array
  // element, hence the index in the message. In the second the very first reference, m_texture,
  // gets an object of the wrong type.
  const Case cases[] = {
      {"missing", [](std::string_view p) -> Object* { return p == "ui/a.png" ? nullptr : texture; },
       "Failed to instantiate prefab 'ui/icon.prefab': object 'Icon', component 'PrefabKinds', field "
       "'m_textures[0]': asset 'ui/a.png' not found"},
      {"wrong type", [](std::string_view) -> Object* { return sprite; },
       "Failed to instantiate prefab 'ui/icon.prefab': object 'Icon', component 'PrefabKinds', field "
       "'m_texture': asset 'ui/atlas.png' is a ProbeSprite, not a ProbeTexture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c is captured by reference, so the resolver is set again for each case.
    setAssetResolver([&](std::string_view p, const TypeInfo*) { return c.resolve(p); });
    Census before = census();
    try {
      Instantiate(*prefab);
      // Unlike FAIL, ADD_FAILURE does not return, so the census check and the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(census(), before);
  }
}

// Bad files: each must fail with a message naming the file, object, component and field, and build nothing.
TEST_F(PrefabTest, BadPrefabFilesFailWithTheirPlaceAndLeaveNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;  // after "Failed to load prefab 'bad.prefab': "
  };
  // Declared before the table because the table keeps only its c_str() pointer: the string must
  // outlive the table and stay unchanged after it.
  std::string deep;  // 600 objects, each the only child of the one before
  for (int i = 0; i < 600; ++i) deep += R"({"name": "n", "children": [)";
  // The innermost object and the matching closers make this valid JSON, so it cannot be turned
  // down as malformed and the depth limit has to stop it.
  deep += "{}";
  for (int i = 0; i < 600; ++i) deep += "]}";
  // The malformed text goes wrong at its 33rd character, the } that arrives while [ is still open.
  // A root that is no object has no name to report, so it appears as '#0'. Layer 40 lies above 31,
  // and 3000000000 above 2147483647, the largest signed 32-bit integer. Array positions count from
  // 0, so the bad second link is reported as m_links[1]. References to objects and components
  // inside the prefab are checked at load time as well.
  const Case cases[] = {
      {"nested too deeply", deep.c_str(), "objects are nested too deeply"},
      {"malformed JSON", R"({"name": "Root", "components": [})",
       "malformed JSON: parse error at line 1, column 33"},
      {"not an object", R"([1, 2])", "object '#0': expected an object, found an array"},
      {"unknown object key", R"({"name": "Root", "colour": 1})", "object 'Root': unknown key 'colour'"},
      {"bad layer", R"({"name": "Root", "layer": 40})",
       "object 'Root': 'layer' must be an integer from 0 to 31"},
      {"unknown type",
       R"({"name": "Root", "children": [{"name": "Panel", "components": [{"type": "Imag"}]}]})",
       "object 'Root/Panel', component 'Imag': unknown component type"},
      {"unknown field",
       R"({"name": "Root", "components": [{"type": "PrefabProbe", "fields": {"m_sped": 1}}]})",
       "object 'Root', component 'PrefabProbe', field 'm_sped': unknown field"},
      {"wrong field type",
       R"({"name": "Root", "children": [{"name": "Panel", "components": [
           {"type": "PrefabKinds", "fields": {"m_color": "red"}}]}]})",
       "object 'Root/Panel', component 'PrefabKinds', field 'm_color': expected a colour"},
      {"integer field given a fraction",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_int": 1.5}}]})",
       "object 'Root', component 'PrefabKinds', field 'm_int': expected a 32-bit integer, found a number"},
      {"int out of range",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_int": 3000000000}}]})",
       "field 'm_int': expected a 32-bit integer, found 3000000000"},
      {"unknown enum name",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_mode": "Swim"}}]})",
       "field 'm_mode': unknown value 'Swim', expected a ProbeMode (Idle, Run, Fly or a number)"},
      {"vector of the wrong length",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_v3": [1, 2]}}]})",
       "field 'm_v3': expected a 3D vector [x, y, z], found an array"},
      {"record field in an array",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {
           "m_links": [{"name": "a"}, {"name": 5}]}}]})",
       "component 'PrefabKinds', field 'm_links[1].name': expected a string, found an integer"},
      {"unknown record field",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_stats": {"hpp": 1}}}]})",
       "field 'm_stats.hpp': unknown field of record ProbeStats"},
      {"bad reference path",
       R"({"name": "Root", "children": [{"name": "Panel", "components": [
           {"type": "PrefabProbe", "fields": {"m_target": "Panel/Buton"}}]}]})",
       "object 'Root/Panel', component 'PrefabProbe', field 'm_target': reference 'Panel/Buton': no object "
       "'Buton' under 'Root/Panel'"},
      {"reference names a component of another type",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {"m_probe": ".:PrefabKinds"}}]})",
       "field 'm_probe': reference '.:PrefabKinds': PrefabKinds is not a PrefabProbe"},
      {"game object reference with a component",
       R"({"name": "Root", "components": [{"type": "PrefabProbe", "fields": {"m_target": ".:Transform"}}]})",
       "field 'm_target': reference '.:Transform': a game object reference names no component"},
      {"reference in a record",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {
           "m_stats": {"link": {"value": "Nowhere"}}}}]})",
       "field 'm_stats.link.value': reference 'Nowhere': no object 'Nowhere' under 'Root'"},
      {"enabled on a non-behaviour",
       R"({"name": "Root", "components": [{"type": "PrefabKinds", "enabled": false}]})",
       "component 'PrefabKinds': only behaviours have 'enabled'"},
      {"two transforms",
       R"({"name": "Root", "components": [{"type": "Transform"}, {"type": "RectTransform"}]})",
       "component 'RectTransform': an object has one transform entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Census before = census();
    try {
      // The prefab is never instantiated, so the errors in the table have to come from reading the
      // text.
      Prefab::FromText(c.text, "bad.prefab");
      ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Failed to load prefab 'bad.prefab': "));
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(census(), before);
  }
}

// The path leads to an existing object, which is a different failure from a missing one. The text
// names no component; the PrefabProbe in the message comes from the type of m_next.
TEST_F(PrefabTest, AReferenceToAComponentTheObjectLacksNamesIt) {
  try {
    Prefab::FromText(R"({"name": "Root", "components": [{"type": "PrefabProbe", "fields": {"m_next": "Kid"}}],
                         "children": [{"name": "Kid"}]})",
                     "bad.prefab");
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_STREQ(
        e.what(),
        "Failed to load prefab 'bad.prefab': object 'Root', component 'PrefabProbe', field 'm_next': "
        "reference 'Kid': object 'Root/Kid' has no PrefabProbe");
  }
}

// A failure while building (an abstract type) destroys what was built, without a single life event.
TEST_F(PrefabTest, AFailureWhileBuildingDestroysEverythingBuiltWithoutLifeEvents) {
  // Loading succeeds, since Behaviour is a known type; only creating one fails. B comes after Root
  // and A, so objects with probes already exist when the error strikes.
  auto prefab = Prefab::FromText(R"({"name": "Root", "components": [{"type": "PrefabProbe"}],
      "children": [{"name": "A", "components": [{"type": "PrefabProbe"}]},
                   {"name": "B", "components": [{"type": "Behaviour"}]}]})",
                                 "abstract.prefab");
  Census before = census();
  try {
    Instantiate(*prefab);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_STREQ(
        e.what(),
        "Failed to instantiate prefab 'abstract.prefab': object 'Root/B', component 'Behaviour': the "
        "type cannot be created (abstract)");
  }
  EXPECT_EQ(census(), before);
  // Callbacks wait until the whole tree is built, so Root's and A's probes have logged nothing,
  // not even on being destroyed.
  EXPECT_TRUE(events().empty());
  frames(1);  // the destroyed objects are freed without trouble
  // Counted a second time because the frame is when destroyed objects are freed, and the total
  // must not drop below the starting value either.
  EXPECT_EQ(census(), before);
}

TEST_F(PrefabTest, FromFileNamesAMissingFile) {
  try {
    Prefab::FromFile("/nonexistent/x.prefab");
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Failed to read prefab '/nonexistent/x.prefab': "));
  }
}

}  // namespace
}  // namespace korva::test
