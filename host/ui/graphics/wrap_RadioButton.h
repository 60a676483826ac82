#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers RadioButton for scripts.
void wrap_RadioButton(binding::State& s);
}  // namespace korva::host
