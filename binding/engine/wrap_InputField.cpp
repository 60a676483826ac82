// The input field for scripts: editing and the two event lists (field.onEndEdit:AddListener(function(text)
// ... end)); its text, limits and caret: InputField::describe.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace korva::binding {

void wrap_InputField(State& s) {
  using IF = InputField;
  beginEvent<IF::OnChangeEvent>(s, "InputField.OnChangeEvent");
  beginClass<IF, Selectable>(s, "InputField")
      .method<&IF::SetTextWithoutNotify>("SetTextWithoutNotify")
      .method<&IF::ActivateInputField>("ActivateInputField")
      .method<&IF::DeactivateInputField>("DeactivateInputField")
      .property("onValueChanged",
                [](IF* f) {
                  return Borrowed<IF::OnChangeEvent>{&f->onValueChanged(), f};
                })
      .property("onEndEdit", [](IF* f) {
        return Borrowed<IF::SubmitEvent>{&f->onEndEdit(), f};
      });
}

}  // namespace korva::binding
