#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers UILoopScrollView (and the list axis, Scroll_Direction) for scripts.
void wrap_UILoopScrollView(binding::State& s);
}  // namespace korva::host
