#include "host/ui/lists/ScrollRectExtend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/scene/Reflection.h"
#include "host/Messages.h"

namespace korva::host {

ScrollRectExtend::ScrollRectExtend() : m_onAutoMoveEnd(std::make_shared<AutoMoveEndEvent>()) {}

void ScrollRectExtend::setOnAutoMoveEnd(std::shared_ptr<AutoMoveEndEvent> e) {
  m_onAutoMoveEnd = e ? std::move(e) : std::make_shared<AutoMoveEndEvent>();
}

RectTransform& ScrollRectExtend::requireContent(const char* operation) const {
  RectTransform* c = rectTransform.get();
  if (!c) throw std::runtime_error(msg::format(msg::kPagerNoContent, {operation, name()}));
  return *c;
}

void ScrollRectExtend::Start() {
  Transform* found = transform()->Find("Viewport/Content");
  rectTransform = found ? objectCast<RectTransform>(found) : nullptr;
  // A page is the view's length along the way it scrolls: its width, or its height when it scrolls only
  // vertically.
  const Rect view = objectCast<RectTransform>(transform())->rect();
  m_minMoveLength = int(vertical() && !horizontal() ? view.height : view.width);
  m_effectLength = int(double(m_minMoveLength) * 0.25);
  requireContent("set up");
}

void ScrollRectExtend::OnBeginDrag(PointerEventData& e) {
  ScrollRect::OnBeginDrag(e);
  if (m_OnDragBegin) m_OnDragBegin();
  // A drag that begins during a page move keeps the move and the position it was measured from.
  if (RectTransform* c = rectTransform.get(); c && m_bMoveComplete) mBeginDragPos = c->anchoredPosition();
}

void ScrollRectExtend::OnDrag(PointerEventData& e) {
  ScrollRect::OnDrag(e);
  if (m_OnDrag) m_OnDrag();
}

void ScrollRectExtend::OnEndDrag(PointerEventData& e) {
  ScrollRect::OnEndDrag(e);
  // Without a page length there is nothing to move; the drag's end is still reported.
  if (m_bAutoMove && m_minMoveLength >= 1) {
    RectTransform& c = requireContent("flip the page of");
    mTargetPos = pageTarget(c.anchoredPosition());
    m_bMoveComplete = false;
    // The page move carries the content from here: the drag's inertia would push it past the page.
    StopMovement();
  }
  if (m_OnDragEnd) m_OnDragEnd();
}

Vector2 ScrollRectExtend::pageTarget(Vector2 p) const {
  const Vector2 b = mBeginDragPos;
  const float page = float(m_minMoveLength), flip = float(m_effectLength);
  auto along = [&](float delta) { return delta > flip ? page : delta < -flip ? -page : 0.f; };
  // Any horizontal movement decides on the x axis alone.
  const float dx = p.x - b.x;
  Vector2 target = dx != 0 ? Vector2{b.x + along(dx), b.y} : Vector2{b.x, b.y + along(p.y - b.y)};
  // Past the first or the last page an elastic or clamped container would pull the content back before
  // it arrives: the page move ends at that end page instead.
  if (movementType() != MovementType::Unrestricted && rectTransform.get() == content()) {
    // (Offsets below a hundredth are the rounding of the bounds' corners, not an edge.)
    Vector2 back = CalculateOffset({target.x - p.x, target.y - p.y});
    if (std::abs(back.x) >= 0.01f) target.x += back.x;
    if (std::abs(back.y) >= 0.01f) target.y += back.y;
  }
  return target;
}

void ScrollRectExtend::Update() {
  if (m_bMoveComplete) return;
  RectTransform* c = rectTransform.get();
  if (!c) {
    m_bMoveComplete = true;
    return;
  }
  Vector2 p = c->anchoredPosition();
  const float step = float(std::max(1, Frame_Move_Speed));
  // x is settled before y; within a step of the target on both axes the content lands on it exactly.
  if (std::abs(p.x - mTargetPos.x) > step) {
    p.x += p.x > mTargetPos.x ? -step : step;
  } else if (std::abs(p.y - mTargetPos.y) > step) {
    p.y += p.y > mTargetPos.y ? -step : step;
  } else {
    c->setAnchoredPosition(mTargetPos);
    // What the container's spring gathered while pulling the content back would carry it off the page.
    StopMovement();
    m_bMoveComplete = true;
    m_onAutoMoveEnd->Invoke();
    return;
  }
  c->setAnchoredPosition(p);
}

void ScrollRectExtend::registerType() {
  Reflect<ScrollRectExtend>();
}

}  // namespace korva::host
