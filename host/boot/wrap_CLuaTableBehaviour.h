#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CLuaTableBehaviour for scripts (its derived components are seen through it).
void wrap_CLuaTableBehaviour(binding::State& s);
}  // namespace korva::host
