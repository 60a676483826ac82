#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers MonoSingleton_ProjectSetting and ProjectSetting (with ProjectSetting.instance) for scripts; needs
// the engine classes first.
void wrap_ProjectSetting(binding::State& s);
}  // namespace korva::host
