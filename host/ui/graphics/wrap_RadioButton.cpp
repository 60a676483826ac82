#include "host/ui/graphics/wrap_RadioButton.h"

#include "binding/Class.h"
#include "host/ui/graphics/RadioButton.h"

namespace korva::host {

void wrap_RadioButton(binding::State& s) {
  using R = RadioButton;
  binding::beginClass<R, Selectable>(s, "RadioButton")
      .method("OnPointerClick",
              [](R* r, PointerEventData* e) {
                PointerEventData none;
                r->OnPointerClick(e ? *e : none);
              })
      .property<&R::IsTrue, &R::SetValue>("IsTrue")
      .property<&R::TrueOption, &R::setTrueOption>("TrueOption")
      .property<&R::FalseOption, &R::setFalseOption>("FalseOption")
      .property<&R::OnValueChanged, &R::setOnValueChanged>("OnValueChanged");
}

}  // namespace korva::host
