#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers ExpandLoopScrollView for scripts.
void wrap_ExpandLoopScrollView(binding::State& s);
}  // namespace korva::host
