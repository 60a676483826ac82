/*
 * Registers GraphicOutline for scripts on the Shadow base, with ModifyMesh working on the very
 * VertexHelper the caller passes.
 */
#include "binding/Class.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_GraphicOutline(binding::State& s) {
  binding::beginClass<GraphicOutline, Shadow>(s, "GraphicOutline")
      .method("ModifyMesh", [](GraphicOutline* g, VertexHelper& vh) { g->ModifyMesh(vh); });
}

}  // namespace korva::host
