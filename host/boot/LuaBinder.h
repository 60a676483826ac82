#pragma once
// The catalogue of what scripts see: every registered class, enumeration and callback kind, in order.

namespace korva::binding {
class State;
}

namespace korva::host {

// Registers the engine classes, then the host's own classes and callback kinds.
void registerHostClasses(binding::State& state);

}  // namespace korva::host
