/*
 * Registers CircleImage for scripts on the Image base, adding no members here.
 */
#include "binding/Class.h"
#include "host/ui/graphics/CircleImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_CircleImage(binding::State& s) {
  binding::beginClass<CircleImage, Image>(s, "CircleImage");
}

}  // namespace korva::host
