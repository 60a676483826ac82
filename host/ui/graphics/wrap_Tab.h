#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers Tab for scripts.
void wrap_Tab(binding::State& s);
}  // namespace korva::host
