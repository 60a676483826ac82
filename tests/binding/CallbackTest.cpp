// Lua functions as host callbacks, errors in both directions, callback kinds and event lists.
#include <stdexcept>

#include "binding/Class.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

using DragEvent = Event<int, int>;

class CallbackTest : public LuaTest {
 protected:
  struct Host {};
  void SetUp() override {
    LuaTest::SetUp();
    callbackKind<void(std::string)>(*state, "HrefClickEvent");
    callbackKind<void()>(*state, "OnDrag");
    beginEvent<DragEvent>(*state, "Host.DragEvent").constructor<>();
    beginClass<Host>(*state, "Host")
        .function("Keep", [this](std::function<double(double, double)> f) { combine = std::move(f); })
        .function("Apply", [](std::function<int(int)> f, int x) { return f(x); })
        .function("Fail", []() -> int { throw std::runtime_error("Failed to open 'x': no such file"); })
        .function("OnLink", [this](std::function<void(std::string)> f) { link = std::move(f); })
        .function("OnDragged", [this](std::function<void()> f) { drag = std::move(f); })
        .function("Drag", [this] { return dragEvent; })
        .function("Name", [this](std::function<std::string()> f) { name = std::move(f); });
    dragEvent = std::make_shared<DragEvent>();
  }
  std::function<double(double, double)> combine;
  std::function<void(std::string)> link;
  std::function<void()> drag;
  std::function<std::string()> name;
  std::shared_ptr<DragEvent> dragEvent;
};

TEST_F(CallbackTest, LuaFunctionBecomesHostCallback) {
  EXPECT_LUA("Host.Keep(function(a, b) return a * 10 + b end)");
  ASSERT_TRUE(combine);
  EXPECT_EQ(combine(4, 2), 42);
  EXPECT_LUA("assert(Host.Apply(function(x) return x + 1 end, 1) == 2)");
  EXPECT_LUA("Host.Keep(nil)");
  EXPECT_FALSE(combine);
}

TEST_F(CallbackTest, LuaErrorInCallbackBecomesScriptError) {
  EXPECT_LUA("Host.Keep(function(a, b)\n  error('boom ' .. a)\nend)");
  try {
    combine(7, 0);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "test:2: boom 7");
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos) << e.traceback();
    EXPECT_NE(e.traceback().find("test:2"), std::string::npos) << e.traceback();
  }
  // The state stays usable and balanced after the error.
  EXPECT_EQ(lua_gettop(state->L()), 0);
  EXPECT_LUA("Host.Keep(function(a, b) return a + b end)");
  EXPECT_EQ(combine(1, 2), 3);
}

TEST_F(CallbackTest, ErrorsReachTheScriptThatCausedTheHostCall) {
  expectCases({
      // Error raised by the callback passes through the host call unchanged.
      {"local ok, e = pcall(Host.Apply, function(x) error('inner ' .. x, 0) end, 5); assert(not ok and e == "
       "'inner 5')",
       ""},
      {"Host.Apply(function(x) error({code = 1}) end, 5)", "(error object is a table value)"},
      // A C++ exception becomes a Lua error with the script position.
      {"Host.Fail()", "test:1: Failed to open 'x': no such file"},
      {"local ok, e = pcall(Host.Fail); assert(not ok and e:find('no such file'))", ""},
      // Nested: script -> host -> callback -> host throws -> reaches the outer script.
      {"Host.Apply(function(x) return Host.Fail() end, 1)", "Failed to open 'x': no such file"},
      // A callback that makes the host call another callback.
      {"assert(Host.Apply(function(x) return Host.Apply(function(y) return y * 2 end, x) + 1 end, 3) == 7)",
       ""},
      {"Host.Apply(function(x) return Host.Apply(function(y) error('deep', 0) end, x) end, 3)", "deep"},
  });
  EXPECT_EQ(lua_gettop(state->L()), 0);
}

TEST_F(CallbackTest, BadResultTypeIsAnError) {
  EXPECT_LUA("Host.Name(function() return {} end)");
  EXPECT_THROW(name(), ScriptError);
  EXPECT_LUA("Host.Name(function() return 'ok' end)");
  EXPECT_EQ(name(), "ok");
}

TEST_F(CallbackTest, CallbackKindsConvertAndCallMethodStyle) {
  EXPECT_LUA(R"lua(
    got = {}
    local view = {prefix = 'v:'}
    function view:OnHref(target) got[#got + 1] = self.prefix .. target end
    Host.OnLink(HrefClickEvent(view.OnHref, view))
    local cb = HrefClickEvent(function(t) got[#got + 1] = 'plain:' .. t end)
    cb('direct')
    cb:Invoke('invoke')
    dragged = 0
    Host.OnDragged(OnDrag(function() dragged = dragged + 1 end))
  )lua");
  ASSERT_TRUE(link);
  link("https://x");
  drag();
  drag();
  EXPECT_LUA("assert(got[1] == 'plain:direct' and got[2] == 'plain:invoke' and got[3] == 'v:https://x')");
  EXPECT_LUA("assert(dragged == 2)");
  expectCases({
      {"HrefClickEvent(42)", "invalid arguments to method: HrefClickEvent"},
      {"Host.OnLink(OnDrag(function() end))", "invalid arguments to method: Host.OnLink"},
  });
}

TEST_F(CallbackTest, EventListsAddRemoveAndInvoke) {
  EXPECT_LUA(R"lua(
    log = {}
    local e = Host.Drag()
    local obj = {name = 'obj'}
    local function plain(a, b) log[#log + 1] = 'plain' .. a .. b end
    local function method(self, a, b) log[#log + 1] = self.name .. a .. b end
    e:AddListener(plain)
    e:AddListener(method, obj)
    e:Invoke(1, 2)
    e:RemoveListener(plain)
    e:Invoke(3, 4)
    e:RemoveListener(method)        -- without self: not the same listener
    e:Invoke(5, 6)
    e:RemoveListener(method, obj)
    e:Invoke(7, 8)
    assert(table.concat(log, ',') == 'plain12,obj12,obj34,obj56', table.concat(log, ','))
    e:AddListener(plain)
    local own = Host.DragEvent.New()
    own:AddListener(function(a, b) log[#log + 1] = 'own' .. a + b end)
    own:Invoke(2, 3)
    assert(log[#log] == 'own5')
  )lua");
  EXPECT_EQ(dragEvent->listenerCount(), 1);
  dragEvent->Invoke(9, 9);
  EXPECT_LUA("assert(log[#log] == 'plain99'); Host.Drag():RemoveAllListeners()");
  EXPECT_EQ(dragEvent->listenerCount(), 0);
  EXPECT_EQ(runLua("Host.Drag():AddListener(3)"),
            "test:1: invalid arguments to method: Host.DragEvent.AddListener");
}

TEST_F(CallbackTest, CallbackOutlivingTheStateFailsCleanly) {
  EXPECT_LUA("Host.Keep(function(a, b) return a end)");
  state.reset();
  try {
    combine(1, 2);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("script state is closed"), std::string::npos);
  }
  combine = nullptr;  // releasing the reference after the state is gone is safe too
}

}  // namespace
}  // namespace korva::binding::test
