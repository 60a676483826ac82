#include "binding/Class.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_RoundRectangleImage(binding::State& s) {
  using R = RoundRectangleImage;
  binding::beginClass<R, Image>(s, "RoundRectangleImage")
      .field<&R::segements>("segements")
      .field<&R::roundRectangleRadius>("roundRectangleRadius")
      .field<&R::fillPercent>("fillPercent");
}

}  // namespace korva::host
