/*
 * Keeps a UI rectangle's anchored values and its transform's local position in agreement, in both
 * directions. sync() takes in a position or parent changed from outside, while applyLayout()
 * derives the rect and local position from the anchored values and passes a changed rect on to
 * children and listeners. Setters sync first, so a directly set position is not lost, then store
 * the value and apply the layout.
 */
#include "engine/core/RectTransform.h"

namespace korva {

namespace {
int g_nextListenerId = 1;

Vector2 lerp(Vector2 a, Vector2 b, Vector2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

float& axisOf(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
}  // namespace

RectTransform::RectTransform() = default;

RectTransform* RectTransform::rectParent() const {
  return objectCast<RectTransform>(parent());
}

// Both helpers read the parent's cached rect; callers sync the parent first.
Rect RectTransform::computeRect() const {
  Vector2 size = m_sizeDelta;
  // Anchors that coincide add nothing, so the size is the size delta. Anchors 0 and 1 in a parent
  // 800 wide with a size delta of -20 give 780, and a pivot of 0.5 puts the left edge at -390.
  if (RectTransform* p = rectParent()) size += Vector2::Scale(m_anchorMax - m_anchorMin, p->m_rect.size());
  return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::anchorReference() const {
  RectTransform* p = rectParent();
  if (!p) return {};
  const Rect& r = p->m_rect;
  // The pivot picks the point between the anchors: with anchors 0 and 1, pivot 0.25 and a parent
  // spanning -400 to 400, the reference is -200.
  return r.position() + Vector2::Scale(lerp(m_anchorMin, m_anchorMax, m_pivot), r.size());
}

void RectTransform::sync() {
  // Goes up to the root first, since the steps below read the parent's cached rect.
  if (RectTransform* p = rectParent()) p->sync();
  Transform* t = parent();
  int parentId = t ? t->GetInstanceID() : 0;
  Vector2 local(localPosition());
  if (parentId != m_layoutParentId) {
    // A new parent that we were not told about yet (reparenting that keeps the world position, or a
    // parent transform replaced by a rect transform): stay where we are and re-derive the anchored
    // position against it.
    m_layoutParentId = parentId;
    Rect r = computeRect();
    if (!(r == m_rect)) {
      m_rect = r;
      // m_rect already holds the new value, so applyLayout() would see no difference; the flag
      // keeps the notification due.
      m_parentMovedRect = true;
    }
    m_anchoredPosition = local - anchorReference();
    m_appliedLocal = local;
  } else if (local != m_appliedLocal) {
    // The local or world position was set directly.
    m_anchoredPosition = local - anchorReference();
    m_appliedLocal = local;
  }
}

void RectTransform::applyLayout(bool forceNotify) {
  Rect r = computeRect();
  Vector2 local = anchorReference() + m_anchoredPosition;
  bool rectChanged = !(r == m_rect) || forceNotify || m_parentMovedRect;
  m_parentMovedRect = false;
  if (rectChanged) {
    // A child whose parent pointer changed behind its back adopts its place against the old rect first.
    for (Transform* c : children())
      if (auto* rc = objectCast<RectTransform>(c)) rc->sync();
  }
  m_rect = r;
  // Recorded before the position is written, so that a sync() triggered by setLocalPosition sees
  // the layout's own value and not an outside change.
  m_appliedLocal = local;
  Vector3 lp = localPosition();
  if (local != Vector2(lp)) setLocalPosition({local.x, local.y, lp.z});
  // Children depend on this rect but not on where it sits, so a pure move ends here.
  if (!rectChanged) return;
  // Copied because callbacks during the child layouts may change the child list.
  std::vector<Transform*> kids = children();
  for (Transform* c : kids) {
    auto* rc = objectCast<RectTransform>(c);
    if (rc && !rc->isDestroyed()) rc->applyLayout();
  }
  onRectChanged();
  // A listener may add or remove listeners; one removed during this pass is still called.
  auto listeners = m_listeners;
  for (auto& [id, fn] : listeners) fn(*this);
}

void RectTransform::onTransformChanged() {
  sync();
}

void RectTransform::onParentChanged() {
  // Unless the world position was kept (sync already adopted the parent), the anchored values stay and
  // place the rect in the new parent.
  if (RectTransform* p = rectParent()) p->sync();
  Transform* t = parent();
  // Must be set before applyLayout(), or the next sync() would take the parent as new and rederive
  // the anchored position.
  m_layoutParentId = t ? t->GetInstanceID() : 0;
  applyLayout();
}

Vector2 RectTransform::anchorMin() const {
  return m_anchorMin;
}
void RectTransform::setAnchorMin(Vector2 v) {
  sync();
  m_anchorMin = v;
  applyLayout();
}

Vector2 RectTransform::anchorMax() const {
  return m_anchorMax;
}
void RectTransform::setAnchorMax(Vector2 v) {
  sync();
  m_anchorMax = v;
  applyLayout();
}

Vector2 RectTransform::pivot() const {
  return m_pivot;
}
void RectTransform::setPivot(Vector2 v) {
  sync();
  m_pivot = v;
  applyLayout();
}

Vector2 RectTransform::sizeDelta() const {
  return m_sizeDelta;
}
void RectTransform::setSizeDelta(Vector2 v) {
  sync();
  m_sizeDelta = v;
  applyLayout();
}

Vector2 RectTransform::anchoredPosition() const {
  // Even a read must sync, as the local position may have been set directly since the last layout.
  self()->sync();
  return m_anchoredPosition;
}
void RectTransform::setAnchoredPosition(Vector2 v) {
  sync();
  m_anchoredPosition = v;
  applyLayout();
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}
void RectTransform::setAnchoredPosition3D(Vector3 v) {
  sync();
  m_anchoredPosition = Vector2(v);
  Vector3 lp = localPosition();
  // Writes z with x and y unchanged, so a sync() set off by it leaves the new anchored position
  // alone.
  if (lp.z != v.z) setLocalPosition({lp.x, lp.y, v.z});
  applyLayout();
}

Vector2 RectTransform::offsetMin() const {
  return anchoredPosition() - Vector2::Scale(m_sizeDelta, m_pivot);
}
void RectTransform::setOffsetMin(Vector2 v) {
  // Moves the lower-left corner and keeps the upper-right one in place. With size 100, pivot 0.5
  // and position 0, going from -50 to -30 gives size 80 and position 10, so the other offset stays
  // 50. offsetMin() has already synced.
  Vector2 d = v - offsetMin();
  m_sizeDelta -= d;
  m_anchoredPosition += Vector2::Scale(d, Vector2{1, 1} - m_pivot);
  applyLayout();
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(m_sizeDelta, Vector2{1, 1} - m_pivot);
}
void RectTransform::setOffsetMax(Vector2 v) {
  // The mirror case: the lower-left corner stays. From the same start, going from 50 to 70 gives
  // size 120 and position 10.
  Vector2 d = v - offsetMax();
  m_sizeDelta += d;
  m_anchoredPosition += Vector2::Scale(d, m_pivot);
  applyLayout();
}

Rect RectTransform::rect() const {
  self()->sync();
  return m_rect;
}

void RectTransform::GetLocalCorners(std::array<Vector3, 4>& corners) const {
  Rect r = rect();
  corners = {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
             Vector3{r.xMax(), r.yMin(), 0}};
}

void RectTransform::GetWorldCorners(std::array<Vector3, 4>& corners) const {
  GetLocalCorners(corners);
  Matrix4x4 m = localToWorldMatrix();
  for (Vector3& c : corners) c = m.MultiplyPoint(c);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  sync();
  int a = static_cast<int>(axis);
  float parentSize = 0;
  if (RectTransform* p = rectParent()) {
    Vector2 s = p->m_rect.size();
    parentSize = axisOf(s, a);
  }
  float span = axisOf(m_anchorMax, a) - axisOf(m_anchorMin, a);
  // Takes off the part the anchors supply: for size 300 in a parent of 800 with anchors 0.25 and
  // 0.75, the size delta becomes -100. Without a parent rect it is the size itself.
  axisOf(m_sizeDelta, a) = size - parentSize * span;
  applyLayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  sync();
  int a = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
  bool farEdge = edge == Edge::Top || edge == Edge::Right;
  float anchor = farEdge ? 1.f : 0.f;
  axisOf(m_anchorMin, a) = anchor;
  // With both anchors on the edge, the parent's size adds nothing along this axis, so the size
  // delta can hold the size directly.
  axisOf(m_anchorMax, a) = anchor;
  axisOf(m_sizeDelta, a) = size;
  float p = axisOf(m_pivot, a);
  // The position is that of the pivot, measured from the edge. For inset 10, size 100 and pivot
  // 0.5 it is 60 from the left edge and -60 from the right.
  axisOf(m_anchoredPosition, a) = farEdge ? -inset - size * (1 - p) : inset + size * p;
  applyLayout();
}

void RectTransform::ForceUpdateRectTransforms() {
  sync();
  applyLayout();
}

int RectTransform::addRectChangedListener(RectListener listener) {
  int id = g_nextListenerId++;
  m_listeners.emplace_back(id, std::move(listener));
  return id;
}

void RectTransform::removeRectChangedListener(int id) {
  std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

}  // namespace korva
