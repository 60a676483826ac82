#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers CAssetManager for scripts.
void wrap_CAssetManager(binding::State& s);
}  // namespace korva::host
