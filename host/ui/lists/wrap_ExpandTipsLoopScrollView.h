#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers ExpandTipsLoopScrollView for scripts.
void wrap_ExpandTipsLoopScrollView(binding::State& s);
}  // namespace korva::host
