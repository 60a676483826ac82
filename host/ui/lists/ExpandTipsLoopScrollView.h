#pragma once
// A vertical grid in which clicking a cell opens a tips panel under that cell's row: the rows below move
// down to make room, an optional arrow on the panel points at the clicked cell, and the content grows by
// the panel. Clicking the same cell again closes it; clicking another cell while it is open moves it under
// that cell's row. Cells, pool, layout, scrolling and callbacks are those of UILoopScrollView.
#include <optional>
#include <string>

#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

class ExpandTipsLoopScrollView : public UILoopScrollView {
  KORVA_OBJECT(ExpandTipsLoopScrollView, UILoopScrollView)
 public:
  // The tips panel, a child of the content.
  Ref<GameObject> m_ExpandTips;
  // An optional pointer on the panel.
  Ref<GameObject> m_Arrow;
  // Gap between the panel and the rows above and below it.
  float m_TipsSpacing = 0;

  using UILoopScrollView::Init;
  using UILoopScrollView::ShowList;
  // The set-up of the base with these callbacks, then the panel's (on every call).
  void Init(CellCallBack callBack, CellCallBack onClickCallBack) override;
  // The layout of the base; then the panel closes and later layouts place every item afresh.
  void ShowList(int num) override;
  // Opens, moves or closes the panel for the cell, then calls the click callback.
  void OnClickCell(GameObject* cell) override;

  bool tipsOpen() const { return m_IsExpand; }

  // Registers the component type and its prefab fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using V = ExpandTipsLoopScrollView;
    d.property("m_ExpandTips", member<&V::m_ExpandTips>).prefab("m_ExpandTips");
    d.property("m_Arrow", member<&V::m_Arrow>).prefab("m_Arrow");
    d.property("m_TipsSpacing", member<&V::m_TipsSpacing>).prefab("m_TipsSpacing");
  }

 protected:
  bool isReservedChild(const GameObject* child) const override { return child == m_ExpandTips.get(); }

  float m_ExpandTipsHeight = 0;
  bool m_IsExpand = false;
  std::optional<std::string> lastClickCellName;

 private:
  struct TipsEntries;
};

}  // namespace korva::host
