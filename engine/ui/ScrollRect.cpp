/*
 * Moves a content rect under a viewport and keeps the scrollbars in step. Drag and wheel handlers
 * turn input into a wanted anchored position, correct it by how far it would leave the view, and
 * pass it to SetContentAnchoredPosition. LateUpdate then runs the spring or glide, measures the
 * drag's speed, reports changes and refreshes the bars. Bounds are measured afresh in the
 * viewport's space at each use, so a correction is always relative to where the content is now.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Time.h"
#include "engine/ui/Scrollbar.h"

namespace korva {

namespace {
float axis(Vector2 v, int a) {
  return a == 0 ? v.x : v.y;
}
void setAxis(Vector2& v, int a, float value) {
  (a == 0 ? v.x : v.y) = value;
}
}  // namespace

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = m_Viewport.get()) return v;
  return objectCast<RectTransform>(gameObject()->transform());
}

// The result grows ever more slowly with the pull and stays below viewSize, keeping the pull's
// sign. A pull of 100 in a view of 200 gives (1 - 1/1.275) * 200, about 43.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.f : 1.f);
}

Rect ScrollRect::viewBounds() const {
  RectTransform* v = viewport();
  return v ? v->rect() : Rect{};
}

Rect ScrollRect::contentBounds() const {
  RectTransform* c = m_Content.get();
  RectTransform* v = viewport();
  if (!c || !v) return {};
  // The content's corners in the viewport's space (content is inside the viewport, unrotated).
  std::array<Vector3, 4> corners;
  c->GetWorldCorners(corners);
  Matrix4x4 toView = v->worldToLocalMatrix();
  // Corners 0 and 2 are diagonally opposite, which is enough for a box while the content is
  // unrotated.
  Vector3 a = toView.MultiplyPoint(corners[0]), b = toView.MultiplyPoint(corners[2]);
  Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  // Content smaller than the view counts as the view's size, growing from the content's pivot.
  Rect view = viewBounds();
  Vector2 pivot = c->pivot();
  for (int ax = 0; ax < 2; ++ax) {
    float size = ax == 0 ? r.width : r.height, viewSize = ax == 0 ? view.width : view.height;
    if (size >= viewSize) continue;
    // Content 60 wide at x = 10 with pivot 0.5 in a view 100 wide grows by 40: x becomes -10 and
    // the width 100.
    float grow = viewSize - size;
    if (ax == 0) {
      r.x -= grow * pivot.x;
      r.width = viewSize;
    } else {
      r.y -= grow * pivot.y;
      r.height = viewSize;
    }
  }
  return r;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (m_MovementType == MovementType::Unrestricted) return offset;
  Rect content = contentBounds(), view = viewBounds();
  for (int ax = 0; ax < 2; ++ax) {
    if (ax == 0 ? !m_Horizontal : !m_Vertical) continue;
    float cmin = (ax == 0 ? content.x : content.y) + axis(delta, ax);
    float cmax = cmin + (ax == 0 ? content.width : content.height);
    float vmin = ax == 0 ? view.x : view.y, vmax = vmin + (ax == 0 ? view.width : view.height);
    // contentBounds is never smaller than the view, so at most one edge can have come inside it.
    // With a view of 0..100 and content at -150..50, the upper edge falls short and the offset is
    // +50.
    if (cmin > vmin)
      setAxis(offset, ax, vmin - cmin);
    else if (cmax < vmax)
      setAxis(offset, ax, vmax - cmax);
  }
  return offset;
}

// A disabled axis keeps its present coordinate, so callers may pass a position that moves both.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = m_Content.get();
  if (!c) return;
  Vector2 now = c->anchoredPosition();
  if (!m_Horizontal) position.x = now.x;
  if (!m_Vertical) position.y = now.y;
  if (position != now) c->setAnchoredPosition(position);
}

bool ScrollRect::pointerInViewport(const PointerEventData& e, Vector2& local) const {
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position,
                                                                  e.pointerPressRaycast.eventCamera, local);
}

// A press stops a glide at once, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !m_Content) return;
  if (!pointerInViewport(e, m_pointerStart)) return;
  m_contentStart = m_Content->anchoredPosition();
  m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!m_dragging || e.button != PointerButton::Left || !isActiveAndEnabled() || !m_Content) return;
  Vector2 local;
  if (!pointerInViewport(e, local)) return;
  // Measured from the drag's start, not the last event, so the edge correction below never
  // accumulates from one event to the next.
  Vector2 position{m_contentStart.x + local.x - m_pointerStart.x, m_contentStart.y + local.y - m_pointerStart.y};
  Vector2 now = m_Content->anchoredPosition();
  Vector2 offset = CalculateOffset({position.x - now.x, position.y - now.y});
  position = {position.x + offset.x, position.y + offset.y};
  if (m_MovementType == MovementType::Elastic) {
    Rect view = viewBounds();
    // The offset has already put the content back on the edge; subtracting the damped pull lets it
    // out again by less. Pulled 100 too far right in a view of 200, the offset is -100 and the
    // content ends about 43 past the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
  }
  SetContentAnchoredPosition(position);
}

// The velocity is left alone: LateUpdate carries on from it as the glide.
void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !m_Content) return;
  Vector2 delta = e.scrollDelta;
  // The wheel's vertical steps scroll a horizontal-only view sideways.
  if (!m_Vertical && m_Horizontal && std::abs(delta.y) > std::abs(delta.x)) delta = {delta.y, 0};
  Vector2 position = m_Content->anchoredPosition();
  // A positive vertical step lowers the content, bringing the view nearer its top. Only clamped
  // movement is corrected here; elastic content may overshoot and is sprung back by LateUpdate.
  position = {position.x + delta.x * m_ScrollSensitivity, position.y - delta.y * m_ScrollSensitivity};
  if (m_MovementType == MovementType::Clamped) {
    Vector2 now = m_Content->anchoredPosition();
    Vector2 offset = CalculateOffset({position.x - now.x, position.y - now.y});
    position = {position.x + offset.x, position.y + offset.y};
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = m_Content.get();
  if (!c) return;
  // Unscaled time keeps scrolling alive while the game's time scale is zero.
  const float dt = float(Time::unscaledDeltaTime());
  Vector2 offset = CalculateOffset({});
  if (!m_dragging && dt > 0 && (offset != Vector2{} || m_velocity != Vector2{})) {
    Vector2 position = c->anchoredPosition();
    for (int ax = 0; ax < 2; ++ax) {
      float p = axis(position, ax), v = axis(m_velocity, ax);
      if (m_MovementType == MovementType::Elastic && axis(offset, ax) != 0) {
        // The spring keeps its speed in m_velocity between frames, and its target is the edge as
        // measured this frame.
        p = Mathf::SmoothDamp(p, p + axis(offset, ax), v, m_Elasticity, Mathf::kInfinity, dt);
        if (std::abs(v) < 1) v = 0;
      } else if (m_Inertia) {
        // Raising the rate to dt makes the decay independent of the frame rate: at 0.135, a speed
        // of 1000 falls to about 367 after half a second.
        v *= std::pow(m_DecelerationRate, dt);
        if (std::abs(v) < 1) v = 0;
        p += v * dt;
      } else {
        v = 0;
      }
      setAxis(position, ax, p);
      setAxis(m_velocity, ax, v);
    }
    if (m_MovementType == MovementType::Clamped) {
      Vector2 now = c->anchoredPosition();
      Vector2 clamp = CalculateOffset({position.x - now.x, position.y - now.y});
      position = {position.x + clamp.x, position.y + clamp.y};
    }
    SetContentAnchoredPosition(position);
  }
  if (m_dragging && m_Inertia && dt > 0) {
    Vector2 now = c->anchoredPosition();
    Vector2 fresh{(now.x - m_prevPosition.x) / dt, (now.y - m_prevPosition.y) / dt};
    // Blending smooths out uneven pointer movement: a 0.02 s frame takes a fifth of the new speed,
    // and one of 0.1 s or longer takes all of it.
    float k = std::min(1.0f, dt * 10);
    m_velocity = {m_velocity.x + (fresh.x - m_velocity.x) * k, m_velocity.y + (fresh.y - m_velocity.y) * k};
  }
  Rect content = contentBounds(), view = viewBounds();
  Vector2 now = c->anchoredPosition();
  // The first frame after enabling only records a baseline. A resized content or view also raises
  // the event. The values stored below were read before the call, so a move made by a listener is
  // reported next frame.
  if (m_havePrev && (content != m_prevContent || view != m_prevView || now != m_prevPosition))
    m_OnValueChanged.Invoke(normalizedPosition());
  m_prevContent = content;
  m_prevView = view;
  m_prevPosition = now;
  m_havePrev = true;
  updateScrollbars();
}

void ScrollRect::OnEnable() {
  listenToScrollbar(0);
  listenToScrollbar(1);
  updateScrollbars();
}

void ScrollRect::OnDisable() {
  stopListeningToScrollbar(0);
  stopListeningToScrollbar(1);
  m_dragging = false;
  m_velocity = {};
  m_havePrev = false;
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect content = contentBounds(), view = viewBounds();
  Vector2 out;
  for (int ax = 0; ax < 2; ++ax) {
    float csize = ax == 0 ? content.width : content.height, vsize = ax == 0 ? view.width : view.height;
    float cmin = ax == 0 ? content.x : content.y, vmin = ax == 0 ? view.x : view.y;
    if (csize <= vsize) {
      setAxis(out, ax, vmin > cmin ? 1.f : 0.f);
      continue;
    }
    // Content 300 wide at x = -50 in a view of 0..100 gives 50 / 200 = 0.25. Past an edge the
    // result leaves 0..1.
    setAxis(out, ax, (vmin - cmin) / (csize - vsize));
  }
  return out;
}

void ScrollRect::setNormalizedPosition(Vector2 p) {
  setNormalizedAxis(p.x, 0);
  setNormalizedAxis(p.y, 1);
}

// The inverse of normalizedPosition: 0.25 with 200 hidden puts the content's lower edge 50 below
// the view's. It writes the position directly, so a disabled axis moves too and an override of
// SetContentAnchoredPosition is not called. The velocity is cleared on both axes.
void ScrollRect::setNormalizedAxis(float value, int ax) {
  RectTransform* c = m_Content.get();
  if (!c) return;
  Rect content = contentBounds(), view = viewBounds();
  float csize = ax == 0 ? content.width : content.height, vsize = ax == 0 ? view.width : view.height;
  float cmin = ax == 0 ? content.x : content.y, vmin = ax == 0 ? view.x : view.y;
  float hidden = csize - vsize;
  float wantedMin = vmin - value * hidden;
  Vector2 position = c->anchoredPosition();
  setAxis(position, ax, axis(position, ax) + wantedMin - cmin);
  c->setAnchoredPosition(position);
  m_velocity = {};
}

Scrollbar* ScrollRect::horizontalScrollbar() const {
  return m_HorizontalScrollbar.get();
}

Scrollbar* ScrollRect::verticalScrollbar() const {
  return m_VerticalScrollbar.get();
}

void ScrollRect::setScrollbar(Scrollbar* s, int ax) {
  // Must come before the assignment, since the listener is removed from the bar still stored.
  stopListeningToScrollbar(ax);
  (ax == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar) = s;
  if (isActiveAndEnabled()) {
    listenToScrollbar(ax);
    updateScrollbars();
  }
}

void ScrollRect::listenToScrollbar(int ax) {
  Scrollbar* bar = (ax == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar).get();
  // A listener id of 0 means not listening; the check keeps a bar from being subscribed twice.
  if (!bar || m_scrollbarListeners[ax]) return;
  // The bar may outlive this view: the listener holds it weakly.
  m_scrollbarListeners[ax] = bar->onValueChanged().AddListener([self = Ref<ScrollRect>(this), ax](float v) {
    if (ScrollRect* r = self.get()) r->setNormalizedAxis(v, ax);
  });
}

void ScrollRect::stopListeningToScrollbar(int ax) {
  if (!m_scrollbarListeners[ax]) return;
  if (Scrollbar* bar = (ax == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar).get())
    bar->onValueChanged().RemoveListener(m_scrollbarListeners[ax]);
  m_scrollbarListeners[ax] = 0;
}

void ScrollRect::updateScrollbars() {
  if (!m_Content) return;
  Rect content = contentBounds(), view = viewBounds();
  Vector2 over = CalculateOffset({});
  Vector2 position = normalizedPosition();
  for (int ax = 0; ax < 2; ++ax) {
    Scrollbar* bar = (ax == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar).get();
    if (!bar) continue;
    float csize = ax == 0 ? content.width : content.height, vsize = ax == 0 ? view.width : view.height;
    // A view pulled past an edge shows less of the content: the bar shrinks by the overshoot.
    float size = csize > 0 ? std::clamp((vsize - std::abs(axis(over, ax))) / csize, 0.0f, 1.0f) : 1.0f;
    bar->setSize(size);
    // Notifying would come back through setNormalizedAxis and clear the velocity, ending any
    // glide.
    bar->SetValueWithoutNotify(axis(position, ax));
    ScrollbarVisibility shown = ax == 0 ? m_HorizontalScrollbarVisibility : m_VerticalScrollbarVisibility;
    if (shown == ScrollbarVisibility::AutoHide) {
      bool needed = csize > vsize;
      if (bar->gameObject()->activeSelf() != needed) bar->gameObject()->SetActive(needed);
    }
  }
}

}  // namespace korva
