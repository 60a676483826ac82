// ToggleGroup for scripts: switching its toggles off and listing the ones on (allowSwitchOff:
// ToggleGroup::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

void wrap_ToggleGroup(State& s) {
  beginClass<ToggleGroup, Behaviour>(s, "ToggleGroup")
      .method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff, Defaults{true})
      .method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .method<&ToggleGroup::ActiveToggles>("ActiveToggles");
}

}  // namespace korva::binding
