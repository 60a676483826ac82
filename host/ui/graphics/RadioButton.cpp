/*
 * Funnels clicks and script changes through SetValue, while Start calls only refresh and so stays
 * silent.
 */
#include "host/ui/graphics/RadioButton.h"

#include "engine/core/GameObject.h"
#include "engine/scene/Reflection.h"

namespace korva::host {

void RadioButton::SetValue(bool isTrue) {
  m_IsTrue = isTrue;
  refresh();
  // Called last, so the callback finds the value stored and the options already switched.
  if (m_onValueChanged) m_onValueChanged(isTrue);
}

void RadioButton::refresh() {
  if (GameObject* on = trueOption.get()) on->SetActive(m_IsTrue);
  if (GameObject* off = falseOption.get()) off->SetActive(!m_IsTrue);
}

void RadioButton::OnPointerClick(PointerEventData&) {
  SetValue(!m_IsTrue);
}

void RadioButton::Start() {
  refresh();
}

void RadioButton::registerType() {
  Reflect<RadioButton>();
}

}  // namespace korva::host
