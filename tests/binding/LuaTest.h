#pragma once
// runLua fixture: a started script state whose loader serves `scripts` and the built-in base script.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/State.h"

namespace korva::binding::test {

// A case of a table-driven test: a chunk and the text its error must contain ("" = must run cleanly).
struct LuaCase {
  const char* code;
  const char* error;
};

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setStackChecks(true);
    setStackCheckHandler([](const char* function, int expected, int actual) {
      ADD_FAILURE() << "Lua stack unbalanced after " << function << ": expected " << expected << ", found "
                    << actual;
    });
    state = makeState();
    state->openNativeModules();
    state->start();
  }
  void TearDown() override {
    state.reset();
    setStackCheckHandler(nullptr);
  }

  // A new state reading through this fixture's scripts (not opened or started).
  std::unique_ptr<State> makeState() {
    return std::make_unique<State>([this](std::string_view name) -> std::optional<std::string> {
      asked.emplace_back(name);
      auto it = scripts.find(std::string(name));
      if (it != scripts.end()) return it->second;
      if (name == kBaseScriptName && serveBaseScript) return std::string(embeddedBaseScript());
      return std::nullopt;
    });
  }

  // Runs a chunk named "test"; returns "" when it ran to the end, else the error message.
  std::string runLua(std::string_view code) {
    try {
      state->doString(code, "=test");
      return "";
    } catch (const ScriptError& e) {
      return e.message();
    }
  }

  // Runs each case; a case with an error text must fail with a message containing it.
  void expectCases(std::initializer_list<LuaCase> cases);

  std::map<std::string, std::string> scripts;
  std::vector<std::string> asked;
  bool serveBaseScript = true;
  std::unique_ptr<State> state;
};

inline void LuaTest::expectCases(std::initializer_list<LuaCase> cases) {
  for (const LuaCase& c : cases) {
    std::string err = runLua(c.code);
    if (!*c.error)
      EXPECT_EQ(err, "") << "chunk: " << c.code;
    else
      EXPECT_NE(err.find(c.error), std::string::npos) << "chunk: " << c.code << "\nerror: " << err;
  }
}

#define EXPECT_LUA(code) EXPECT_EQ(runLua(code), "")

}  // namespace korva::binding::test
