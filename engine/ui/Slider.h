#pragma once
// The slider: a value between a minimum and a maximum (whole numbers if asked), shown by a fill rect
// and a handle rect laid out along its direction, and set by pressing or dragging along it.
#include "engine/core/EventList.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace korva {

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  KORVA_OBJECT(Slider, Selectable)
 public:
  // Which way the value grows.
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  using SliderEvent = EventList<float>;
  Slider() = default;

  // The rect stretched from the start edge to the value (its anchors along the axis; a filled image's
  // fill amount instead, when the fill is one).
  RectTransform* fillRect() const { return m_FillRect.get(); }
  void setFillRect(RectTransform* r);
  // The rect placed at the value (its anchors along the axis); its parent is the area a press maps to.
  RectTransform* handleRect() const { return m_HandleRect.get(); }
  void setHandleRect(RectTransform* r);
  Direction direction() const { return m_Direction; }
  void setDirection(Direction d);
  float minValue() const { return m_MinValue; }
  // Sets the minimum; the value is clamped into the new range (and reported when that changes it).
  void setMinValue(float v);
  float maxValue() const { return m_MaxValue; }
  void setMaxValue(float v);
  // Rounds every value to a whole number.
  bool wholeNumbers() const { return m_WholeNumbers; }
  void setWholeNumbers(bool v);
  float value() const { return m_Value; }
  // Sets the value (clamped, rounded for whole numbers); a change raises onValueChanged.
  void setValue(float v);
  // Sets the value without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  // The value as a share of the range: 0 at the minimum, 1 at the maximum.
  float normalizedValue() const;
  void setNormalizedValue(float v);
  // Raised with the new value whenever it changes.
  SliderEvent& onValueChanged() { return m_OnValueChanged; }

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEnable() override;
  // While selected, the arrow keys along its axis move the value by one (whole numbers) or a tenth of the
  // range.
  void Update() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("Slider.Direction")
        .value("LeftToRight", Direction::LeftToRight)
        .value("RightToLeft", Direction::RightToLeft)
        .value("BottomToTop", Direction::BottomToTop)
        .value("TopToBottom", Direction::TopToBottom);
    using S = Slider;
    d.property("fillRect", getter<&S::fillRect>, setter<&S::setFillRect>).prefab("m_FillRect");
    d.property("handleRect", getter<&S::handleRect>, setter<&S::setHandleRect>).prefab("m_HandleRect");
    d.property("direction", getter<&S::direction>, setter<&S::setDirection>).prefab("m_Direction");
    // The range before the value, which the setter clamps into it.
    d.property("minValue", getter<&S::minValue>, setter<&S::setMinValue>).prefab("m_MinValue");
    d.property("maxValue", getter<&S::maxValue>, setter<&S::setMaxValue>).prefab("m_MaxValue");
    d.property("wholeNumbers", getter<&S::wholeNumbers>, setter<&S::setWholeNumbers>)
        .prefab("m_WholeNumbers");
    d.property("value", getter<&S::value>, setter<&S::setValue>).prefab("m_Value");
    d.property("normalizedValue", getter<&S::normalizedValue>, setter<&S::setNormalizedValue>);
  }

 private:
  Ref<RectTransform> m_FillRect;
  Ref<RectTransform> m_HandleRect;
  Direction m_Direction = Direction::LeftToRight;
  float m_MinValue = 0;
  float m_MaxValue = 1;
  bool m_WholeNumbers = false;
  float m_Value = 0;
  float clampValue(float v) const;
  void set(float v, bool notify);
  void updateVisuals();
  // The rect a pointer position maps onto: the handle's parent, else the fill's, else the slider's own.
  RectTransform* clickRect() const;
  void updateDrag(const PointerEventData& e);
  int axis() const {
    return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1;
  }
  bool reversed() const {
    return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
  }
  SliderEvent m_OnValueChanged;
  Vector2 m_grabOffset;  // the pointer's offset from the handle's centre when pressed on it
};

}  // namespace korva
