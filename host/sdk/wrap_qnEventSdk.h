#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers qnEventSdk for scripts.
void wrap_qnEventSdk(binding::State& s);
}  // namespace korva::host
