/*
 * Lays out a scrolling list or grid and binds cell objects only to items in view. Init finds the
 * scroll container and the cell template and pools the template; ShowList gives each item a
 * position and binds cells to those inside the view; later scroll events walk the items, pooling
 * cells that left and binding ones that came in. Activating a cell or calling a script can start
 * another layout midway, so layout steps compare a generation counter and give up when it has
 * moved. Init must come before ShowList, and ShowList before UpdateList or UpdateCell.
 */
#include "host/ui/lists/UILoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scene/Instantiate.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
// What the scroll step does to an item.
enum : CellStep { kRelease = 1, kBind = 2, kUpdate = 3 };

// Gives nullptr both for a missing object and for one whose transform is not a RectTransform;
// place relies on this to choose its fallback.
RectTransform* rectOf(GameObject* go) {
  return go ? objectCast<RectTransform>(go->transform()) : nullptr;
}
}  // namespace

// The scroll step over the layout's items: release what left the view, bind what came into it.
struct UILoopScrollView::ScrollEntries {
  UILoopScrollView& v;
  int count() const { return int(v.m_CellInfos.size()); }
  float axisPos(int i) const { return v.axisOf(v.m_CellInfos[size_t(i)].pos); }
  ViewBounds bounds() const { return v.viewBounds(); }
  std::uint64_t generation() const { return v.m_layoutGeneration; }
  bool hasCell(int i) const { return bool(v.m_CellInfos[size_t(i)].obj); }
  std::string name() const { return v.gameObject()->name(); }
  // 0 means nothing to do. An item out of view that has a cell gives kRelease, one in view without
  // a cell gives kBind, and the other two combinations are already right.
  CellStep decide(int i, const ViewBounds& b) const {
    bool out = b.isOut(axisPos(i)), has = hasCell(i);
    return out ? (has ? kRelease : 0) : (has ? 0 : kBind);
  }
  void apply(int i, CellStep step) {
    CellInfo& e = v.m_CellInfos[size_t(i)];
    if (step == kRelease) {
      // The entry forgets the cell first: deactivating it may run scripts that lay the list out anew.
      GameObject* cell = e.obj.get();
      e.obj = nullptr;
      v.SetPoolsObj(cell);
      return;
    }
    // The position is copied and the entry is looked up again below, because takeCell may run a
    // script that replaces m_CellInfos and leaves e dangling.
    Vector3 pos = e.pos;
    GameObject* cell = v.takeCell(generation());
    // No cell means that a newer layout took over while this one was being activated, so index i
    // may no longer refer to the same item.
    if (!cell) return;
    place(cell, pos);
    cell->setName(std::to_string(i));
    // The name and the entry are both set before the callback: Func reads the item index from the
    // name, and a script that calls UpdateCell from the callback finds the cell in place.
    v.m_CellInfos[size_t(i)].obj = cell;
    v.Func(v.m_FuncCallBackFunc, cell, false);
  }
};

// UpdateList: the item callback for items in view that have cells.
struct UILoopScrollView::UpdateEntries : ScrollEntries {
  // This hides the base's decide and apply, which are not virtual, so the walk must be given an
  // UpdateEntries and not a ScrollEntries reference.
  CellStep decide(int i, const ViewBounds& b) const {
    return hasCell(i) && !b.isOut(axisPos(i)) ? kUpdate : 0;
  }
  void apply(int i, CellStep) { v.Func(v.m_FuncCallBackFunc, v.m_CellInfos[size_t(i)].obj.get(), true); }
};

void UILoopScrollView::Init(CellCallBack callBack) {
  // Goes through the virtual two-callback form, so a subclass's override runs too. The empty
  // second argument also clears a click callback set earlier.
  Init(std::move(callBack), CellCallBack{});
}

void UILoopScrollView::Init(CellCallBack callBack, CellCallBack onClickCallBack,
                            ButtonCallBack onButtonClickCallBack) {
  // An empty argument leaves the earlier button callback in place, unlike the other two callbacks,
  // which each Init replaces.
  if (onButtonClickCallBack) m_FuncOnButtonClickCallBack = std::move(onButtonClickCallBack);
  Init(std::move(callBack), std::move(onClickCallBack));
}

void UILoopScrollView::Init(CellCallBack callBack, CellCallBack onClickCallBack) {
  m_FuncCallBackFunc = std::move(callBack);
  m_FuncOnClickCallBack = std::move(onClickCallBack);
  // A repeated Init swaps the callbacks but keeps the pool, listeners and layout.
  if (m_isInited) return;
  setUp();
}

void UILoopScrollView::setUp() {
  const std::string& view = gameObject()->name();
  auto* scroll = GetComponent<ScrollRect>();
  if (!scroll) throw std::runtime_error(msg::format(msg::kListSetUp, {view, "its object has no ScrollRect"}));
  RectTransform* content = scroll->content();
  if (!content)
    throw std::runtime_error(msg::format(msg::kListSetUp, {view, "its ScrollRect has no content"}));
  m_Content = content->gameObject();
  if (!m_CellGameObject) {
    // The content's first child, passing over a subclass's own templates (a header, a tips panel).
    for (Transform* child : content->children())
      if (!isReservedChild(child->gameObject())) {
        m_CellGameObject = child->gameObject();
        break;
      }
    if (!m_CellGameObject)
      throw std::runtime_error(
          msg::format(msg::kListSetUp, {view, "the content has no child to copy cells from"}));
  }
  GameObject* cell = m_CellGameObject.get();
  RectTransform* cellRect = rectOf(cell);
  if (!cell->GetComponent<Button>())
    throw std::runtime_error(msg::format(msg::kListNoButton, {"set up", view, cell->name()}));
  if (!cellRect)
    throw std::runtime_error(msg::format(
        msg::kListSetUp, {view, "the cell template '" + cell->name() + "' has no RectTransform"}));
  subscribeClick(cell);
  // The template itself becomes the first pooled cell, so the first item bound can use it without
  // a copy, and cellsMade does not count it.
  SetPoolsObj(cell);

  // With the pivot and anchor at the top left, positions grow to the right in x and downward as
  // negative y, which is how ShowList computes them.
  cellRect->setPivot({0, 1});
  CheckAnchor(cellRect);
  cellRect->setAnchoredPosition({0, 0});
  // Read after the pivot and anchors are in place, so any effect they have on the rectangle is
  // included in the size that all positions are built from.
  Rect cellSize = cellRect->rect();
  m_CellObjectHeight = cellSize.height;
  m_CellObjectWidth = cellSize.width;

  rectTrans = rectOf(gameObject());
  if (!rectTrans)
    throw std::runtime_error(msg::format(msg::kListSetUp, {view, "its object has no RectTransform"}));
  UpdateSize();

  m_ContentRectTrans = content;
  Rect contentSize = content->rect();
  m_ContentHeight = contentSize.height;
  m_ContentWidth = contentSize.width;
  content->setPivot({0, 1});
  CheckAnchor(content);

  m_ScrollRect = scroll;
  // This clears the scroll event before adding the view's own listener, so other code that wants
  // to listen has to subscribe after the first Init.
  scroll->onValueChanged().RemoveAllListeners();
  scroll->onValueChanged().AddListener([self = Ref<UILoopScrollView>(this)](Vector2 value) {
    if (UILoopScrollView* v = self.get()) v->ScrollRectListener(value);
  });
  // The scroll listener for arrows is added only if one is assigned by now. An arrow assigned
  // later is still refreshed at the end of ShowList.
  if (m_PointingFirstArrow || m_PointingEndArrow) {
    scroll->onValueChanged().AddListener([self = Ref<UILoopScrollView>(this)](Vector2) {
      if (UILoopScrollView* v = self.get()) v->OnDragListener();
    });
    OnDragListener();
  }
  // Set last, so after a set-up that threw, ShowList still refuses to run.
  m_isInited = true;
}

void UILoopScrollView::CheckAnchor(RectTransform* rect) const {
  Vector2 min = rect->anchorMin(), max = rect->anchorMax();
  if (m_Direction == Scroll_Direction::Vertical) {
    // A vertical list accepts the top-left corner or the whole top edge as anchors. Anything else
    // becomes the top edge, so y is still measured from the top.
    bool ok = min == Vector2{0, 1} && (max == Vector2{0, 1} || max == Vector2{1, 1});
    if (!ok) {
      rect->setAnchorMin({0, 1});
      rect->setAnchorMax({1, 1});
    }
  } else {
    // The horizontal counterpart accepts the top-left corner or the whole left edge, so x is
    // measured from the left.
    bool ok = max == Vector2{0, 1} && (min == Vector2{0, 1} || min == Vector2{0, 0});
    if (!ok) {
      rect->setAnchorMin({0, 0});
      rect->setAnchorMax({0, 1});
    }
  }
}

// ShowList divides by this value and takes remainders with it, so 0 must be stopped here. m_Row is
// a public field and is therefore checked at each layout, not once at Init.
int UILoopScrollView::rowCount(std::string_view operation) const {
  if (m_Row < 1)
    throw std::invalid_argument(
        msg::format(msg::kListRow, {operation, gameObject()->name(), std::to_string(m_Row)}));
  return m_Row;
}

// Two flags differ only in the case of one letter: m_isInited means that set-up finished,
// m_IsInited that a ShowList ran to its end.
void UILoopScrollView::requireSetUp(std::string_view operation) const {
  if (!m_isInited) throw std::logic_error(msg::format(msg::kListNotSetUp, {operation, gameObject()->name()}));
}

void UILoopScrollView::requireLayout(std::string_view operation) const {
  if (!m_IsInited) throw std::logic_error(msg::format(msg::kListNoLayout, {operation, gameObject()->name()}));
}

// Takes a snapshot of the scroll offset and sizes. It goes stale as soon as the content moves or a
// script runs, so callers read it again instead of storing it.
ViewBounds UILoopScrollView::viewBounds() const {
  RectTransform* view = rectTrans.get();
  RectTransform* content = m_ContentRectTrans.get();
  if (!view || !content)
    throw std::runtime_error(
        msg::format(msg::kListSetUp, {gameObject()->name(), "its content or its own rectangle is gone"}));
  ViewBounds b;
  b.vertical = m_Direction == Scroll_Direction::Vertical;
  Vector2 offset = content->anchoredPosition();
  b.offset = b.vertical ? offset.y : offset.x;
  Rect r = view->rect();
  b.viewWidth = r.width;
  b.viewHeight = r.height;
  b.cellWidth = m_CellObjectWidth;
  b.cellHeight = m_CellObjectHeight;
  return b;
}

bool UILoopScrollView::IsOutRange(float pos) const {
  return viewBounds().isOut(pos);
}

void UILoopScrollView::place(GameObject* cell, Vector3 pos) {
  if (RectTransform* r = rectOf(cell))
    r->setAnchoredPosition({pos.x, pos.y});
  else
    cell->transform()->setLocalPosition(pos);
}

// Must be called whenever entries or their positions are replaced: the new generation stops work
// begun on the old ones, and the cleared flag forces a new order check.
void UILoopScrollView::positionsChanged() {
  ++m_layoutGeneration;
  m_orderKnown = false;
}

bool UILoopScrollView::positionsOrdered() {
  // The cached answer holds for one axis only, so a change of m_Direction also makes it check
  // again.
  if (!m_orderKnown || m_orderAxis != m_Direction) {
    m_orderAxis = m_Direction;
    m_ordered = positionsInOrder(int(m_CellInfos.size()), m_Direction == Scroll_Direction::Vertical,
                                 [this](int i) { return axisOf(m_CellInfos[size_t(i)].pos); });
    m_orderKnown = true;
  }
  return m_ordered;
}

void UILoopScrollView::ShowList(std::string_view numStr) {
  int num = 0;
  if (!parseDecimal(numStr, num))
    throw std::invalid_argument(msg::format(msg::kListCountText, {gameObject()->name(), numStr}));
  // Calls the virtual number form, so a subclass that overrides only that one still handles counts
  // given as text.
  ShowList(num);
}

void UILoopScrollView::ShowList(int num) {
  requireSetUp("lay out");
  if (num < 0)
    throw std::invalid_argument(
        msg::format(msg::kListNegativeCount, {gameObject()->name(), std::to_string(num)}));
  const int row = rowCount("lay out");
  RectTransform* content = m_ContentRectTrans.get();
  RectTransform* view = rectTrans.get();
  if (!content || !view)
    throw std::runtime_error(
        msg::format(msg::kListSetUp, {gameObject()->name(), "its content or its own rectangle is gone"}));
  const bool vertical = m_Direction == Scroll_Direction::Vertical;
  const float S = vertical ? m_RowSpacing : m_ColSpacing;
  const float C = vertical ? m_CellObjectHeight : m_CellObjectWidth;
  // Each line counts with its gap, the last one too. With 7 items, 3 per line, cells 100 long and
  // a gap of 10, there are 3 lines and L is 330.
  const float L = (S + C) * std::ceil(float(num) / float(row));
  Rect viewRect = view->rect();
  Vector2 size = content->sizeDelta();
  if (vertical) {
    m_ContentHeight = L;
    m_ContentWidth = size.x;
    // The content is at least as large as the view, while m_ContentHeight keeps the unclamped L,
    // from which OnDragListener tells whether anything is hidden.
    content->setSizeDelta({m_ContentWidth, std::max(L, viewRect.height)});
  } else {
    m_ContentWidth = L;
    m_ContentHeight = size.y;
    content->setSizeDelta({std::max(L, viewRect.width), m_ContentHeight});
  }
  // A new count returns the list to its start; the same count keeps the scroll position.
  // m_MaxCount begins at -1, so the first layout always resets it.
  if (num != m_MaxCount) {
    Vector2 offset = content->anchoredPosition();
    (vertical ? offset.y : offset.x) = 0;
    content->setAnchoredPosition(offset);
  }

  int keep = 0;
  if (m_IsInited) {
    // Items below keep retain their cell and stored position. Going from 10 items to 6 keeps 0 to
    // 5 and pools the cells of 6 to 9; going from 10 to 12 keeps 10 and computes two new
    // positions.
    keep = m_IsClearList ? 0 : std::min(num, m_MaxCount);
    int end = std::min(m_IsClearList ? int(m_CellInfos.size()) : m_MaxCount, int(m_CellInfos.size()));
    // The size is tested on each pass because pooling a cell deactivates it, and a script run by
    // that may shrink m_CellInfos.
    for (int i = keep; i < end && size_t(i) < m_CellInfos.size(); ++i)
      if (GameObject* cell = m_CellInfos[size_t(i)].obj.get()) {
        m_CellInfos[size_t(i)].obj = nullptr;
        SetPoolsObj(cell);
      }
  }
  std::vector<CellInfo> old = std::move(m_CellInfos);
  m_CellInfos.assign(size_t(num), CellInfo{});
  m_boundRange = {};
  positionsChanged();
  // Remembered after the increment, so any difference seen in the loop comes from a layout started
  // inside it.
  const std::uint64_t generation = m_layoutGeneration;
  const float W = m_CellObjectWidth, H = m_CellObjectHeight;
  IndexRange bound;
  // The visibility test's values, read again after anything that may have run a script.
  ViewBounds bounds = viewBounds();
  for (int i = 0; i < num; ++i) {
    Vector3 pos;
    GameObject* cell = nullptr;
    if (i < keep && size_t(i) < old.size()) {
      pos = old[size_t(i)].pos;
      cell = old[size_t(i)].obj.get();
      if (bounds.isOut(axisOf(pos))) {
        m_CellInfos[size_t(i)] = {pos, nullptr};
        if (cell) {
          SetPoolsObj(cell);
          if (m_layoutGeneration != generation) return;
          bounds = viewBounds();
        }
        continue;
      }
      // A kept item that was out of view before has no cell, and needs one if it is visible now.
      if (!cell && !(cell = takeCell(generation))) return;
      place(cell, pos);
      cell->setName(std::to_string(i));
      cell->SetActive(true);
    } else {
      int line = i / row, across = i % row;
      if (vertical)
        pos = {W * float(across) + S * float(across), -(H * float(line) + S * float(line)), 0};
      else
        pos = {W * float(line) + S * float(line), -(H * float(across) + S * float(across)), 0};
      if (bounds.isOut(axisOf(pos))) {
        m_CellInfos[size_t(i)] = {pos, nullptr};
        continue;
      }
      if (!(cell = takeCell(generation))) return;
      place(cell, pos);
      cell->setName(std::to_string(i));
    }
    m_CellInfos[size_t(i)] = {pos, cell};
    // The member is updated before the callback, so a scroll step started by the script already
    // takes this item into account.
    m_boundRange = bound = hull(bound, {i, i + 1});
    Func(m_FuncCallBackFunc, cell, false);
    // A callback that laid the list out again has placed every cell itself.
    if (m_layoutGeneration != generation) return;
    bounds = viewBounds();
  }
  m_boundRange = bound;
  // Reached only if no nested layout took over, so the count belongs to the entries now in
  // m_CellInfos.
  m_MaxCount = num;
  m_IsInited = true;
  OnDragListener();
}

void UILoopScrollView::UpdateList() {
  requireLayout("update");
  UpdateEntries entries{{*this}};
  IndexRange bound = m_boundRange;  // updating binds nothing: the view's own range stays
  walkCells(entries, bound, !m_fullWalk && positionsOrdered());
}

void UILoopScrollView::UpdateCell(int index) {
  requireLayout("update");
  // The index is 1-based, so 0 is rejected and the last valid value equals the item count.
  if (index < 1 || index > int(m_CellInfos.size()))
    throw std::out_of_range(msg::format(
        msg::kListIndex,
        {std::to_string(index), std::to_string(m_CellInfos.size()), "UILoopScrollView.UpdateCell"}));
  const CellInfo& e = m_CellInfos[size_t(index - 1)];
  if (GameObject* cell = e.obj.get(); cell && !IsOutRange(axisOf(e.pos)))
    Func(m_FuncCallBackFunc, cell, true);
}

void UILoopScrollView::UpdateSize() {
  if (RectTransform* view = rectTrans.get()) {
    Rect r = view->rect();
    m_PlaneHeight = r.height;
    m_PlaneWidth = r.width;
  }
}

void UILoopScrollView::DisposeAll() {
  // With the callbacks empty, Func returns at once: scrolling still moves cells between items and
  // pool, but no script is called.
  m_FuncCallBackFunc = nullptr;
  m_FuncOnClickCallBack = nullptr;
}

void UILoopScrollView::OnDestroy() {
  DisposeAll();
}

void UILoopScrollView::OnClickCell(GameObject* cell) {
  Func(m_FuncOnClickCallBack, cell, false);
}

void UILoopScrollView::OnClickExpand(int) {}

void UILoopScrollView::SetToPageIndex(int) {}

void UILoopScrollView::OnBeginDrag(PointerEventData&) {}

void UILoopScrollView::OnDrag(PointerEventData&) {}

void UILoopScrollView::OnEndDrag(PointerEventData&) {}

void UILoopScrollView::SetActive(GameObject* obj, bool isActive) {
  if (obj && !obj->isDestroyed()) obj->SetActive(isActive);
}

void UILoopScrollView::Func(const CellCallBack& callback, GameObject* cell, bool) {
  // Tested before the cell, so a null cell is an error only when there is a callback to receive
  // it.
  if (!callback) return;
  if (!cell) throw std::invalid_argument(msg::format(msg::kCellName, {"nil"}));
  // Cells are named with the 0-based index, so a cell named "4" reports item 5.
  callback(cell, cellIndexOf(*cell) + 1);
}

void UILoopScrollView::ScrollRectListener(Vector2) {
  UpdateCheck();
}

void UILoopScrollView::UpdateCheck() {
  // Scroll events that arrive before the first layout has finished are ignored.
  if (!m_IsInited) return;
  ScrollEntries entries{*this};
  // The range goes in as the member itself, so the walk can update it. Unordered positions pass
  // the same false as m_fullWalk does.
  walkCells(entries, m_boundRange, !m_fullWalk && positionsOrdered());
}

void UILoopScrollView::OnDragListener() {
  GameObject* first = m_PointingFirstArrow.get();
  GameObject* end = m_PointingEndArrow.get();
  ScrollRect* scroll = m_ScrollRect.get();
  RectTransform* view = rectTrans.get();
  if ((!first && !end) || !scroll || !view) return;
  const bool vertical = m_Direction == Scroll_Direction::Vertical;
  Rect r = view->rect();
  float hidden = vertical ? m_ContentHeight - r.height : m_ContentWidth - r.width;
  // How near the start the view is: 1 at the start, 0 at the end. A vertical list starts at the top
  // (normalised 1), a horizontal one at the left (normalised 0).
  Vector2 normalised = scroll->normalizedPosition();
  double n = vertical ? double(normalised.y) : 1.0 - double(normalised.x);
  bool showFirst = false, showEnd = false;
  // Under 10 units of hidden length counts as fitting, and a list shorter than the view gives a
  // negative value, so both arrows stay off. Otherwise n of 0.95 shows only the end arrow, 0.5
  // both, and 0.05 only the first.
  if (hidden < 10) {
    showFirst = showEnd = false;
  } else if (n >= 0.9) {
    showEnd = true;
  } else {
    showFirst = true;
    showEnd = n > 0.1;
  }
  SetActive(first, showFirst);
  SetActive(end, showEnd);
}

GameObject* UILoopScrollView::GetPoolsObj() {
  GameObject* cell = nullptr;
  if (!poolsObj.empty()) {
    cell = poolsObj.back().get();
    poolsObj.pop_back();
  }
  // The pooled reference may yield nothing if its object is gone, so this covers that case as well
  // as an empty pool.
  if (!cell) cell = makeCell();
  Transform* content = m_Content ? m_Content->transform() : nullptr;
  if (content && cell->transform()->parent() != content) cell->transform()->SetParent(content, false);
  cell->transform()->setLocalScale({1, 1, 1});
  // Activation may run scripts, which is why layout and scroll steps go through takeCell instead
  // of calling this directly.
  cell->SetActive(true);
  return cell;
}

GameObject* UILoopScrollView::takeCell(std::uint64_t generation) {
  GameObject* cell = GetPoolsObj();
  if (m_layoutGeneration == generation) return cell;
  // The cell was taken for a layout that no longer exists, so it goes back for the newer one to
  // use.
  SetPoolsObj(cell);
  return nullptr;
}

GameObject* UILoopScrollView::makeCell() {
  GameObject* tpl = m_CellGameObject.get();
  if (!tpl)
    throw std::runtime_error(
        msg::format(msg::kListSetUp, {gameObject()->name(), "the cell template is gone"}));
  GameObject* cell = Instantiate(tpl, m_Content ? m_Content->transform() : nullptr, false);
  // Counted before the button check, so a copy that fails the check is included.
  ++m_cellsMade;
  if (!cell->GetComponent<Button>())
    throw std::runtime_error(
        msg::format(msg::kListNoButton, {"make a cell for", gameObject()->name(), cell->name()}));
  subscribeClick(cell);
  return cell;
}

void UILoopScrollView::SetPoolsObj(GameObject* cell) {
  // Null and destroyed cells are dropped here, so callers need not test before returning one.
  if (!cell || cell->isDestroyed()) return;
  poolsObj.emplace_back(cell);
  cell->SetActive(false);
}

void UILoopScrollView::subscribeClick(GameObject* cell) {
  auto* button = cell->GetComponent<Button>();
  if (!button) return;
  // View and cell are looked up at click time, and the click is ignored if either is gone. The
  // item index is not captured, because a recycled cell stands for different items over time.
  button->onClick().AddListener([self = Ref<UILoopScrollView>(this), c = Ref<GameObject>(cell)] {
    UILoopScrollView* v = self.get();
    GameObject* go = c.get();
    if (v && go) v->OnClickCell(go);
  });
}

void UILoopScrollView::registerType() {
  Reflect<UILoopScrollView>();
}

}  // namespace korva::host
