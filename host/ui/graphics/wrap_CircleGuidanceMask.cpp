/*
 * Registers CircleGuidanceMask for scripts on the Behaviour base and binds RefreshMask straight
 * from its member pointer, with no wrapper in between.
 */
#include "host/ui/graphics/wrap_CircleGuidanceMask.h"

#include "binding/Class.h"
#include "engine/core/RectTransform.h"
#include "host/ui/graphics/CircleGuidanceMask.h"

namespace korva::host {

void wrap_CircleGuidanceMask(binding::State& s) {
  // Its target: CircleGuidanceMask::describe.
  binding::beginClass<CircleGuidanceMask, Behaviour>(s, "CircleGuidanceMask")
      .method<&CircleGuidanceMask::RefreshMask>("RefreshMask");
}

}  // namespace korva::host
