// ProjectSetting, its singleton base, AppConst and UnpackMode as scripts see them.
#include "binding/engine/EngineWraps.h"
#include "engine/frame/Player.h"
#include "host/boot/ProjectSetting.h"
#include "host/boot/wrap_AppConst.h"
#include "host/boot/wrap_ProjectSetting.h"
#include "host/boot/wrap_UnpackMode.h"
#include "tests/binding/LuaTest.h"

namespace korva::host {
namespace {

// Runs scripts against the real bindings. The Lua state is closed before the engine is reset, the
// reverse of the setup order.
class ProjectSettingLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    LuaTest::SetUp();
    // The engine's own types are needed too, because the scripts read `gameObject.name` through a
    // settings object.
    binding::wrap_Engine(*state);
    wrap_AppConst(*state);
    wrap_ProjectSetting(*state);
    wrap_UnpackMode(*state);
  }
  void TearDown() override {
    LuaTest::TearDown();
    resetEngine();
  }
};

TEST_F(ProjectSettingLua, AppConstIsReadOnly) {
  // Each pair holds a chunk and the error text expected from it.
  expectCases({
      {"assert(AppConst.ExtName == '.korva3d' and AppConst.LuaByteMode == false)", ""},
      {"assert(AppConst.IsAndroid and not AppConst.IsIphone and not AppConst.IsKorvaEditor and "
       "AppConst.QnSdkPlayAd)",
       ""},
      {"assert(AppConst.New() ~= nil)", ""},
      {"AppConst.ExtName = '.other'", "read-only"},
      {"AppConst.IsAndroid = false", "read-only"},
  });
}

TEST_F(ProjectSettingLua, TheStartScenesValuesReachScripts) {
  ProjectSetting::registerType();
  // The component is placed before any script asks for the singleton, so the lookup finds this one
  // on "GameMain" and creates no other.
  auto* placed = GameObject::Create("GameMain")->AddComponent<ProjectSetting>();
  // The number 1 stands for Release, which the script then compares by enum value. The Android
  // build is a number, while the iOS build is text and keeps its default "1".
  placed->applySettings(R"({"androidVersion": "3.2", "androidBuild": 32, "unpackMode": 1})");
  expectCases({
      {R"lua(
        local s = ProjectSetting.instance
        assert(s == MonoSingleton_ProjectSetting.instance and s.gameObject.name == 'GameMain')
        assert(s.androidVersion == '3.2' and s.androidBuild == 32)
        assert(type(s.androidBuild) == 'number' and type(s.iosBuild) == 'string' and s.iosBuild == '1')
        assert(s.unpackMode == UnpackMode.Release and UnpackMode.IntToEnum(0) == UnpackMode.Debug)
        s.unpackMode = UnpackMode.Debug
        s.showLog = true
        s.debugConfigURL = 'https://127.0.0.1:8443/other/'
        s:Create()
        s:Init()
      )lua",
       ""},
      {"ProjectSetting.instance.unpackMode = 2", "no such value"},
      {"ProjectSetting.instance.androidBuild = 'x'",
       "invalid arguments to method: ProjectSetting.androidBuild"},
      {"UnpackMode.IntToEnum(7)", "no such value"},
  });
  // The script's assignments reached this very component, and the refused value 2 did not replace
  // the Debug written before it.
  EXPECT_EQ(placed->unpackMode, UnpackMode::Debug);
  EXPECT_TRUE(placed->showLog);
  EXPECT_EQ(placed->debugConfigURL, "https://127.0.0.1:8443/other/");
}

TEST_F(ProjectSettingLua, WithoutASettingsObjectTheFirstLookupMakesOne) {
  // Nothing is placed in the scene here, so the first read creates the object with default values;
  // the second read must return the same one and not create another.
  EXPECT_LUA(R"lua(
    local s = ProjectSetting.instance
    assert(s.gameObject.name == 'Singleton of ProjectSetting' and s.androidVersion == '1.0')
    assert(ProjectSetting.instance == s)
  )lua");
}

}  // namespace
}  // namespace korva::host
