/*
 * Turns presses, drags and arrow keys into a value inside a range, and shows it through the
 * anchors of a fill and a handle. Pointer input becomes a share of the range from 0 to 1, key
 * input a step from the current value; both end in set(), which clamps, stores, redraws and then
 * notifies. A press comes before its drag, since it records the grab offset that the drag
 * subtracts.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/ui/Image.h"

namespace korva {

namespace {
// Returns a reference, so the same code reads and writes either axis: 0 is x, otherwise y.
float& at(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// Sets one axis of a rect's anchors, touching the rect only when they change.
void setAxisAnchors(RectTransform* r, int axis, float min, float max) {
  // Both anchors are copied whole, so the other axis is written back unchanged.
  Vector2 amin = r->anchorMin(), amax = r->anchorMax();
  if (at(amin, axis) == min && at(amax, axis) == max) return;
  at(amin, axis) = min;
  at(amax, axis) = max;
  r->setAnchorMin(amin);
  r->setAnchorMax(amax);
}
}  // namespace

void Slider::setFillRect(RectTransform* r) {
  m_FillRect = r;
  updateVisuals();
}

void Slider::setHandleRect(RectTransform* r) {
  m_HandleRect = r;
  updateVisuals();
}

void Slider::setDirection(Direction d) {
  m_Direction = d;
  updateVisuals();
}

void Slider::setMinValue(float v) {
  // The range changes first because set() clamps against it. The final redraw is needed even when
  // the value stays: with value 5, going from 0..10 to 4..10 moves the share from 0.5 to about
  // 0.17.
  m_MinValue = v;
  set(m_Value, true);
  updateVisuals();
}

void Slider::setMaxValue(float v) {
  m_MaxValue = v;
  set(m_Value, true);
  updateVisuals();
}

void Slider::setWholeNumbers(bool v) {
  m_WholeNumbers = v;
  set(m_Value, true);
  updateVisuals();
}

void Slider::setValue(float v) {
  set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  set(v, false);
}

float Slider::clampValue(float v) const {
  // The ends may come in either order. With whole numbers, 0.5..3.5 allows 1 to 3, while 0.2..0.8
  // holds none (1 > 0), so the value is clamped unrounded.
  float lo = std::min(m_MinValue, m_MaxValue), hi = std::max(m_MinValue, m_MaxValue);
  if (!m_WholeNumbers) return std::clamp(v, lo, hi);
  // Whole numbers stay inside the range even when its ends are not whole.
  float wlo = std::ceil(lo), whi = std::floor(hi);
  if (wlo > whi) return std::clamp(v, lo, hi);
  return std::clamp(std::round(v), wlo, whi);
}

float Slider::normalizedValue() const {
  // Equal ends would divide by zero.
  if (m_MaxValue == m_MinValue) return 0;
  return std::clamp((m_Value - m_MinValue) / (m_MaxValue - m_MinValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  setValue(m_MinValue + (m_MaxValue - m_MinValue) * v);
}

void Slider::set(float v, bool notify) {
  v = clampValue(v);
  // Compared after clamping, so pushing past an end already reached raises no event. The value and
  // visuals are updated before the event, so a listener sees the new state.
  if (v == m_Value) return;
  m_Value = v;
  updateVisuals();
  if (notify) m_OnValueChanged.Invoke(v);
}

void Slider::updateVisuals() {
  const int ax = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = m_FillRect.get()) {
    Image* image = fill->gameObject()->GetComponent<Image>();
    if (image && image->imageType() == Image::Type::Filled) {
      image->setFillAmount(n);
      setAxisAnchors(fill, ax, 0, 1);
    } else if (reversed()) {
      // Reversed, the fill grows from the far end: a share of 0.25 covers 0.75 to 1.
      setAxisAnchors(fill, ax, 1 - n, 1);
    } else {
      setAxisAnchors(fill, ax, 0, n);
    }
  }
  if (RectTransform* handle = m_HandleRect.get()) {
    float p = reversed() ? 1 - n : n;
    setAxisAnchors(handle, ax, p, p);
  }
}

RectTransform* Slider::clickRect() const {
  for (RectTransform* r : {m_HandleRect.get(), m_FillRect.get()})
    if (r)
      if (auto* parent = objectCast<RectTransform>(r->parent())) return parent;
  return objectCast<RectTransform>(gameObject()->transform());
}

void Slider::updateDrag(const PointerEventData& e) {
  RectTransform* area = clickRect();
  if (!area) return;
  Rect r = area->rect();
  const int ax = axis();
  float length = ax == 0 ? r.width : r.height;
  Vector2 local;
  if (length <= 0 || !RectTransformUtility::ScreenPointToLocalPointInRectangle(
                         area, e.position, e.pointerPressRaycast.eventCamera, local))
    return;
  // With r.x -50, length 200, pointer at 25 and grab offset 5, p is (25 - 5 + 50) / 200 = 0.35, or
  // 0.65 once reversed.
  float p = (at(local, ax) - at(m_grabOffset, ax) - (ax == 0 ? r.x : r.y)) / length;
  p = std::clamp(p, 0.0f, 1.0f);
  setNormalizedValue(reversed() ? 1 - p : p);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button != PointerButton::Left || !IsActiveAndInteractable()) return;
  m_grabOffset = {};
  RectTransform* handle = m_HandleRect.get();
  RectTransform* area = clickRect();
  const Camera* cam = e.pointerPressRaycast.eventCamera;
  Vector2 local;
  // Pressed on the handle: the value stays, and a drag keeps the pointer where it took the handle.
  if (handle && area && RectTransformUtility::RectangleContainsScreenPoint(handle, e.position, cam) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, cam, local)) {
    Rect hr = handle->rect();
    // The centre is converted into the area's space because the pointer position is measured there
    // too.
    Vector3 centre = area->InverseTransformPoint(handle->TransformPoint({hr.center().x, hr.center().y, 0}));
    m_grabOffset = {local.x - centre.x, local.y - centre.y};
    return;
  }
  updateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
  // A slider follows the pointer from the first pixel.
  e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsActiveAndInteractable()) return;
  updateDrag(e);
}

void Slider::Update() {
  Selectable::Update();
  if (!IsActiveAndInteractable() || !IsSelected()) return;
  const bool horizontal = axis() == 0;
  // Opposite keys pressed in the same frame cancel out.
  int step = int(Input::GetKeyDown(horizontal ? KeyCode::RightArrow : KeyCode::UpArrow)) -
             int(Input::GetKeyDown(horizontal ? KeyCode::LeftArrow : KeyCode::DownArrow));
  if (step == 0) return;
  // The key moves the handle its way; a reversed slider's value runs the other way.
  if (reversed()) step = -step;
  float amount = m_WholeNumbers ? 1 : (m_MaxValue - m_MinValue) * 0.1f;
  setValue(m_Value + float(step) * amount);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // A value loaded from a prefab is brought into range quietly.
  m_Value = clampValue(m_Value);
  updateVisuals();
}

}  // namespace korva
