// Serialised fields of the selectable's transitions, the slider and the scrollbar (called from
// registerUiFields, after the selectable's base fields' types exist).
#include "engine/scene/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

namespace korva {

// Registers just the supporting types; the Selectable fields that use them are chained in
// registerUiFields right after this call. Adding a transition kind with its own settings therefore
// means a value and a record here, and a field there.
void registerSelectableTransitionFields() {
  ReflectEnum<Selectable::Transition>("Selectable.Transition")
      .value("None", Selectable::Transition::None)
      .value("ColorTint", Selectable::Transition::ColorTint)
      .value("SpriteSwap", Selectable::Transition::SpriteSwap)
      .value("ObjectActivation", Selectable::Transition::ObjectActivation);
  // There is no entry for a normal sprite, unlike ColorBlock and ObjectActivationBlock, which both
  // name a normal state.
  ReflectRecord<SpriteState>("SpriteState")
      .field("m_HighlightedSprite", &SpriteState::highlightedSprite)
      .field("m_PressedSprite", &SpriteState::pressedSprite)
      .field("m_SelectedSprite", &SpriteState::selectedSprite)
      .field("m_DisabledSprite", &SpriteState::disabledSprite);
  // Names all five states, the normal one included. As with the other records, the strings carry
  // an m_ prefix that the members lack.
  ReflectRecord<ObjectActivationBlock>("ObjectActivationBlock")
      .field("m_NormalObject", &ObjectActivationBlock::normalObject)
      .field("m_HighlightedObject", &ObjectActivationBlock::highlightedObject)
      .field("m_PressedObject", &ObjectActivationBlock::pressedObject)
      .field("m_SelectedObject", &ObjectActivationBlock::selectedObject)
      .field("m_DisabledObject", &ObjectActivationBlock::disabledObject);
}

// Registers each enumeration ahead of the component in this function that uses it. Besides the
// slider and scrollbar it covers one enumeration belonging to ScrollRect.
void registerSliderFields() {
  ReflectEnum<ScrollRect::ScrollbarVisibility>("ScrollRect.ScrollbarVisibility")
      .value("Permanent", ScrollRect::ScrollbarVisibility::Permanent)
      .value("AutoHide", ScrollRect::ScrollbarVisibility::AutoHide);
  // Slider::Direction and Scrollbar::Direction are different C++ types with the same four value
  // names. Both need registering, and the owner's prefix in the string keeps them distinct.
  ReflectEnum<Slider::Direction>("Slider.Direction")
      .value("LeftToRight", Slider::Direction::LeftToRight)
      .value("RightToLeft", Slider::Direction::RightToLeft)
      .value("BottomToTop", Slider::Direction::BottomToTop)
      .value("TopToBottom", Slider::Direction::TopToBottom);
  Reflect<Slider>(RegisterFactory::No)
      .field("m_FillRect", &Slider::m_FillRect)
      .field("m_HandleRect", &Slider::m_HandleRect)
      .field("m_Direction", &Slider::m_Direction)
      .field("m_MinValue", &Slider::m_MinValue)
      .field("m_MaxValue", &Slider::m_MaxValue)
      .field("m_WholeNumbers", &Slider::m_WholeNumbers)
      .field("m_Value", &Slider::m_Value);
  ReflectEnum<Scrollbar::Direction>("Scrollbar.Direction")
      .value("LeftToRight", Scrollbar::Direction::LeftToRight)
      .value("RightToLeft", Scrollbar::Direction::RightToLeft)
      .value("BottomToTop", Scrollbar::Direction::BottomToTop)
      .value("TopToBottom", Scrollbar::Direction::TopToBottom);
  // m_HandleRect, m_Direction and m_Value repeat names from Slider but point at Scrollbar's own
  // members.
  Reflect<Scrollbar>(RegisterFactory::No)
      .field("m_HandleRect", &Scrollbar::m_HandleRect)
      .field("m_Direction", &Scrollbar::m_Direction)
      .field("m_Value", &Scrollbar::m_Value)
      .field("m_Size", &Scrollbar::m_Size)
      .field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps);
}

}  // namespace korva
