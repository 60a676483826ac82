#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CircleGuidanceMask for scripts.
void wrap_CircleGuidanceMask(binding::State& s);
}  // namespace korva::host
