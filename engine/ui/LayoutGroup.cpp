/*
 * Arranges the children of layout groups in a row, a column or a grid, and optionally resizes a
 * group to fit its content. Enabled groups sit in a shared registry and are marked dirty by rect
 * changes, child count changes or settings. RebuildDirty collects the dirty ones, rebuilds the
 * deepest first and runs each group's fitter straight after it. Rebuild must precede Fit, since
 * the fitter reads the preferred size that Rebuild stored. A shared flag keeps rects written by
 * the layout from marking groups dirty again.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
struct Registry {
  // Weak: an engine reset destroys groups without disabling them first.
  std::vector<Ref<LayoutGroup>> groups;
  int rebuilt = 0;
  // True while layout code is writing rects; the listeners added in OnEnable then ignore the
  // change.
  bool rebuilding = false;
};
Registry& reg() {
  static Registry r;
  return r;
}

// Counts the transform itself, so a root has depth 1 and null has 0.
int depthOf(const Transform* t) {
  int d = 0;
  for (; t; t = t->parent()) ++d;
  return d;
}

RectTransform* rectOf(const Component* c) {
  return objectCast<RectTransform>(c->gameObject()->transform());
}
}  // namespace

void LayoutGroup::SetDirty() {
  m_dirty = true;
}

void LayoutGroup::OnEnable() {
  LayoutRebuilder::add(this);
  if (RectTransform* rt = rectOf(this))
    m_listener = rt->addRectChangedListener([this](RectTransform&) {
      // Without this test, a group resized by a layout pass would be marked dirty by that very
      // pass.
      if (!reg().rebuilding) SetDirty();
    });
  SetDirty();
}

void LayoutGroup::OnDisable() {
  LayoutRebuilder::remove(this);
  if (RectTransform* rt = rectOf(this); rt && m_listener) rt->removeRectChangedListener(m_listener);
  // Zero means no listener is held, so a second call has nothing to remove.
  m_listener = 0;
}

// Keeps sibling order, which is the order of placement. Inactive children are left out and take up
// no space.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* child : gameObject()->transform()->children())
    if (auto* rt = objectCast<RectTransform>(child); rt && rt->gameObject()->activeInHierarchy())
      out.push_back(rt);
  return out;
}

float LayoutGroup::alignment(int axis) const {
  // The value counts in threes, row by row. For example, 5 gives 5 % 3 = 2, or 1.0 across, and 5 /
  // 3 = 1, or 0.5 down.
  int a = static_cast<int>(m_ChildAlignment);
  return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

// Takes x and y as the distance of the child's top-left corner from the parent's, with y growing
// downward. Both anchors sit on one point, so the size delta is the size itself. At x 10, y 20
// with size 100 by 40 and a centred pivot, the anchored position is (60, -40).
void LayoutGroup::place(RectTransform* child, float x, float y, Vector2 size) const {
  child->setAnchorMin({0, 1});
  child->setAnchorMax({0, 1});
  child->setSizeDelta(size);
  Vector2 pivot = child->pivot();
  child->setAnchoredPosition({x + size.x * pivot.x, -(y + size.y * (1 - pivot.y))});
}

void LayoutGroup::Rebuild() {
  RectTransform* rt = rectOf(this);
  if (!rt) return;
  std::vector<RectTransform*> children = rectChildren();
  // Counts inactive children too, because RebuildDirty compares it with the same raw count.
  m_childCount = gameObject()->transform()->childCount();
  // The earlier value is put back instead of false, so a rebuild nested in another leaves the flag
  // raised.
  bool outer = reg().rebuilding;
  reg().rebuilding = true;
  m_preferred = arrange(children, rt->rect());
  reg().rebuilding = outer;
  m_dirty = false;
}

Vector2 HorizontalOrVerticalLayoutGroup::arrangeAlong(const std::vector<RectTransform*>& children, Rect area,
                                                      int axis) {
  const RectOffset& p = padding();
  const float innerMain =
      axis == 0 ? area.width - float(p.left + p.right) : area.height - float(p.top + p.bottom);
  const float innerCross =
      axis == 0 ? area.height - float(p.top + p.bottom) : area.width - float(p.left + p.right);
  const bool controlMain = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
  const bool controlCross = axis == 0 ? m_ChildControlHeight : m_ChildControlWidth;
  const float n = float(children.size());
  std::vector<Vector2> sizes;
  float needMain = 0, needCross = 0;
  for (RectTransform* c : children) {
    Rect r = c->rect();
    Vector2 s{r.width, r.height};
    // Controlled children share what the spacing leaves: 320 units, three children and spacing 10
    // give (320 - 20) / 3 = 100 each.
    if (controlMain) (axis == 0 ? s.x : s.y) = n > 0 ? (innerMain - m_Spacing * (n - 1)) / n : 0;
    if (controlCross) (axis == 0 ? s.y : s.x) = innerCross;
    sizes.push_back(s);
    needMain += axis == 0 ? s.x : s.y;
    needCross = std::max(needCross, axis == 0 ? s.y : s.x);
  }
  if (n > 1) needMain += m_Spacing * (n - 1);
  // Negative when the children overflow: 100 units of room, 140 needed and alignment 0.5 start at
  // -20, spilling equally at both ends.
  float at = (innerMain - needMain) * alignment(axis);
  for (size_t i = 0; i < children.size(); ++i) {
    Vector2 s = sizes[i];
    float cross = (innerCross - (axis == 0 ? s.y : s.x)) * alignment(1 - axis);
    if (axis == 0)
      place(children[i], float(p.left) + at, float(p.top) + cross, s);
    else
      place(children[i], float(p.left) + cross, float(p.top) + at, s);
    at += (axis == 0 ? s.x : s.y) + m_Spacing;
  }
  float w = axis == 0 ? needMain : needCross, h = axis == 0 ? needCross : needMain;
  // Padding is added back so that a fitter can use the result directly as the group's outer size.
  return {w + float(p.left + p.right), h + float(p.top + p.bottom)};
}

Vector2 GridLayoutGroup::arrange(const std::vector<RectTransform*>& children, Rect area) {
  const RectOffset& p = padding();
  const int n = int(children.size());
  const float innerW = area.width - float(p.left + p.right), innerH = area.height - float(p.top + p.bottom);
  int cols = 1, rows = 1;
  if (m_Constraint == Constraint::FixedColumnCount) {
    cols = m_ConstraintCount;
    // Division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
    rows = std::max(1, (n + cols - 1) / cols);
  } else if (m_Constraint == Constraint::FixedRowCount) {
    rows = m_ConstraintCount;
    cols = std::max(1, (n + rows - 1) / rows);
  } else if (m_StartAxis == Axis::Horizontal) {
    // The last cell has no spacing after it, so one spacing is added to the width before dividing.
    // Cells of 100 with spacing 10 in 320 units give 330 / 110 = 3 columns; the small addition
    // keeps rounding error from losing one.
    cols = std::max(1, int(std::floor((innerW + m_Spacing.x + 0.001f) / (m_CellSize.x + m_Spacing.x))));
    rows = std::max(1, (n + cols - 1) / cols);
  } else {
    rows = std::max(1, int(std::floor((innerH + m_Spacing.y + 0.001f) / (m_CellSize.y + m_Spacing.y))));
    cols = std::max(1, (n + rows - 1) / rows);
  }
  // The cells actually used along each axis decide the block's size and its alignment.
  int usedCols = m_StartAxis == Axis::Horizontal ? std::clamp(cols, 1, std::max(1, n))
                                                 : std::max(1, (n + rows - 1) / rows);
  int usedRows = m_StartAxis == Axis::Horizontal ? std::max(1, (n + cols - 1) / cols)
                                                 : std::clamp(rows, 1, std::max(1, n));
  Vector2 block{float(usedCols) * m_CellSize.x + float(usedCols - 1) * m_Spacing.x,
                float(usedRows) * m_CellSize.y + float(usedRows - 1) * m_Spacing.y};
  float x0 = float(p.left) + (innerW - block.x) * alignment(0);
  float y0 = float(p.top) + (innerH - block.y) * alignment(1);
  const bool right = m_StartCorner == Corner::UpperRight || m_StartCorner == Corner::LowerRight;
  const bool lower = m_StartCorner == Corner::LowerLeft || m_StartCorner == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int col = m_StartAxis == Axis::Horizontal ? i % cols : i / rows;
    int row = m_StartAxis == Axis::Horizontal ? i / cols : i % rows;
    // Mirrors within the used columns, not the available ones, so the block stays where alignment
    // put it. With 3 used columns, column 0 becomes 2.
    if (right) col = usedCols - 1 - col;
    if (lower) row = usedRows - 1 - row;
    place(children[size_t(i)], x0 + float(col) * (m_CellSize.x + m_Spacing.x),
          y0 + float(row) * (m_CellSize.y + m_Spacing.y), m_CellSize);
  }
  return {block.x + float(p.left + p.right), block.y + float(p.top + p.bottom)};
}

// Only marks the group dirty; the new mode takes effect when RebuildDirty next rebuilds the group
// and calls Fit.
void ContentSizeFitter::setHorizontalFit(FitMode m) {
  m_HorizontalFit = m;
  if (auto* g = gameObject()->GetComponent<LayoutGroup>()) g->SetDirty();
}

void ContentSizeFitter::setVerticalFit(FitMode m) {
  m_VerticalFit = m;
  if (auto* g = gameObject()->GetComponent<LayoutGroup>()) g->SetDirty();
}

void ContentSizeFitter::Fit() {
  auto* g = gameObject()->GetComponent<LayoutGroup>();
  RectTransform* rt = rectOf(this);
  if (!g || !rt || !isActiveAndEnabled()) return;
  Vector2 size = rt->sizeDelta();
  if (m_HorizontalFit != FitMode::Unconstrained) size.x = g->preferredSize().x;
  if (m_VerticalFit != FitMode::Unconstrained) size.y = g->preferredSize().y;
  // An unchanged size skips the second arrangement below.
  if (size != rt->sizeDelta()) {
    bool outer = reg().rebuilding;
    reg().rebuilding = true;
    rt->setSizeDelta(size);
    reg().rebuilding = outer;
    // The children are placed from the top-left corner, which moved with the new size.
    g->Rebuild();
  }
}

void LayoutRebuilder::add(LayoutGroup* g) {
  auto& v = reg().groups;
  for (auto& r : v)
    if (r.get() == g) return;
  v.push_back(g);
}

// Also drops entries whose group no longer exists.
void LayoutRebuilder::remove(LayoutGroup* g) {
  std::erase_if(reg().groups, [g](const Ref<LayoutGroup>& r) { return !r || r.get() == g; });
}

void LayoutRebuilder::RebuildDirty() {
  Registry& r = reg();
  r.rebuilt = 0;
  std::vector<LayoutGroup*> dirty;
  // Must come before the loop, which uses each reference without a null check.
  std::erase_if(r.groups, [](const Ref<LayoutGroup>& g) { return !g; });
  for (auto& ref : r.groups) {
    LayoutGroup* g = ref.get();
    // A child added or removed changes the layout; the count is the only thing a clean frame reads.
    if (g->gameObject()->transform()->childCount() != g->m_childCount) g->m_dirty = true;
    if (g->m_dirty) dirty.push_back(g);
  }
  if (dirty.empty()) return;
  // Inner groups first, so an outer group sees their fitted sizes.
  std::stable_sort(dirty.begin(), dirty.end(), [](LayoutGroup* a, LayoutGroup* b) {
    // Groups of equal depth keep their registry order because the sort is stable.
    return depthOf(a->gameObject()->transform()) > depthOf(b->gameObject()->transform());
  });
  for (LayoutGroup* g : dirty) {
    g->Rebuild();
    if (auto* fitter = g->gameObject()->GetComponent<ContentSizeFitter>()) fitter->Fit();
    ++r.rebuilt;
  }
}

// Rebuilds this rect's own group at once, dirty or not. Groups further down are not rebuilt first,
// and the count in lastRebuilt is unaffected.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (!rect) return;
  if (auto* g = rect->gameObject()->GetComponent<LayoutGroup>()) {
    g->Rebuild();
    if (auto* fitter = rect->gameObject()->GetComponent<ContentSizeFitter>()) fitter->Fit();
  }
}

// Covers the latest RebuildDirty call only, and is 0 if nothing was dirty.
int LayoutRebuilder::lastRebuilt() {
  return reg().rebuilt;
}

}  // namespace korva
