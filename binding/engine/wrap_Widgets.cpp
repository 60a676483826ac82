// The widgets for scripts: Selectable, Button, Toggle, ToggleGroup and ScrollRect, with their event lists
// (button.onClick:AddListener(fn [, self])).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

void wrap_Button(State& s) {
  beginEvent<Button::ClickEvent>(s, "Button.ButtonClickedEvent");
  beginClass<Selectable, Behaviour>(s, "Selectable")
      .property<&Selectable::interactable, &Selectable::setInteractable>("interactable")
      .property<&Selectable::targetGraphic, &Selectable::setTargetGraphic>("targetGraphic")
      .method<&Selectable::IsInteractable>("IsInteractable");
  beginClass<Button, Selectable>(s, "Button")
      .property("onClick", [](Button* b) { return Borrowed<Button::ClickEvent>{&b->onClick(), b}; });
  beginEvent<Toggle::ToggleEvent>(s, "Toggle.ToggleEvent");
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

void wrap_ScrollRect(State& s) {
  using SR = ScrollRect;
  beginEnum<SR::MovementType>(s, "ScrollRect.MovementType")
      .value("Unrestricted", SR::MovementType::Unrestricted)
      .value("Elastic", SR::MovementType::Elastic)
      .value("Clamped", SR::MovementType::Clamped);
  beginEvent<SR::ScrollEvent>(s, "ScrollRect.ScrollRectEvent");
  beginClass<SR, Behaviour>(s, "ScrollRect")
      .property<&SR::content, &SR::setContent>("content")
      .property<&SR::viewport, &SR::setViewport>("viewport")
      .property<&SR::horizontal, &SR::setHorizontal>("horizontal")
      .property<&SR::vertical, &SR::setVertical>("vertical")
      .property<&SR::movementType, &SR::setMovementType>("movementType")
      .property<&SR::elasticity, &SR::setElasticity>("elasticity")
      .property<&SR::inertia, &SR::setInertia>("inertia")
      .property<&SR::decelerationRate, &SR::setDecelerationRate>("decelerationRate")
      .property<&SR::scrollSensitivity, &SR::setScrollSensitivity>("scrollSensitivity")
      .property<&SR::velocity, &SR::setVelocity>("velocity")
      .property<&SR::normalizedPosition, &SR::setNormalizedPosition>("normalizedPosition")
      .property<&SR::horizontalNormalizedPosition, &SR::setHorizontalNormalizedPosition>("horizontalNormalizedPosition")
      .property<&SR::verticalNormalizedPosition, &SR::setVerticalNormalizedPosition>("verticalNormalizedPosition")
      .property("onValueChanged", [](SR* r) { return Borrowed<SR::ScrollEvent>{&r->onValueChanged(), r}; })
      .method<&SR::StopMovement>("StopMovement");
}

}  // namespace korva::binding
