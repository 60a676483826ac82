/*
 * Registers TextSpacing for scripts as a BaseMeshEffect, with ModifyMesh working on the caller's
 * own VertexHelper.
 */
#include "binding/Class.h"
#include "host/ui/graphics/TextSpacing.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_TextSpacing(binding::State& s) {
  using T = TextSpacing;
  binding::beginClass<T, BaseMeshEffect>(s, "TextSpacing").method("ModifyMesh", [](T* t, VertexHelper& vh) {
    t->ModifyMesh(vh);
  });
}

}  // namespace korva::host
