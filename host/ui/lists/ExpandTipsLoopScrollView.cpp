#include "host/ui/lists/ExpandTipsLoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scene/Reflection.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
enum : CellStep { kRelease = 1, kMove = 2, kTake = 3 };

RectTransform* rectOf(GameObject* go) {
  return go ? objectCast<RectTransform>(go->transform()) : nullptr;
}
}  // namespace

// The click's walk over the items at their new positions: cells out of view go back to the pool, cells
// in view move, items that came into view take cells and get item callbacks.
struct ExpandTipsLoopScrollView::TipsEntries {
  ExpandTipsLoopScrollView& v;
  int count() const { return int(v.m_CellInfos.size()); }
  float axisPos(int i) const { return v.m_CellInfos[size_t(i)].pos.y; }
  ViewBounds bounds() const { return v.viewBounds(); }
  std::uint64_t generation() const { return v.layoutGeneration(); }
  bool hasCell(int i) const { return bool(v.m_CellInfos[size_t(i)].obj); }
  std::string name() const { return v.gameObject()->name(); }
  CellStep decide(int i, const ViewBounds& b) const {
    bool out = b.isOut(axisPos(i)), has = hasCell(i);
    return out ? (has ? kRelease : 0) : (has ? kMove : kTake);
  }
  void apply(int i, CellStep step) {
    CellInfo& e = v.m_CellInfos[size_t(i)];
    GameObject* cell = e.obj.get();
    if (step == kRelease) {
      // The entry forgets the cell it gives back: a cell is pooled or bound, never both.
      e.obj = nullptr;
      v.SetPoolsObj(cell);
      return;
    }
    Vector3 pos = e.pos;
    if (step == kMove) {
      place(cell, pos);
      return;
    }
    if (!(cell = v.takeCell(generation()))) return;
    cell->setName(std::to_string(i));
    place(cell, pos);
    v.m_CellInfos[size_t(i)].obj = cell;
    v.Func(v.m_FuncCallBackFunc, cell, false);
  }
};

void ExpandTipsLoopScrollView::Init(CellCallBack callBack, CellCallBack onClickCallBack) {
  UILoopScrollView::Init(std::move(callBack), std::move(onClickCallBack));
  GameObject* tips = m_ExpandTips.get();
  RectTransform* rect = rectOf(tips);
  if (!rect)
    throw std::runtime_error(msg::format(
        msg::kListSetUp, {gameObject()->name(), "it has no tips panel (m_ExpandTips) with a RectTransform"}));
  tips->SetActive(false);
  rect->setPivot({0, 1});
  rect->setAnchorMin({0, 1});
  rect->setAnchorMax({0, 1});
  rect->setAnchoredPosition({0, 0});
  // As wide as the content is: its size delta may be a stretch's difference, not a width.
  float width = m_ContentRectTrans ? m_ContentRectTrans->rect().width : m_ContentWidth;
  rect->setSizeDelta({width, rect->sizeDelta().y});
  m_ExpandTipsHeight = rect->rect().height;
  if (RectTransform* arrow = rectOf(m_Arrow.get())) {
    arrow->setPivot({0.5f, 0.5f});
    arrow->setAnchorMin({0, 0.5f});
    arrow->setAnchorMax({0, 0.5f});
  }
}

void ExpandTipsLoopScrollView::ShowList(int num) {
  UILoopScrollView::ShowList(num);
  m_IsExpand = false;
  SetActive(m_ExpandTips.get(), false);
  lastClickCellName.reset();
  m_IsClearList = true;
}

void ExpandTipsLoopScrollView::OnClickCell(GameObject* cell) {
  if (!cell) throw std::invalid_argument(msg::format(msg::kCellName, {"nil"}));
  // The name is read before anything changes: a cell that is no item moves nothing.
  const int index = cellIndexOf(*cell);
  const int R = rowCount("open the tips of");
  if (!(m_IsExpand && lastClickCellName && *lastClickCellName != cell->name())) m_IsExpand = !m_IsExpand;
  lastClickCellName = cell->name();
  const int b = int(std::floor(float(index) / float(R)));
  const float H = m_CellObjectHeight, W = m_CellObjectWidth, S = m_RowSpacing, T = m_TipsSpacing,
              E = m_ExpandTipsHeight;

  if (GameObject* tips = m_ExpandTips.get()) {
    tips->SetActive(m_IsExpand);
    tips->transform()->setLocalPosition({0, -(T + (S + H) * float(b + 1)), 0});
  }
  // The content holds the rows and the panel; with rows below an open panel, down to the last row's end.
  const int n = int(m_CellInfos.size());
  const int rows = (n + R - 1) / R;
  const bool shifted = m_IsExpand && rows - 1 >= b + 1;
  float length = m_IsExpand ? m_ContentHeight + E + T : m_ContentHeight;
  if (rows > 0) length = std::max(length, H * float(rows) + S * float(rows) + (shifted ? E + 2 * T - S : 0));
  if (RectTransform* content = m_ContentRectTrans.get())
    content->setSizeDelta({m_ContentWidth, std::max(length, m_PlaneHeight)});

  positionsChanged();
  for (int i = 0; i < n; ++i) {
    const int r = i / R, c = i % R;
    const float u = m_IsExpand && r >= b + 1 ? E + 2 * T - S : 0;
    m_CellInfos[size_t(i)].pos = {W * float(c) + S * float(c), -(H * float(r) + S * float(r + 1) + u), 0};
  }
  TipsEntries entries{*this};
  const std::uint64_t generation = layoutGeneration();
  walkCells(entries, boundRange(), !fullWalk() && positionsOrdered());
  if (layoutGeneration() != generation) return;

  if (RectTransform* arrow = rectOf(m_Arrow.get()))
    arrow->setAnchoredPosition(
        {cell->transform()->localPosition().x + W * 0.5f, arrow->anchoredPosition().y});
  Func(m_FuncOnClickCallBack, cell, false);
}

void ExpandTipsLoopScrollView::registerType() {
  Reflect<ExpandTipsLoopScrollView>();
}

}  // namespace korva::host
