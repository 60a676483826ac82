// The input field for scripts: its text, limits, caret and the two event lists
// (field.onEndEdit:AddListener(function(text) ... end)).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace korva::binding {

// Registers the content types, the change event type and then the field itself on top of
// Selectable. Plain settings go straight to the engine's accessors; the two event lists need
// lambdas, because a script must get the field's own list and not a copy. isFocused has no setter,
// so focus is moved with ActivateInputField and DeactivateInputField.
void wrap_InputField(State& s) {
  using IF = InputField;
  beginEnum<IF::ContentType>(s, "InputField.ContentType")
      .value("Standard", IF::ContentType::Standard)
      .value("IntegerNumber", IF::ContentType::IntegerNumber)
      .value("DecimalNumber", IF::ContentType::DecimalNumber)
      .value("Password", IF::ContentType::Password);
  beginEvent<IF::OnChangeEvent>(s, "InputField.OnChangeEvent");
  beginClass<IF, Selectable>(s, "InputField")
      .property<&IF::text, &IF::setText>("text")
      .method<&IF::SetTextWithoutNotify>("SetTextWithoutNotify")
      .property<&IF::textComponent, &IF::setTextComponent>("textComponent")
      .property<&IF::placeholder, &IF::setPlaceholder>("placeholder")
      .property<&IF::characterLimit, &IF::setCharacterLimit>("characterLimit")
      .property<&IF::contentType, &IF::setContentType>("contentType")
      .property<&IF::readOnly, &IF::setReadOnly>("readOnly")
      .property<&IF::caretBlinkRate, &IF::setCaretBlinkRate>("caretBlinkRate")
      .property<&IF::caretWidth, &IF::setCaretWidth>("caretWidth")
      .property<&IF::caretPosition, &IF::setCaretPosition>("caretPosition")
      .property<&IF::isFocused>("isFocused")
      .method<&IF::ActivateInputField>("ActivateInputField")
      .method<&IF::DeactivateInputField>("DeactivateInputField")
      .property("onValueChanged",
                [](IF* f) {
                  // Passes the address of the list together with the field it belongs to, so a
                  // listener added by a script lands on the list the field holds. There is no
                  // setter, so a script can add to the list but not replace it.
                  return Borrowed<IF::OnChangeEvent>{&f->onValueChanged(), f};
                })
      .property("onEndEdit", [](IF* f) {
        return Borrowed<IF::SubmitEvent>{&f->onEndEdit(), f};
      });
}

}  // namespace korva::binding
