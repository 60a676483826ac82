#pragma once
// The UI rectangle of a game object: anchors in the parent's rect, pivot, size delta, anchored position.
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"

namespace korva {

// The anchored values (anchors, pivot, size delta, anchored position) are what the rectangle stores;
// the local position is derived from them and the parent's rect, so when the parent's rect changes the
// children move and stretch as their anchors demand. Setting the local or world position directly
// updates the anchored position instead. A rect transform whose parent has no rect (or that has no
// parent) ignores its anchors: its rect is its size delta around its pivot and its anchored position
// is its local position. Whoever owns such a root (a canvas) drives its size delta from the screen.
class RectTransform : public Transform {
  KORVA_OBJECT(RectTransform, Transform)
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  using RectListener = std::function<void(RectTransform&)>;

  RectTransform();

  // Lower-left anchor, normalised in the parent's rect.
  Vector2 anchorMin() const;
  void setAnchorMin(Vector2 v);
  // Upper-right anchor, normalised in the parent's rect.
  Vector2 anchorMax() const;
  void setAnchorMax(Vector2 v);
  // The point the rect is placed and rotated around, normalised in its own rect.
  Vector2 pivot() const;
  void setPivot(Vector2 v);
  // Size of the rect minus the distance between the anchors.
  Vector2 sizeDelta() const;
  void setSizeDelta(Vector2 v);
  // Position of the pivot relative to the anchors' reference point.
  Vector2 anchoredPosition() const;
  void setAnchoredPosition(Vector2 v);
  // The anchored position with the local z.
  Vector3 anchoredPosition3D() const;
  void setAnchoredPosition3D(Vector3 v);
  // Lower-left corner of the rect relative to the lower-left anchor.
  Vector2 offsetMin() const;
  void setOffsetMin(Vector2 v);
  // Upper-right corner of the rect relative to the upper-right anchor.
  Vector2 offsetMax() const;
  void setOffsetMax(Vector2 v);
  // The rect in local space: its origin is the lower-left corner relative to the pivot.
  Rect rect() const;

  // Fills the corners of the rect in local space: bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(std::array<Vector3, 4>& corners) const;
  // Fills the corners of the rect in world space, in the same order.
  void GetWorldCorners(std::array<Vector3, 4>& corners) const;
  // Sets the size along an axis, keeping the anchors (size delta takes up the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the rect to one edge of the parent at the given inset with the given size along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Brings the rect and local position up to date with the parent now.
  void ForceUpdateRectTransforms();

  // Adds a listener called whenever this rect's size or pivot offset changes (its own values or its
  // parent's rect); returns an id for removeRectChangedListener.
  int addRectChangedListener(RectListener listener);
  void removeRectChangedListener(int id);

  // Prefab files apply these after the Transform's fields, so the anchored position wins over a local one.
  template <class D>
  static void describe(D& d) {
    d.enumeration("RectTransform.Axis")
        .value("Horizontal", Axis::Horizontal)
        .value("Vertical", Axis::Vertical);
    d.enumeration("RectTransform.Edge")
        .value("Left", Edge::Left)
        .value("Right", Edge::Right)
        .value("Top", Edge::Top)
        .value("Bottom", Edge::Bottom);
    using R = RectTransform;
    d.property("anchorMin", getter<&R::anchorMin>, setter<&R::setAnchorMin>).prefab("anchorMin");
    d.property("anchorMax", getter<&R::anchorMax>, setter<&R::setAnchorMax>).prefab("anchorMax");
    d.property("pivot", getter<&R::pivot>, setter<&R::setPivot>).prefab("pivot");
    d.property("sizeDelta", getter<&R::sizeDelta>, setter<&R::setSizeDelta>).prefab("sizeDelta");
    d.property("anchoredPosition", getter<&R::anchoredPosition>, setter<&R::setAnchoredPosition>)
        .prefab("anchoredPosition");
    d.property("anchoredPosition3D", getter<&R::anchoredPosition3D>, setter<&R::setAnchoredPosition3D>);
    d.property("offsetMin", getter<&R::offsetMin>, setter<&R::setOffsetMin>);
    d.property("offsetMax", getter<&R::offsetMax>, setter<&R::setOffsetMax>);
    d.property("rect", getter<&R::rect>);
  }

 protected:
  // Called after the rect changed, before the listeners.
  virtual void onRectChanged() {}
  void onTransformChanged() override;
  void onParentChanged() override;

 private:
  RectTransform* self() const { return const_cast<RectTransform*>(this); }
  RectTransform* rectParent() const;
  Rect computeRect() const;
  Vector2 anchorReference() const;
  void sync();
  void applyLayout(bool forceNotify = false);

  Vector2 m_anchorMin{0.5f, 0.5f};
  Vector2 m_anchorMax{0.5f, 0.5f};
  Vector2 m_pivot{0.5f, 0.5f};
  Vector2 m_sizeDelta{100, 100};
  Vector2 m_anchoredPosition;
  // What the cached layout was computed against: the parent (instance id, 0 for none), the rect, and
  // the local x and y last derived or seen. A mismatch means the transform changed behind our back.
  int m_layoutParentId = 0;
  Rect m_rect{-50, -50, 100, 100};
  Vector2 m_appliedLocal;
  bool m_parentMovedRect = false;  // the rect changed while adopting a new parent; notify once settled
  std::vector<std::pair<int, RectListener>> m_listeners;
};

}  // namespace korva
