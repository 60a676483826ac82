// The row and column layout groups for scripts (spacing and child control:
// HorizontalOrVerticalLayoutGroup::describe; the two groups add nothing).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/LayoutGroup.h"

namespace korva::binding {

void wrap_HorizontalOrVerticalLayoutGroup(State& s) {
  using HV = HorizontalOrVerticalLayoutGroup;
  beginClass<HV, LayoutGroup>(s, "HorizontalOrVerticalLayoutGroup");
  beginClass<HorizontalLayoutGroup, HV>(s, "HorizontalLayoutGroup");
  beginClass<VerticalLayoutGroup, HV>(s, "VerticalLayoutGroup");
}

}  // namespace korva::binding
