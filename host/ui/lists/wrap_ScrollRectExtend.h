#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers ScrollRectExtend and its arrival event list for scripts.
void wrap_ScrollRectExtend(binding::State& s);
}  // namespace korva::host
