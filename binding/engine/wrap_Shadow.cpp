// Shadow and Outline for scripts (colour, distance, alpha: Shadow::describe; Outline adds nothing).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Shadow.h"

namespace korva::binding {

void wrap_Shadow(State& s) {
  beginClass<Shadow, BaseMeshEffect>(s, "Shadow");
  beginClass<Outline, Shadow>(s, "Outline");
}

}  // namespace korva::binding
