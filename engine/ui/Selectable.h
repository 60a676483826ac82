#pragma once
// Widgets that react to a pointer: the selectable base (interactable; its look follows its state by a
// colour tint, a sprite swap or object activation) and the button (a click event).
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/EventList.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"

namespace korva {

class Image;

// Colours of a selectable's target graphic per state, multiplied into the graphic's own colour.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  // White: on a touch screen a tapped widget stays selected, and should not look different for it.
  Color selectedColor = Color::white();
  float colorMultiplier = 1;

  template <class D>
  static void describe(D& d) {
    d.record("ColorBlock");
    d.prefabField("m_NormalColor", member<&ColorBlock::normalColor>);
    d.prefabField("m_HighlightedColor", member<&ColorBlock::highlightedColor>);
    d.prefabField("m_PressedColor", member<&ColorBlock::pressedColor>);
    d.prefabField("m_DisabledColor", member<&ColorBlock::disabledColor>);
    d.prefabField("m_SelectedColor", member<&ColorBlock::selectedColor>);
    d.prefabField("m_ColorMultiplier", member<&ColorBlock::colorMultiplier>);
  }
};

// Sprites a selectable's target image shows per state; an empty one (and the normal state) shows the
// image's own sprite.
struct SpriteState {
  Ref<Sprite> highlightedSprite;
  Ref<Sprite> pressedSprite;
  Ref<Sprite> selectedSprite;
  Ref<Sprite> disabledSprite;

  template <class D>
  static void describe(D& d) {
    d.record("SpriteState");
    d.prefabField("m_HighlightedSprite", member<&SpriteState::highlightedSprite>);
    d.prefabField("m_PressedSprite", member<&SpriteState::pressedSprite>);
    d.prefabField("m_SelectedSprite", member<&SpriteState::selectedSprite>);
    d.prefabField("m_DisabledSprite", member<&SpriteState::disabledSprite>);
  }
};

// Objects a selectable activates per state: the current state's object is active and every other object
// of the block inactive (a state without an object shows the normal one). An object with children shows
// a set of them at once.
struct ObjectActivationBlock {
  Ref<GameObject> normalObject;
  Ref<GameObject> highlightedObject;
  Ref<GameObject> pressedObject;
  Ref<GameObject> selectedObject;
  Ref<GameObject> disabledObject;

  template <class D>
  static void describe(D& d) {
    using B = ObjectActivationBlock;
    d.record("ObjectActivationBlock");
    d.prefabField("m_NormalObject", member<&B::normalObject>);
    d.prefabField("m_HighlightedObject", member<&B::highlightedObject>);
    d.prefabField("m_PressedObject", member<&B::pressedObject>);
    d.prefabField("m_SelectedObject", member<&B::selectedObject>);
    d.prefabField("m_DisabledObject", member<&B::disabledObject>);
  }
};

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  KORVA_OBJECT(Selectable, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  // States, in priority: Disabled, then Pressed, Highlighted (hovered), Selected, Normal.
  enum class State { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
  // How the state shows.
  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, ObjectActivation = 3 };
  // Whether the widget reacts to input (and its enclosing groups allow it).
  bool interactable() const { return m_Interactable; }
  void setInteractable(bool v);
  bool IsInteractable() const;
  bool IsActiveAndInteractable() const { return isActiveAndEnabled() && IsInteractable(); }
  // The graphic tinted by state (the object's own graphic when not set).
  Graphic* targetGraphic() const;
  // The graphic set as the target, nullptr when none is (what prefab files store).
  Graphic* storedTargetGraphic() const { return m_TargetGraphic.get(); }
  // Points the transition at another graphic; the old one gets its own look back.
  void setTargetGraphic(Graphic* g);
  const ColorBlock& colors() const { return m_Colors; }
  void setColors(const ColorBlock& c);
  Transition transition() const { return m_Transition; }
  // Switches how the state shows; the old transition's tint or sprite is taken back first.
  void setTransition(Transition t);
  const SpriteState& spriteState() const { return m_SpriteState; }
  void setSpriteState(const SpriteState& s);
  const ObjectActivationBlock& objectStates() const { return m_ObjectStates; }
  void setObjectStates(const ObjectActivationBlock& b);
  // One state's colour, sprite (the normal state's is the image's own sprite) and object.
  Color GetStateColor(State s) const;
  void SetStateColor(State s, Color c);
  Sprite* GetStateSprite(State s) const;
  void SetStateSprite(State s, Sprite* sprite);
  GameObject* GetStateObject(State s) const;
  void SetStateObject(State s, GameObject* go);
  // The target graphic when it is an image (what a sprite swap changes).
  Image* image() const;
  // The state shown now.
  State currentState() const;
  // True when the event system's selected object is this widget (or a part of it).
  bool IsSelected() const;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  // A press selects the widget (keys then act on it); the state shows from the next frame's Update.
  void OnSelect() override {}
  void OnDeselect() override {}
  void OnEnable() override;
  void OnDisable() override;
  // Shows a state that changed without an event (selection moved, a group's interactable flag).
  void Update() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("Selectable.SelectionState")
        .value("Normal", State::Normal)
        .value("Highlighted", State::Highlighted)
        .value("Pressed", State::Pressed)
        .value("Selected", State::Selected)
        .value("Disabled", State::Disabled);
    d.enumeration("Selectable.Transition")
        .value("None", Transition::None)
        .value("ColorTint", Transition::ColorTint)
        .value("SpriteSwap", Transition::SpriteSwap)
        .value("ObjectActivation", Transition::ObjectActivation);
    using S = Selectable;
    d.property("interactable", getter<&S::interactable>, setter<&S::setInteractable>)
        .prefab("m_Interactable");
    d.property("targetGraphic", getter<&S::targetGraphic>, setter<&S::setTargetGraphic>);
    d.prefabField("m_TargetGraphic", getter<&S::storedTargetGraphic>, setter<&S::setTargetGraphic>);
    d.property("transition", getter<&S::transition>, setter<&S::setTransition>).prefab("m_Transition");
    d.prefabField("m_Colors", getter<&S::colors>, setter<&S::setColors>);
    d.prefabField("m_SpriteState", getter<&S::spriteState>, setter<&S::setSpriteState>);
    d.prefabField("m_ObjectStates", getter<&S::objectStates>, setter<&S::setObjectStates>);
    d.property("image", getter<&S::image>, setter<&S::setTargetGraphic>);
    d.property("currentSelectionState", getter<&S::currentState>);
  }

 protected:
  Selectable() = default;
  void applyState();

 private:
  bool m_Interactable = true;
  Ref<Graphic> m_TargetGraphic;
  Transition m_Transition = Transition::ColorTint;
  ColorBlock m_Colors;
  SpriteState m_SpriteState;
  ObjectActivationBlock m_ObjectStates;
  void clearTransition();
  bool m_hovered = false;
  bool m_pressed = false;
  State m_shownState = State::Normal;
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

  template <class D>
  static void describe(D& d) {
    d.property("isOn", getter<&Toggle::isOn>, setter<&Toggle::setIsOn>).prefab("m_IsOn");
    d.property("group", getter<&Toggle::group>, setter<&Toggle::setGroup>).prefab("m_Group");
    d.property("graphic", getter<&Toggle::graphic>, setter<&Toggle::setGraphic>).prefab("m_Graphic");
  }

 private:
  bool m_IsOn = false;
  Ref<ToggleGroup> m_Group;
  Ref<Graphic> m_Graphic;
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

  template <class D>
  static void describe(D& d) {
    d.property("allowSwitchOff", getter<&ToggleGroup::allowSwitchOff>,
               setter<&ToggleGroup::setAllowSwitchOff>)
        .prefab("m_AllowSwitchOff");
  }

 private:
  bool m_AllowSwitchOff = false;
  std::vector<Ref<Toggle>> m_toggles;
};

}  // namespace korva
