// Lua functions as host callbacks, errors in both directions, callback kinds and event lists.
#include <stdexcept>

#include "binding/Class.h"
#include "engine/core/Log.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

using DragEvent = Event<int, int>;

class CallbackTest : public LuaTest {
 protected:
  struct Host {};
  struct Opaque {};  // never registered: pushing one to a script fails
  void SetUp() override {
    LuaTest::SetUp();
    callbackKind<void(std::string)>(*state, "HrefClickEvent");
    callbackKind<void()>(*state, "OnDrag");
    callbackKind<double(double, double)>(*state, "Combine");
    beginEvent<DragEvent>(*state, "Host.DragEvent").constructor<>();
    beginClass<Host>(*state, "Host")
        .function("Keep", [this](std::function<double(double, double)> f) { combine = std::move(f); })
        .function("Apply", [](std::function<int(int)> f, int x) { return f(x); })
        .function("Fail", []() -> int { throw std::runtime_error("Failed to open 'x': no such file"); })
        .function("OnLink", [this](std::function<void(std::string)> f) { link = std::move(f); })
        .function("Linked", [this] { return link; })
        .function("OnDragged", [this](std::function<void()> f) { drag = std::move(f); })
        .function("Drag", [this] { return dragEvent; })
        .function("Name", [this](std::function<std::string()> f) { name = std::move(f); })
        .function("KeepDirect", [this](Callback<double(double, double)> f) { direct = std::move(f); })
        .function("CallKept", [this](double a, double b) { return combine(a, b); })
        .function("CallDirect", [this](double a, double b) { return direct(a, b); })
        .function("OnOpaque", [this](std::function<void(Opaque)> f) { opaque = std::move(f); })
        .function("RaiseOpaque", [this] { opaque(Opaque{}); })
        // A host call with a large frame, as deep host paths have (instantiating a prefab, say): recursion
        // through it exhausts the C stack long before the Lua stack.
        .function("Heavy", [](std::function<int(int)> f, int x) {
          volatile char frame[16 * 1024];
          frame[x % sizeof frame] = 1;
          return f(x) + frame[0] * 0;
        });
    dragEvent = std::make_shared<DragEvent>();
  }
  std::function<double(double, double)> combine;
  std::function<void(std::string)> link;
  std::function<void()> drag;
  std::function<std::string()> name;
  std::shared_ptr<DragEvent> dragEvent;
  Callback<double(double, double)> direct;
  std::function<void(Opaque)> opaque;

  // The callback thread keeps only its message handler between calls; the main thread is empty.
  void expectStacksAtRest() {
    EXPECT_EQ(lua_gettop(state->L()), 0);
    EXPECT_EQ(lua_gettop(state->link()->callbackThread), 1);
  }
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
  // A failing listener does not keep the later ones from running; the first error reaches the invoker.
  EXPECT_LUA(R"lua(
    local e, ran = Host.DragEvent.New(), {}
    e:AddListener(function() error('first fails', 0) end)
    e:AddListener(function(a) ran[#ran + 1] = a end)
    e:AddListener(function() error('third fails', 0) end)
    e:AddListener(function(a, b) ran[#ran + 1] = b end)
    local ok, err = pcall(e.Invoke, e, 1, 2)
    assert(not ok and err == 'first fails', err)
    assert(table.concat(ran, ',') == '1,2', table.concat(ran, ','))
  )lua");
}

// Number results are read in one pass: 0 and numeric strings are numbers, anything else an error that
// leaves the stacks as they were. Both ways of holding a callback share the path.
TEST_F(CallbackTest, NumberResultsAndBadResults) {
  struct Case {
    const char* body;
    double result;      // when error is empty
    const char* error;  // expected message, "" = none
  };
  const Case cases[] = {
      {"return a * b", 0, ""},
      {"return a + b", 3, ""},
      {"return '4' .. '2'", 42, ""},
      {"return nil", 0, "Failed to read the result of a script callback: number expected, got nil"},
      {"return {}", 0, "Failed to read the result of a script callback: number expected, got table"},
      {"return 'x'", 0, "Failed to read the result of a script callback: number expected, got string"},
  };
  for (const Case& c : cases) {
    const std::string fn = std::string("function(a, b) ") + c.body + " end";
    ASSERT_EQ(runLua("Host.Keep(" + fn + ") Host.KeepDirect(" + fn + ")"), "") << c.body;
    const double a = std::string_view(c.body) == "return a * b" ? 0 : 1;
    for (int held = 0; held < 2; ++held) {
      try {
        const double r = held ? direct(a, 2) : combine(a, 2);
        EXPECT_STREQ(c.error, "") << c.body;
        EXPECT_EQ(r, c.result) << c.body;
      } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), c.error) << c.body;
      }
      expectStacksAtRest();
    }
  }
}

// A callback whose holder drops it (or replaces it) while it runs finishes normally, and so does its error.
TEST_F(CallbackTest, CallbackReleasedWhileRunning) {
  EXPECT_LUA("Host.Keep(function(a, b) Host.Keep(nil) collectgarbage() return a + b end)");
  EXPECT_EQ(combine(2, 3), 5);
  EXPECT_FALSE(combine);
  EXPECT_LUA(R"lua(Host.Keep(function(a, b)
    Host.Keep(function(x, y) return x * y end)
    collectgarbage()
    error('gone ' .. a, 0)
  end))lua");
  try {
    combine(7, 0);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "gone 7");
  }
  EXPECT_EQ(combine(6, 7), 42);  // the replacement, with its own references
  EXPECT_LUA("Host.KeepDirect(function(a, b) Host.KeepDirect(nil) return a - b end)");
  EXPECT_EQ(direct(5, 3), 2);
  EXPECT_FALSE(direct);
  expectStacksAtRest();
}

// The same callback re-entered through the host, nested method-style calls, and errors at depth caught
// by the script in between: results right, the stacks balanced, and a later plain call still reports its
// error with the traceback (the handler slot was not lost).
TEST_F(CallbackTest, NestedAndReentrantCalls) {
  EXPECT_LUA(R"lua(
    local obj = {k = 10}
    function obj:step(n, depth)
      if depth == 0 then return n end
      return Host.CallDirect(n + self.k, depth - 1)
    end
    Host.Keep(Combine(obj.step, obj))
    Host.KeepDirect(function(n, depth)
      if depth == 1 then
        local ok, e = pcall(Host.Apply, function(x) error('inner ' .. x, 0) end, depth)
        assert(not ok and e == 'inner 1', e)
      end
      return Host.CallKept(n, depth - 1)
    end)
  )lua");
  // combine(0, 4) -> direct(10, 3) -> combine(10, 2) -> direct(20, 1) -> combine(20, 0) = 20.
  EXPECT_EQ(combine(0, 4), 20);
  expectStacksAtRest();
  EXPECT_LUA("Host.Keep(function(n, depth) error('late', 0) end)");
  try {
    combine(1, 1);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "late");
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos) << e.traceback();
  }
  expectStacksAtRest();
}

// Unbounded recursion through host calls ends in a "stack overflow" script error raised at the innermost
// call; every level unwinds, and the state is as usable as before.
TEST_F(CallbackTest, RecursionThroughTheHostEndsInAStackOverflowError) {
  expectCases({
      {"local function f(x) return Host.Heavy(f, x + 1) end Host.Heavy(f, 0)", "stack overflow"},
      {"local function f(x) local r = Host.Heavy(f, x + 1) return r end local ok, e = pcall(Host.Heavy, f, "
       "0) "
       "assert(not ok and e == 'test:1: stack overflow', e)",
       ""},
  });
  EXPECT_LUA("assert(Host.Heavy(function(x) return x * 2 end, 21) == 42)");
  expectStacksAtRest();
}

// Past the memory limit an allocation fails in the script as "not enough memory" (a large one here, so the
// script has room left to free what it holds); before that, at a
// quarter of the limit, the next host call switches compiled code off (the runtime's compiled code cannot
// fail an allocation safely) and, once memory is back under an eighth, on again.
TEST_F(CallbackTest, MemoryLimitFailsAllocationsAsScriptErrors) {
  std::vector<std::string> logged;
  const int id =
      Log::subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  const std::size_t base = state->memoryInUse();
  state->setMemoryLimit(base + (64u << 20));
  const std::string err = runLua(
      "keep = {} for i = 1, 1e7 do keep[i] = string.rep('x', 256 * 1024) .. i Host.Apply(function(x) return "
      "x end, i) end");
  EXPECT_NE(err.find("not enough memory"), std::string::npos) << err;
  EXPECT_LE(state->memoryInUse(), state->memoryLimit());
  EXPECT_GT(state->memoryInUse(), base + (48u << 20));
  EXPECT_LUA("keep = nil collectgarbage() assert(Host.Apply(function(x) return x + 1 end, 1) == 2)");
  EXPECT_LT(state->memoryInUse(), base + (8u << 20));
  state->setMemoryLimit(0);
  EXPECT_EQ(state->memoryLimit(), 0u);
  EXPECT_LUA("local t = {} for i = 1, 640 do t[i] = string.rep('y', 256 * 1024) .. i end");
  Log::unsubscribe(id);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("compiled script code is off"), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find("compiled script code is back on"), std::string::npos) << logged[1];
  expectStacksAtRest();
}

// An argument that cannot be pushed fails the call before it starts, from the top level and nested.
TEST_F(CallbackTest, ArgumentThatCannotBePushed) {
  EXPECT_LUA("Host.OnOpaque(function(o) end)");
  EXPECT_THROW(opaque(Opaque{}), std::exception);
  expectStacksAtRest();
  EXPECT_NE(runLua("Host.Apply(function(x) Host.RaiseOpaque() return x end, 1)"), "");
  expectStacksAtRest();
}

// binding::Callback takes what a std::function parameter takes, converts to one, and fails the same way.
TEST_F(CallbackTest, DirectCallbackObject) {
  EXPECT_LUA("Host.KeepDirect(function(a, b) return a * 10 + b end)");
  EXPECT_EQ(direct(4, 2), 42);
  std::function<double(double, double)> erased = direct.toFunction();
  EXPECT_EQ(erased(1, 2), 12);
  EXPECT_LUA("Host.KeepDirect(nil)");
  EXPECT_FALSE(direct);
  EXPECT_THROW(direct(1, 2), std::bad_function_call);
  EXPECT_FALSE(direct.toFunction());
  EXPECT_LUA("local view = {k = 3}; Host.KeepDirect(Combine(function(self, a, b) return self.k * a + b end, view))");
  EXPECT_EQ(direct(2, 1), 7);
  expectCases({{"Host.KeepDirect(OnDrag(function() end))",
                "invalid arguments to method: Host.KeepDirect (argument 1: function expected, got OnDrag)"}});
  state.reset();
  EXPECT_THROW(direct(1, 2), ScriptError);
  EXPECT_THROW(erased(1, 2), ScriptError);
  direct = {};
  erased = nullptr;
}

// A callback read back by a script: the Lua function it was made from, or a function that calls it.
TEST_F(CallbackTest, CallbacksReadBackAsFunctions) {
  EXPECT_LUA(R"lua(
    local f = function(t) end
    Host.OnLink(f)
    assert(Host.Linked() == f, 'the same function')
    Host.OnLink(nil)
    assert(Host.Linked() == nil)
    got = {}
    local view = {prefix = 'v:'}
    function view:OnHref(target) got[#got + 1] = self.prefix .. target end
    Host.OnLink(HrefClickEvent(view.OnHref, view))
    local g = Host.Linked()
    assert(type(g) == 'function')
    g('a')
    assert(got[1] == 'v:a')
  )lua");
  std::string seen;
  link = [&seen](std::string s) {
    if (s.starts_with("bad")) throw std::runtime_error("Failed to open link 'bad': refused");
    seen = s;
  };
  EXPECT_LUA("local g = Host.Linked(); g('from a script'); g(7); collectgarbage()");
  EXPECT_EQ(seen, "7");
  expectCases({
      {"Host.Linked()({})", "invalid arguments to method: callback"},
      {"Host.Linked()('bad')", "Failed to open link 'bad': refused"},
  });
  expectStacksAtRest();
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
