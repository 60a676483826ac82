/*
 * Tests the settings component as a singleton and as a reader of JSON settings. A lookup prefers a
 * component already placed in a scene and creates one with defaults otherwise; settings applied
 * later replace just the values they name. Input that fails to convert throws and leaves the
 * object as it was. The last test covers the enum for the package mode and its conversions.
 */
#include "host/boot/ProjectSetting.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Scene.h"
#include "engine/frame/Player.h"

namespace korva::host {
namespace {

class ProjectSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    ProjectSetting::registerType();
  }
  void TearDown() override { resetEngine(); }
};

TEST_F(ProjectSettingTest, TheStartScenesComponentIsFoundAndSurvivesSceneChanges) {
  GameObject* go = GameObject::Create("Settings");
  auto* placed = go->AddComponent<ProjectSetting>();
  ASSERT_NE(placed, nullptr);
  // Its creation step only keeps the object; it does not register it.
  EXPECT_FALSE(ProjectSetting::m_Instance);
  // Being moved to this scene is what lets the object outlive the NewScene call below.
  EXPECT_EQ(go->scene(), &SceneManager::dontDestroyScene());

  // No instance is registered yet, so the lookup has to find the placed component by searching the
  // scenes; the check of m_Instance at the end shows that it also registered it.
  EXPECT_EQ(ProjectSetting::instance(), placed);
  SceneManager::NewScene("Next");
  EXPECT_FALSE(placed->isDestroyed());
  EXPECT_EQ(ProjectSetting::instance(), placed);
  EXPECT_EQ(ProjectSetting::m_Instance.get(), placed);
}

TEST_F(ProjectSettingTest, WithoutOneTheFirstLookupCreatesItWithDefaults) {
  ProjectSetting* s = ProjectSetting::instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameObject()->name(), "Singleton of ProjectSetting");
  EXPECT_EQ(ProjectSetting::instance(), s);
  // The repeated lookup above must not have left a second component behind.
  EXPECT_EQ(SceneManager::FindObjectsOfType(ProjectSetting::staticType()).size(), 1u);
  EXPECT_FALSE(s->localMode);
  EXPECT_FALSE(s->showLog);
  EXPECT_EQ(s->unpackMode, UnpackMode::Debug);
  EXPECT_EQ(s->androidVersion, "1.0");
  EXPECT_EQ(s->androidBuild, 1);
  EXPECT_EQ(s->iosVersion, "1.0");
  EXPECT_EQ(s->iosBuild, "1");
  EXPECT_EQ(s->packageVersion, 1);
  EXPECT_EQ(s->commonResVer, 1);
  EXPECT_TRUE(s->debugResHotURL.starts_with("http://"));
  EXPECT_TRUE(s->debugResHotURL.ends_with("/LuaTest"));
  EXPECT_TRUE(s->debugConfigURL.starts_with("https://"));
  EXPECT_TRUE(s->debugConfigURL.ends_with("/"));
}

TEST_F(ProjectSettingTest, ApplicationQuitClearsTheInstance) {
  ProjectSetting* s = ProjectSetting::instance();
  Player player{std::make_unique<ManualClock>()};
  player.step(0.02);  // quitting reaches started behaviours
  Player::sendApplicationQuit();
  EXPECT_FALSE(ProjectSetting::m_Instance);
  EXPECT_EQ(ProjectSetting::instance(), s);  // found again by the scene search
}

TEST_F(ProjectSettingTest, StoredValuesReplaceTheDefaults) {
  ProjectSetting* s = ProjectSetting::instance();
  // The runner's settings object: the game file's values, command-line values as text, and keys of
  // other components.
  s->applySettings(R"({
    "localMode": true, "unpackMode": "Release", "androidVersion": "2.1.0", "androidBuild": 210,
    "iosBuild": "210", "debugResHotURL": "http://127.0.0.1:9000/LuaTest",
    "packageVersion": "7", "showLog": "true", "AdjustAppToken": "abc"
  })");
  EXPECT_TRUE(s->localMode);
  // "true" and "7" arrive as text and are converted to the field's type, as command-line values
  // need. A key that belongs to another component is ignored without an error.
  EXPECT_TRUE(s->showLog);
  EXPECT_EQ(s->unpackMode, UnpackMode::Release);
  EXPECT_EQ(s->androidVersion, "2.1.0");
  EXPECT_EQ(s->androidBuild, 210);
  EXPECT_EQ(s->iosBuild, "210");
  // A field that the settings do not mention keeps its value.
  EXPECT_EQ(s->iosVersion, "1.0");
  EXPECT_EQ(s->packageVersion, 7);
  EXPECT_EQ(s->commonResVer, 1);
  EXPECT_EQ(s->debugResHotURL, "http://127.0.0.1:9000/LuaTest");
  // The mode is accepted as a name, as a number and as a number in text: "Release" above, then 0,
  // then "1".
  s->applySettings(R"({"unpackMode": 0})");
  EXPECT_EQ(s->unpackMode, UnpackMode::Debug);
  s->applySettings(R"({"unpackMode": "1"})");
  EXPECT_EQ(s->unpackMode, UnpackMode::Release);
  s->applySettings("{}");
  EXPECT_EQ(s->androidBuild, 210);
}

TEST_F(ProjectSettingTest, BadSettingsChangeNothing) {
  ProjectSetting* s = ProjectSetting::instance();
  // Most rows pair a valid version "9.9" with one bad value, so storing fields while still reading
  // would leave "9.9" behind. A number in text must be numeric to its end, which rules out "12a".
  // 4294967296 is 2 to the power 32, too large for a 32-bit integer, and has to be refused instead
  // of wrapping to 0.
  const char* bad[] = {
      "{not json",
      "[1, 2]",
      R"({"androidVersion": "9.9", "iosBuild": 12})",  // iosBuild is text
      R"({"androidVersion": "9.9", "androidBuild": "twelve"})",
      R"({"androidVersion": "9.9", "androidBuild": "12a"})",
      R"({"androidVersion": "9.9", "androidBuild": 1.5})",
      R"({"androidVersion": "9.9", "androidBuild": 4294967296})",
      R"({"androidVersion": "9.9", "unpackMode": 2})",
      R"({"androidVersion": "9.9", "unpackMode": "Test"})",
      R"({"androidVersion": "9.9", "showLog": 1})",
      R"({"androidVersion": 9.9})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(s->applySettings(text), std::runtime_error) << text;
    // The same object is used for the whole table, so a value that slipped through would also show
    // up in the rows after it.
    EXPECT_EQ(s->androidVersion, "1.0") << text;
  }
}

TEST(UnpackMode, ValuesNamesAndDisplayNames) {
  ASSERT_EQ(unpackModeValues().size(), 2u);
  EXPECT_EQ(unpackModeName(UnpackMode::Release), "Release");
  EXPECT_EQ(unpackModeAliasName(UnpackMode::Debug), "测试包");
  EXPECT_EQ(unpackModeAliasName(UnpackMode::Release), "正式包");
  EXPECT_EQ(unpackModeFromInt(1), UnpackMode::Release);
  // An unknown number gives an empty optional, so the caller decides how to report it.
  EXPECT_EQ(unpackModeFromInt(2), std::nullopt);
  EXPECT_EQ(unpackModeFromName("Debug"), UnpackMode::Debug);
  int aliasFields = 0;
  for (const auto& f : ProjectSetting::fieldInfos())
    if (f.useAliasName) {
      // Counting the matches keeps the test from passing when the loop finds no such field at all.
      ++aliasFields;
      EXPECT_EQ(f.name, "unpackMode");
    }
  EXPECT_EQ(aliasFields, 1);
}

}  // namespace
}  // namespace korva::host
