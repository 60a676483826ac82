#pragma once
// Module loading through the host's script loader: require, dofile and loadfile read nothing else.
#include <string_view>

#include "binding/State.h"

namespace korva::binding {

enum ScriptKind { kRequire, kDoFile };

// Replaces Lua's searchers and file loaders of the state with ones that read through its loader.
void installLoaders(State& state);
// Reads `name` through the loader and compiles it as chunk "@name"; pushes the chunk and returns true,
// or pushes an error message (not found with the search folders, refused binary chunk, compile error).
bool loadScript(State& state, lua_State* L, std::string_view name, ScriptKind kind);

}  // namespace korva::binding
