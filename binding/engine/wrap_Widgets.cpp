// The widgets for scripts: Selectable (with its transitions), Button, Toggle, ToggleGroup, ScrollRect and the layout groups, with
// their event lists (button.onClick:AddListener(fn [, self])).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

// Registers the UI widgets in three independent parts: selectables with buttons and toggles, the
// scroll view, and the layout classes. In each part the enums and event types come ahead of the
// classes whose members use them, and a base class comes ahead of those derived from it. Most
// entries forward straight to engine accessors. Event lists are the exception: they are handed out
// as Borrowed, a pointer to the event inside the widget together with the widget that owns it, so
// listeners are added to the widget's own list and not to a copy.
void wrap_Button(State& s) {
  // The event type is registered before Button, whose onClick property returns a handle to it.
  beginEvent<Button::ClickEvent>(s, "Button.ButtonClickedEvent");
  using SS = Selectable::State;
  // Nested enums take a dotted script name after their owning class. These values are what
  // currentSelectionState reports.
  beginEnum<SS>(s, "Selectable.SelectionState")
      .value("Normal", SS::Normal)
      .value("Highlighted", SS::Highlighted)
      .value("Pressed", SS::Pressed)
      .value("Selected", SS::Selected)
      .value("Disabled", SS::Disabled);
  using ST = Selectable::Transition;
  // Selects the feedback a selectable gives. The accessors for state colour, sprite and object
  // registered below correspond to the three values other than None.
  beginEnum<ST>(s, "Selectable.Transition")
      .value("None", ST::None)
      .value("ColorTint", ST::ColorTint)
      .value("SpriteSwap", ST::SpriteSwap)
      .value("ObjectActivation", ST::ObjectActivation);
  // The shared base of Button and Toggle, so everything here is inherited by both. image and
  // targetGraphic are read through different getters but written through the same setter:
  // assigning image replaces the target graphic. currentSelectionState has no setter, so scripts
  // can read the state but not force it.
  beginClass<Selectable, Behaviour>(s, "Selectable")
      .property<&Selectable::interactable, &Selectable::setInteractable>("interactable")
      .property<&Selectable::targetGraphic, &Selectable::setTargetGraphic>("targetGraphic")
      .property<&Selectable::transition, &Selectable::setTransition>("transition")
      .property<&Selectable::image, &Selectable::setTargetGraphic>("image")
      .property<&Selectable::currentState>("currentSelectionState")
      .method<&Selectable::GetStateColor>("GetStateColor")
      .method<&Selectable::SetStateColor>("SetStateColor")
      .method<&Selectable::GetStateSprite>("GetStateSprite")
      .method<&Selectable::SetStateSprite>("SetStateSprite")
      .method<&Selectable::GetStateObject>("GetStateObject")
      .method<&Selectable::SetStateObject>("SetStateObject")
      .method<&Selectable::IsSelected>("IsSelected")
      .method<&Selectable::IsInteractable>("IsInteractable");
  // onClick has a getter alone, so scripts can change the listeners but not swap the event object.
  // The second member of Borrowed is the button, because the event is part of it and the pointer
  // is good just as long as the button exists.
  beginClass<Button, Selectable>(s, "Button")
      .property("onClick", [](Button* b) { return Borrowed<Button::ClickEvent>{&b->onClick(), b}; });
  // Needed by Toggle's onValueChanged below, which lends out this event type.
  beginEvent<Toggle::ToggleEvent>(s, "Toggle.ToggleEvent");
  // Registered ahead of Toggle, whose group property takes and returns this class.
  // SetAllTogglesOff notifies unless the script passes false, so g:SetAllTogglesOff() and
  // g:SetAllTogglesOff(true) are the same call.
  beginClass<ToggleGroup, Behaviour>(s, "ToggleGroup")
      .property<&ToggleGroup::allowSwitchOff, &ToggleGroup::setAllowSwitchOff>("allowSwitchOff")
      .method("SetAllTogglesOff", [](ToggleGroup* g, std::optional<bool> notify) { g->SetAllTogglesOff(notify.value_or(true)); })
      .method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .method("ActiveToggles", [](ToggleGroup* g) { return g->ActiveToggles(); });
  // Scripts can change the state in two ways: by assigning isOn, or through SetIsOnWithoutNotify
  // when the change should not be announced. onValueChanged is lent out with the toggle as owner,
  // as onClick is for Button.
  beginClass<Toggle, Selectable>(s, "Toggle")
      .property<&Toggle::isOn, &Toggle::setIsOn>("isOn")
      .method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .property<&Toggle::group, &Toggle::setGroup>("group")
      .property<&Toggle::graphic, &Toggle::setGraphic>("graphic")
      .property("onValueChanged", [](Toggle* t) { return Borrowed<Toggle::ToggleEvent>{&t->onValueChanged(), t}; });
}

// Registers the scroll view with its two enums and its event. It derives from Behaviour and not
// from Selectable, so it has no interactable flag or transition.
void wrap_ScrollRect(State& s) {
  using SR = ScrollRect;
  beginEnum<SR::MovementType>(s, "ScrollRect.MovementType")
      .value("Unrestricted", SR::MovementType::Unrestricted)
      .value("Elastic", SR::MovementType::Elastic)
      .value("Clamped", SR::MovementType::Clamped);
  // One enum serves both scrollbars; the horizontal and vertical visibility properties are set
  // independently.
  beginEnum<SR::ScrollbarVisibility>(s, "ScrollRect.ScrollbarVisibility")
      .value("Permanent", SR::ScrollbarVisibility::Permanent)
      .value("AutoHide", SR::ScrollbarVisibility::AutoHide);
  beginEvent<SR::ScrollEvent>(s, "ScrollRect.ScrollRectEvent");
  // The scroll position can be assigned as a whole through normalizedPosition or one axis at a
  // time through the horizontal and vertical variants. onValueChanged is a lent event with no
  // setter, like those of the buttons.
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
      .property<&SR::horizontalScrollbar, &SR::setHorizontalScrollbar>("horizontalScrollbar")
      .property<&SR::verticalScrollbar, &SR::setVerticalScrollbar>("verticalScrollbar")
      .property<&SR::horizontalScrollbarVisibility, &SR::setHorizontalScrollbarVisibility>("horizontalScrollbarVisibility")
      .property<&SR::verticalScrollbarVisibility, &SR::setVerticalScrollbarVisibility>("verticalScrollbarVisibility")
      .property("onValueChanged", [](SR* r) { return Borrowed<SR::ScrollEvent>{&r->onValueChanged(), r}; })
      .method<&SR::StopMovement>("StopMovement");
}

// Registers the layout groups from the base downwards, then the size fitter and the rebuild
// function, which stand outside that hierarchy.
void wrap_Layout(State& s) {
  // The names combine row and column, three by three, and are used by childAlignment on the common
  // base, so they apply to the grid as well as to the rows and columns.
  beginEnum<ChildAlignment>(s, "ChildAlignment")
      .value("UpperLeft", ChildAlignment::UpperLeft)
      .value("UpperCenter", ChildAlignment::UpperCenter)
      .value("UpperRight", ChildAlignment::UpperRight)
      .value("MiddleLeft", ChildAlignment::MiddleLeft)
      .value("MiddleCenter", ChildAlignment::MiddleCenter)
      .value("MiddleRight", ChildAlignment::MiddleRight)
      .value("LowerLeft", ChildAlignment::LowerLeft)
      .value("LowerCenter", ChildAlignment::LowerCenter)
      .value("LowerRight", ChildAlignment::LowerRight);
  beginClass<LayoutGroup, Behaviour>(s, "LayoutGroup")
      .property<&LayoutGroup::childAlignment, &LayoutGroup::setChildAlignment>("childAlignment")
      .method("SetPadding", [](LayoutGroup* g, int left, int right, int top, int bottom) {
        // The four numbers are packed in the order left, right, top, bottom, which is not the
        // clockwise order some toolkits use: SetPadding(1, 2, 3, 4) gives left 1, right 2, top 3
        // and bottom 4.
        g->setPadding({left, right, top, bottom});
      })
      .method<&LayoutGroup::SetDirty>("SetDirty");
  using HV = HorizontalOrVerticalLayoutGroup;
  // Holds the settings common to the horizontal and vertical groups. Registering it as a class of
  // its own lets both inherit the properties without repeating them.
  beginClass<HV, LayoutGroup>(s, "HorizontalOrVerticalLayoutGroup")
      .property<&HV::spacing, &HV::setSpacing>("spacing")
      .property<&HV::childControlWidth, &HV::setChildControlWidth>("childControlWidth")
      .property<&HV::childControlHeight, &HV::setChildControlHeight>("childControlHeight");
  // Adds nothing to its base; the name is registered so that scripts can refer to this type. The
  // vertical group is the same.
  beginClass<HorizontalLayoutGroup, HV>(s, "HorizontalLayoutGroup");
  beginClass<VerticalLayoutGroup, HV>(s, "VerticalLayoutGroup");
  using G = GridLayoutGroup;
  beginEnum<G::Corner>(s, "GridLayoutGroup.Corner")
      .value("UpperLeft", G::Corner::UpperLeft)
      .value("UpperRight", G::Corner::UpperRight)
      .value("LowerLeft", G::Corner::LowerLeft)
      .value("LowerRight", G::Corner::LowerRight);
  beginEnum<G::Axis>(s, "GridLayoutGroup.Axis").value("Horizontal", G::Axis::Horizontal).value("Vertical", G::Axis::Vertical);
  beginEnum<G::Constraint>(s, "GridLayoutGroup.Constraint")
      .value("Flexible", G::Constraint::Flexible)
      .value("FixedColumnCount", G::Constraint::FixedColumnCount)
      .value("FixedRowCount", G::Constraint::FixedRowCount);
  // Derives from LayoutGroup directly, so its spacing is a separate property with its own
  // accessors and the childControl flags are not available on a grid.
  beginClass<G, LayoutGroup>(s, "GridLayoutGroup")
      .property<&G::cellSize, &G::setCellSize>("cellSize")
      .property<&G::spacing, &G::setSpacing>("spacing")
      .property<&G::startCorner, &G::setStartCorner>("startCorner")
      .property<&G::startAxis, &G::setStartAxis>("startAxis")
      .property<&G::constraint, &G::setConstraint>("constraint")
      .property<&G::constraintCount, &G::setConstraintCount>("constraintCount");
  using F = ContentSizeFitter;
  beginEnum<F::FitMode>(s, "ContentSizeFitter.FitMode")
      .value("Unconstrained", F::FitMode::Unconstrained)
      .value("MinSize", F::FitMode::MinSize)
      .value("PreferredSize", F::FitMode::PreferredSize);
  // A Behaviour and not a LayoutGroup: it has no padding or alignment, and each axis chooses its
  // fit mode separately.
  beginClass<F, Behaviour>(s, "ContentSizeFitter")
      .property<&F::horizontalFit, &F::setHorizontalFit>("horizontalFit")
      .property<&F::verticalFit, &F::setVerticalFit>("verticalFit");
  // Registered with no base and a single static function, so scripts call it on the class table
  // without an instance.
  beginClass<LayoutRebuilder>(s, "LayoutRebuilder")
      .function<&LayoutRebuilder::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
}

}  // namespace korva::binding
