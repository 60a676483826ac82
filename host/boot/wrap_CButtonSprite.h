#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CButtonSprite for scripts.
void wrap_CButtonSprite(binding::State& s);
}  // namespace korva::host
