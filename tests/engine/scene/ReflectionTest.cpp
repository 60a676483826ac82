/*
 * Checks that fields registered for reflection keep their values between prefab JSON and C++
 * objects, and that FieldRef can read and write them by name. The table-driven test loads one
 * small prefab per row, inspects the live component, writes the tree back to text and loads that
 * text again. The other tests work on components added in code, then on a derived type whose
 * registration builds on its base. All rely on the fixture having registered the test types first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "tests/engine/scene/SceneTestTypes.h"

namespace korva::test {
namespace {

using json = nlohmann::json;

// Numbers compare with a float's precision; everything else exactly.
bool sameJson(const json& a, const json& b) {
  // Numbers are handled before the type check because the json library gives integers and floats
  // different types, and 1 must match 1.0. The tolerance is absolute up to 1 and relative above
  // it. Integers are compared as doubles too, so the exact check of m_int64 is made by that row's
  // own predicate.
  if (a.is_number() && b.is_number()) {
    double x = a.get<double>(), y = b.get<double>();
    return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(y));
  }
  // Equal sizes are what let the object branch walk only the keys of a: if the counts match and b
  // has every key of a, b has no extra key.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameJson(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // The contains test must come first, since operator[] on a const json object may not be used
    // with an absent key.
    for (auto& [k, v] : a.items())
      if (!b.contains(k) || !sameJson(v, b[k])) return false;
    return true;
  }
  return a == b;
}

using ReflectionTest = SceneTest;

// One row of the table. Input and output differ where the writer has one preferred form, and the
// same field may appear in several rows to cover its other accepted forms.
struct KindCase {
  const char* field;
  const char* input;   // the field's value in the file
  const char* output;  // what writing the instantiated object gives back
  // Gets the root of the instance just built, so a reference can be compared with objects of that
  // same tree.
  std::function<bool(const PrefabKinds&, GameObject* root)> holds;
};

// Each kind: file value -> C++ value -> written value; and writing what was read back gives the same text.
TEST_F(ReflectionTest, EveryFieldKindRoundTrips) {
  auto* texture = ObjectStore::create<ProbeTexture>();
  // Resolver and namer are inverses for the one known path: loading needs path to object, writing
  // needs object to path. Both capture locals of this test, and the fixture's destructor clears
  // the resolver.
  setAssetResolver([&](std::string_view path, const TypeInfo*) -> Object* {
    return path == "ui/a.png" ? texture : nullptr;
  });
  AssetPathOf namer = [&](const Object* o) { return o == texture ? std::string("ui/a.png") : std::string(); };
  auto kid = [](GameObject* root) { return root->transform()->Find("Kid")->gameObject(); };
  // Rows whose output differs show the normal form. Three colour numbers gain alpha 1; "#FF000080"
  // has alpha 0x80, so 128 / 255 = 0.5019608. Three rotation numbers are Euler angles and come
  // back as a quaternion: 90 degrees about z gives sin 45 = cos 45 = 0.70710678. Enum value 7 is
  // written by name, while 5 has no name and stays a number. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so it shows that the integer keeps all its digits.
  const KindCase cases[] = {
      {"m_bool", "true", "true", [](const PrefabKinds& k, GameObject*) { return k.m_bool; }},
      {"m_int", "-7", "-7", [](const PrefabKinds& k, GameObject*) { return k.m_int == -7; }},
      {"m_int64", "9007199254740993", "9007199254740993",
       [](const PrefabKinds& k, GameObject*) { return k.m_int64 == 9007199254740993LL; }},
      {"m_float", "0.1", "0.1", [](const PrefabKinds& k, GameObject*) { return k.m_float == 0.1f; }},
      {"m_double", "0.1", "0.1", [](const PrefabKinds& k, GameObject*) { return k.m_double == 0.1; }},
      {"m_string", R"("h\u00e9llo \"q\"")", R"("h\u00e9llo \"q\"")",
       [](const PrefabKinds& k, GameObject*) { return k.m_string == "h\xc3\xa9llo \"q\""; }},
      {"m_mode", R"("Run")", R"("Run")",
       [](const PrefabKinds& k, GameObject*) { return k.m_mode == ProbeMode::Run; }},
      {"m_mode", "7", R"("Fly")",
       [](const PrefabKinds& k, GameObject*) { return k.m_mode == ProbeMode::Fly; }},
      {"m_mode", "5", "5", [](const PrefabKinds& k, GameObject*) { return static_cast<int>(k.m_mode) == 5; }},
      {"m_v2", "[1.5, -2]", "[1.5, -2]",
       [](const PrefabKinds& k, GameObject*) { return k.m_v2 == Vector2(1.5f, -2); }},
      {"m_v3", "[1, 2, 3]", "[1, 2, 3]",
       [](const PrefabKinds& k, GameObject*) { return k.m_v3 == Vector3(1, 2, 3); }},
      {"m_v4", "[1, 2, 3, 4]", "[1, 2, 3, 4]",
       [](const PrefabKinds& k, GameObject*) { return k.m_v4 == Vector4(1, 2, 3, 4); }},
      {"m_color", "[0.5, 0.25, 1]", "[0.5, 0.25, 1, 1]",
       [](const PrefabKinds& k, GameObject*) { return k.m_color == Color(0.5f, 0.25f, 1, 1); }},
      {"m_color", R"("#FF000080")", "[1, 0, 0, 0.5019608]",
       [](const PrefabKinds& k, GameObject*) { return k.m_color.r == 1 && k.m_color.a == 128 / 255.f; }},
      {"m_rect", "[1, 2, 3, 4]", "[1, 2, 3, 4]",
       [](const PrefabKinds& k, GameObject*) { return k.m_rect == Rect(1, 2, 3, 4); }},
      {"m_rotation", "[0, 0, 90]", "[0, 0, 0.70710678, 0.70710678]",
       [](const PrefabKinds& k, GameObject*) { return std::fabs(k.m_rotation.eulerAngles().z - 90) < 1e-3; }},
      {"m_rotation", "[0, 1, 0, 0]", "[0, 1, 0, 0]",
       [](const PrefabKinds& k, GameObject*) { return k.m_rotation == Quaternion(0, 1, 0, 0); }},
      {"m_ints", "[1, 2, 3]", "[1, 2, 3]",
       [](const PrefabKinds& k, GameObject*) {
         return k.m_ints == std::vector<int>{1, 2, 3};
       }},
      {"m_strings", R"(["a", ""])", R"(["a", ""])",
       [](const PrefabKinds& k, GameObject*) {
         return k.m_strings == std::vector<std::string>{"a", ""};
       }},
      {"m_points", "[[1, 2, 3], [4, 5, 6]]", "[[1, 2, 3], [4, 5, 6]]",
       [](const PrefabKinds& k, GameObject*) {
         return k.m_points.size() == 2 && k.m_points[1] == Vector3(4, 5, 6);
       }},
      {"m_grid", "[[1], [2, 3], []]", "[[1], [2, 3], []]",
       [](const PrefabKinds& k, GameObject*) {
         // Inner lists may differ in length, and an empty one must survive as an element.
         return k.m_grid.size() == 3 && k.m_grid[1][1] == 3 && k.m_grid[2].empty();
       }},
      {"m_stats", R"({"hp": 3, "tags": ["x"], "link": {"name": "n", "value": "Kid"}})",
       R"({"hp": 3, "speed": 0, "tags": ["x"], "link": {"name": "n", "value": "Kid"}})",
       [&](const PrefabKinds& k, GameObject* root) {
         // The input leaves out "speed", which keeps its default and is still written, as 0.
         return k.m_stats.hp == 3 && k.m_stats.link.value.get() == kid(root);
       }},
      {"m_links", R"([{"name": "a", "value": "."}, {"name": "b"}])",
       R"([{"name": "a", "value": "."}, {"name": "b", "value": null}])",
       [](const PrefabKinds& k, GameObject* root) {
         // "." is the object that holds the component. The second link has no "value", so its
         // reference stays empty and is written as null.
         return k.m_links.size() == 2 && k.m_links[0].value.get() == root && !k.m_links[1].value;
       }},
      {"m_object", R"("Kid")", R"("Kid")",
       [&](const PrefabKinds& k, GameObject* root) { return k.m_object.get() == kid(root); }},
      {"m_object", "null", "null", [](const PrefabKinds& k, GameObject*) { return !k.m_object; }},
      {"m_transform", R"("Kid")", R"("Kid:Transform")",
       [&](const PrefabKinds& k, GameObject* root) { return k.m_transform.get() == kid(root)->transform(); }},
      {"m_probe", R"("Kid")", R"("Kid:PrefabProbe")",
       [&](const PrefabKinds& k, GameObject* root) {
         // A bare object path is enough here because the field's own type picks the component; the
         // written form names the type.
         return k.m_probe.get() == kid(root)->GetComponent<PrefabProbe>();
       }},
      {"m_component", R"("Kid:PrefabProbe")", R"("Kid:PrefabProbe")",
       [&](const PrefabKinds& k, GameObject* root) {
         // The field accepts every component, so the path has to name the type to reach the probe.
         // Without a type, as in the next row, the Transform is taken.
         return k.m_component.get() == kid(root)->GetComponent<PrefabProbe>();
       }},
      {"m_component", R"("/Root/Kid")", R"("Kid:Transform")",
       [&](const PrefabKinds& k, GameObject* root) { return k.m_component.get() == kid(root)->transform(); }},
      {"m_texture", R"("ui/a.png")", R"("ui/a.png")",
       [&](const PrefabKinds& k, GameObject*) { return k.m_texture.get() == texture; }},
      {"level", "4", "4",
       [](const PrefabKinds& k, GameObject*) { return k.m_level == 4 && k.m_levelWrites == 1; }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.input);
    // The row's field and input are spliced in as raw JSON, for example "fields": {"m_int": -7}.
    // Kid and its probe are present in each prefab so that the reference rows have a target.
    std::string text =
        std::string(R"({"name": "Root", "components": [{"type": "PrefabKinds", "fields": {")") + c.field +
        "\": " + c.input + R"(}}], "children": [{"name": "Kid", "components": [{"type": "PrefabProbe"}]}]})";
    auto prefab = Prefab::FromText(text, "kinds.prefab");
    GameObject* root = Instantiate(*prefab);
    EXPECT_TRUE(c.holds(*root->GetComponent<PrefabKinds>(), root));
    std::string written = WritePrefab(root, namer);
    json out = json::parse(written);
    json components = out["components"];
    // Stops before the indexing below if the count is wrong. The input lists one component; the
    // writer puts the Transform ahead of it.
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0]["type"], "Transform");
    EXPECT_EQ(components[1]["type"], "PrefabKinds");
    json value = components[1]["fields"][c.field];
    EXPECT_TRUE(sameJson(value, json::parse(c.output))) << value.dump();
    // The second trip compares text exactly, with no tolerance, so written output must be a form
    // that loads and writes back unchanged.
    GameObject* again = Instantiate(*Prefab::FromText(written, "written.prefab"));
    EXPECT_EQ(WritePrefab(again, namer), written);
  }
}

TEST_F(ReflectionTest, FieldRefReadsAndWritesAnyFieldGenerically) {
  GameObject* go = GameObject::Create("Go");
  auto* k = go->AddComponent<PrefabKinds>();

  FieldRef f = FieldRef::of(k, "m_float");
  ASSERT_TRUE(f);
  EXPECT_EQ(f.kind(), FieldKind::Float);
  f.set(2.5f);
  EXPECT_EQ(k->m_float, 2.5f);
  EXPECT_EQ(f.get<float>(), 2.5f);
  // The requested type must match the field exactly: a float field is not widened to double.
  EXPECT_THROW(f.get<double>(), std::logic_error);
  EXPECT_FALSE(FieldRef::of(k, "m_nothing"));

  FieldRef mode = FieldRef::of(k, "m_mode");
  // Takes the underlying number, and 3 is ProbeMode::Run.
  mode.setEnumValue(3);
  EXPECT_EQ(k->m_mode, ProbeMode::Run);
  EXPECT_EQ(mode.type().enumInfo->name, "ProbeMode");

  FieldRef links = FieldRef::of(k, "m_links");
  // Resizing through the reference grows the real vector, so indexes 0 and 1 are valid and 2
  // throws below.
  links.resize(2);
  links.at(1).field("name").set<std::string>("x");
  EXPECT_TRUE(links.at(1).field("value").setObject(go));
  auto* texture = ObjectStore::create<ProbeTexture>();
  // A texture is not a GameObject, so the call returns false and the earlier target stays, as the
  // checks below confirm.
  EXPECT_FALSE(links.at(1).field("value").setObject(texture));
  ASSERT_EQ(k->m_links.size(), 2u);
  EXPECT_EQ(k->m_links[1].name, "x");
  EXPECT_EQ(k->m_links[1].value.get(), go);
  EXPECT_EQ(links.at(1).field("value").object(), go);
  EXPECT_THROW(links.at(2), std::out_of_range);
  // Both fields are Ref members; the kind follows from what they point to.
  EXPECT_EQ(FieldRef::of(k, "m_texture").kind(), FieldKind::AssetRef);
  EXPECT_EQ(FieldRef::of(k, "m_object").kind(), FieldKind::ObjectRef);

  // Properties go through their accessors.
  FieldRef level = FieldRef::of(k, "level");
  level.set(5);
  EXPECT_EQ(k->m_level, 5);
  // One set means one setter call; going round the accessor would leave this at 0.
  EXPECT_EQ(k->m_levelWrites, 1);
  EXPECT_EQ(level.get<int>(), 5);
  std::vector<std::string_view> names;
  for (const FieldRef& r : FieldRef::all(go->transform())) names.push_back(r.name());
  EXPECT_EQ(names, (std::vector<std::string_view>{"localPosition", "localRotation", "localScale"}));
  FieldRef position = FieldRef::of(go->transform(), "localPosition");
  position.set(Vector3(1, 2, 3));
  // The object has no parent, so its local and world positions are equal.
  EXPECT_EQ(go->transform()->position(), Vector3(1, 2, 3));
}

TEST_F(ReflectionTest, ReflectRegistersTheTypeAndDerivedTypesExtendTheirBase) {
  GameObject* go = GameObject::Create("Go");
  Component* c = go->AddComponent("PrefabProbeChild");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type(), PrefabProbeChild::staticType());
  // The derived field "m_speed" (a string) hides the base's float of the same name.
  EXPECT_EQ(FieldRef::of(c, "m_speed").kind(), FieldKind::String);
  // Only the base registers "m_target", so the lookup has to continue past the derived type's
  // fields.
  EXPECT_EQ(FieldRef::of(c, "m_target").kind(), FieldKind::ObjectRef);

  auto prefab = Prefab::FromText(R"({"name": "R", "components": [{"type": "PrefabProbeChild",
      "fields": {"m_speed": "fast", "m_extra": 2, "m_target": "."}}]})",
                                 "child.prefab");
  GameObject* root = Instantiate(*prefab);
  auto* probe = root->GetComponent<PrefabProbeChild>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->m_speedLabel, "fast");
  EXPECT_EQ(probe->m_extra, 2);
  EXPECT_EQ(probe->m_target.get(), root);
  // "fast" went to m_speedLabel through the derived registration, leaving the hidden base float at
  // its default.
  EXPECT_EQ(probe->m_speed, 0);
}

}  // namespace
}  // namespace korva::test
