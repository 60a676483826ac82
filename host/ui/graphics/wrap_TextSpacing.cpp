#include "binding/Class.h"
#include "host/ui/graphics/TextSpacing.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_TextSpacing(binding::State& s) {
  using T = TextSpacing;
  using A = T::HorizontalAligmentType;
  binding::beginEnum<A>(s, "TextSpacing.HorizontalAligmentType")
      .value("Left", A::Left)
      .value("Center", A::Center)
      .value("Right", A::Right);
  binding::beginClass<T, BaseMeshEffect>(s, "TextSpacing")
      .method("ModifyMesh", [](T* t, VertexHelper& vh) { t->ModifyMesh(vh); })
      .property<&T::Spacing, &T::setSpacing>("Spacing");
}

}  // namespace korva::host
