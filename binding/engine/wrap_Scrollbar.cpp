// The scrollbar for scripts: setting without notifying and its onValueChanged event list (handle,
// direction, value, size, steps: Scrollbar::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Scrollbar.h"

namespace korva::binding {

void wrap_Scrollbar(State& s) {
  beginEvent<Scrollbar::ScrollEvent>(s, "Scrollbar.ScrollEvent");
  beginClass<Scrollbar, Selectable>(s, "Scrollbar")
      .method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
      .property("onValueChanged", [](Scrollbar* b) {
        return Borrowed<Scrollbar::ScrollEvent>{&b->onValueChanged(), b};
      });
}

}  // namespace korva::binding
