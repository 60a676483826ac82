/*
 * Registers TabGroup for scripts on the ToggleGroup base; no method is bound by hand here.
 */
#include "host/ui/graphics/wrap_TabGroup.h"

#include "binding/Class.h"
#include "host/ui/graphics/Tab.h"

namespace korva::host {

void wrap_TabGroup(binding::State& s) {
  // CurrentActivityPage, CurrentSelectTab: TabGroup::describe.
  binding::beginClass<TabGroup, ToggleGroup>(s, "TabGroup");
}

}  // namespace korva::host
