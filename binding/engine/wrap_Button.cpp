// Selectable, Button, Toggle and ToggleGroup for scripts: interactable, the click and value-changed event
// lists (button.onClick:AddListener(fn [, self])), the toggle's flag, group and check graphic.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

// Registers the clickable controls and the event lists they hand to scripts. Selectable comes
// before Button and Toggle, which name it as their base, and each event type is registered ahead
// of the class whose property returns it.
void wrap_Button(State& s) {
  beginEvent<Button::ClickEvent>(s, "Button.ButtonClickedEvent");
  beginClass<Selectable, Behaviour>(s, "Selectable")
      .property<&Selectable::interactable, &Selectable::setInteractable>("interactable")
      .property<&Selectable::targetGraphic, &Selectable::setTargetGraphic>("targetGraphic")
      .method<&Selectable::IsInteractable>("IsInteractable");
  // Borrowed pairs the address of the button's own event list with the button, so a listener added
  // by a script lands on that list and not on a copy. Toggle's onValueChanged works the same way.
  beginClass<Button, Selectable>(s, "Button")
      .property("onClick", [](Button* b) { return Borrowed<Button::ClickEvent>{&b->onClick(), b}; });
  beginEvent<Toggle::ToggleEvent>(s, "Toggle.ToggleEvent");
  // SetAllTogglesOff takes an optional flag: left out it counts as true and listeners are
  // notified, while an explicit false is passed on.
  beginClass<ToggleGroup, Behaviour>(s, "ToggleGroup")
      .property<&ToggleGroup::allowSwitchOff, &ToggleGroup::setAllowSwitchOff>("allowSwitchOff")
      .method("SetAllTogglesOff", [](ToggleGroup* g, std::optional<bool> notify) { g->SetAllTogglesOff(notify.value_or(true)); })
      .method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .method("ActiveToggles", [](ToggleGroup* g) { return g->ActiveToggles(); });
  beginClass<Toggle, Selectable>(s, "Toggle")
      .property<&Toggle::isOn, &Toggle::setIsOn>("isOn")
      .method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .property<&Toggle::group, &Toggle::setGroup>("group")
      .property<&Toggle::graphic, &Toggle::setGraphic>("graphic")
      .property("onValueChanged", [](Toggle* t) { return Borrowed<Toggle::ToggleEvent>{&t->onValueChanged(), t}; });
}

}  // namespace korva::binding
