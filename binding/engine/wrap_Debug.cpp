// Debug for scripts: Log, LogWarning and LogError write to the engine log with the script traceback.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"

namespace korva::binding {

namespace {

// Writes tostring of every argument, separated by spaces, with the traceback of the calling script.
template <LogType Type>
int log(lua_State* L) {
  const int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, n + 1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (i > 1) {
      lua_pushliteral(L, " ");
      lua_insert(L, -2);
    }
  }
  lua_concat(L, n > 1 ? 2 * n - 1 : n);
  if (n == 0) lua_pushliteral(L, "");
  luaL_traceback(L, L, nullptr, 1);
  size_t len = 0, tbLen = 0;
  const char* text = lua_tolstring(L, -2, &len);
  const char* tb = lua_tolstring(L, -1, &tbLen);
  Log::write(Type, std::string_view(text, len), std::string_view(tb, tbLen));
  lua_settop(L, n);
  return 0;
}

}  // namespace

void wrap_Debug(State& s) {
  struct Debug {};
  beginClass<Debug>(s, "Debug")
      .rawFunction("Log", &log<LogType::Log>)
      .rawFunction("LogWarning", &log<LogType::Warning>)
      .rawFunction("LogError", &log<LogType::Error>);
}

}  // namespace korva::binding
