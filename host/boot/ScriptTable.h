#pragma once
// What the script-bound behaviours do to a script table: method calls by name, field writes, array and
// collision values. Done by a few Lua helper functions compiled once per script state, so host code
// stays off the Lua C API.
#include <string_view>
#include <vector>

#include "binding/State.h"

namespace korva {
struct Collision;
}

namespace korva::host::scripttable {

// How a method call treats a field that holds something other than a function.
enum class Missing { Ignore, Error };

// Calls table[name](table, args...) when that field (read with metatables) is a function; a nil field
// does nothing; any other value does nothing with Missing::Ignore and raises a ScriptError with
// Missing::Error. `label` names the call in that error. Returns the function's results.
std::vector<binding::Value> callMethod(binding::State& state, const binding::LuaRef& table,
                                       std::string_view name, const std::vector<binding::Value>& args,
                                       Missing other, std::string_view label);
// True when table[name] (read with metatables) is a function.
bool hasFunction(binding::State& state, const binding::LuaRef& table, std::string_view name);
// table[name] = value, as a Lua assignment.
void setField(binding::State& state, const binding::LuaRef& table, std::string_view name,
              const binding::Value& value);
// A new Lua array holding the values in order.
binding::LuaRef makeArray(binding::State& state, const std::vector<binding::Value>& values);
// The collision data scripts receive: a table with collider, gameObject, transform, rigidbody,
// relativeVelocity, contactCount, contacts (1-based) and GetContact(i) (0-based, as the engine counts).
binding::LuaRef makeCollision(binding::State& state, const Collision& collision);

}  // namespace korva::host::scripttable
