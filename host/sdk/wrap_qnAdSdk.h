#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers qnAdSdk for scripts: its operations, QnAdNeedPlaySwitch, adbranch and the provider constants.
void wrap_qnAdSdk(binding::State& s);
}  // namespace korva::host
