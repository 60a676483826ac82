#pragma once
// A list of groups: each group has a header (a copy of a header template with a button) and its cells
// under it (beside it in a horizontal list). Clicking a header expands or collapses its group: the
// following headers and cells move, the content grows or shrinks, and the header's background stretches
// over the group's cells. Every group always has its header; the cells of expanded groups are recycled
// through the cell pool as they scroll in and out of view.
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

// One group of the layout.
struct ExpandInfo {
  Ref<GameObject> button;  // the group's header
  bool isExpand = false;
  std::vector<CellInfo> cellInfos;  // one per cell of the group
  float size = 0;                   // the length of the group's cell block on the list axis
  int cellCount = 0;
};

class ExpandLoopScrollView : public UILoopScrollView {
  KORVA_OBJECT(ExpandLoopScrollView, UILoopScrollView)
 public:
  // The header, the cell (none for a header's own call), the 1-based group and cell numbers (-1 for a
  // header's own call).
  using ExpandCallBack = std::function<void(GameObject*, GameObject*, int, int)>;

  // The header template; when none at Init, the content's child named "Button".
  Ref<GameObject> m_ExpandButton;
  // Extra length added to an expanded header's background.
  float m_BackgroundMargin = 0;
  // The expansion state every group of a fresh layout starts with.
  bool m_IsExpand = false;

  using UILoopScrollView::Init;
  // Init(callBack, none).
  void Init(ExpandCallBack callBack);
  // The group-button callback becomes onButtonClickCallBack (also when none), then Init(callBack,
  // onClickCallBack).
  void Init(ExpandCallBack callBack, ExpandCallBack onClickCallBack, ButtonCallBack onButtonClickCallBack);
  // Sets this view's item and click callbacks; the first calls set the view and its header template up.
  void Init(ExpandCallBack callBack, ExpandCallBack onClickCallBack);
  // Lays out the groups whose cell counts the text lists, separated by "|" ("3|0|5").
  void ShowList(std::string_view numStr) override;
  // One group of num cells (the count as its text).
  void ShowList(int num) override;
  // Calls the click callback for a cell: its group's header, the cell, the group and cell numbers.
  void OnClickCell(GameObject* cell) override;
  // Expands or collapses the group with this 1-based number.
  void OnClickExpand(int index) override;
  // A header's click: toggles its group, then reports it to the group-button callback.
  void OnClickExpand(GameObject* header);
  // Returns every header and cell of the layout to their pools.
  void ClearCell();
  // Sizes the background of a group's header for its state.
  void ExpandBackground(ExpandInfo& info);
  // Drops the item and click callbacks, this view's own included.
  void DisposeAll() override;
  // The scroll step over the cells of the expanded groups.
  void UpdateCheck() override;

  const std::vector<ExpandInfo>& expandInfos() const { return m_ExpandInfos; }
  // Registers the component type and its prefab fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using V = ExpandLoopScrollView;
    d.property("m_ExpandButton", member<&V::m_ExpandButton>).prefab("m_ExpandButton");
    d.property("m_BackgroundMargin", member<&V::m_BackgroundMargin>).prefab("m_BackgroundMargin");
    d.property("m_IsExpand", member<&V::m_IsExpand>).prefab("m_IsExpand");
  }
  int headerPoolCount() const { return int(buttonPoolsObj.size()); }

 protected:
  void ScrollRectListener(Vector2 value) override;
  bool isReservedChild(const GameObject* child) const override;

  float m_ExpandButtonX = 0, m_ExpandButtonY = 0;
  float m_ExpandButtonWidth = 0, m_ExpandButtonHeight = 0;
  Vector2 m_BackgroundOriginSize;
  std::vector<ExpandInfo> m_ExpandInfos;
  std::unordered_set<int> m_IsAddedListener;  // instance ids of the headers whose click is subscribed
  ExpandCallBack m_FuncCallBackFunc;
  ExpandCallBack m_FuncOnClickCallBack;
  std::vector<Ref<GameObject>> buttonPoolsObj;

 private:
  struct FlatCell {
    int group, cell;
  };
  struct ExpandEntries;
  // The header pool.
  GameObject* takeHeader();
  void returnHeader(GameObject* header);
  // Where a header and a cell go, after `linesBefore` lines of cells of the expanded groups before it.
  Vector3 headerPosition(int g, float linesBefore) const;
  Vector3 cellPosition(int g, int j, int row, float linesBefore) const;
  // Places an expanded group's cells: in view they keep or take a cell, out of view they give it back.
  // Item callbacks run for cells taken here.
  void placeGroupCells(int g, int row, float linesBefore);
  // The content's length from the groups: every header and the cell blocks of the expanded groups.
  void sizeContent();
  // The cells of the expanded groups in order with their positions, and the run of them that holds cells.
  void indexCells();
  // Calls the item or click callback with the numbers the header's and the cell's names hold.
  void callGroup(const ExpandCallBack& callback, GameObject* header, GameObject* cell);

  std::vector<FlatCell> m_flat;
  std::vector<float> m_flatPos;  // their positions on the list axis, side by side for the search
  bool m_flatOrdered = false;
  Scroll_Direction m_flatAxis = Scroll_Direction::Horizontal;
  bool m_headerReady = false;
};

}  // namespace korva::host
