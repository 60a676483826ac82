/*
 * Loads scenes from text and from disk and checks what becomes of the objects already alive. A
 * good load replaces the active scene's roots, resolves references across the new roots and then
 * runs their life events; a failed load must leave the world as it was. The probe components'
 * shared event record gives the order of events, and the fixture's census of live objects and
 * roots shows whether anything was left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scene/LoadError.h"
#include "engine/scene/SceneLoader.h"
#include "tests/engine/scene/SceneTestTypes.h"

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two roots; the manager points across roots with an absolute path.
constexpr const char* kLevel = R"({
  "name": "Level1",
  "roots": [
    {"name": "Manager", "components": [{"type": "PrefabProbe", "fields": {"m_target": "/UI/Panel", "m_next": "/UI/Panel"}}]},
    {"name": "UI", "children": [{"name": "Panel", "components": [{"type": "PrefabProbe", "fields": {"m_speed": 8}}]}]}
  ]
})";

using SceneLoadTest = SceneTest;

TEST_F(SceneLoadTest, LoadingReplacesTheRootsButKeepsDontDestroyOnLoadOnes) {
  GameObject* keeper = GameObject::Create("Keeper");
  keeper->AddComponent<PrefabProbe>();
  SceneManager::DontDestroyOnLoad(keeper);
  GameObject* old = GameObject::Create("Old");
  old->AddComponent<PrefabProbe>();
  // Drops the events recorded while setting up Keeper and Old, so the list below holds only what
  // the load caused.
  events().clear();

  LoadSceneText(kLevel, "levels/one.scene");
  EXPECT_TRUE(old->isDestroyed());
  EXPECT_FALSE(keeper->isDestroyed());
  EXPECT_EQ(SceneManager::activeScene().name(), "Level1");
  auto& roots = SceneManager::activeScene().roots();
  // Keeper is not counted: it survives outside the active scene's roots, yet Find still reaches
  // it.
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "Manager");
  EXPECT_EQ(roots[1]->name(), "UI");
  GameObject* panel = GameObject::Find("UI/Panel");
  ASSERT_NE(panel, nullptr);
  auto* manager = roots[0]->GetComponent<PrefabProbe>();
  EXPECT_EQ(manager->m_target.get(), panel);
  // The old scene went first; then both roots were built before the first Awake.
  EXPECT_THAT(events(), ElementsAre("Old.OnDisable", "Old.OnDestroy", "Manager.Awake", "Manager.OnEnable",
                                    "Panel.Awake", "Panel.OnEnable"));
  // Manager's Awake runs before Panel's but already reads 8, so fields and references were filled
  // in before it. An unset m_next would leave -1, and an unfilled m_speed would give 0.
  EXPECT_EQ(manager->seen.targetSpeed, 8);
  EXPECT_EQ(GameObject::Find("Keeper"), keeper);
}

TEST_F(SceneLoadTest, AFaultySceneChangesNothing) {
  GameObject* old = GameObject::Create("Old");
  Census before = census();
  // In turn: a reference to a root that does not exist, a misspelled key, and a top level that is
  // not an object.
  const char* bad[] = {
      R"({"roots": [{"name": "A", "components": [{"type": "PrefabProbe", "fields": {"m_target": "/B"}}]}]})",
      R"({"rooots": []})",
      R"([])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(LoadSceneText(text, "bad.scene"), LoadError);
    // Each failure is compared with the same first census, so leftovers cannot build up unnoticed
    // from one text to the next.
    EXPECT_EQ(census(), before);
    EXPECT_FALSE(old->isDestroyed());
  }
  try {
    LoadSceneText(bad[0], "bad.scene");
  } catch (const LoadError& e) {
    EXPECT_STREQ(
        e.what(),
        "Failed to load scene 'bad.scene': object 'A', component 'PrefabProbe', field 'm_target': reference "
        "'/B': no root object 'B'");
  }
}

TEST_F(SceneLoadTest, LoadSceneReadsAFileAndNamesTheSceneAfterIt) {
  auto dir = std::filesystem::path(KORVA_BINARY_DIR) / "test-scenes";
  std::filesystem::create_directories(dir);
  auto file = dir / "menu.scene";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadScene reads it.
  std::ofstream(file) << R"({"roots": [{"name": "Title"}]})";
  LoadScene(file.string());
  // The JSON has no "name", so the file name without its extension is used.
  EXPECT_EQ(SceneManager::activeScene().name(), "menu");
  EXPECT_NE(GameObject::Find("Title"), nullptr);
  try {
    LoadScene((dir / "missing.scene").string());
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Failed to read scene '"));
  }
  // The failed read left the scene loaded before it in place.
  EXPECT_NE(GameObject::Find("Title"), nullptr);
}

}  // namespace
}  // namespace korva::test
