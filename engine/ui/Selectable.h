#pragma once
// Widgets that react to a pointer: the selectable base (interactable, a colour tint of its target
// graphic by state) and the button (a click event).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/ui/EventData.h"

namespace korva {

class Graphic;

// Colours of a selectable's target graphic per state, multiplied into the graphic's own colour.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
};

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
  KORVA_OBJECT(Selectable, Behaviour)
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };
  // Whether the widget reacts to input (and its enclosing groups allow it).
  bool interactable() const { return m_Interactable; }
  void setInteractable(bool v);
  bool IsInteractable() const;
  bool IsActiveAndInteractable() const { return isActiveAndEnabled() && IsInteractable(); }
  // The graphic tinted by state (the object's own graphic when not set).
  Graphic* targetGraphic() const;
  void setTargetGraphic(Graphic* g) { m_TargetGraphic = g; }
  const ColorBlock& colors() const { return m_Colors; }
  void setColors(const ColorBlock& c);
  // The state shown now.
  State currentState() const;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

  // Serialised fields.
  bool m_Interactable = true;
  Ref<Graphic> m_TargetGraphic;
  ColorBlock m_Colors;

 protected:
  Selectable() = default;
  void applyState();

 private:
  bool m_hovered = false;
  bool m_pressed = false;
};

class Button : public Selectable, public IPointerClickHandler {
  KORVA_OBJECT(Button, Selectable)
 public:
  using ClickEvent = EventList<>;
  // Raised by a click (press and release on the button) while interactable.
  ClickEvent& onClick() { return m_OnClick; }
  void OnPointerClick(PointerEventData& e) override;

 private:
  ClickEvent m_OnClick;
};

}  // namespace korva

namespace korva {

class ToggleGroup;

// A switch: a click flips isOn (a toggle of a group that forbids switching off stays on), the check
// graphic shows while on, and onValueChanged reports every change.
class Toggle : public Selectable, public IPointerClickHandler {
  KORVA_OBJECT(Toggle, Selectable)
 public:
  using ToggleEvent = EventList<bool>;
  bool isOn() const { return m_IsOn; }
  // Sets the flag; a change raises onValueChanged and, when on, switches the group's others off.
  void setIsOn(bool on);
  // Sets the flag without raising onValueChanged.
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return m_Group.get(); }
  void setGroup(ToggleGroup* g);
  Graphic* graphic() const { return m_Graphic.get(); }
  void setGraphic(Graphic* g);
  ToggleEvent& onValueChanged() { return m_OnValueChanged; }
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

  // Serialised fields.
  bool m_IsOn = false;
  Ref<ToggleGroup> m_Group;
  Ref<Graphic> m_Graphic;

 private:
  void set(bool on, bool notify);
  void showCheck();
  ToggleEvent m_OnValueChanged;
};

// Keeps at most one of its toggles on; with allowSwitchOff false, one stays on once any was.
class ToggleGroup : public Behaviour {
  KORVA_OBJECT(ToggleGroup, Behaviour)
 public:
  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void setAllowSwitchOff(bool v) { m_AllowSwitchOff = v; }
  // Switches every toggle of the group off except `except` (nullptr: all).
  void NotifyToggleOn(Toggle* except, bool notify = true);
  void SetAllTogglesOff(bool notify = true);
  bool AnyTogglesOn() const;
  // The toggles that are on.
  std::vector<Toggle*> ActiveToggles() const;
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);

  bool m_AllowSwitchOff = false;

 private:
  std::vector<Ref<Toggle>> m_toggles;
};

}  // namespace korva
