#pragma once
// An endless single-line list on a fixed set of cells. The component sits on the content of a scroll
// container; the content's children, laid out once by its grid layout, are the cells. When a cell leaves
// the view on one side it moves to the other end of the line and reports which item it now shows, so a
// script can fill it; nothing is created or destroyed while scrolling. SetAmount sets the item count,
// AutoMoveTo jumps to an item.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/EventList.h"
#include "engine/core/RectTransform.h"

namespace korva {
class ContentSizeFitter;
class GridLayoutGroup;
class ScrollRect;
}  // namespace korva

namespace korva::host {

// The item each cell shows, by the cell's recorded sibling index (scripts index it from 1).
using UIntList = std::shared_ptr<std::vector<unsigned>>;

class CInfinityLoopComponent : public Behaviour {
  KORVA_OBJECT(CInfinityLoopComponent, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  // Raised with (the cell's recorded sibling index, the 0-based item it now shows).
  struct DragMoveEvent : EventList<int, int> {};
  // Raised after a jump with the list of what every cell shows (the component's own list).
  struct AutoMoveToEvent : EventList<UIntList> {};

  CInfinityLoopComponent();

  // Sets the item count and sizes the content for it; raising the count from at least the number of
  // cells keeps the scroll position and the cells where they are.
  void SetAmount(int count);
  // Jumps so that item `index` (0-based, limited to the items there are) shows first.
  void AutoMoveTo(int index);
  // Puts the content and the cells back where set-up found them.
  void Clear();
  // Set-up, once: takes the cells, records where they are and stops the layout from moving them.
  void InitChildren();
  // The recycling step, run on every change of the scroll position: moves the cells that left the view
  // to the other end of the line.
  void UpdateChildren();
  // The extreme cells among the content's children (the earlier sibling on ties), or nullptr.
  RectTransform* GetMostUpTransForm();
  RectTransform* GetMostDownTransForm();
  RectTransform* GetMostLeftTransForm();
  RectTransform* GetMostRightTransForm();
  // Raises onDragMove with (uiIndex, index).
  void UpdateChildrenCallback(int uiIndex, int index);

  DragMoveEvent& onDragMove() { return *m_onDragMove; }
  std::shared_ptr<DragMoveEvent> onDragMoveList() const { return m_onDragMove; }
  // Replaces the event list (none: a new, empty one).
  void setOnDragMove(std::shared_ptr<DragMoveEvent> e);
  AutoMoveToEvent& onAutoMoveTo() { return *m_onAutoMoveTo; }
  std::shared_ptr<AutoMoveToEvent> onAutoMoveToList() const { return m_onAutoMoveTo; }
  void setOnAutoMoveTo(std::shared_ptr<AutoMoveToEvent> e);

  // The state the steps work on.
  int minAmount() const { return m_nMinAmount; }
  int amount() const { return m_nAmount; }
  int realIndex() const { return m_nRealIndex; }
  bool hasInit() const { return m_bHasInit; }
  const UIntList& realIndices() const { return m_arrRealIndex; }
  bool vertical() const;

  void Start() override;
  void OnDestroy() override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using C = CInfinityLoopComponent;
    d.property("onDragMove", getter<&C::onDragMoveList>, setter<&C::setOnDragMove>);
    d.property("onAutoMoveTo", getter<&C::onAutoMoveToList>, setter<&C::setOnAutoMoveTo>);
    // The item count set-up starts from; SetAmount changes it once the list runs.
    d.prefabField("m_nAmount", member<&C::m_nAmount>);
  }

 private:
  enum class Step { Moved, Done, NoCell };
  // One cell moved (or none) for a position change of d along the list axis.
  Step recycleOne(float d, const Matrix4x4& worldToView);
  // A cell of the content and its top-left corner, read once per step (reading a rect walks its parents).
  struct LineCell {
    RectTransform* rect;
    Vector2 corner;
  };
  // Reads every child of the content into m_line.
  void readLine();
  // The index in m_line of the extreme cell along an axis, or -1.
  int pick(int axis, bool largest) const;
  // The size along the list axis of one cell plus one spacing.
  float slot() const;
  int constraintCount() const;
  // Sets the content's size delta along the list axis, keeping the other axis.
  void setContentLength(float length);
  RectTransform* extreme(int axis, bool largest);
  void setChildrenActive(int count);
  RectTransform& content() const;

  std::shared_ptr<DragMoveEvent> m_onDragMove;
  std::shared_ptr<AutoMoveToEvent> m_onAutoMoveTo;
  int m_nMinAmount = 0;
  int m_nAmount = 100;
  int m_nRealIndex = -1;
  bool m_bHasInit = false;
  Ref<RectTransform> mRectTransform;
  Ref<GridLayoutGroup> mGridLayoutGroup;
  Ref<ContentSizeFitter> mContentSizeFitter;
  Ref<ScrollRect> mScrollRect;
  Vector2 mScrollContentSize;
  Vector2 mScrollContentPos;
  Vector2 mStartPosition;
  std::vector<Ref<RectTransform>> mChildren;
  // Per recorded sibling index, the cell's anchored position at set-up; cells by instance id.
  std::vector<Vector2> mChildsAnchoredPosition;
  std::unordered_map<int, int> mChildsSiblingIndex;
  UIntList m_arrRealIndex;
  int m_scrollListener = 0;
  // Counts resets, so that a step whose listener reset the list stops there.
  unsigned m_resets = 0;
  std::vector<LineCell> m_line;
};

}  // namespace korva::host
