#include "host/ui/graphics/wrap_TabGroup.h"

#include "binding/Class.h"
#include "host/ui/graphics/Tab.h"

namespace korva::host {

void wrap_TabGroup(binding::State& s) {
  using G = TabGroup;
  binding::beginClass<G, ToggleGroup>(s, "TabGroup")
      .property<&G::CurrentActivityPage, &G::setCurrentActivityPage>("CurrentActivityPage")
      .property<&G::CurrentSelectTab, &G::setCurrentSelectTab>("CurrentSelectTab");
}

}  // namespace korva::host
