// Mask for scripts (showMaskGraphic, graphic: Mask::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace korva::binding {

void wrap_Mask(State& s) {
  beginClass<Mask, Behaviour>(s, "Mask").method<&Mask::MaskEnabled>("MaskEnabled");
}

}  // namespace korva::binding
