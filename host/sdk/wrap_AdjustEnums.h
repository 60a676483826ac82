#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers AdjustTrackEventEnum and AdjustJsonKeyEnum for scripts.
void wrap_AdjustEnums(binding::State& s);
}  // namespace korva::host
