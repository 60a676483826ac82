// Script-bound behaviours on a packed game: prefabs from bundles carry the components with their
// editor-set fields, and the modules they bind log every call they receive into the Lua table `calls`.
#include "binding/Class.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Reflection.h"
#include "host/boot/CButtonSprite.h"
#include "host/boot/CLuaTableBehaviour.h"
#include "tests/host/assets/AssetGame.h"

namespace korva::test {
namespace {

using host::CAssetManager;
using host::CLuaTableBehaviour;

// Logs "Name(arg, ...)" for each call; arguments are described as module, instance, an object's name,
// or their text.
constexpr const char* kRecorder = R"lua(
calls = calls or {}
function describe(v)
  if type(v) == "table" then
    if rawget(v, "isModule") then return "module" end
    if v.collider ~= nil or v.contactCount ~= nil then
      return "collision:" .. v.gameObject.name .. "/" .. v.contactCount
    end
    return "instance"
  end
  if type(v) == "userdata" then return v.name end
  return tostring(v)
end
function recorder(module, names)
  module.isModule = true
  for _, name in ipairs(names) do
    module[name] = function(...)
      local parts = {}
      for i = 1, select("#", ...) do parts[#parts + 1] = describe((select(i, ...))) end
      calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
    end
  end
end
)lua";

// Checks how components on game objects bind to Lua modules and pass engine events on to them. A
// test adds its scripts and prefabs, starts the game, spawns a prefab from its bundle and advances
// frames. The recording modules write each call as text into one Lua table, so comparing the
// joined text checks the order and the arguments at once. Derived fixtures reuse this for
// colliders that a moving body meets and for sprites pressed with a simulated mouse.
class ScriptBehaviour : public AssetGame {
 protected:
  ScriptBehaviour() {
    // The recorder marks the module table with isModule and reads the mark with rawget. An
    // instance would also find it through __index, but rawget skips that lookup, so an instance is
    // described as "instance" and the class itself as "module".
    script("Game/Recorder", kRecorder);
    // LoginView is a class: New makes instances whose methods come from the class by __index.
    script("Game/UI/LoginView", R"lua(
require "Game.Recorder"
LoginView = {}
LoginView.__index = LoginView
recorder(LoginView, {"Awake", "Start", "Destroy", "Ping", "OnMouseDown", "OnMouseUp", "OnMouseDrag"})
function LoginView.New(cls)
  calls[#calls + 1] = "New(" .. describe(cls) .. ")"
  return setmetatable({count = 3}, cls)
end
)lua");
    // An empty module table, which loads but has no New to make an instance with.
    script("Game/NoNew", "NoNew = {}");
    // The two views bind the same module and differ only in m_IsStatic, so differences in their
    // recorded calls come from the mode.
    prefab("views/instanceview", "InstanceView", R"({"type": "CLuaTableBehaviour", "fields": {
        "m_strLuaPathFileName": "Game/UI/LoginView"}})");
    prefab("views/staticview", "StaticView", R"({"type": "CLuaTableBehaviour", "fields": {
        "m_strLuaPathFileName": "Game/UI/LoginView", "m_IsStatic": true}})");
  }
  // A prefab file assets/<path>.prefab whose root carries one component.
  void prefab(const std::string& path, const std::string& name, const std::string& component,
              const std::string& children = "[]") {
    // The component text is pasted into a JSON array, so it may hold several components separated
    // by commas, as the mover prefab does. Names are not escaped and must not contain quotes.
    write(project / "assets" / (path + ".prefab"), R"({"name": ")" + name + R"(", "components": [)" +
                                                       component + R"(], "children": )" + children + "}");
  }
  // Instantiates assets/<path>.prefab from its bundle, as scripts do.
  GameObject* spawn(const std::string& path) {
    // If no prefab comes back, the failure is recorded here with its path and null is returned, so
    // a caller that goes on to use the object has to check it first.
    auto* p = objectCast<Prefab>(CAssetManager::GetAsset(path + ".prefab"));
    EXPECT_NE(p, nullptr) << path;
    return p ? Instantiate(*p) : nullptr;
  }
  std::string calls() { return luaText("return table.concat(calls, ' ')"); }
  // Replacing the table is enough, because the recording functions look up the global calls each
  // time they run and so write into the new one.
  void clearCalls() { lua("calls = {}"); }
};

TEST_F(ScriptBehaviour, InstanceModeMakesATableByNewAndCallsItsMethods) {
  start();
  GameObject* view = spawn("views/instanceview");
  ASSERT_NE(view, nullptr);
  // No frame has run yet, so New and Awake happen during the instantiation itself. Start is held
  // back until the next frame.
  EXPECT_EQ(calls(), "New(module) Awake(instance,InstanceView)");
  auto* b = view->GetComponent<CLuaTableBehaviour>();
  EXPECT_EQ(b->luaFileName(), "LoginView");
  ASSERT_TRUE(b->GetLuaTable());
  frames(1);
  EXPECT_EQ(calls(), "New(module) Awake(instance,InstanceView) Start(instance)");
  Object::Destroy(view);
  frames(1);
  EXPECT_EQ(calls(), "New(module) Awake(instance,InstanceView) Start(instance) Destroy(instance)");
}

TEST_F(ScriptBehaviour, StaticModeCallsTheModulesFunctionsWithoutTheTable) {
  start();
  GameObject* view = spawn("views/staticview");
  ASSERT_NE(view, nullptr);
  frames(1);
  Object::Destroy(view);
  frames(1);
  // Static mode never calls New and passes no table in front: Awake gets only the game object, and
  // Start and Destroy get nothing.
  EXPECT_EQ(calls(), "Awake(StaticView) Start() Destroy()");
  // The bound table is the module's own.
  GameObject* again = spawn("views/staticview");
  ASSERT_NE(again, nullptr);
  // B is a Lua global, so that the separate chunks run below can still reach the component.
  lua("B = GameObject.Find('StaticView'):GetComponent('CLuaTableBehaviour')");
  EXPECT_EQ(luaText("return B:GetLuaTable() == LoginView"), "true");
  clearCalls();
  lua("B:CallFunc('Ping') B:CallFunc('Ping', 7)");
  EXPECT_EQ(calls(), "Ping() Ping(7)");
  lua("B:CallFunc('Missing')");
  EXPECT_TRUE(logged("LoginView.Missing")) << "the binding layer logs a missing function\n" << allLogs();
}

TEST_F(ScriptBehaviour, TheTableCallRuleFromScripts) {
  start();
  spawn("views/instanceview");
  lua("B = GameObject.Find('InstanceView'):GetComponent(CLuaTableBehaviour)");
  clearCalls();
  // In instance mode the table goes in front of the arguments, so CallFunc('Ping', 'x') arrives as
  // Ping(instance,x). Absent is neither in the instance nor in its class, and the call is passed
  // over without an entry.
  lua("B:CallFunc('Ping') B:CallFunc('Ping', 'x') B:CallFunc('Ping', B.gameObject) B:CallFunc('Absent')");
  EXPECT_EQ(calls(), "Ping(instance) Ping(instance,x) Ping(instance,InstanceView)");
  // New puts count = 3 into the instance. A field that exists but is not a function raises an
  // error, unlike a missing one, and select(2, ...) picks the message out of what pcall returns.
  EXPECT_EQ(luaText("return select(2, pcall(B.CallFunc, B, 'count'))"),
            "Failed to call 'LoginView:count': the table's field 'count' is a number value, not a function");
  EXPECT_NE(luaText("return select(2, pcall(B.CallFunc, B, {}))")
                .find("invalid arguments to method: CLuaTableBehaviour.CallFunc"),
            std::string::npos);

  // Without a table every call does nothing and raises nothing.
  lua(R"(
    local go = GameObject.New("Bare")
    BARE = go:AddComponent("CLuaTableBehaviour")
    BARE:CallFunc("Start") BARE:CallFunc("Ping", 1)
  )");
  // The component was added without a module path, so there is no table to call. The recorded
  // calls must still be the three from before.
  EXPECT_EQ(luaText("return BARE:GetLuaTable()"), "nil");
  EXPECT_EQ(calls(), "Ping(instance) Ping(instance,x) Ping(instance,InstanceView)");
}

TEST_F(ScriptBehaviour, AModuleWithoutNewLeavesAnInstanceUnbound) {
  prefab("views/nonew", "NoNewView",
         R"({"type": "CLuaTableBehaviour", "fields": {"m_strLuaPathFileName": "Game/NoNew"}})");
  // Static mode needs no New, so the missing path is the only reason for this component to stay
  // unbound.
  prefab("views/nopath", "NoPathView", R"({"type": "CLuaTableBehaviour", "fields": {"m_IsStatic": true}})");
  start();
  for (const char* path : {"views/nonew", "views/nopath"}) {
    GameObject* go = spawn(path);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->GetComponent<CLuaTableBehaviour>()->GetLuaTable()) << path;
  }
  // Lets a frame pass over the unbound components, so that their frame calls also run without a
  // table.
  frames(1);
}

TEST_F(ScriptBehaviour, InjectionListsFillTheTableInOrderLaterNamesWinning) {
  // Awake reads the injected fields and stores them in SEEN, which proves that the lists are
  // written after New and before Awake.
  script("Game/Inject", R"(
Inject = {}
Inject.__index = Inject
function Inject.New(cls) return setmetatable({}, cls) end
function Inject:Awake(go)
  SEEN = string.format("target=%s x=%s s=%s list=%s tags=%s n=%s", self.target and self.target.name or "nil",
    tostring(self.x), tostring(self.s), table.concat(self.list, "|"), table.concat(self.tags, "|"), tostring(self.n))
end
)");
  // The names clash on purpose, within a list and between lists. x is first the child object and
  // then 2.5, s ends as "second", n goes from 1 to "text", and list changes from two strings to
  // three numbers. The expected text therefore fixes the order: objects, floats, strings, string
  // arrays, float arrays.
  prefab("views/inject", "Inject", R"({"type": "CLuaTableBehaviour", "fields": {
      "m_strLuaPathFileName": "Game/Inject",
      "gameObjectParams": [{"name": "target", "value": "Child"}, {"name": "x", "value": "Child"}],
      "floatParams": [{"name": "x", "value": 2.5}, {"name": "n", "value": 1}],
      "stringParams": [{"name": "s", "value": "first"}, {"name": "s", "value": "second"}, {"name": "n", "value": "text"}],
      "arrayStringParams": [{"name": "list", "value": ["a", "b"]}, {"name": "tags", "value": ["t"]}],
      "arrayFloatParams": [{"name": "list", "value": [1, 2, 3]}]}})",
         R"([{"name": "Child"}])");
  start();
  ASSERT_NE(spawn("views/inject"), nullptr);
  EXPECT_EQ(luaText("return SEEN"), "target=Child x=2.5 s=second list=1|2|3 tags=t n=text");

  // The lists read as arrays of {name, value} tables, and assigning one replaces a list.
  lua("B = GameObject.Find('Inject'):GetComponent('CLuaTableBehaviour')");
  EXPECT_EQ(luaText("local p = B.floatParams[1] return p.name .. '=' .. p.value .. ' of ' .. #B.floatParams"),
            "x=2.5 of 2");
  EXPECT_EQ(luaText("return B.gameObjectParams[1].value.name .. ' ' .. B.arrayStringParams[1].value[2]"),
            "Child b");
  // The second assignment leaves out the value. The entry is kept all the same, with an empty
  // object reference.
  lua("B.stringParams = {{name = 'k', value = 'v'}}  B.gameObjectParams = {{name = 'none'}}");
  auto* b = GameObject::Find("Inject")->GetComponent<CLuaTableBehaviour>();
  ASSERT_EQ(b->stringParams.size(), 1u);
  EXPECT_EQ(b->stringParams[0].value, "v");
  ASSERT_EQ(b->gameObjectParams.size(), 1u);
  EXPECT_FALSE(b->gameObjectParams[0].value);
  // Here the entry has a number as its name and no value, and the assignment raises an error.
  EXPECT_NE(luaText("return select(2, pcall(function() B.floatParams = {{name = 1}} end))")
                .find("invalid arguments"),
            std::string::npos);
}

TEST_F(ScriptBehaviour, CEffectAppendsItsValueAndForwardsTheAnimationEvent) {
  script("Game/Fx/Boom", R"(
require "Game.Recorder"
Boom = {}
Boom.__index = Boom
recorder(Boom, {"OnTriggerEvent"})
function Boom.New(cls) return setmetatable({}, cls) end
function Boom:Awake() END_DESTROY = self.m_fEndDestroy end
)");
  script("Game/Fx/StaticBoom", R"(
require "Game.Recorder"
StaticBoom = {}
recorder(StaticBoom, {"Awake", "OnTriggerEvent"})
)");
  // The editor list already holds m_fEndDestroy with 1, while the component's own field says 3.
  // The component's value is appended after the list, and since later names win, Awake sees 3.
  prefab("fx/boom", "Boom", R"({"type": "CEffect", "fields": {"m_strLuaPathFileName": "Game/Fx/Boom",
      "m_fEndDestroy": 3, "floatParams": [{"name": "m_fEndDestroy", "value": 1}]}})");
  prefab("fx/staticboom", "StaticBoom", R"({"type": "CEffect", "fields": {
      "m_strLuaPathFileName": "Game/Fx/StaticBoom", "m_IsStatic": true, "m_fEndDestroy": 0.5}})");
  start();
  GameObject* boom = spawn("fx/boom");
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(luaText("return END_DESTROY"), "3") << "the appended entry is written last";
  // The effect is found through its base type, whose floatParams list now holds the editor's entry
  // and the appended one.
  auto* effect = boom->GetComponent<CLuaTableBehaviour>();
  ASSERT_EQ(effect->floatParams.size(), 2u);
  EXPECT_EQ(effect->floatParams[1].name, "m_fEndDestroy");

  ASSERT_NE(spawn("fx/staticboom"), nullptr);
  // Drops the Awake entry that the static effect recorded while it was spawned.
  clearCalls();
  lua(R"(
    GameObject.Find("Boom"):SendMessage("OnTriggerEvent", "hit")
    GameObject.Find("StaticBoom"):SendMessage("OnTriggerEvent", 2)
    GameObject.Find("Boom"):SendMessage("OtherEvent", "ignored")
    local e = GameObject.Find("Boom"):GetComponent("CEffect")
    e:OnTriggerEvent("direct")
    E = e
  )");
  // A sent message and a direct call arrive in the same form, with the table in front for the
  // instance and without it for the static module. OtherEvent leaves no entry.
  EXPECT_EQ(calls(), "OnTriggerEvent(instance,hit) OnTriggerEvent(2) OnTriggerEvent(instance,direct)");
  EXPECT_EQ(luaText("return E.m_fEndDestroy"), "3");
}

// Adds bodies that stay at the origin and a mover that is placed by hand, so each step of a
// contact can be predicted from x alone.
class EntityBehaviour : public ScriptBehaviour {
 protected:
  EntityBehaviour() {
    script("Game/Zone", R"(
require "Game.Recorder"
Zone = {}
Zone.__index = Zone
recorder(Zone, {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit", "OnCollisionEnter", "OnCollisionStay",
  "OnCollisionExit"})
function Zone.New(cls) return setmetatable({}, cls) end
)");
    // The flags are the collider's isTrigger and the component's m_IsTrigger. The zone is a
    // trigger that forwards, the mutezone a trigger that does not, and the wall a solid box that
    // forwards.
    for (const auto& [name, trigger, forward] :
         {std::tuple{"zone", true, true}, {"mutezone", true, false}, {"wall", false, true}})
      prefab(std::string("world/") + name, name,
             std::string(R"({"type": "BoxCollider2D", "fields": {"isTrigger": )") +
                 (trigger ? "true" : "false") +
                 R"(, "size": [2, 2]}}, {"type": "CLuaTableEntityBehaviour", "fields": {
                 "m_strLuaPathFileName": "Game/Zone", "m_IsTrigger": )" +
                 (forward ? "true" : "false") + "}}");
    prefab("world/mover", "mover", R"({"type": "BoxCollider2D"}, {"type": "Rigidbody2D"})");
  }
  // Moves the mover to each x in turn, one fixed step per frame, and returns the calls made.
  std::string walk(const std::string& target, std::initializer_list<float> xs) {
    // The target stays at the origin with a half width of 1 and the mover's box adds 0.5, so the
    // two overlap while x lies between -1.5 and 1.5. The mover starts at 5, well clear, and takes
    // one frame there before the recording begins.
    GameObject* zone = spawn("world/" + target);
    GameObject* mover = spawn("world/mover");
    mover->transform()->setPosition({5, 0, 0});
    frames(1);
    clearCalls();
    for (float x : xs) {
      mover->transform()->setPosition({x, 0, 0});
      frames(1);
    }
    // The calls are read before the objects are destroyed, so whatever the clean-up causes is not
    // part of the result.
    std::string out = calls();
    Object::Destroy(zone);
    Object::Destroy(mover);
    // One more frame lets the destruction finish, so a later walk does not meet the old bodies.
    frames(1);
    return out;
  }
};

TEST_F(EntityBehaviour, TriggerSequencesReachTheTableOnlyWhenForwarding) {
  start();
  // At 1.4 the boxes begin to overlap, which gives Enter. At 0 and -1.4 they still do, which gives
  // two Stays. At -3 they have parted, which gives Exit, and the second -3 adds nothing.
  EXPECT_EQ(walk("zone", {1.4f, 0, -1.4f, -3, -3}),
            "OnTriggerEnter(instance,mover) OnTriggerStay(instance,mover) OnTriggerStay(instance,mover) "
            "OnTriggerExit(instance,mover)");
  // The mover overlaps this trigger in the same way, so the empty text is due to the forwarding
  // flag alone.
  EXPECT_EQ(walk("mutezone", {1.4f, 0, -3}), "");
}

TEST_F(EntityBehaviour, CollisionsPassTheirData) {
  start();
  // The number after the slash is the contact count. It is 1 while the boxes touch and 0 on Exit,
  // when no contact is left to report.
  EXPECT_EQ(walk("wall", {1.4f, 1.3f, 4}),
            "OnCollisionEnter(instance,collision:mover/1) OnCollisionStay(instance,collision:mover/1) "
            "OnCollisionExit(instance,collision:mover/0)");
  // The collision table carries the engine's contact.
  lua(R"(
    function Zone:OnCollisionEnter(c)
      CONTACT = string.format("%s %s %.1f %s", c.collider.name, c.transform.name, c:GetContact(0).normal.x,
        tostring(c.rigidbody ~= nil))
    end
  )");
  // The handler was replaced on the Zone class, and the instance spawned by this walk finds the
  // new one through __index.
  walk("wall", {1.4f});
  // The mover stands to the right of the wall, so a normal with x = -1 points from the mover
  // towards the wall. The collider and the transform are those of the mover, not of the wall that
  // receives the call.
  EXPECT_EQ(luaText("return CONTACT"), "mover mover -1.0 true");
}

// Adds one button linked to a Lua table and one without, so the tint and the forwarded calls can
// be checked apart.
class ButtonSprite : public ScriptBehaviour {
 protected:
  ButtonSprite() {
    // The luatable reference names the behaviour on the button's own object. The colour #808080 is
    // 128 of 255 in each channel, the value the test compares with.
    prefab("buttons/button", "Button",
           R"({"type": "SpriteRenderer"}, {"type": "BoxCollider2D"},
              {"type": "CLuaTableBehaviour", "fields": {"m_strLuaPathFileName": "Game/UI/LoginView"}},
              {"type": "CButtonSprite", "fields": {"luatable": ".:CLuaTableBehaviour",
                                                   "normalColor": [1, 1, 1, 1], "downColor": "#808080"}})");
    prefab("buttons/plain", "Plain",
           R"({"type": "SpriteRenderer"}, {"type": "BoxCollider2D"},
              {"type": "CButtonSprite", "fields": {"normalColor": [0, 1, 0, 1], "downColor": [1, 0, 0, 1]}})");
  }
  // An orthographic camera of size 5 on the 1080 x 1920 screen: the unit box at the origin covers
  // x 444..636 and y 864..1056.
  void camera() {
    // Puts the screen back to its default state, because the pixel positions used by the tests
    // depend on its size.
    Screen::s = Screen::State{};
    GameObject* cam = GameObject::Create("camera");
    cam->transform()->setPosition({0, 0, -10});
    auto* c = cam->AddComponent<Camera>();
    c->setOrthographic(true);
    // The size is half the visible height, so 10 units span 1920 pixels, or 192 each. Half a unit
    // is 96 pixels, and 540 - 96 = 444 and 540 + 96 = 636 give the box's sides.
    c->setOrthographicSize(5);
  }
  Color color(GameObject* go) { return go->GetComponent<SpriteRenderer>()->color(); }
};

TEST_F(ButtonSprite, PressDragAndReleaseTintAndReachTheTable) {
  start();
  camera();
  GameObject* button = spawn("buttons/button");
  ASSERT_NE(button, nullptr);
  frames(1);
  // The frame before this has recorded New, Awake and Start. Clearing them leaves only mouse calls
  // to compare.
  clearCalls();
  // The simulated press is seen by the next frame, so each change of the mouse below is followed
  // by one frame.
  Input::simulateMouse({540, 960}, 0, true);
  frames(1);
  EXPECT_EQ(color(button), Color(128 / 255.f, 128 / 255.f, 128 / 255.f, 1));
  // With no button given, the call only moves the pointer. x = 560 is still on the button and 900
  // is past its edge at 636, yet both frames count as drags because the button is held.
  Input::simulateMouse({560, 960});
  frames(1);
  Input::simulateMouse({900, 960});
  frames(1);
  EXPECT_EQ(color(button), Color(128 / 255.f, 128 / 255.f, 128 / 255.f, 1)) << "held while dragged off";
  // The release happens off the button, and the button that was pressed still gets its OnMouseUp
  // and its normal colour back.
  Input::simulateMouse({900, 960}, 0, false);
  frames(1);
  EXPECT_EQ(color(button), Color::white());
  EXPECT_EQ(calls(), "OnMouseDown(instance) OnMouseDrag(instance) OnMouseDrag(instance) OnMouseUp(instance)");
}

TEST_F(ButtonSprite, WithoutATableOnlyTheTintChanges) {
  start();
  camera();
  GameObject* plain = spawn("buttons/plain");
  ASSERT_NE(plain, nullptr);
  frames(1);
  // Nothing in this test binds a module that loads the recorder, so this also creates the calls
  // table that is read at the end.
  clearCalls();
  Input::simulateMouse({540, 960}, 0, true);
  frames(1);
  EXPECT_EQ(color(plain), Color(1, 0, 0, 1));
  Input::simulateMouse({540, 960}, 0, false);
  frames(1);
  EXPECT_EQ(color(plain), Color(0, 1, 0, 1));
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(luaText("local b = GameObject.Find('Plain'):GetComponent('CButtonSprite') "
                    "return tostring(b.luatable) .. ' ' .. b.downColor.r"),
            "nil 1");
}

// Covers a component that wakes before the game's own start has set up the scripts, which is why
// it uses pack() and boot() in place of start().
TEST_F(ScriptBehaviour, AComponentMadeBeforeBootCreatesTheScriptHostAndStaysUnbound) {
  pack();
  boot();
  GameObject* early = GameObject::Create("Early");
  // An inactive object holds back Awake, which leaves time to set the module path before the
  // component tries to bind.
  early->SetActive(false);
  auto* b = early->AddComponent<CLuaTableBehaviour>();
  FieldRef::of(b, "m_strLuaPathFileName").set<std::string>("Game/UI/LoginView");
  // Activation runs the delayed Awake with the path in place. That brings up the script host, but
  // the component ends up without a table.
  early->SetActive(true);
  EXPECT_TRUE(host::LuaManager::IsInit());
  EXPECT_FALSE(b->GetLuaTable());
  EXPECT_TRUE(logged("korva/KorvaBase")) << allLogs();
}

}  // namespace
}  // namespace korva::test
