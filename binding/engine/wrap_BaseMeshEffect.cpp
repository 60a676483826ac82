// The mesh effects' base for scripts (its graphic: BaseMeshEffect::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"

namespace korva::binding {

void wrap_BaseMeshEffect(State& s) {
  beginClass<BaseMeshEffect, Behaviour>(s, "BaseMeshEffect");
}

}  // namespace korva::binding
