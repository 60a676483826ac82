#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers AppConst for scripts.
void wrap_AppConst(binding::State& s);
}  // namespace korva::host
