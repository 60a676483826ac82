#include "host/ui/graphics/wrap_CircleGuidanceMask.h"

#include "binding/Class.h"
#include "engine/core/RectTransform.h"
#include "host/ui/graphics/CircleGuidanceMask.h"

namespace korva::host {

void wrap_CircleGuidanceMask(binding::State& s) {
  using M = CircleGuidanceMask;
  binding::beginClass<M, Behaviour>(s, "CircleGuidanceMask")
      .method<&M::RefreshMask>("RefreshMask")
      .property(
          "target", [](const M* m) { return m->target.get(); },
          [](M* m, RectTransform* t) { m->target = t; });
}

}  // namespace korva::host
