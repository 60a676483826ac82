#pragma once
namespace korva::binding {
class State;
}
namespace korva::host {
// Registers AdTypeEnum, AdPosIdEnum and AdCallbackIdEnum for scripts.
void wrap_AdEnums(binding::State& s);
}  // namespace korva::host
