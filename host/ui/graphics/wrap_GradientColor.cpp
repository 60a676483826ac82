#include "binding/Class.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_GradientColor(binding::State& s) {
  using G = GradientColor;
  using D = G::DIRECTION;
  binding::beginEnum<D>(s, "GradientColor.DIRECTION")
      .value("Vertical", D::Vertical)
      .value("Horizontal", D::Horizontal)
      .value("Both", D::Both);
  binding::beginClass<G, BaseMeshEffect>(s, "GradientColor")
      .method("ModifyMesh", [](G* g, VertexHelper& vh) { g->ModifyMesh(vh); })
      .method("ModifyVertices",
              [](G* g, binding::List<StreamVertex> list) {
                if (list) g->ModifyVertices(*list);
              })
      .method<&G::Refresh>("Refresh")
      .property<&G::Direction, &G::setDirection>("Direction")
      .property<&G::ColorTop, &G::setColorTop>("ColorTop")
      .property<&G::ColorBottom, &G::setColorBottom>("ColorBottom")
      .property<&G::ColorLeft, &G::setColorLeft>("ColorLeft")
      .property<&G::ColorRight, &G::setColorRight>("ColorRight")
      .property<&G::IsBeAffectedBySelfColor, &G::setIsBeAffectedBySelfColor>("IsBeAffectedBySelfColor")
      .property<&G::IsGradientAlpha, &G::setIsGradientAlpha>("IsGradientAlpha");
}

}  // namespace korva::host
