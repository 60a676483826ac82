#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers TabGroup for scripts.
void wrap_TabGroup(binding::State& s);
}  // namespace korva::host
