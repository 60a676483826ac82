#pragma once
// A list or grid of any number of items inside the scroll container on the same object, backed by cells
// only where it is in view: cells are copies of one template, recycled through a pool as they scroll out
// and in, and a script fills each cell when it is bound to an item (scripts own the data; the view knows
// only the count). Subclasses add groups (ExpandLoopScrollView), a tips panel (ExpandTipsLoopScrollView)
// and pages (FlipPageLoopScrollView).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/EventData.h"
#include "host/ui/lists/LoopCells.h"
#include "host/ui/lists/LoopWindow.h"

namespace korva {
class ScrollRect;
}

namespace korva::host {

class UILoopScrollView : public Behaviour,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
  KORVA_OBJECT(UILoopScrollView, Behaviour)
 public:
  // A cell and its item's 1-based index.
  using CellCallBack = std::function<void(GameObject*, int)>;
  // A group's 1-based number, its new expansion state and its header.
  using ButtonCallBack = std::function<void(int, bool, GameObject*)>;

  // Shown while items lie before the visible part.
  Ref<GameObject> m_PointingFirstArrow;
  // Shown while items lie after the visible part.
  Ref<GameObject> m_PointingEndArrow;
  Scroll_Direction m_Direction = Scroll_Direction::Horizontal;
  // A flag for the scripts; the view never reads it.
  bool m_IsShowArrow = true;
  // Cells per line across the list axis (columns of a vertical list, rows of a horizontal one).
  int m_Row = 1;
  // Gap between the cells of a vertical list, on both axes.
  float m_RowSpacing = 0;
  // Gap between the cells of a horizontal list, on both axes.
  float m_ColSpacing = 0;
  // The cell template; when none at Init, the content's first child.
  Ref<GameObject> m_CellGameObject;

  // Init(callBack, none).
  virtual void Init(CellCallBack callBack);
  // Keeps onButtonClickCallBack when given, then Init(callBack, onClickCallBack).
  virtual void Init(CellCallBack callBack, CellCallBack onClickCallBack,
                    ButtonCallBack onButtonClickCallBack);
  // Sets the item and click callbacks; the first call also sets the view up.
  virtual void Init(CellCallBack callBack, CellCallBack onClickCallBack);
  // Calls the item callback for every item that has a cell and is in view, in item order.
  virtual void UpdateList();
  // Lays out the count the text holds (a count given as text means what the number means).
  virtual void ShowList(std::string_view numStr);
  // Lays out num items: the visible ones get cells and item callbacks.
  virtual void ShowList(int num);
  // Calls the click callback for the cell.
  virtual void OnClickCell(GameObject* cell);
  // Hooks for the subclasses; nothing here.
  virtual void OnClickExpand(int index);
  virtual void SetToPageIndex(int index);
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) final;
  void OnEndDrag(PointerEventData& e) override;
  // Calls the item callback for the item with this 1-based index if it has a cell and is in view.
  void UpdateCell(int index);
  // Reads the view's rectangle into m_PlaneWidth and m_PlaneHeight again.
  void UpdateSize();
  // Drops the item and click callbacks.
  virtual void DisposeAll();
  // Activates or deactivates obj if it exists.
  static void SetActive(GameObject* obj, bool isActive);
  // The visibility test for a position on the list axis.
  bool IsOutRange(float pos) const;
  // Calls callback (when given) with the cell and the 1-based index its name holds.
  void Func(const CellCallBack& callback, GameObject* cell, bool isUpdate);
  // The scroll step: cells of items that left the view go back to the pool, items that came into view
  // get cells and item callbacks.
  virtual void UpdateCheck();

  // The layout's items, the pool's size, and the cell objects this view has copied from its template.
  const std::vector<CellInfo>& cellInfos() const { return m_CellInfos; }
  int poolCount() const { return int(poolsObj.size()); }
  int cellsMade() const { return m_cellsMade; }
  // Goes over every item on each scroll step instead of the items that can change (to compare).
  void setFullWalk(bool on) { m_fullWalk = on; }

  // Registers the component type and its prefab fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using V = UILoopScrollView;
    d.enumeration("Scroll_Direction")
        .value("Horizontal", Scroll_Direction::Horizontal)
        .value("Vertical", Scroll_Direction::Vertical);
    d.property("m_PointingFirstArrow", member<&V::m_PointingFirstArrow>).prefab("m_PointingFirstArrow");
    d.property("m_PointingEndArrow", member<&V::m_PointingEndArrow>).prefab("m_PointingEndArrow");
    d.property("m_Direction", member<&V::m_Direction>).prefab("m_Direction");
    d.property("m_IsShowArrow", member<&V::m_IsShowArrow>).prefab("m_IsShowArrow");
    d.property("m_Row", member<&V::m_Row>).prefab("m_Row");
    d.property("m_RowSpacing", member<&V::m_RowSpacing>).prefab("m_RowSpacing");
    d.property("m_ColSpacing", member<&V::m_ColSpacing>).prefab("m_ColSpacing");
    d.property("m_CellGameObject", member<&V::m_CellGameObject>).prefab("m_CellGameObject");
  }

 protected:
  void OnDestroy() override;
  // Called on every change of the scroll position.
  virtual void ScrollRectListener(Vector2 value);
  // Takes a cell from the pool (a new copy of the template when it is empty) into the content.
  virtual GameObject* GetPoolsObj();
  // Returns a cell to the pool, inactive.
  virtual void SetPoolsObj(GameObject* cell);
  // A child of the content that is not a cell template (a header template, a tips panel).
  virtual bool isReservedChild(const GameObject*) const { return false; }

  // The arrow rule: shows the arrows toward the parts of the list out of view.
  void OnDragListener();
  // Gives a rectangle the anchors its list axis needs.
  void CheckAnchor(RectTransform* rect) const;
  // m_Row, or an error naming the operation when it is below 1.
  int rowCount(std::string_view operation) const;
  // Errors for operations that need Init or a layout first.
  void requireSetUp(std::string_view operation) const;
  void requireLayout(std::string_view operation) const;
  // The visibility test's values now, and the position on the list axis.
  ViewBounds viewBounds() const;
  float axisOf(Vector3 pos) const { return m_Direction == Scroll_Direction::Vertical ? pos.y : pos.x; }
  // Puts a cell at a position relative to the content's top-left corner.
  static void place(GameObject* cell, Vector3 pos);
  // A new layout or new positions: walks in progress stop, the order of positions is checked again.
  void positionsChanged();
  // Whether the positions follow item order along the list axis now (checked once per layout).
  bool positionsOrdered();
  // A cell from the pool for a walk of this generation; nullptr (and the cell back in the pool) when a
  // script that the cell's activation ran laid the list out anew meanwhile.
  GameObject* takeCell(std::uint64_t generation);
  // Makes the cell's button call OnClickCell(cell).
  void subscribeClick(GameObject* cell);
  // The items whose cells may be bound; walks keep it up to date.
  IndexRange& boundRange() { return m_boundRange; }
  std::uint64_t layoutGeneration() const { return m_layoutGeneration; }
  bool fullWalk() const { return m_fullWalk; }

  CellCallBack m_FuncCallBackFunc;
  CellCallBack m_FuncOnClickCallBack;
  ButtonCallBack m_FuncOnButtonClickCallBack;
  Ref<RectTransform> rectTrans;
  float m_PlaneWidth = 0, m_PlaneHeight = 0;
  float m_ContentWidth = 0, m_ContentHeight = 0;
  float m_CellObjectWidth = 0, m_CellObjectHeight = 0;
  Ref<GameObject> m_Content;
  Ref<RectTransform> m_ContentRectTrans;
  bool m_isInited = false;
  std::vector<CellInfo> m_CellInfos;
  bool m_IsInited = false;
  Ref<ScrollRect> m_ScrollRect;
  int m_MaxCount = -1;
  bool m_IsClearList = false;
  std::vector<Ref<GameObject>> poolsObj;

 private:
  struct ScrollEntries;
  struct UpdateEntries;
  void setUp();
  GameObject* makeCell();

  IndexRange m_boundRange;
  std::uint64_t m_layoutGeneration = 0;
  bool m_orderKnown = false, m_ordered = false;
  Scroll_Direction m_orderAxis = Scroll_Direction::Horizontal;
  bool m_fullWalk = false;
  int m_cellsMade = 0;
};

}  // namespace korva::host
