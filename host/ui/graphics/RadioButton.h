#pragma once
// A selectable on/off control that shows one of two child objects (trueOption while on, falseOption
// while off) and reports every change to one callback. A click flips it.
#include <functional>

#include "engine/ui/Selectable.h"

namespace korva::host {

class RadioButton : public Selectable, public IPointerClickHandler {
  KORVA_OBJECT(RadioButton, Selectable)
 public:
  using ValueCallback = std::function<void(bool)>;

  bool IsTrue() const { return m_IsTrue; }
  // Stores the value, shows the matching option and calls the callback, also when the value is the same.
  void SetValue(bool isTrue);
  GameObject* TrueOption() const { return trueOption.get(); }
  void setTrueOption(GameObject* go) { trueOption = go; }
  GameObject* FalseOption() const { return falseOption.get(); }
  void setFalseOption(GameObject* go) { falseOption = go; }
  const ValueCallback& OnValueChanged() const { return m_onValueChanged; }
  void setOnValueChanged(ValueCallback callback) { m_onValueChanged = std::move(callback); }

  // Flips the value (whether or not the control is interactable).
  void OnPointerClick(PointerEventData& e) override;
  // Shows the option of the stored value (no callback).
  void Start() override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using R = RadioButton;
    d.property("IsTrue", getter<&R::IsTrue>, setter<&R::SetValue>);
    // Stored without a callback; the control shows it when it starts.
    d.prefabField("m_IsTrue", member<&R::m_IsTrue>);
    d.property("TrueOption", getter<&R::TrueOption>, setter<&R::setTrueOption>).prefab("trueOption");
    d.property("FalseOption", getter<&R::FalseOption>, setter<&R::setFalseOption>).prefab("falseOption");
    d.property("OnValueChanged", getter<&R::OnValueChanged>, setter<&R::setOnValueChanged>);
  }

 private:
  void refresh();

  bool m_IsTrue = false;
  Ref<GameObject> trueOption;
  Ref<GameObject> falseOption;
  ValueCallback m_onValueChanged;
};

}  // namespace korva::host
