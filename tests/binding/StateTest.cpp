// The script state: search folders, native modules, require / do-file through the loader, byte mode,
// start with the base script, calls by dotted path and the stack-balance check.
#include <algorithm>

#include "binding/Class.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

using StateTest = LuaTest;

// Exercises the script state itself: where it looks for scripts, how it loads and runs them, and
// how C++ calls into it. Tests fill the fixture's scripts map, which the loader reads by name, and
// the asked list shows which names the loader was given. The state from SetUp is already started;
// tests that need an unopened one call makeState. Failures are checked both as message text in Lua
// and as ScriptError in C++.
TEST_F(StateTest, PackagePathBecomesSearchFoldersAndIsEmptied) {
  auto s = makeState();
  // Held by reference, so the folders added below show up without asking again.
  const auto& folders = s->searchFolders();
  EXPECT_FALSE(folders.empty());
  EXPECT_TRUE(std::find(folders.begin(), folders.end(), "/usr/share/lua/5.1") != folders.end());
  // Path templates hold a '?' for the module name; the stored entries must be bare folders.
  for (auto& f : folders) EXPECT_EQ(f.find('?'), std::string::npos) << f;
  s->addSearchFolder("/data/Android/Lua");
  s->addSearchFolder("/data/Android/Lua");
  // Adding the same folder twice keeps one entry.
  EXPECT_EQ(std::count(folders.begin(), folders.end(), "/data/Android/Lua"), 1);
  // Runs on the fixture's started state, not on s.
  EXPECT_LUA("assert(package.path == '' and package.cpath == '')");
}

TEST_F(StateTest, NativeModulesAreLoadedWithoutScripts) {
  // Forgets what was asked during SetUp, so the final check covers just the requires in these
  // cases.
  asked.clear();
  // JSON null becomes cjson.null, not nil, which keeps the fifth array slot filled; IsNull still
  // treats it as null. 9007199254740992 is 2^53 and must survive as an exact double. The safe
  // variant returns nil and an error where the plain one raises.
  expectCases({
      {"local cjson = require 'cjson'; local t = cjson.decode(cjson.encode({a = {1, 2, 3}, b = 'x\\n\"y'}));"
       "assert(#t.a == 3 and t.a[3] == 3 and t.b == 'x\\n\"y')",
       ""},
      {"local cjson = require 'cjson'; assert(cjson.decode('[1,2.5,\"s\",true,null]')[5] == cjson.null)", ""},
      {"local t = require('cjson').decode('{\"n\":9007199254740992}'); assert(t.n == 2^53)", ""},
      {"local safe = require 'cjson.safe'; local v, err = safe.decode('{bad'); assert(v == nil and err)", ""},
      {"require('cjson').decode('{bad')", "Expected"},
      {"local bit = require 'bit'; assert(bit.band(0xff, 0x0f) == 15 and bit.lshift(1, 4) == 16)", ""},
      {"assert(IsNull(require('cjson').null))", ""},
  });
  // asked.front() is evaluated only when the check fails, and then the list is not empty.
  EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(StateTest, RequireReadsThroughTheLoader) {
  // The global count shows how often the chunk has run. The dotted and the slashed name load the
  // same script but are cached separately, so count reaches 2 and stays there when the dotted name
  // is required again.
  scripts["Game/UI/LoginView"] = "count = (count or 0) + 1; return {name = ..., n = count}";
  scripts["Common/Util"] = "\nlocal t = {}\nerror('util failed')";
  scripts["Common/Bad"] = "local x = = 1";
  state->addSearchFolder("/data/Android/Lua");
  expectCases({
      {"local v = require 'Game.UI.LoginView'; assert(v.name == 'Game.UI.LoginView' and v.n == 1)", ""},
      {"local v = require 'Game/UI/LoginView'; assert(v.n == 2)", ""},
      {"local a = require 'Game.UI.LoginView'; assert(a == require('Game.UI.LoginView') and count == 2)", ""},
      {"require 'Common.Util'", "Common/Util:3: util failed"},
      {"require 'Common.Bad'", "error loading module 'Common.Bad':\n\tCommon/Bad:1:"},
      {"require 'Missing.Mod'", "module 'Missing.Mod' not found:"},
      {"require 'Missing.Mod'", "no file '/data/Android/Lua/Missing/Mod.lua'"},
  });
  // The loader is asked with slashes and without an extension, so the keys in scripts must have
  // that form.
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), "Game/UI/LoginView") != asked.end());
  EXPECT_THROW(state->require("Missing"), ScriptError);
  state->require("Game.UI.LoginView");
}

TEST_F(StateTest, DoFileReadsThroughTheLoader) {
  // Unlike require, dofile caches nothing: cfg goes up by one on each run, to 1, 2, then 3 when
  // the function from loadfile is called, and 4 from C++. Here the loader gets the name with its
  // extension. loadfile returns nil and a message for a missing file, while dofile raises.
  scripts["Game/Config.lua"] = "cfg = (cfg or 0) + 1; return 'a', 'b'";
  scripts["Game/Broken.lua"] = "return 1 +";
  expectCases({
      {"local a, b = dofile('Game/Config.lua'); assert(a == 'a' and b == 'b' and cfg == 1)", ""},
      {"dofile('Game/Config.lua'); assert(cfg == 2)", ""},
      {"local f = loadfile('Game/Config.lua'); f(); assert(cfg == 3)", ""},
      {"local f, e = loadfile('Nope.lua'); assert(f == nil and e:find('not found'))", ""},
      {"dofile('Nope.lua')", "Failed to open script 'Nope.lua': not found (search folders: "},
      {"dofile('Game/Broken.lua')", "Game/Broken.lua:1:"},
  });
  state->doFile("Game/Config.lua");
  EXPECT_LUA("assert(cfg == 4)");
  try {
    state->doFile("Game/Broken.lua");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("Game/Broken.lua:1:"), std::string::npos) << e.message();
  }
}

TEST_F(StateTest, PrecompiledChunksOnlyInByteMode) {
  // The bytecode is kept in a global so the next line can fetch it as a C++ string, which can hold
  // zero bytes.
  EXPECT_LUA("compiled = string.dump(function() return 42 end)");
  auto compiled = std::get<std::string>(state->doString("return compiled").front());
  scripts["Pre"] = compiled;
  // A refused load must not be cached, because the same name is required again after byte mode is
  // switched on.
  EXPECT_NE(runLua("require 'Pre'").find("precompiled chunks need byte mode"), std::string::npos);
  state->setByteMode(true);
  EXPECT_LUA("assert(require('Pre') == 42)");
}

TEST_F(StateTest, StartNeedsTheBaseScript) {
  // The loader reads this flag when called, so it affects the new state; the fixture's own state
  // had its base script in SetUp.
  serveBaseScript = false;
  auto s = makeState();
  s->openNativeModules();
  try {
    s->start();
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("Failed to open script 'korva/KorvaBase'"), std::string::npos) << e.message();
  }
  // A failed start must leave the state marked as not started.
  EXPECT_FALSE(s->started());
  EXPECT_TRUE(state->started());
  EXPECT_FALSE(embeddedBaseScript().empty());
  EXPECT_NE(baseScriptSourcePath().find("KorvaBase.lua"), std::string::npos);
}

TEST_F(StateTest, CallFunctionAndGetTableByDottedPath) {
  EXPECT_LUA("LuaGame = {Inner = {}}; function LuaGame.Start(a, b) return a + b, 'done' end");
  // Numbers travel as doubles, and several results come back in order: 2 + 3 gives 5, then "done".
  auto r = state->callFunction("LuaGame.Start", {Value(2.0), Value(3.0)});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(std::get<double>((*r)[0]), 5);
  EXPECT_EQ(std::get<std::string>((*r)[1]), "done");
  // A path that leads to no function gives an empty result instead of an exception, even when its
  // first table is missing. A function that exists and raises, like Fail below, throws.
  EXPECT_FALSE(state->callFunction("LuaGame.Destroy"));
  EXPECT_FALSE(state->callFunction("Nothing.Here.At.All"));
  EXPECT_TRUE(state->getTable("LuaGame.Inner"));
  EXPECT_FALSE(state->getTable("LuaGame.Start"));
  EXPECT_LUA("function LuaGame.Fail() error('from script') end");
  EXPECT_THROW(state->callFunction("LuaGame.Fail"), ScriptError);
  // None of the calls above, the throwing one included, may leave values on the Lua stack.
  EXPECT_EQ(lua_gettop(state->L()), 0);
}

TEST_F(StateTest, StackCheckCatchesUnbalancedGlue) {
  // Static because the handler lambda below captures nothing and could not reach a local variable;
  // set to zero again in case the test is repeated in one process.
  static int reports = 0;
  reports = 0;
  // Replaces the fixture's handler, which would fail the test on the imbalance wanted here. The
  // next SetUp installs the usual one again.
  setStackCheckHandler([](const char*, int, int) { ++reports; });
  struct Glue {};
  // Leaky pushes two values but declares one result, so one is left over; Balanced pushes exactly
  // what it declares.
  beginClass<Glue>(*state, "Glue")
      .rawFunction("Leaky",
                   [](lua_State* L) {
                     lua_pushnumber(L, 1);
                     lua_pushnumber(L, 2);
                     return 1;
                   })
      .rawFunction("Balanced", [](lua_State* L) {
        lua_pushnumber(L, 1);
        return 1;
      });
  EXPECT_LUA("Glue.Balanced()");
  EXPECT_EQ(reports, 0);
  // The chunk itself still succeeds: the imbalance goes to the handler once and is not raised as a
  // script error.
  EXPECT_LUA("Glue.Leaky()");
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace korva::binding::test
