#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers HttpDownLoad for scripts.
void wrap_HttpDownLoad(binding::State& s);
}  // namespace korva::host
