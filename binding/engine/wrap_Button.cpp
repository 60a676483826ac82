// Button for scripts: its click event list (button.onClick:AddListener(fn [, self])).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

void wrap_Button(State& s) {
  beginEvent<Button::ClickEvent>(s, "Button.ButtonClickedEvent");
  beginClass<Button, Selectable>(s, "Button").property("onClick", [](Button* b) {
    return Borrowed<Button::ClickEvent>{&b->onClick(), b};
  });
}

}  // namespace korva::binding
