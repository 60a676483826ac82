#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers the qnAdCallback component for scripts.
void wrap_qnAdCallback(binding::State& s);
}  // namespace korva::host
