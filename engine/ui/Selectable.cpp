/*
 * Derives a widget's state from its interactable flag, the pointer flags and the selection, and
 * shows it as a tint, a sprite or an active object. Pointer events and setters lead to
 * applyState(), which records the state it showed; Update() compares against that record to catch
 * changes that came without an event. Buttons and toggles add clicks on top. A toggle switched on
 * tells its group, which switches the others off through the same set() path before the first
 * toggle raises its own event.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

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

void Selectable::setTargetGraphic(Graphic* g) {
  // Must run before the field changes: clearTransition() finds the graphic to restore through
  // targetGraphic().
  clearTransition();
  m_TargetGraphic = g;
  applyState();
}

void Selectable::setColors(const ColorBlock& c) {
  m_Colors = c;
  applyState();
}

void Selectable::setTransition(Transition t) {
  if (t == m_Transition) return;
  // Runs while m_Transition still names the old kind, since that decides what is taken back.
  clearTransition();
  m_Transition = t;
  applyState();
}

void Selectable::setSpriteState(const SpriteState& s) {
  m_SpriteState = s;
  applyState();
}

void Selectable::setObjectStates(const ObjectActivationBlock& b) {
  m_ObjectStates = b;
  applyState();
}

Image* Selectable::image() const {
  return objectCast<Image>(targetGraphic());
}

bool Selectable::IsSelected() const {
  GameObject* selected = EventSystem::currentSelectedGameObject();
  // The search goes up from the selected object, so a selected child counts as this widget.
  return selected && selected->GetComponentInParent<Selectable>() == this;
}

Selectable::State Selectable::currentState() const {
  // The order of the tests is the priority: a widget both hovered and pressed shows Pressed, and
  // Disabled hides a press still held.
  if (!IsInteractable()) return State::Disabled;
  if (m_pressed) return State::Pressed;
  if (m_hovered) return State::Highlighted;
  if (IsSelected()) return State::Selected;
  return State::Normal;
}

// Only tints and sprite overrides are taken back; objects switched by ObjectActivation keep the
// active flags they have.
void Selectable::clearTransition() {
  if (m_Transition == Transition::ColorTint) {
    if (Graphic* g = targetGraphic()) g->setTint(Color::white());
  } else if (m_Transition == Transition::SpriteSwap) {
    if (Image* i = image()) i->setOverrideSprite(nullptr);
  }
}

namespace {
// Returns a reference so that reading and writing share one mapping; the return after the switch
// covers a number outside the enum.
Color& colorSlot(ColorBlock& b, Selectable::State s) {
  switch (s) {
    case Selectable::State::Normal: return b.normalColor;
    case Selectable::State::Highlighted: return b.highlightedColor;
    case Selectable::State::Pressed: return b.pressedColor;
    case Selectable::State::Selected: return b.selectedColor;
    case Selectable::State::Disabled: return b.disabledColor;
  }
  return b.normalColor;
}

// The normal state has no slot: it shows the image's own sprite.
Ref<Sprite>* spriteSlot(SpriteState& b, Selectable::State s) {
  switch (s) {
    case Selectable::State::Normal: return nullptr;
    case Selectable::State::Highlighted: return &b.highlightedSprite;
    case Selectable::State::Pressed: return &b.pressedSprite;
    case Selectable::State::Selected: return &b.selectedSprite;
    case Selectable::State::Disabled: return &b.disabledSprite;
  }
  return nullptr;
}

Ref<GameObject>& objectSlot(ObjectActivationBlock& b, Selectable::State s) {
  switch (s) {
    case Selectable::State::Normal: return b.normalObject;
    case Selectable::State::Highlighted: return b.highlightedObject;
    case Selectable::State::Pressed: return b.pressedObject;
    case Selectable::State::Selected: return b.selectedObject;
    case Selectable::State::Disabled: return b.disabledObject;
  }
  return b.normalObject;
}

Color stateColor(const ColorBlock& b, Selectable::State s) {
  return colorSlot(const_cast<ColorBlock&>(b), s);
}

Sprite* stateSprite(const SpriteState& b, Selectable::State s) {
  Ref<Sprite>* slot = spriteSlot(const_cast<SpriteState&>(b), s);
  return slot ? slot->get() : nullptr;
}

// Falls back to the normal object, and is null when that is empty too; activateStateObject() then
// leaves the whole block inactive.
GameObject* stateObject(const ObjectActivationBlock& b, Selectable::State s) {
  GameObject* go = objectSlot(const_cast<ObjectActivationBlock&>(b), s).get();
  return go ? go : b.normalObject.get();
}

// Activates the state's object and deactivates the block's others (one object may serve several states).
void activateStateObject(const ObjectActivationBlock& b, Selectable::State s) {
  // Found before anything is switched off, so an object serving both the old and the new state
  // stays active instead of going off and on again.
  GameObject* shown = stateObject(b, s);
  for (const Ref<GameObject>* r :
       {&b.normalObject, &b.highlightedObject, &b.pressedObject, &b.selectedObject, &b.disabledObject})
    if (GameObject* go = r->get(); go && go != shown && go->activeSelf()) go->SetActive(false);
  if (shown && !shown->activeSelf()) shown->SetActive(true);
}
}  // namespace

void Selectable::applyState() {
  const State state = currentState();
  m_shownState = state;
  switch (m_Transition) {
    case Transition::None: break;
    case Transition::ColorTint:
      if (Graphic* g = targetGraphic()) {
        Color c = stateColor(m_Colors, state);
        float k = m_Colors.colorMultiplier;
        // The multiplier scales alpha as well and nothing is clamped here: at 2, the default
        // disabled colour becomes 1.56 grey with alpha 1.
        g->setTint({c.r * k, c.g * k, c.b * k, c.a * k});
      }
      break;
    case Transition::SpriteSwap:
      if (Image* i = image()) i->setOverrideSprite(stateSprite(m_SpriteState, state));
      break;
    case Transition::ObjectActivation: activateStateObject(m_ObjectStates, state); break;
  }
}

Color Selectable::GetStateColor(State s) const {
  return stateColor(m_Colors, s);
}

void Selectable::SetStateColor(State s, Color c) {
  colorSlot(m_Colors, s) = c;
  applyState();
}

Sprite* Selectable::GetStateSprite(State s) const {
  if (s == State::Normal) {
    Image* i = image();
    return i ? i->sprite() : nullptr;
  }
  return stateSprite(m_SpriteState, s);
}

void Selectable::SetStateSprite(State s, Sprite* sprite) {
  // A null slot means the normal state, whose sprite is written to the image itself; without an
  // image that call stores nothing.
  if (Ref<Sprite>* slot = spriteSlot(m_SpriteState, s))
    *slot = sprite;
  else if (Image* i = image())
    i->setSprite(sprite);
  applyState();
}

// Gives the slot as stored, so an empty one is null here although the normal object is what gets
// shown.
GameObject* Selectable::GetStateObject(State s) const {
  return objectSlot(const_cast<ObjectActivationBlock&>(m_ObjectStates), s).get();
}

void Selectable::SetStateObject(State s, GameObject* go) {
  objectSlot(m_ObjectStates, s) = go;
  applyState();
}

void Selectable::Update() {
  if (currentState() != m_shownState) applyState();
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
  // Cleared without asking IsInteractable(), so a widget disabled during a press doesn't come back
  // as pressed.
  m_pressed = false;
  applyState();
}
void Selectable::OnEnable() {
  applyState();
}
void Selectable::OnDisable() {
  // Forgets the pointer, whose exit or release may not arrive while disabled; OnEnable() then
  // shows the state afresh.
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
  // Stored before anyone is told, so the group and the listeners already see the new flag.
  // Switching off never calls the group, which ends the recursion when the group switches others
  // off.
  m_IsOn = on;
  showCheck();
  if (on)
    if (ToggleGroup* g = m_Group.get(); g && isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
  if (notify) m_OnValueChanged.Invoke(on);
}

void Toggle::setIsOn(bool on) {
  set(on, true);
}

// The silence extends to the group: toggles switched off because of this call raise no event
// either.
void Toggle::SetIsOnWithoutNotify(bool on) {
  set(on, false);
}

void Toggle::setGroup(ToggleGroup* g) {
  if (ToggleGroup* old = m_Group.get()) old->UnregisterToggle(this);
  m_Group = g;
  // An inactive toggle only stores its group; OnEnable() registers it later. Joining while on
  // switches off the member that was on.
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
    // The last one enabled wins: if A and B both start on, enabling A and then B switches A off.
    if (m_IsOn) g->NotifyToggleOn(this);
  }
  showCheck();
}

void Toggle::OnDisable() {
  // A disabled toggle keeps its flag but no longer counts in the group.
  if (ToggleGroup* g = m_Group.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void ToggleGroup::RegisterToggle(Toggle* t) {
  // Registering twice is harmless, so setGroup() and OnEnable() need not know about each other.
  for (auto& r : m_toggles)
    if (r.get() == t) return;
  m_toggles.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  // Also sweeps out references that have become empty.
  std::erase_if(m_toggles, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* except, bool notify) {
  // Copied: a listener may change the group.
  std::vector<Ref<Toggle>> toggles = m_toggles;
  // Each entry is tested when its turn comes, so one that an earlier listener already switched off
  // is skipped.
  for (auto& r : toggles)
    if (Toggle* t = r.get(); t && t != except && t->isOn()) {
      if (notify)
        t->setIsOn(false);
      else
        t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  // With no exception every registered toggle goes off, whatever allowSwitchOff says; that flag is
  // tested only on a click.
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
