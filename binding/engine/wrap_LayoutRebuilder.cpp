// LayoutRebuilder for scripts: an immediate layout of one rect.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/LayoutGroup.h"

namespace korva::binding {

void wrap_LayoutRebuilder(State& s) {
  beginClass<LayoutRebuilder>(s, "LayoutRebuilder")
      .function<&LayoutRebuilder::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
}

}  // namespace korva::binding
