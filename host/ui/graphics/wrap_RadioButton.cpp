/*
 * Registers RadioButton for scripts as a Selectable whose click handler they can call directly.
 */
#include "host/ui/graphics/wrap_RadioButton.h"

#include "binding/Class.h"
#include "host/ui/graphics/RadioButton.h"

namespace korva::host {

void wrap_RadioButton(binding::State& s) {
  using R = RadioButton;
  // IsTrue, TrueOption, FalseOption, OnValueChanged: RadioButton::describe.
  binding::beginClass<R, Selectable>(s, "RadioButton")
      .method("OnPointerClick", [](R* r, PointerEventData* e) {
        // Used when the call brings no event, since the handler is given an object, not a pointer.
        PointerEventData none;
        r->OnPointerClick(e ? *e : none);
      });
}

}  // namespace korva::host
