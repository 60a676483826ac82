#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CInfinityLoopComponent, its two event lists and the uint list for scripts.
void wrap_CInfinityLoopComponent(binding::State& s);
}  // namespace korva::host
