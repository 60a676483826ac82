// The engine classes as scripts see them, against the real engine.
#include "binding/engine/EngineWraps.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// Fixture that runs scripts against the engine's bindings with hand-stepped frames and records
// what gets logged. Engine state is reached through static calls such as Screen and Input, so it
// is reset both before and after each test.
class EngineTest : public LuaTest {
 protected:
  // The log subscription comes before the base setup and the engine registration, so messages from
  // those steps are recorded too and would count against a test that checks the number of entries.
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    logId = Log::subscribe([this](const std::string& m, const std::string& stack, LogType t) {
      logged.push_back({m, stack, t});
    });
    LuaTest::SetUp();
    wrap_Engine(*state);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
  }
  // The subscription goes first because its lambda writes to this fixture's logged vector and must
  // not outlive it.
  void TearDown() override {
    Log::unsubscribe(logId);
    LuaTest::TearDown();
    player.reset();
    resetEngine();
    Log::setEcho(true);
  }
  struct Entry {
    std::string message, stack;
    LogType type;
  };
  std::vector<Entry> logged;
  int logId = 0;
  std::unique_ptr<Player> player;
};

TEST_F(EngineTest, GameObjectsTransformsAndComponents) {
  // Each case pairs a script with text its error must contain, or an empty string when it must
  // succeed. In the tree case the child's world position is the parent's (1, 2, 3) plus the local
  // (0, 1, 0), giving (1, 3, 3). In the rectangle case the pivot (0, 0) puts the left edge at x =
  // 0, so a width of 100 gives a corner at x = 100; a centred pivot would give 50.
  expectCases({
      {"local go = GameObject.New('hero'); assert(go.name == 'hero' and tostring(go) == 'hero (GameObject)')",
       ""},
      {"local go = GameObject.New('a'); assert(go:GetComponent('Transform') == go.transform)", ""},
      {"local go = GameObject.New('b'); assert(rawequal(go:GetComponent(Transform), go.transform))", ""},
      {"local go = GameObject.New('c'); assert(go.transform.gameObject == go and go.transform.name == 'c')",
       ""},
      {"local go = GameObject.New('d'); assert(go:GetComponent('NoSuchType') == nil)", ""},
      {R"lua(
        local parent, child = GameObject.New('parent'), GameObject.New('child')
        child.transform:SetParent(parent.transform)
        assert(parent.transform.childCount == 1 and parent.transform:GetChild(0) == child.transform)
        assert(parent.transform:Find('child') == child.transform and child.transform.parent == parent.transform)
        parent.transform.position = Vector3.New(1, 2, 3)
        child.transform.localPosition = Vector3.New(0, 1, 0)
        assert(child.transform.position == Vector3.New(1, 3, 3))
        assert(GameObject.Find('parent/child') == child)
        child:SetActive(false)
        assert(not child.activeSelf and GameObject.Find('parent/child') == nil)
        child.layer = 5; child.tag = 'Player'
        assert(child.layer == 5 and child.tag == 'Player')
      )lua",
       ""},
      {R"lua(
        local go = GameObject.New('ui')
        local rt = go:AddComponent(RectTransform)
        assert(rt == go.transform and go:GetComponent('RectTransform') == rt)
        rt.sizeDelta = Vector2.New(100, 50)
        rt.pivot = Vector2.New(0, 0)
        assert(rt.rect.width == 100 and rt.rect.height == 50)
        rt:SetSizeWithCurrentAnchors(RectTransform.Axis.Vertical, 80)
        assert(rt.sizeDelta.y == 80)
        local corners = rt:GetWorldCorners()
        assert(#corners == 4 and getmetatable(corners[1]) == Vector3, #corners)
        assert(corners[3].x == 100, tostring(corners[3]))
        assert(rt:GetComponent('Transform') == rt)
        assert(Transform.GetSiblingIndex(rt) == rt:GetSiblingIndex())  -- a base method called with '.'
      )lua",
       ""},
      {"GameObject.New('e').transform.position = 5", "invalid arguments to method: Transform.position"},
      {"GameObject.New('f'):SetActive('yes')", "invalid arguments to method: GameObject.SetActive"},
  });
}

TEST_F(EngineTest, DestroyedGameObjects) {
  // go and t are left global because the cases below run as separate chunks and need to reach
  // them; a local would end with this chunk.
  EXPECT_LUA("go = GameObject.New('doomed'); t = go.transform; GameObject.DestroyImmediate(go)");
  const char* missing =
      "The object of type 'GameObject' has been destroyed but you are still trying to access it.";
  // The null checks must answer without raising, while member access raises. t fails as well,
  // although only the GameObject was passed to DestroyImmediate.
  expectCases({
      {"assert(IsNull(go) and go:IsNull() and IsNull(t))", ""},
      {"go:SetActive(true)", missing},
      {"local n = go.name", missing},
      {"local p = t.position", "The object of type 'Transform' has been destroyed"},
  });
  // The IsNull check runs in the same chunk as Destroy, before a frame has ended, so the object
  // must still count as alive there.
  EXPECT_LUA("later = GameObject.New('later'); Object.Destroy(later); assert(not IsNull(later))");
  player->step(0.02);  // Destroy takes effect at the end of the frame
  EXPECT_LUA("assert(IsNull(later))");
}

TEST_F(EngineTest, TimeApplicationScreenAndDebug) {
  // One step of a quarter second on a fresh player is what makes deltaTime 0.25 and frameCount 1
  // below.
  player->step(0.25);
  Screen::SetResolution(720, 1280);
  expectCases({
      {"assert(math.abs(Time.deltaTime - 0.25) < 1e-9 and Time.frameCount == 1)", ""},
      {"Time.timeScale = 0.5; assert(Time.timeScale == 0.5)", ""},
      {"Time.frameCount = 3", "property 'frameCount' is read-only: Time.frameCount"},
      {"assert(Application.platform == 'Android' and Application.isPlaying)", ""},
      {"assert(Screen.width == 720 and Screen.height == 1280)", ""},
      {"Debug.Log('hello', 42, nil)", ""},
      {"Debug.LogWarning('careful')", ""},
      {"Debug.LogError('bad thing')", ""},
  });
  // Only the three Debug calls may have logged: the rejected write to frameCount is raised to the
  // script and leaves no entry. The assertion also guards the indexing that follows.
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].message, "hello 42 nil");
  EXPECT_EQ(logged[0].type, LogType::Log);
  EXPECT_NE(logged[0].stack.find("stack traceback"), std::string::npos);
  EXPECT_EQ(logged[1].type, LogType::Warning);
  EXPECT_EQ(logged[2].message, "bad thing");
  EXPECT_EQ(logged[2].type, LogType::Error);
  EXPECT_LUA("Application.Quit(3)");
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(Application::quitCode(), 3);
}

TEST_F(EngineTest, InstantiateClonesTreesAndInputReadsTheFrame) {
  // Copying the root also copies its gun, which must be a different object from the one under the
  // original. Passing a Transform copies the object it belongs to, hence the lookup through
  // gameObject.
  expectCases({
      {R"lua(
        local root = GameObject.New('enemy')
        GameObject.New('gun').transform:SetParent(root.transform)
        local copy = Object.Instantiate(root)
        assert(copy.name == 'enemy(Clone)' and copy ~= root)
        assert(copy.transform:Find('gun') ~= nil and copy.transform:Find('gun') ~= root.transform:Find('gun'))
        local holder = GameObject.New('holder')
        local inside = Object.Instantiate(root, holder.transform)
        assert(inside.transform.parent == holder.transform)
        assert(Object.Instantiate(root.transform).gameObject.name == 'enemy(Clone)')
      )lua",
       ""},
      {"Object.Instantiate(nil)", "Failed to instantiate: the original is nil"},
  });
  Input::simulateKey(KeyCode::Space, true);
  Input::simulateTouch(0, {10, 20}, TouchPhase::Began);
  player->step(0.02);
  expectCases({
      {"assert(Input.GetKeyDown(KeyCode.Space) and Input.GetKey(KeyCode.Space))", ""},
      {"assert(not Input.GetKeyDown(KeyCode.A))", ""},
      {"assert(Input.touchCount == 1)", ""},
      {"local t = Input.GetTouch(0); assert(t.phase == TouchPhase.Began and t.position.x == 10)", ""},
      {"Input.GetKey('nokey')", "invalid arguments to method: Input.GetKey"},
  });
  // No release was simulated, so Space still reads as held, but GetKeyDown covers just the frame
  // of the press and is false one frame later.
  player->step(0.02);
  EXPECT_LUA("assert(not Input.GetKeyDown(KeyCode.Space) and Input.GetKey(KeyCode.Space))");
}

}  // namespace
}  // namespace korva::binding::test
