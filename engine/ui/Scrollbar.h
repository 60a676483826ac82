#pragma once
// The scrollbar: a handle of `size` (a share of its track) at `value` (0 to 1, optionally in steps),
// dragged along its track; a press on the track beside the handle pages one handle's size toward it, and
// keeps paging while held.
#include "engine/core/EventList.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace korva {

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  KORVA_OBJECT(Scrollbar, Selectable)
 public:
  // Which way the value grows.
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  using ScrollEvent = EventList<float>;
  Scrollbar() = default;

  // The handle, laid out by its anchors inside its parent (the track).
  RectTransform* handleRect() const { return m_HandleRect.get(); }
  void setHandleRect(RectTransform* r);
  Direction direction() const { return m_Direction; }
  void setDirection(Direction d);
  float value() const { return m_Value; }
  // Sets the position (clamped to 0..1, snapped to a step); a change raises onValueChanged.
  void setValue(float v);
  // Sets the position without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  // The handle's share of the track (0 to 1).
  float size() const { return m_Size; }
  void setSize(float s);
  // Positions the value can take (0 or 1: any; n >= 2: 0, 1/(n-1), ..., 1).
  int numberOfSteps() const { return m_NumberOfSteps; }
  void setNumberOfSteps(int n);
  // Raised with the new value whenever it changes.
  ScrollEvent& onValueChanged() { return m_OnValueChanged; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  // Repeats the page of a press held on the track.
  void Update() override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("Scrollbar.Direction")
        .value("LeftToRight", Direction::LeftToRight)
        .value("RightToLeft", Direction::RightToLeft)
        .value("BottomToTop", Direction::BottomToTop)
        .value("TopToBottom", Direction::TopToBottom);
    using B = Scrollbar;
    d.property("handleRect", getter<&B::handleRect>, setter<&B::setHandleRect>).prefab("m_HandleRect");
    d.property("direction", getter<&B::direction>, setter<&B::setDirection>).prefab("m_Direction");
    d.property("value", getter<&B::value>, setter<&B::setValue>).prefab("m_Value");
    d.property("size", getter<&B::size>, setter<&B::setSize>).prefab("m_Size");
    // After the value, which the setter snaps to the steps.
    d.property("numberOfSteps", getter<&B::numberOfSteps>, setter<&B::setNumberOfSteps>)
        .prefab("m_NumberOfSteps");
  }

 private:
  Ref<RectTransform> m_HandleRect;
  Direction m_Direction = Direction::LeftToRight;
  float m_Value = 0;
  float m_Size = 0.2f;
  int m_NumberOfSteps = 0;
  float snap(float v) const;
  void set(float v, bool notify);
  void updateVisuals();
  RectTransform* track() const;
  // The pointer in the track's space; false when it misses the track's plane.
  bool pointerInTrack(const PointerEventData& e, Vector2& local) const;
  // Pages toward a point beside the handle (in the track's space); false when the point is on it.
  bool pageToward(Vector2 local);
  int axis() const {
    return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1;
  }
  bool reversed() const {
    return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
  }
  ScrollEvent m_OnValueChanged;
  // The handle's extent along the axis in the track's space.
  void handleSpan(float& min, float& max) const;
  Vector2 m_grabOffset;  // the pointer's offset from the handle's centre when pressed on it
  bool m_dragging = false;
  int m_pagingPointer = -1;  // the pointer held on the track, -1 when none
  double m_nextPage = 0;     // unscaled time of the next repeated page
};

}  // namespace korva
