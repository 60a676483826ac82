#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers UIUtils for scripts.
void wrap_UIUtils(binding::State& s);
}  // namespace korva::host
