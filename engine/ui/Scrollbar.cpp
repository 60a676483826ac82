/*
 * Turns presses, held presses and drags on a track into a value from 0 to 1, and shows it by
 * moving the handle's anchors. A left press beside the handle pages at once and arms a repeat that
 * Update() carries on; a press on the handle stores the grab offset that OnDrag() subtracts. Both
 * paths end in set(), which snaps the value, drops it if unchanged, redraws, then notifies.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

namespace korva {

namespace {
float at(Vector2 v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float at(Vector3 v, int axis) {
  return axis == 0 ? v.x : v.y;
}
}  // namespace

void Scrollbar::setHandleRect(RectTransform* r) {
  m_HandleRect = r;
  updateVisuals();
}

void Scrollbar::setDirection(Direction d) {
  m_Direction = d;
  updateVisuals();
}

void Scrollbar::setValue(float v) {
  set(v, true);
}

void Scrollbar::SetValueWithoutNotify(float v) {
  set(v, false);
}

void Scrollbar::setSize(float s) {
  s = std::clamp(s, 0.0f, 1.0f);
  if (s == m_Size) return;
  m_Size = s;
  updateVisuals();
}

void Scrollbar::setNumberOfSteps(int n) {
  m_NumberOfSteps = std::max(0, n);
  set(m_Value, true);
}

float Scrollbar::snap(float v) const {
  v = std::clamp(v, 0.0f, 1.0f);
  if (m_NumberOfSteps > 1) {
    // n positions leave n - 1 gaps: with 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. Counts of 0
    // and 1 skip this, which also avoids dividing by zero.
    float steps = float(m_NumberOfSteps - 1);
    v = std::round(v * steps) / steps;
  }
  return v;
}

void Scrollbar::set(float v, bool notify) {
  v = snap(v);
  // Compared after snapping, so a move within one step raises nothing, and a listener that sets
  // the same value again stops here.
  if (v == m_Value) return;
  m_Value = v;
  updateVisuals();
  if (notify) m_OnValueChanged.Invoke(v);
}

void Scrollbar::updateVisuals() {
  RectTransform* handle = m_HandleRect.get();
  if (!handle) return;
  const int ax = axis();
  // The start runs over the part of the track the handle leaves free: size 0.2 and value 0.5 span
  // 0.4 to 0.6; reversed, value 0.25 starts at 0.8 * 0.75 = 0.6.
  float start = (1 - m_Size) * (reversed() ? 1 - m_Value : m_Value);
  Vector2 amin = handle->anchorMin(), amax = handle->anchorMax();
  (ax == 0 ? amin.x : amin.y) = start;
  (ax == 0 ? amax.x : amax.y) = start + m_Size;
  if (amin != handle->anchorMin()) handle->setAnchorMin(amin);
  if (amax != handle->anchorMax()) handle->setAnchorMax(amax);
}

RectTransform* Scrollbar::track() const {
  if (RectTransform* h = m_HandleRect.get())
    if (auto* parent = objectCast<RectTransform>(h->parent())) return parent;
  return objectCast<RectTransform>(gameObject()->transform());
}

bool Scrollbar::pointerInTrack(const PointerEventData& e, Vector2& local) const {
  RectTransform* t = track();
  return t && RectTransformUtility::ScreenPointToLocalPointInRectangle(
                  t, e.position, e.pointerPressRaycast.eventCamera, local);
}

// Needs a handle and a track, which the callers check first. Sorting the two corners keeps min
// below max when the handle is flipped against the track.
void Scrollbar::handleSpan(float& min, float& max) const {
  RectTransform* t = track();
  std::array<Vector3, 4> corners;
  m_HandleRect->GetWorldCorners(corners);
  const int ax = axis();
  float a = at(t->InverseTransformPoint(corners[0]), ax), b = at(t->InverseTransformPoint(corners[2]), ax);
  min = std::min(a, b);
  max = std::max(a, b);
}

// A press held on the track pages again after this delay, then at this interval.
constexpr double kRepeatDelay = 0.4, kRepeatInterval = 0.1;

bool Scrollbar::pageToward(Vector2 local) {
  float hmin, hmax;
  handleSpan(hmin, hmax);
  float p = at(local, axis());
  if (p >= hmin && p <= hmax) return false;
  // One page is the handle's size, and at least one step.
  float page = m_Size;
  // With size 0.1 and 5 steps, a page from 0 would snap back to 0; a full step of 0.25 moves it.
  if (m_NumberOfSteps > 1) page = std::max(page, 1.0f / float(m_NumberOfSteps - 1));
  bool towardEnd = (p > hmax) != reversed();
  setValue(m_Value + (towardEnd ? page : -page));
  return true;
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  m_grabOffset = {};
  m_pagingPointer = -1;
  Vector2 local;
  if (e.button != PointerButton::Left || !IsActiveAndInteractable() || !m_HandleRect ||
      !pointerInTrack(e, local))
    return;
  if (pageToward(local)) {
    m_pagingPointer = e.pointerId;
    m_nextPage = Time::unscaledTime() + kRepeatDelay;
    return;
  }
  // On the handle: a drag keeps the pointer where it took the handle.
  float hmin, hmax;
  handleSpan(hmin, hmax);
  (axis() == 0 ? m_grabOffset.x : m_grabOffset.y) = at(local, axis()) - (hmin + hmax) / 2;
}

void Scrollbar::OnPointerUp(PointerEventData& e) {
  m_pagingPointer = -1;
  Selectable::OnPointerUp(e);
}

void Scrollbar::Update() {
  Selectable::Update();
  if (m_pagingPointer < 0 || m_dragging || Time::unscaledTime() < m_nextPage) return;
  const PointerEventData* e = EventSystem::pointer(m_pagingPointer);
  Vector2 local;
  // The handle reached the pointer: the paging ends.
  if (!e || !IsActiveAndInteractable() || !m_HandleRect || !pointerInTrack(*e, local) || !pageToward(local)) {
    m_pagingPointer = -1;
    return;
  }
  // Counted from the planned time, not from now, so late frames don't slow the pace.
  m_nextPage += kRepeatInterval;
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
  m_pagingPointer = -1;
  m_dragging = e.button == PointerButton::Left && IsActiveAndInteractable() && m_HandleRect;
}

void Scrollbar::OnDrag(PointerEventData& e) {
  Vector2 local;
  if (!m_dragging || !IsActiveAndInteractable() || !m_HandleRect || !pointerInTrack(e, local)) return;
  const int ax = axis();
  Rect r = track()->rect();
  float length = ax == 0 ? r.width : r.height;
  float handleLength = length * m_Size;
  float travel = length - handleLength;
  // Zero when the handle fills the track, which would divide by zero below.
  if (travel <= 0) return;
  // On a track from 0 to 200 with size 0.2, the handle is 40 and the travel 160; a pointer at 110
  // that took the handle 10 past its centre gives 80 / 160 = 0.5.
  float start = at(local, ax) - at(m_grabOffset, ax) - handleLength / 2 - (ax == 0 ? r.x : r.y);
  float v = std::clamp(start / travel, 0.0f, 1.0f);
  setValue(reversed() ? 1 - v : v);
}

void Scrollbar::OnEndDrag(PointerEventData&) {
  m_dragging = false;
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  // The fields are public and may have been set directly, so they are brought into range here,
  // without raising the event.
  m_Size = std::clamp(m_Size, 0.0f, 1.0f);
  m_Value = snap(m_Value);
  updateVisuals();
}

void Scrollbar::OnDisable() {
  m_dragging = false;
  m_pagingPointer = -1;
  Selectable::OnDisable();
}

}  // namespace korva
