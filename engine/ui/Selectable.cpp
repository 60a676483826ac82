#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace korva {

void Selectable::setInteractable(bool v) {
  m_Interactable = v;
  applyState();
}

bool Selectable::IsInteractable() const {
  return m_Interactable && CanvasGroup::GroupInteractable(gameObject());
}

Graphic* Selectable::targetGraphic() const {
  if (Graphic* g = m_TargetGraphic.get()) return g;
  return gameObject()->GetComponent<Graphic>();
}

void Selectable::setColors(const ColorBlock& c) {
  m_Colors = c;
  applyState();
}

Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (m_pressed) return State::Pressed;
  if (m_hovered) return State::Highlighted;
  return State::Normal;
}

void Selectable::applyState() {
  Graphic* g = targetGraphic();
  if (!g) return;
  Color c = m_Colors.normalColor;
  switch (currentState()) {
    case State::Normal: c = m_Colors.normalColor; break;
    case State::Highlighted: c = m_Colors.highlightedColor; break;
    case State::Pressed: c = m_Colors.pressedColor; break;
    case State::Disabled: c = m_Colors.disabledColor; break;
  }
  float k = m_Colors.colorMultiplier;
  g->setTint({c.r * k, c.g * k, c.b * k, c.a * k});
}

void Selectable::OnPointerEnter(PointerEventData&) {
  m_hovered = true;
  applyState();
}
void Selectable::OnPointerExit(PointerEventData&) {
  m_hovered = false;
  applyState();
}
void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  m_pressed = true;
  applyState();
}
void Selectable::OnPointerUp(PointerEventData&) {
  m_pressed = false;
  applyState();
}
void Selectable::OnEnable() {
  applyState();
}
void Selectable::OnDisable() {
  m_hovered = m_pressed = false;
}

void Button::OnPointerClick(PointerEventData& e) {
  if (!IsActiveAndInteractable()) return;
  e.Use();
  m_OnClick.Invoke();
}

}  // namespace korva

namespace korva {

void Toggle::set(bool on, bool notify) {
  if (m_IsOn == on) return;
  m_IsOn = on;
  showCheck();
  if (on)
    if (ToggleGroup* g = m_Group.get(); g && isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
  if (notify) m_OnValueChanged.Invoke(on);
}

void Toggle::setIsOn(bool on) {
  set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  set(on, false);
}

void Toggle::setGroup(ToggleGroup* g) {
  if (ToggleGroup* old = m_Group.get()) old->UnregisterToggle(this);
  m_Group = g;
  if (g && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    if (m_IsOn) g->NotifyToggleOn(this);
  }
}

void Toggle::setGraphic(Graphic* g) {
  m_Graphic = g;
  showCheck();
}

void Toggle::showCheck() {
  if (Graphic* g = m_Graphic.get()) g->setEnabled(m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (!IsActiveAndInteractable()) return;
  e.Use();
  // The last toggle on in a group that forbids switching off stays on.
  ToggleGroup* g = m_Group.get();
  if (m_IsOn && g && !g->allowSwitchOff()) return;
  setIsOn(!m_IsOn);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = m_Group.get()) {
    g->RegisterToggle(this);
    if (m_IsOn) g->NotifyToggleOn(this);
  }
  showCheck();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = m_Group.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void ToggleGroup::RegisterToggle(Toggle* t) {
  for (auto& r : m_toggles)
    if (r.get() == t) return;
  m_toggles.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  std::erase_if(m_toggles, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* except, bool notify) {
  // Copied: a listener may change the group.
  std::vector<Ref<Toggle>> toggles = m_toggles;
  for (auto& r : toggles)
    if (Toggle* t = r.get(); t && t != except && t->isOn()) {
      if (notify)
        t->setIsOn(false);
      else
        t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  NotifyToggleOn(nullptr, notify);
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (auto& r : m_toggles)
    if (Toggle* t = r.get(); t && t->isOn()) on.push_back(t);
  return on;
}

}  // namespace korva
