// Toggle for scripts: setting without notifying, and its value-changed event list (isOn, group, graphic:
// Toggle::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

void wrap_Toggle(State& s) {
  beginEvent<Toggle::ToggleEvent>(s, "Toggle.ToggleEvent");
  beginClass<Toggle, Selectable>(s, "Toggle")
      .method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .property("onValueChanged", [](Toggle* t) {
        return Borrowed<Toggle::ToggleEvent>{&t->onValueChanged(), t};
      });
}

}  // namespace korva::binding
