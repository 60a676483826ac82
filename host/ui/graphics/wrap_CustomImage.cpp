/*
 * Registers CustomImage for scripts as an Image plus a getter-only AllPoints.
 */
#include "binding/Class.h"
#include "host/ui/graphics/CustomImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_CustomImage(binding::State& s) {
  binding::beginClass<CustomImage, Image>(s, "CustomImage").property("AllPoints", [](CustomImage* c) {
    // Points at the component's own vector, so no points are copied here.
    return binding::Borrowed<std::vector<Vector2>>{&c->AllPoints(), c};
  });
}

}  // namespace korva::host
