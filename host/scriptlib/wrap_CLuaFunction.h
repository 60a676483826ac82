#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CLuaFunction (and the file stream it hands out) for scripts.
void wrap_CLuaFunction(binding::State& s);
}  // namespace korva::host
