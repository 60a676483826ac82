// The out-of-line parts of host callbacks (LuaCallback in Callback.h): errors, closed states, empty
// callbacks, nested calls.
#include <functional>

#include "binding/Callback.h"
#include "binding/Messages.h"

namespace korva::binding::detail {

StateLink& emptyCallbackLink() {
  // Never written: with no state, every call takes the checked path and throws before touching it.
  static StateLink empty;
  return empty;
}

void throwStateClosed(const StateLink& link) {
  if (&link == &emptyCallbackLink()) throw std::bad_function_call();
  throw ScriptError(msg::kStateClosed, "");
}

void throwCallbackError(State& s, lua_State* L, int pop) {
  ScriptError e = takeError(s, L);
  lua_pop(L, pop);
  throw e;
}

void throwBadResult(lua_State* L, int idx, const char* expected) {
  throw ScriptError(formatMessage(msg::kBadResult, expected, luaTypeName(L, idx)), "");
}

int pushNestedCall(StateLink& link, int fn, int self) {
  lua_State* L = link.L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, link.traceback);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  if (self == LUA_NOREF) return 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, self);
  return 2;
}

}  // namespace korva::binding::detail
