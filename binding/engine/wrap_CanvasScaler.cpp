// CanvasScaler for scripts (scale modes and reference resolution: CanvasScaler::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/CanvasScaler.h"

namespace korva::binding {

void wrap_CanvasScaler(State& s) {
  beginClass<CanvasScaler, Behaviour>(s, "CanvasScaler");
}

}  // namespace korva::binding
