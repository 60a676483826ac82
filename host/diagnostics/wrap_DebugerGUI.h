#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers DebugerGUI's component type and its prefab fields (safe to repeat).
void registerDebugerGUIType();
// Registers DebugerGUI for scripts.
void wrap_DebugerGUI(binding::State& s);
}  // namespace korva::host
