#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers AdjustManager for scripts: its operations and AdjustSwitch.
void wrap_AdjustManager(binding::State& s);
}  // namespace korva::host
