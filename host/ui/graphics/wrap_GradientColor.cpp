/*
 * Registers GradientColor for scripts as a BaseMeshEffect, forwarding its mesh, vertex-list and
 * refresh calls.
 */
#include "binding/Class.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_GradientColor(binding::State& s) {
  using G = GradientColor;
  binding::beginClass<G, BaseMeshEffect>(s, "GradientColor")
      .method("ModifyMesh", [](G* g, VertexHelper& vh) { g->ModifyMesh(vh); })
      .method("ModifyVertices",
              [](G* g, binding::List<StreamVertex> list) {
                // A null list makes the call do nothing, since it is dereferenced here.
                if (list) g->ModifyVertices(*list);
              })
      .method<&G::Refresh>("Refresh");
}

}  // namespace korva::host
