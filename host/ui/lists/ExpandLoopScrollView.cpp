/*
 * Turns a text of cell counts into headers and cells, and keeps cells only where the view needs
 * them. ShowList places everything from the start; OnClickExpand flips one group and re-places
 * from there on; UpdateCheck handles scrolling by walking a flat index of the expanded groups'
 * cells, which indexCells rebuilds after both. Object names carry identity: a header is named by
 * its 0-based group, a cell by "group-cell", and clicks and callbacks read their numbers back from
 * them. Callbacks may run scripts that change the list, so the long loops compare layoutGeneration
 * with the value they started with and stop when it differs. Init must come before ShowList.
 */
#include "host/ui/lists/ExpandLoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scene/Instantiate.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Selectable.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
// The third outcome of decide is a plain 0: the entry already is as it should be.
enum : CellStep { kRelease = 1, kBind = 2 };

RectTransform* rectOf(GameObject* go) {
  return go ? objectCast<RectTransform>(go->transform()) : nullptr;
}

// The format that groupPartOf and cellPartOf read back, so a cell renamed by other code can no
// longer be matched to its group.
std::string cellName(int g, int j) {
  return std::to_string(g) + "-" + std::to_string(j);
}

// The part of a cell's name after "-": its 0-based index within its group.
int cellPartOf(const GameObject& cell) {
  const std::string& name = cell.name();
  size_t dash = name.find('-');
  int j = 0;
  if (dash == std::string::npos || !parseDecimal(std::string_view(name).substr(dash + 1), j))
    throw std::invalid_argument(msg::format(msg::kCellName, {name}));
  return j;
}

// The part before "-": its group.
int groupPartOf(const GameObject& cell) {
  // A name without "-" is taken whole, so "7" gives group 7 here, while cellPartOf throws for it.
  const std::string& name = cell.name();
  int g = 0;
  if (!parseDecimal(std::string_view(name).substr(0, name.find('-')), g))
    throw std::invalid_argument(msg::format(msg::kCellName, {name}));
  return g;
}
}  // namespace

// The scroll step over the cells of the expanded groups, in group and cell order.
struct ExpandLoopScrollView::ExpandEntries {
  // An index k counts cells across the expanded groups only. With groups of 3, 2 and 4 cells and
  // the middle one collapsed, k = 3 is cell 0 of group 2.
  ExpandLoopScrollView& v;
  CellInfo& at(int k) const {
    const FlatCell& f = v.m_flat[size_t(k)];
    return v.m_ExpandInfos[size_t(f.group)].cellInfos[size_t(f.cell)];
  }
  int count() const { return int(v.m_flat.size()); }
  float axisPos(int k) const { return v.m_flatPos[size_t(k)]; }
  ViewBounds bounds() const { return v.viewBounds(); }
  std::uint64_t generation() const { return v.layoutGeneration(); }
  bool hasCell(int k) const { return bool(at(k).obj); }
  std::string name() const { return v.gameObject()->name(); }
  CellStep decide(int k, const ViewBounds& b) const {
    bool out = b.isOut(axisPos(k)), has = hasCell(k);
    return out ? (has ? kRelease : 0) : (has ? 0 : kBind);
  }
  void apply(int k, CellStep step) {
    CellInfo& e = at(k);
    if (step == kRelease) {
      // The entry lets go of the cell before the pool gets it, so a script run by the return never
      // finds a pooled cell still bound.
      GameObject* cell = e.obj.get();
      e.obj = nullptr;
      v.SetPoolsObj(cell);
      return;
    }
    // The flat entry and the position are copied first because takeCell may run a script that
    // changes the vectors; the entry is looked up again by index afterwards.
    FlatCell f = v.m_flat[size_t(k)];
    Vector3 pos = e.pos;
    GameObject* cell = v.takeCell(generation());
    if (!cell) return;
    place(cell, pos);
    cell->setName(cellName(f.group, f.cell));
    at(k).obj = cell;
    v.callGroup(v.m_FuncCallBackFunc, v.m_ExpandInfos[size_t(f.group)].button.get(), cell);
  }
};

void ExpandLoopScrollView::Init(ExpandCallBack callBack) {
  Init(std::move(callBack), ExpandCallBack{});
}

void ExpandLoopScrollView::Init(ExpandCallBack callBack, ExpandCallBack onClickCallBack,
                                ButtonCallBack onButtonClickCallBack) {
  UILoopScrollView::m_FuncOnButtonClickCallBack = std::move(onButtonClickCallBack);
  Init(std::move(callBack), std::move(onClickCallBack));
}

void ExpandLoopScrollView::Init(ExpandCallBack callBack, ExpandCallBack onClickCallBack) {
  // The base gets empty callbacks: items are reported through this class's own pair, which also
  // carries the header and the group number.
  UILoopScrollView::Init(CellCallBack{}, CellCallBack{});
  m_FuncCallBackFunc = std::move(callBack);
  m_FuncOnClickCallBack = std::move(onClickCallBack);
  // The header template is set up once: pooling it again would hand one header to two groups.
  if (m_headerReady) return;
  if (!m_ExpandButton && m_Content)
    if (Transform* child = m_Content->transform()->Find("Button")) m_ExpandButton = child->gameObject();
  GameObject* header = m_ExpandButton.get();
  // Without a template the set-up stays open, so a later Init looks for it again; until one is
  // found, ShowList throws.
  if (!header) return;
  RectTransform* rect = rectOf(header);
  if (!rect)
    throw std::runtime_error(msg::format(
        msg::kListSetUp,
        {gameObject()->name(), "the header template '" + header->name() + "' has no RectTransform"}));
  Vector2 at = rect->anchoredPosition();
  m_ExpandButtonX = at.x;
  m_ExpandButtonY = at.y;
  // The template itself goes into the pool and serves as a group's header; copies are made only
  // once the pool is empty.
  returnHeader(header);
  Rect size = rect->rect();
  m_ExpandButtonWidth = size.width;
  m_ExpandButtonHeight = size.height;
  if (Transform* background = header->transform()->Find("background"))
    if (RectTransform* r = rectOf(background->gameObject())) m_BackgroundOriginSize = r->sizeDelta();
  m_headerReady = true;
}

// Before Init has stored the template, the child is matched through the name "Button" instead, the
// same lookup Init uses.
bool ExpandLoopScrollView::isReservedChild(const GameObject* child) const {
  if (m_ExpandButton) return child == m_ExpandButton.get();
  Transform* named = m_Content ? m_Content->transform()->Find("Button") : nullptr;
  return named && named->gameObject() == child;
}

// Each reference is emptied before its object goes back, so no entry points at something the pool
// may hand out again. Nothing happens until a ShowList has run to its end.
void ExpandLoopScrollView::ClearCell() {
  if (!m_IsInited) return;
  // By index, sizes read afresh: a script that a deactivated cell runs cannot pull the list from under it.
  for (size_t g = 0; g < m_ExpandInfos.size(); ++g) {
    GameObject* header = m_ExpandInfos[g].button.get();
    m_ExpandInfos[g].button = nullptr;
    returnHeader(header);
    for (size_t j = 0; g < m_ExpandInfos.size() && j < m_ExpandInfos[g].cellInfos.size(); ++j)
      if (GameObject* cell = m_ExpandInfos[g].cellInfos[j].obj.get()) {
        m_ExpandInfos[g].cellInfos[j].obj = nullptr;
        SetPoolsObj(cell);
      }
  }
}

void ExpandLoopScrollView::ShowList(int num) {
  ShowList(std::string_view(std::to_string(num)));
}

void ExpandLoopScrollView::ShowList(std::string_view numStr) {
  requireSetUp("lay out");
  const int row = rowCount("lay out");
  // Every count is read before anything changes: a bad one leaves the layout as it was.
  std::vector<int> counts;
  // For "3|0|5" the parts start at 0, 2 and 4 and give 3, 0 and 5. A trailing "|" adds one more,
  // empty part, which also goes through parseDecimal.
  for (size_t from = 0;;) {
    size_t bar = numStr.find('|', from);
    std::string_view part =
        numStr.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
    int n = 0;
    if (!parseDecimal(part, n))
      throw std::invalid_argument(msg::format(msg::kListCountText, {gameObject()->name(), part}));
    if (n < 0)
      throw std::invalid_argument(
          msg::format(msg::kListNegativeCount, {gameObject()->name(), std::to_string(n)}));
    counts.push_back(n);
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  // Checked before ClearCell so that a list with no source of headers fails with its current
  // layout still in place.
  if (!m_ExpandButton && buttonPoolsObj.empty())
    throw std::runtime_error(msg::format(
        msg::kListSetUp, {gameObject()->name(),
                          "it has no header template (m_ExpandButton, or a child 'Button' of the content)"}));

  ClearCell();
  const int G = int(counts.size());
  // The same number of groups keeps each group's open or closed state: going from "3|5" to "4|1"
  // leaves an open second group open. Another number starts all groups from m_IsExpand.
  if (!(m_IsInited && size_t(G) == m_ExpandInfos.size())) {
    m_ExpandInfos.assign(size_t(G), ExpandInfo{});
    for (ExpandInfo& info : m_ExpandInfos) info.isExpand = m_IsExpand;
  }
  const bool vertical = m_Direction == Scroll_Direction::Vertical;
  const float S = vertical ? m_RowSpacing : m_ColSpacing;
  const float C = vertical ? m_CellObjectHeight : m_CellObjectWidth;
  positionsChanged();
  // The old flat indexes don't fit the groups being rebuilt; indexCells fills the list again at
  // the end.
  m_flat.clear();
  const std::uint64_t generation = layoutGeneration();
  float lines = 0;  // lines of cells in the expanded groups before this one
  for (int g = 0; g < G; ++g) {
    GameObject* header = takeHeader();
    header->setName(std::to_string(g));
    // A pooled header keeps its subscription, so it is subscribed once per instance. A second
    // listener would toggle the group twice on one click and leave it unchanged.
    if (!m_IsAddedListener.count(header->GetInstanceID())) {
      if (auto* button = header->GetComponent<Button>()) {
        m_IsAddedListener.insert(header->GetInstanceID());
        // The group isn't captured, because the header may serve another one after the next
        // layout; OnClickExpand reads it from the header's current name.
        button->onClick().AddListener([self = Ref<ExpandLoopScrollView>(this), h = Ref<GameObject>(header)] {
          ExpandLoopScrollView* v = self.get();
          if (v && h) v->OnClickExpand(h.get());
        });
        // Headers are drawn behind the cells.
        header->transform()->SetAsFirstSibling();
      }
    }
    place(header, headerPosition(g, lines));
    ExpandInfo& info = m_ExpandInfos[size_t(g)];
    const int n = counts[size_t(g)];
    info.button = header;
    info.cellCount = n;
    info.cellInfos.assign(size_t(n), CellInfo{});
    // Includes one spacing per line: 5 cells at 2 per line, 100 long with spacing 10, make 3 lines
    // and 330.
    info.size = (C + S) * std::ceil(float(n) / float(row));
    if (info.isExpand) {
      ViewBounds view = viewBounds();  // read again after anything that may have run a script
      for (int j = 0; j < n; ++j) {
        Vector3 pos = cellPosition(g, j, row, lines);
        // A cell out of view gets only its position; UpdateCheck binds an object to it when it
        // scrolls in.
        if (view.isOut(axisOf(pos))) {
          m_ExpandInfos[size_t(g)].cellInfos[size_t(j)].pos = pos;
          continue;
        }
        GameObject* cell = takeCell(generation);
        if (!cell) return;
        place(cell, pos);
        cell->setName(cellName(g, j));
        // Recorded before the callback runs, so a callback that clears or rebuilds the list finds
        // this cell and can return it.
        m_ExpandInfos[size_t(g)].cellInfos[size_t(j)] = {pos, cell};
        callGroup(m_FuncCallBackFunc, header, cell);
        if (layoutGeneration() != generation) return;
        view = viewBounds();
      }
      // Added only after the group's own cells are placed, since both position methods expect the
      // lines before the group.
      lines += std::ceil(float(n) / float(row));
    }
    // Headers change hands between layouts: each gets the background of its own group's state.
    ExpandBackground(m_ExpandInfos[size_t(g)]);
    // The header's own call comes after those for its cells, with a null cell and cell number -1.
    callGroup(m_FuncCallBackFunc, header, nullptr);
    if (layoutGeneration() != generation) return;
  }
  // Set only by a run that got to the end; ClearCell and UpdateCheck do nothing before the first
  // one.
  m_IsInited = true;
  sizeContent();
  indexCells();
  OnDragListener();
}

// With button height 40, spacing 10 and cell height 100, group 2 after 3 open lines is at y = -(80
// + 30 + 330) = -440. Collapsed groups add only their header and spacing.
Vector3 ExpandLoopScrollView::headerPosition(int g, float linesBefore) const {
  const float fg = float(g);
  if (m_Direction == Scroll_Direction::Vertical) {
    const float S = m_RowSpacing, B = m_ExpandButtonHeight, H = m_CellObjectHeight;
    return {m_ExpandButtonX, -(B * fg + S * (fg + 1) + (S + H) * linesBefore), 0};
  }
  const float S = m_ColSpacing, B = m_ExpandButtonWidth, W = m_CellObjectWidth;
  return {B * fg + S * (fg + 1) + (S + W) * linesBefore, m_ExpandButtonY, 0};
}

Vector3 ExpandLoopScrollView::cellPosition(int g, int j, int row, float linesBefore) const {
  const float fg = float(g), W = m_CellObjectWidth, H = m_CellObjectHeight;
  if (m_Direction == Scroll_Direction::Vertical) {
    const float S = m_RowSpacing, B = m_ExpandButtonHeight;
    const float r = float(j / row), c = float(j % row);
    return {W * c + S * c, -(H * r + S * (r + 1) + (B + S) * (fg + 1) + (S + H) * linesBefore), 0};
  }
  const float S = m_ColSpacing, B = m_ExpandButtonWidth;
  const float c = float(j / row), r = float(j % row);
  return {W * c + S * (c + 1) + (B + S) * (fg + 1) + (S + W) * linesBefore, -(H * r + S * r), 0};
}

// Uses the stored info.size, so ShowList must have filled the sizes first. Three groups with
// spacing 10 and button height 40, one open with a block of 330, give 150 + 330 = 480. The size on
// the other axis is kept.
void ExpandLoopScrollView::sizeContent() {
  RectTransform* content = m_ContentRectTrans.get();
  if (!content) return;
  const bool vertical = m_Direction == Scroll_Direction::Vertical;
  const float S = vertical ? m_RowSpacing : m_ColSpacing;
  const float B = vertical ? m_ExpandButtonHeight : m_ExpandButtonWidth;
  // Each expanded group adds its own block, the length its cells take (per-group lines, as placed).
  float length = (S + B) * float(m_ExpandInfos.size());
  for (const ExpandInfo& info : m_ExpandInfos)
    if (info.isExpand) length += info.size;
  Vector2 size = content->sizeDelta();
  (vertical ? size.y : size.x) = length;
  content->setSizeDelta(size);
  (vertical ? m_ContentHeight : m_ContentWidth) = length;
}

void ExpandLoopScrollView::indexCells() {
  m_flat.clear();
  m_flatPos.clear();
  // Half open, and wide enough to span every bound cell: objects at flat indexes 4 and 6 give {4,
  // 7}, with index 5 inside even if it has none.
  IndexRange bound{0, 0};
  bool any = false;
  for (int g = 0; g < int(m_ExpandInfos.size()); ++g) {
    const ExpandInfo& info = m_ExpandInfos[size_t(g)];
    if (!info.isExpand) continue;
    for (int j = 0; j < int(info.cellInfos.size()); ++j) {
      if (info.cellInfos[size_t(j)].obj) {
        int k = int(m_flat.size());
        bound = any ? hull(bound, {k, k + 1}) : IndexRange{k, k + 1};
        any = true;
      }
      m_flat.push_back({g, j});
      m_flatPos.push_back(axisOf(info.cellInfos[size_t(j)].pos));
    }
  }
  boundRange() = bound;
  // Remembers which axis m_flatPos was read on, so UpdateCheck can tell when the direction has
  // changed since.
  m_flatAxis = m_Direction;
  ExpandEntries entries{*this};
  // UpdateCheck passes this on to walkCells, so it has to be worked out again whenever the
  // positions change.
  m_flatOrdered = positionsInOrder(int(m_flat.size()), m_Direction == Scroll_Direction::Vertical,
                                   [&](int k) { return entries.axisPos(k); });
}

void ExpandLoopScrollView::placeGroupCells(int g, int row, float linesBefore) {
  const std::uint64_t generation = layoutGeneration();
  ViewBounds view = viewBounds();  // read again after anything that may have run a script
  for (int j = 0; j < int(m_ExpandInfos[size_t(g)].cellInfos.size()); ++j) {
    Vector3 pos = cellPosition(g, j, row, linesBefore);
    CellInfo& e = m_ExpandInfos[size_t(g)].cellInfos[size_t(j)];
    if (view.isOut(axisOf(pos))) {
      GameObject* cell = e.obj.get();
      // The position is stored even without an object, because later scroll steps decide from it.
      // The old cell is held in a local and returned only after the entry has dropped it.
      e = {pos, nullptr};
      if (cell) {
        SetPoolsObj(cell);
        if (layoutGeneration() != generation) return;
        view = viewBounds();
      }
      continue;
    }
    GameObject* cell = e.obj.get();
    // Only newly taken cells get an item callback; a cell that just moves still shows the same
    // item.
    bool taken = !cell;
    if (taken && !(cell = takeCell(generation))) return;
    place(cell, pos);
    cell->setName(cellName(g, j));
    m_ExpandInfos[size_t(g)].cellInfos[size_t(j)] = {pos, cell};
    if (taken) callGroup(m_FuncCallBackFunc, m_ExpandInfos[size_t(g)].button.get(), cell);
    if (layoutGeneration() != generation) return;
    if (taken) view = viewBounds();
  }
}

void ExpandLoopScrollView::OnClickExpand(int index) {
  if (index < 1 || index > int(m_ExpandInfos.size()))
    throw std::out_of_range(msg::format(
        msg::kListIndex,
        {std::to_string(index), std::to_string(m_ExpandInfos.size()), "ExpandLoopScrollView.OnClickExpand"}));
  const int row = rowCount("expand a group of");
  // Callers count groups from 1, the vectors and header names from 0.
  const int k = index - 1;
  m_ExpandInfos[size_t(k)].isExpand = !m_ExpandInfos[size_t(k)].isExpand;
  sizeContent();
  positionsChanged();
  const std::uint64_t generation = layoutGeneration();
  float lines = 0;
  for (int g = 0; g < int(m_ExpandInfos.size()); ++g) {
    ExpandInfo& info = m_ExpandInfos[size_t(g)];
    float groupLines = std::ceil(float(info.cellCount) / float(row));
    // Groups before the clicked one stay put, but their lines still count towards the offset.
    // Opening a first group of 3 cells at 2 per line moves the later headers down by 2 lines.
    if (g >= k) {
      if (GameObject* header = info.button.get()) place(header, headerPosition(g, lines));
      if (info.isExpand) {
        placeGroupCells(g, row, lines);
      } else {
        // Mostly work for the group just closed; a later group that was already closed normally
        // holds no cells and is passed over.
        for (size_t j = 0; j < m_ExpandInfos[size_t(g)].cellInfos.size(); ++j)
          if (GameObject* cell = m_ExpandInfos[size_t(g)].cellInfos[j].obj.get()) {
            m_ExpandInfos[size_t(g)].cellInfos[j].obj = nullptr;
            SetPoolsObj(cell);
            if (layoutGeneration() != generation) return;
          }
      }
      if (layoutGeneration() != generation) return;
    }
    // Looked up again instead of through info, since the steps above may have run scripts that
    // replaced the vector.
    if (m_ExpandInfos[size_t(g)].isExpand) lines += groupLines;
  }
  // Opening or closing a group shifts the flat indexes of the cells after it, so the index and the
  // bound run are rebuilt before the next scroll step.
  indexCells();
  ExpandBackground(m_ExpandInfos[size_t(k)]);
  callGroup(m_FuncCallBackFunc, m_ExpandInfos[size_t(k)].button.get(), nullptr);
  OnDragListener();
}

void ExpandLoopScrollView::OnClickExpand(GameObject* header) {
  if (!header) throw std::invalid_argument(msg::format(msg::kCellName, {"nil"}));
  int g = cellIndexOf(*header);
  OnClickExpand(g + 1);
  // The range is tested again because callbacks during the toggle may have left fewer groups. The
  // callback is given the state after the toggle.
  if (UILoopScrollView::m_FuncOnButtonClickCallBack && g >= 0 && g < int(m_ExpandInfos.size()))
    UILoopScrollView::m_FuncOnButtonClickCallBack(g + 1, m_ExpandInfos[size_t(g)].isExpand, header);
}

void ExpandLoopScrollView::ExpandBackground(ExpandInfo& info) {
  GameObject* header = info.button.get();
  Transform* child = header ? header->transform()->Find("background") : nullptr;
  RectTransform* background = child ? rectOf(child->gameObject()) : nullptr;
  if (!background) return;
  // Starts from the template's size each time, so repeated calls don't add up. An original height
  // of 40, a block of 330 and a margin of 10 give 380.
  Vector2 size = m_BackgroundOriginSize;
  if (info.isExpand) {
    if (m_Direction == Scroll_Direction::Vertical) {
      // A vertical block no longer than 3, such as an empty group's 0, leaves the height alone and
      // adds no margin; the horizontal case adds the margin even then.
      if (info.size > 3) size.y += info.size + m_BackgroundMargin;
    } else {
      size.x += info.size + m_BackgroundMargin;
    }
  }
  background->setSizeDelta(size);
}

void ExpandLoopScrollView::OnClickCell(GameObject* cell) {
  if (!cell) throw std::invalid_argument(msg::format(msg::kCellName, {"nil"}));
  // The cell's name picks the group, and the range is checked before it is used as an index. A
  // click on "1-4" reports group 2, cell 5.
  int g = groupPartOf(*cell);
  if (g < 0 || g >= int(m_ExpandInfos.size()))
    throw std::out_of_range(msg::format(
        msg::kListIndex,
        {std::to_string(g + 1), std::to_string(m_ExpandInfos.size()), "ExpandLoopScrollView.OnClickCell"}));
  callGroup(m_FuncOnClickCallBack, m_ExpandInfos[size_t(g)].button.get(), cell);
}

void ExpandLoopScrollView::callGroup(const ExpandCallBack& callback, GameObject* header, GameObject* cell) {
  // With no callback set, neither name is read, so a name that can't be parsed throws only when
  // there is someone to call.
  if (!callback) return;
  if (!header) throw std::invalid_argument(msg::format(msg::kCellName, {"nil"}));
  int g = cellIndexOf(*header);
  // The -2 becomes -1 after the shift to 1-based numbers, which marks a header's own call.
  int j = cell ? cellPartOf(*cell) : -2;
  callback(header, cell, g + 1, j + 1);
}

void ExpandLoopScrollView::DisposeAll() {
  // The two callbacks below belong to this class and have to be emptied here; callGroup then
  // returns at once.
  UILoopScrollView::DisposeAll();
  m_FuncCallBackFunc = nullptr;
  m_FuncOnClickCallBack = nullptr;
}

void ExpandLoopScrollView::ScrollRectListener(Vector2) {
  UpdateCheck();
}

void ExpandLoopScrollView::UpdateCheck() {
  if (!m_IsInited) return;
  // The stored positions are coordinates on the old axis, so comparing them with the view's bounds
  // would pick the wrong cells.
  if (m_flatAxis != m_Direction) indexCells();
  ExpandEntries entries{*this};
  walkCells(entries, boundRange(), !fullWalk() && m_flatOrdered);
}

GameObject* ExpandLoopScrollView::takeHeader() {
  GameObject* header = nullptr;
  // The last header returned is the first reused: after ClearCell on three groups, group 0 gets
  // the header group 2 had. An entry that yields null is dropped and a copy made instead.
  if (!buttonPoolsObj.empty()) {
    header = buttonPoolsObj.back().get();
    buttonPoolsObj.pop_back();
  }
  if (!header) {
    GameObject* tpl = m_ExpandButton.get();
    if (!tpl)
      throw std::runtime_error(
          msg::format(msg::kListSetUp, {gameObject()->name(), "its header template is gone"}));
    header = Instantiate(tpl, m_Content ? m_Content->transform() : nullptr, false);
  }
  Transform* content = m_Content ? m_Content->transform() : nullptr;
  // The template may come from elsewhere in the scene, and a copy may be made while the template
  // is in use as a header, so parent, scale and active state are set on every take.
  if (content && header->transform()->parent() != content) header->transform()->SetParent(content, false);
  header->transform()->setLocalScale({1, 1, 1});
  header->SetActive(true);
  return header;
}

void ExpandLoopScrollView::returnHeader(GameObject* header) {
  if (!header || header->isDestroyed()) return;
  // Pooled before it is deactivated, so a script that runs on deactivation already finds it in the
  // pool. Callers drop their own reference first.
  buttonPoolsObj.emplace_back(header);
  header->SetActive(false);
}

void ExpandLoopScrollView::registerType() {
  Reflect<ExpandLoopScrollView>();
}

}  // namespace korva::host
