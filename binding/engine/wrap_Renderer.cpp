// Renderer for scripts (enabled flag and draw order: Renderer::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/Renderer.h"

namespace korva::binding {

void wrap_Renderer(State& s) {
  beginClass<Renderer, Component>(s, "Renderer");
}

}  // namespace korva::binding
