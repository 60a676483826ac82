#pragma once
// Conversions used by the engine classes' glue: component types named by a string or a class table.
#include "binding/Stack.h"
#include "engine/core/ComponentRegistry.h"

namespace korva::binding {

// A component type: its registered name ("Transform") or its class table (Transform).
struct ComponentType {
  const TypeInfo* type = nullptr;
  std::string_view name;  // the name given, when given as text (valid during the call)
};

template <>
struct Stack<ComponentType> {
  static constexpr const char* kScriptName = "component class or name";
  static int match(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) return 2;
    return engineTypeOfClassTable(L, i) ? 2 : 0;
  }
  static ComponentType get(State&, lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      std::string_view name = lua_tostring(L, i);
      return {ComponentRegistry::find(name), name};
    }
    return {engineTypeOfClassTable(L, i)};
  }
};

}  // namespace korva::binding
