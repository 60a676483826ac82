#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers NotifySystem for scripts.
void wrap_NotifySystem(binding::State& s);
}  // namespace korva::host
