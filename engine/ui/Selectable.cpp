#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasScaler.h"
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
  g->setColor({c.r * k, c.g * k, c.b * k, c.a * k});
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
