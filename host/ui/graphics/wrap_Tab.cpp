/*
 * Registers Tab for scripts as a Toggle with a callable click handler.
 */
#include "host/ui/graphics/wrap_Tab.h"

#include "binding/Class.h"
#include "host/ui/graphics/Tab.h"

namespace korva::host {

void wrap_Tab(binding::State& s) {
  // TargetPage, IsChangeActive: Tab::describe.
  binding::beginClass<Tab, Toggle>(s, "Tab").method("OnPointerClick", [](Tab* t, PointerEventData* e) {
    // A default event for calls that pass none, so the pointer is never dereferenced when null.
    PointerEventData none;
    t->OnPointerClick(e ? *e : none);
  });
}

}  // namespace korva::host
