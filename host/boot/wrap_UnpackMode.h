#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers the UnpackMode enumeration for scripts.
void wrap_UnpackMode(binding::State& s);
}  // namespace korva::host
