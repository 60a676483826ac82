// GraphicRaycaster for scripts: the component by which a canvas takes pointer raycasts.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/GraphicRaycaster.h"

namespace korva::binding {

void wrap_GraphicRaycaster(State& s) {
  beginClass<GraphicRaycaster, Behaviour>(s, "GraphicRaycaster");
}

}  // namespace korva::binding
