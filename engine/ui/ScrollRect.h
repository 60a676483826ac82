#pragma once
// The scroll container: a content rect dragged inside a viewport, horizontally and/or vertically, with
// elastic, clamped or unrestricted edges, inertia after a drag, wheel scrolling, normalised positions
// and a value-changed event, and horizontal and vertical scrollbars kept in step with the content. Its
// drag handlers are virtual so a subclass (a paged view) can take over.
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/EventList.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/EventData.h"

namespace korva {

class Scrollbar;

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  KORVA_OBJECT(ScrollRect, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  // Whether a scrollbar stays shown when the content fits in the view along its axis.
  enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1 };
  using ScrollEvent = EventList<Vector2>;
  ScrollRect() = default;

  RectTransform* content() const { return m_Content.get(); }
  void setContent(RectTransform* c) { m_Content = c; }
  // The visible area (the scroll rect's own rect when not set).
  RectTransform* viewport() const;
  // The rect set as the viewport, nullptr when none is (what prefab files store).
  RectTransform* storedViewport() const { return m_Viewport.get(); }
  void setViewport(RectTransform* v) { m_Viewport = v; }
  bool horizontal() const { return m_Horizontal; }
  void setHorizontal(bool v) { m_Horizontal = v; }
  bool vertical() const { return m_Vertical; }
  void setVertical(bool v) { m_Vertical = v; }
  MovementType movementType() const { return m_MovementType; }
  void setMovementType(MovementType t) { m_MovementType = t; }
  // Seconds the content takes to spring back inside the viewport (elastic).
  float elasticity() const { return m_Elasticity; }
  void setElasticity(float e) { m_Elasticity = e; }
  bool inertia() const { return m_Inertia; }
  void setInertia(bool v) { m_Inertia = v; }
  // The share of the velocity kept after one second.
  float decelerationRate() const { return m_DecelerationRate; }
  void setDecelerationRate(float r) { m_DecelerationRate = r; }
  // Pixels moved per wheel step.
  float scrollSensitivity() const { return m_ScrollSensitivity; }
  void setScrollSensitivity(float s) { m_ScrollSensitivity = s; }
  // The content's speed in pixels per second.
  Vector2 velocity() const { return m_velocity; }
  void setVelocity(Vector2 v) { m_velocity = v; }
  // Where the view is over the content: 0 at the left / bottom edge, 1 at the right / top.
  Vector2 normalizedPosition() const;
  void setNormalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void setHorizontalNormalizedPosition(float v) { setNormalizedAxis(v, 0); }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setVerticalNormalizedPosition(float v) { setNormalizedAxis(v, 1); }
  // The scrollbars: their size is the view's share of the content, their value the normalised
  // position, and dragging them moves the content.
  Scrollbar* horizontalScrollbar() const;
  void setHorizontalScrollbar(Scrollbar* s) { setScrollbar(s, 0); }
  Scrollbar* verticalScrollbar() const;
  void setVerticalScrollbar(Scrollbar* s) { setScrollbar(s, 1); }
  ScrollbarVisibility horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
  void setHorizontalScrollbarVisibility(ScrollbarVisibility v) { m_HorizontalScrollbarVisibility = v; }
  ScrollbarVisibility verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
  void setVerticalScrollbarVisibility(ScrollbarVisibility v) { m_VerticalScrollbarVisibility = v; }
  // Raised with the normalised position whenever the content moved in a frame.
  ScrollEvent& onValueChanged() { return m_OnValueChanged; }
  // Stops the content where it is.
  void StopMovement() { m_velocity = {}; }
  bool dragging() const { return m_dragging; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  // The rubber-band distance shown for a pull of `overStretching` pixels past an edge.
  static float RubberDelta(float overStretching, float viewSize);

  template <class D>
  static void describe(D& d) {
    d.enumeration("ScrollRect.MovementType")
        .value("Unrestricted", MovementType::Unrestricted)
        .value("Elastic", MovementType::Elastic)
        .value("Clamped", MovementType::Clamped);
    d.enumeration("ScrollRect.ScrollbarVisibility")
        .value("Permanent", ScrollbarVisibility::Permanent)
        .value("AutoHide", ScrollbarVisibility::AutoHide);
    using R = ScrollRect;
    d.property("content", getter<&R::content>, setter<&R::setContent>).prefab("m_Content");
    d.property("viewport", getter<&R::viewport>, setter<&R::setViewport>);
    d.prefabField("m_Viewport", getter<&R::storedViewport>, setter<&R::setViewport>);
    d.property("horizontal", getter<&R::horizontal>, setter<&R::setHorizontal>).prefab("m_Horizontal");
    d.property("vertical", getter<&R::vertical>, setter<&R::setVertical>).prefab("m_Vertical");
    d.property("movementType", getter<&R::movementType>, setter<&R::setMovementType>)
        .prefab("m_MovementType");
    d.property("elasticity", getter<&R::elasticity>, setter<&R::setElasticity>).prefab("m_Elasticity");
    d.property("inertia", getter<&R::inertia>, setter<&R::setInertia>).prefab("m_Inertia");
    d.property("decelerationRate", getter<&R::decelerationRate>, setter<&R::setDecelerationRate>)
        .prefab("m_DecelerationRate");
    d.property("scrollSensitivity", getter<&R::scrollSensitivity>, setter<&R::setScrollSensitivity>)
        .prefab("m_ScrollSensitivity");
    d.property("velocity", getter<&R::velocity>, setter<&R::setVelocity>);
    d.property("normalizedPosition", getter<&R::normalizedPosition>, setter<&R::setNormalizedPosition>);
    d.property("horizontalNormalizedPosition", getter<&R::horizontalNormalizedPosition>,
               setter<&R::setHorizontalNormalizedPosition>);
    d.property("verticalNormalizedPosition", getter<&R::verticalNormalizedPosition>,
               setter<&R::setVerticalNormalizedPosition>);
    d.property("horizontalScrollbar", getter<&R::horizontalScrollbar>, setter<&R::setHorizontalScrollbar>)
        .prefab("m_HorizontalScrollbar");
    d.property("verticalScrollbar", getter<&R::verticalScrollbar>, setter<&R::setVerticalScrollbar>)
        .prefab("m_VerticalScrollbar");
    d.property("horizontalScrollbarVisibility", getter<&R::horizontalScrollbarVisibility>,
               setter<&R::setHorizontalScrollbarVisibility>)
        .prefab("m_HorizontalScrollbarVisibility");
    d.property("verticalScrollbarVisibility", getter<&R::verticalScrollbarVisibility>,
               setter<&R::setVerticalScrollbarVisibility>)
        .prefab("m_VerticalScrollbarVisibility");
  }

 private:
  Ref<RectTransform> m_Content;
  Ref<RectTransform> m_Viewport;
  bool m_Horizontal = true;
  bool m_Vertical = true;
  MovementType m_MovementType = MovementType::Elastic;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.135f;
  float m_ScrollSensitivity = 1;
  Ref<Scrollbar> m_HorizontalScrollbar;
  Ref<Scrollbar> m_VerticalScrollbar;
  ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
  ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;

 protected:
  // The content's move that would put it back inside the viewport after moving it by delta.
  Vector2 CalculateOffset(Vector2 delta) const;
  // Moves the content (only along the enabled axes).
  virtual void SetContentAnchoredPosition(Vector2 position);
  // The content's and the viewport's bounds, in the viewport's space.
  Rect contentBounds() const;
  Rect viewBounds() const;

 private:
  bool pointerInViewport(const PointerEventData& e, Vector2& local) const;
  void setNormalizedAxis(float value, int axis);
  void setScrollbar(Scrollbar* s, int axis);
  void listenToScrollbar(int axis);
  void stopListeningToScrollbar(int axis);
  // Sizes and places the scrollbars for the content's place now.
  void updateScrollbars();
  int m_scrollbarListeners[2] = {0, 0};
  ScrollEvent m_OnValueChanged;
  Vector2 m_velocity;
  Vector2 m_pointerStart, m_contentStart;
  Vector2 m_prevPosition;
  Rect m_prevContent, m_prevView;
  bool m_dragging = false;
  bool m_havePrev = false;
};

}  // namespace korva
