#pragma once
// A scroll container that reports drag begin, drag and drag end to script callbacks and, after a drag,
// moves its content by whole pages: a drag longer than effectLength flips one page (minMoveLength) in the
// drag's direction, a shorter one springs back. The move runs frame by frame at a fixed step and raises
// onAutoMoveEnd when it arrives. The container's own dragging, inertia and elasticity stay as they are.
#include <functional>
#include <memory>

#include "engine/core/EventList.h"
#include "engine/ui/ScrollRect.h"

namespace korva::host {

class ScrollRectExtend : public ScrollRect {
  KORVA_OBJECT(ScrollRectExtend, ScrollRect)
 public:
  using DragCallback = std::function<void()>;
  // Raised once when a page move arrives.
  struct AutoMoveEndEvent : EventList<> {};

  ScrollRectExtend();

  // Replace the stored callbacks (an empty one clears).
  void SetDragBeginCallBack(DragCallback callback) { m_OnDragBegin = std::move(callback); }
  void SetDragCallBack(DragCallback callback) { m_OnDrag = std::move(callback); }
  void SetDragEndCallBack(DragCallback callback) { m_OnDragEnd = std::move(callback); }

  // Page flipping after a drag.
  bool autoMove() const { return m_bAutoMove; }
  void setAutoMove(bool on) { m_bAutoMove = on; }
  AutoMoveEndEvent& onAutoMoveEnd() { return *m_onAutoMoveEnd; }
  std::shared_ptr<AutoMoveEndEvent> onAutoMoveEndList() const { return m_onAutoMoveEnd; }
  // Replaces the event list (none: a new, empty one).
  void setOnAutoMoveEnd(std::shared_ptr<AutoMoveEndEvent> e);
  // The drag length above which a page flips.
  int effectLength() const { return m_effectLength; }
  void setEffectLength(int length) { m_effectLength = length; }
  // The length of one page move; below 1 a drag end moves nothing.
  int minMoveLength() const { return m_minMoveLength; }
  void setMinMoveLength(int length) { m_minMoveLength = length; }
  // The page move's step, in units per frame.
  int frameMoveSpeed() const { return Frame_Move_Speed; }
  void setFrameMoveSpeed(int speed) { Frame_Move_Speed = speed; }
  // The content moved by pages (the descendant "Viewport/Content"; found by set-up).
  RectTransform* pagedContent() const { return rectTransform.get(); }
  bool moveComplete() const { return m_bMoveComplete; }
  Vector2 targetPosition() const { return mTargetPos; }
  Vector2 beginDragPosition() const { return mBeginDragPos; }

  // Set-up: finds the content and measures a page by the view (its width; its height for a view that
  // scrolls only vertically), a quarter of it being the flip length.
  void Start() override;
  // The page move's step.
  void Update() override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using SE = ScrollRectExtend;
    d.property("m_bAutoMove", getter<&SE::autoMove>, setter<&SE::setAutoMove>).prefab("m_bAutoMove");
    d.property("onAutoMoveEnd", getter<&SE::onAutoMoveEndList>, setter<&SE::setOnAutoMoveEnd>);
    d.property("effectLength", getter<&SE::effectLength>, setter<&SE::setEffectLength>);
    d.property("minMoveLength", getter<&SE::minMoveLength>, setter<&SE::setMinMoveLength>);
    d.prefabField("Frame_Move_Speed", member<&SE::Frame_Move_Speed>);
  }

 private:
  // Where the move after a drag ends, from the begin position and the drag's length.
  Vector2 pageTarget(Vector2 position) const;
  RectTransform& requireContent(const char* operation) const;

  DragCallback m_OnDragBegin;
  DragCallback m_OnDrag;
  DragCallback m_OnDragEnd;
  Ref<RectTransform> rectTransform;
  bool m_bAutoMove = true;
  std::shared_ptr<AutoMoveEndEvent> m_onAutoMoveEnd;
  int Frame_Move_Speed = 30;
  int m_effectLength = 0;
  int m_minMoveLength = 0;
  bool m_bMoveComplete = true;
  Vector2 mBeginDragPos;
  Vector2 mTargetPos;
};

}  // namespace korva::host
