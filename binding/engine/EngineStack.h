#pragma once
// Conversions used by the engine classes' glue: component types named by a string or a class table.
#include "binding/Class.h"
#include "engine/core/ComponentRegistry.h"

namespace korva::binding {

// A component type: its registered name ("Transform") or its class table (Transform).
struct ComponentType {
  const TypeInfo* type = nullptr;
};

template <>
struct Stack<ComponentType> {
  static int match(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) return 2;
    const detail::ClassInfo* c = detail::classOfTable(L, i);
    return c && c->engineType ? 2 : 0;
  }
  static ComponentType get(State&, lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) return {ComponentRegistry::find(lua_tostring(L, i))};
    return {detail::classOfTable(L, i)->engineType};
  }
};

}  // namespace korva::binding
