#include "host/ui/lists/CInfinityLoopComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "host/Messages.h"

namespace korva::host {

namespace {

// Edges are compared at a hundredth of a unit, so that a cell whose edge sits on the view's edge up to
// float noise counts as being on it.
float round2(float v) {
  return float(std::round(double(v) * 100) / 100);
}

struct Edges {
  float left, right, bottom, top;
};

// A rect's edges in the space of the view (worldToView: the view's world-to-local matrix).
Edges edgesIn(const RectTransform& rt, const Matrix4x4& worldToView) {
  std::array<Vector3, 4> c;
  rt.GetWorldCorners(c);
  Vector3 a = worldToView.MultiplyPoint(c[0]), b = worldToView.MultiplyPoint(c[2]);
  return {round2(std::min(a.x, b.x)), round2(std::max(a.x, b.x)), round2(std::min(a.y, b.y)),
          round2(std::max(a.y, b.y))};
}

// A cell's top-left corner in its anchored coordinates. The layout keeps each cell's pivot, so the
// anchored position is the top-left corner only for a pivot of (0, 1).
Vector2 topLeft(const RectTransform& rt) {
  Vector2 ap = rt.anchoredPosition(), pivot = rt.pivot();
  Rect r = rt.rect();
  return {ap.x - r.width * pivot.x, ap.y + r.height * (1 - pivot.y)};
}

void placeTopLeft(RectTransform& rt, Vector2 corner) {
  Vector2 pivot = rt.pivot();
  Rect r = rt.rect();
  rt.setAnchoredPosition({corner.x + r.width * pivot.x, corner.y - r.height * (1 - pivot.y)});
}

UIntList identityList(int n) {
  auto list = std::make_shared<std::vector<unsigned>>(size_t(std::max(0, n)));
  for (int i = 0; i < n; ++i) (*list)[size_t(i)] = unsigned(i);
  return list;
}

}  // namespace

CInfinityLoopComponent::CInfinityLoopComponent()
    : m_onDragMove(std::make_shared<DragMoveEvent>()),
      m_onAutoMoveTo(std::make_shared<AutoMoveToEvent>()),
      m_arrRealIndex(std::make_shared<std::vector<unsigned>>()) {}

void CInfinityLoopComponent::setOnDragMove(std::shared_ptr<DragMoveEvent> e) {
  m_onDragMove = e ? std::move(e) : std::make_shared<DragMoveEvent>();
}

void CInfinityLoopComponent::setOnAutoMoveTo(std::shared_ptr<AutoMoveToEvent> e) {
  m_onAutoMoveTo = e ? std::move(e) : std::make_shared<AutoMoveToEvent>();
}

RectTransform& CInfinityLoopComponent::content() const {
  return *objectCast<RectTransform>(transform());
}

bool CInfinityLoopComponent::vertical() const {
  GridLayoutGroup* g = mGridLayoutGroup.get();
  return g && g->constraint() == GridLayoutGroup::Constraint::FixedColumnCount;
}

int CInfinityLoopComponent::constraintCount() const {
  GridLayoutGroup* g = mGridLayoutGroup.get();
  return g ? std::max(1, g->constraintCount()) : 1;
}

float CInfinityLoopComponent::slot() const {
  GridLayoutGroup* g = mGridLayoutGroup.get();
  if (!g) return 0;
  return vertical() ? g->cellSize().y + g->spacing().y : g->cellSize().x + g->spacing().x;
}

void CInfinityLoopComponent::setContentLength(float length) {
  RectTransform& rt = content();
  Vector2 size = rt.sizeDelta();
  (vertical() ? size.y : size.x) = length;
  rt.setSizeDelta(size);
}

void CInfinityLoopComponent::setChildrenActive(int count) {
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (RectTransform* cell = mChildren[i].get()) cell->gameObject()->SetActive(int(i) < count);
}

void CInfinityLoopComponent::Start() {
  InitChildren();
}

void CInfinityLoopComponent::OnDestroy() {
  if (ScrollRect* scroll = mScrollRect.get(); scroll && m_scrollListener)
    scroll->onValueChanged().RemoveListener(m_scrollListener);
  m_scrollListener = 0;
}

void CInfinityLoopComponent::InitChildren() {
  if (m_bHasInit) return;
  RectTransform& rt = content();
  auto fail = [&](const char* what) {
    return std::runtime_error(msg::format(msg::kLoopSetUp, {name(), what}));
  };
  Transform* parent = rt.parent();
  Transform* grand = parent ? parent->parent() : nullptr;
  ScrollRect* scroll = grand ? grand->GetComponent<ScrollRect>() : nullptr;
  if (!scroll) throw fail("its parent's parent has no ScrollRect");
  auto* grid = GetComponent<GridLayoutGroup>();
  if (!grid) throw fail("it has no GridLayoutGroup");
  auto* fitter = GetComponent<ContentSizeFitter>();
  if (!fitter) throw fail("it has no ContentSizeFitter");
  mScrollRect = scroll;
  m_scrollListener =
      scroll->onValueChanged().AddListener([self = Ref<CInfinityLoopComponent>(this)](Vector2) {
        if (CInfinityLoopComponent* c = self.get()) c->UpdateChildren();
      });
  mRectTransform = &rt;
  mGridLayoutGroup = grid;
  mContentSizeFitter = fitter;
  m_nMinAmount = rt.childCount();
  // Every cell takes part. The grid lays them out once more before it stops, so the cells stand where it
  // puts them even when set-up runs before the frame's first layout pass.
  for (Transform* child : rt.children()) child->gameObject()->SetActive(true);
  if (grid->isActiveAndEnabled()) LayoutRebuilder::ForceRebuildLayoutImmediate(&rt);
  grid->setEnabled(false);
  fitter->setEnabled(false);

  mScrollContentPos = rt.anchoredPosition();
  // A little longer than the view along the list and a cell across it.
  const Rect view = objectCast<RectTransform>(scroll->transform())->rect();
  const Vector2 cell = grid->cellSize(), spacing = grid->spacing();
  Vector2 size = vertical() ? Vector2{cell.x + spacing.x + 0.1f, view.height + spacing.y + 0.1f}
                            : Vector2{view.width + spacing.x + 0.1f, cell.y + spacing.y + 0.1f};
  rt.setSizeDelta(size);
  mScrollContentSize = size;

  mChildren.clear();
  mChildsAnchoredPosition.clear();
  mChildsSiblingIndex.clear();
  for (int i = 0; i < m_nMinAmount; ++i) {
    auto* child = objectCast<RectTransform>(rt.GetChild(i));
    if (!child) continue;
    mChildsSiblingIndex[child->GetInstanceID()] = int(mChildren.size());
    mChildsAnchoredPosition.push_back(child->anchoredPosition());
    mChildren.emplace_back(child);
  }
  m_arrRealIndex = identityList(m_nMinAmount);
  mStartPosition = rt.anchoredPosition();
  m_bHasInit = true;
  m_nRealIndex = int(mChildren.size()) - 1;
  setChildrenActive(m_nAmount);
  const int missing = (m_nMinAmount - m_nAmount) / constraintCount();
  if (missing >= 1) setContentLength((vertical() ? size.y : size.x) - slot() * float(missing));
}

void CInfinityLoopComponent::readLine() {
  m_line.clear();
  for (Transform* child : transform()->children())
    if (auto* rt = objectCast<RectTransform>(child)) m_line.push_back({rt, topLeft(*rt)});
}

int CInfinityLoopComponent::pick(int axis, bool largest) const {
  int best = -1;
  float bestValue = 0;
  for (size_t i = 0; i < m_line.size(); ++i) {
    float v = axis == 0 ? m_line[i].corner.x : m_line[i].corner.y;
    if (best < 0 || (largest ? v > bestValue : v < bestValue)) {
      best = int(i);
      bestValue = v;
    }
  }
  return best;
}

RectTransform* CInfinityLoopComponent::extreme(int axis, bool largest) {
  readLine();
  int i = pick(axis, largest);
  return i < 0 ? nullptr : m_line[size_t(i)].rect;
}

RectTransform* CInfinityLoopComponent::GetMostUpTransForm() {
  return extreme(1, true);
}

RectTransform* CInfinityLoopComponent::GetMostDownTransForm() {
  return extreme(1, false);
}

RectTransform* CInfinityLoopComponent::GetMostLeftTransForm() {
  return extreme(0, false);
}

RectTransform* CInfinityLoopComponent::GetMostRightTransForm() {
  return extreme(0, true);
}

void CInfinityLoopComponent::UpdateChildrenCallback(int uiIndex, int index) {
  m_onDragMove->Invoke(uiIndex, index);
}

void CInfinityLoopComponent::UpdateChildren() {
  if (!m_bHasInit) return;
  RectTransform& rt = content();
  ScrollRect* scroll = mScrollRect.get();
  if (!scroll || rt.childCount() < m_nMinAmount) return;
  const Vector2 p = rt.anchoredPosition();
  const float d = vertical() ? p.y - mStartPosition.y : p.x - mStartPosition.x;
  const Matrix4x4 worldToView = scroll->transform()->worldToLocalMatrix();
  const unsigned resets = m_resets;
  readLine();
  // A fast scroll passes several slots in one change: every cell that left the view moves now, so the
  // line is whole wherever scrolling stops.
  for (;;) {
    Step step = recycleOne(d, worldToView);
    if (step == Step::NoCell) return;
    // A listener that reset the list (SetAmount, AutoMoveTo) set the start position itself.
    if (m_resets != resets) return;
    if (step == Step::Done) break;
  }
  mStartPosition = p;
}

CInfinityLoopComponent::Step CInfinityLoopComponent::recycleOne(float d, const Matrix4x4& worldToView) {
  const bool vert = vertical();
  const int cells = int(mChildren.size());
  const bool forward = vert ? d > 0 : d < 0;
  const bool backward = vert ? d <= 0 : d > 0;
  if (forward ? m_nRealIndex >= m_nAmount - 1 : !backward || m_nRealIndex + 1 <= cells) return Step::Done;

  const int firstAt = vert ? pick(1, true) : pick(0, false);
  const int lastAt = vert ? pick(1, false) : pick(0, true);
  if (firstAt < 0 || lastAt < 0) return Step::NoCell;
  LineCell& moving = m_line[size_t(forward ? firstAt : lastAt)];
  auto record = mChildsSiblingIndex.find(moving.rect->GetInstanceID());
  if (record == mChildsSiblingIndex.end()) return Step::NoCell;

  const Rect view = objectCast<RectTransform>(mScrollRect->transform())->rect();
  const Vector2 cell = mGridLayoutGroup->cellSize(), spacing = mGridLayoutGroup->spacing();
  const Edges e = edgesIn(*moving.rect, worldToView);
  const Vector2 first = m_line[size_t(firstAt)].corner, last = m_line[size_t(lastAt)].corner;
  const int uiIndex = record->second;
  int item;
  if (forward) {
    // The first cell left the view at its top (left) edge: it follows the last one.
    if (vert ? e.bottom < round2(view.yMax()) : e.right > round2(view.xMin())) return Step::Done;
    moving.corner =
        vert ? Vector2{first.x, last.y - cell.y - spacing.y} : Vector2{last.x + cell.x + spacing.x, first.y};
    placeTopLeft(*moving.rect, moving.corner);
    item = ++m_nRealIndex;
  } else {
    // The last cell is a spacing beyond the view's bottom (right) edge: it goes before the first one.
    if (vert ? e.top >= round2(view.yMin() - spacing.y) : e.left < round2(view.xMax() + spacing.x))
      return Step::Done;
    moving.corner =
        vert ? Vector2{last.x, first.y + cell.y + spacing.y} : Vector2{first.x - cell.x - spacing.x, last.y};
    placeTopLeft(*moving.rect, moving.corner);
    moving.rect->gameObject()->SetActive(true);
    item = m_nRealIndex - cells;
    m_nRealIndex -= constraintCount();
  }
  (*m_arrRealIndex)[size_t(uiIndex)] = unsigned(item);
  // A listener that moves cells itself makes the line read again.
  const uint64_t changes = Transform::changeCount();
  UpdateChildrenCallback(uiIndex, item);
  if (Transform::changeCount() != changes) readLine();
  return Step::Moved;
}

void CInfinityLoopComponent::SetAmount(int count) {
  if (count < 0)
    throw std::runtime_error(msg::format(msg::kLoopNegativeCount, {name(), std::to_string(count)}));
  InitChildren();
  if (m_nAmount > count || m_nAmount < m_nMinAmount) {
    Clear();
    setChildrenActive(count);
  }
  m_nAmount = count;
  const int missing = (m_nMinAmount - count) / constraintCount();
  const Rect view = objectCast<RectTransform>(mScrollRect->transform())->rect();
  // Fewer items than cells: the content fills the view and does not scroll.
  if (missing >= 1)
    setContentLength(vertical() ? view.height : view.width);
  else
    setContentLength(slot() * float(count));
  mScrollContentSize = content().sizeDelta();
}

void CInfinityLoopComponent::Clear() {
  RectTransform& rt = content();
  ++m_resets;
  // The view's inertia would carry the content away from where the reset (or a jump) puts it.
  if (ScrollRect* scroll = mScrollRect.get()) scroll->StopMovement();
  rt.setAnchoredPosition(mScrollContentPos);
  mStartPosition = mScrollContentPos;
  rt.setSizeDelta(mScrollContentSize);
  m_nRealIndex = int(mChildren.size()) - 1;
  m_arrRealIndex = identityList(rt.childCount());
  for (Transform* child : rt.children()) {
    auto* cell = objectCast<RectTransform>(child);
    if (!cell) continue;
    auto record = mChildsSiblingIndex.find(cell->GetInstanceID());
    if (record == mChildsSiblingIndex.end()) {
      Log::error(std::string(msg::kLoopNoRecord) + cell->name());
      continue;
    }
    cell->setAnchoredPosition(mChildsAnchoredPosition[size_t(record->second)]);
  }
}

void CInfinityLoopComponent::AutoMoveTo(int index) {
  InitChildren();
  Clear();
  const int cells = int(mChildren.size());
  const int k = std::max(0, std::min(index, m_nAmount - m_nMinAmount + 1));
  m_nRealIndex = cells - 1 + k < m_nAmount ? cells - 1 + k : m_nAmount - 1;
  // With the largest jump the view ends at the last item; the extra cell waits one slot before the first.
  const int shift = cells - 1 + k == m_nAmount ? k - 1 : k;
  const float slotLength = slot();
  const bool vert = vertical();
  if (m_nMinAmount > 0) {
    const int rounds = shift / m_nMinAmount, rest = shift % m_nMinAmount;
    for (int i = 0; i < m_nMinAmount && i < cells; ++i) {
      RectTransform* cell = mChildren[size_t(i)].get();
      const int e = i < rest ? rounds + 1 : rounds;
      if (size_t(i) < m_arrRealIndex->size()) (*m_arrRealIndex)[size_t(i)] += unsigned(e * m_nMinAmount);
      if (!cell || e == 0) continue;
      const float by = slotLength * float(m_nMinAmount * e);
      Vector2 ap = cell->anchoredPosition();
      cell->setAnchoredPosition(vert ? Vector2{ap.x, ap.y - by} : Vector2{ap.x + by, ap.y});
    }
  }
  RectTransform& rt = content();
  Vector2 p = rt.anchoredPosition();
  const float by = slotLength * float(k);
  rt.setAnchoredPosition(vert ? Vector2{p.x, p.y + by} : Vector2{p.x - by, p.y});
  mStartPosition = rt.anchoredPosition();
  m_onAutoMoveTo->Invoke(m_arrRealIndex);
}

void CInfinityLoopComponent::registerType() {
  Reflect<CInfinityLoopComponent>();
}

}  // namespace korva::host
