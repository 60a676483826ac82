// Behaviour for scripts (its properties: Behaviour::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Component.h"

namespace korva::binding {

void wrap_Behaviour(State& s) {
  beginClass<Behaviour, Component>(s, "Behaviour");
}

}  // namespace korva::binding
