// RectMask2D for scripts (padding: RectMask2D::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Mask.h"

namespace korva::binding {

void wrap_RectMask2D(State& s) {
  beginClass<RectMask2D, Behaviour>(s, "RectMask2D");
}

}  // namespace korva::binding
