// Canvas for scripts (render mode, camera, sorting and scale: Canvas::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Canvas.h"

namespace korva::binding {

void wrap_Canvas(State& s) {
  beginClass<Canvas, Behaviour>(s, "Canvas");
}

}  // namespace korva::binding
