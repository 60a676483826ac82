// Behaviour for scripts: the enabled flag.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Component.h"

namespace korva::binding {

void wrap_Behaviour(State& s) {
  beginClass<Behaviour, Component>(s, "Behaviour")
      .property<&Behaviour::enabled, &Behaviour::setEnabled>("enabled")
      .property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled");
}

}  // namespace korva::binding
