/*
 * Registers RoundRectangleImage for scripts on the Image base, adding no members of its own here.
 */
#include "binding/Class.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_RoundRectangleImage(binding::State& s) {
  binding::beginClass<RoundRectangleImage, Image>(s, "RoundRectangleImage");
}

}  // namespace korva::host
