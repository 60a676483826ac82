#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers MiscUtils for scripts, with the DateTime and RoutineHandle classes its functions pass.
void wrap_MiscUtils(binding::State& s);
}  // namespace korva::host
