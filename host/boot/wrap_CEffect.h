#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CEffect for scripts.
void wrap_CEffect(binding::State& s);
}  // namespace korva::host
