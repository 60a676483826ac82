// SpriteRenderer for scripts (sprite, colour, mirroring: SpriteRenderer::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/SpriteRenderer.h"

namespace korva::binding {

void wrap_SpriteRenderer(State& s) {
  beginClass<SpriteRenderer, Renderer>(s, "SpriteRenderer");
}

}  // namespace korva::binding
