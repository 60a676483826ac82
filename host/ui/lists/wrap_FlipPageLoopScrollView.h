#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers FlipPageLoopScrollView for scripts.
void wrap_FlipPageLoopScrollView(binding::State& s);
}  // namespace korva::host
