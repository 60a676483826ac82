/*
 * Registers BrokenLineImage for scripts as an Image with a getter-only AllPoints, which points at
 * the component's own vector, not a copy.
 */
#include "binding/Class.h"
#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_BrokenLineImage(binding::State& s) {
  using B = BrokenLineImage;
  binding::beginClass<B, Image>(s, "BrokenLineImage").property("AllPoints", [](B* b) {
    return binding::Borrowed<std::vector<Vector2>>{&b->AllPoints(), b};
  });
}

}  // namespace korva::host
