#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {

class Transform : public Component {
  KORVA_OBJECT(Transform, Component)
 public:
  Transform* parent() const { return m_parent; }
  // Reparents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  // Reparents keeping the world position, rotation and scale (the `parent` property).
  void setParent(Transform* parent) { SetParent(parent); }
  int childCount() const { return static_cast<int>(m_children.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return m_children; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Finds a descendant by a path of child names such as "a/b".
  Transform* Find(std::string_view path) const;
  Transform* root() const;
  bool IsChildOf(const Transform* other) const;

  Vector3 localPosition() const { return m_localPosition; }
  void setLocalPosition(Vector3 p);
  Quaternion localRotation() const { return m_localRotation; }
  void setLocalRotation(Quaternion q);
  Vector3 localScale() const { return m_localScale; }
  void setLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
  void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void setPosition(Vector3 p);
  Quaternion rotation() const;
  void setRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  void Translate(Vector3 d) { setLocalPosition(m_localPosition + d); }
  // Counts changes to any transform's values or place in the hierarchy, so that caches of the scene (UI
  // draw lists) can tell that nothing moved without walking it.
  static uint64_t changeCount() { return s_changeCount; }
  // Counts changes to the hierarchy itself: a parent or sibling order set, a transform destroyed or
  // replaced. Caches that follow single moves (changedSince) start over when it changes.
  static uint64_t hierarchyCount() { return s_hierarchyCount; }
  // Appends the transforms whose values or parent were set since changeCount() was `since`, oldest first,
  // each standing for itself and its whole subtree (a transform may come more than once); false, with
  // `out` as it was, when more changed than are kept or the hierarchy changed meanwhile.
  static bool changedSince(uint64_t since, std::vector<Transform*>& out);

  // Takes old's place in the hierarchy: its slot in its parent's child list, its children and its local
  // position, rotation and scale; old is left with neither. Used when an object's transform is replaced
  // by a more derived kind (a rect transform).
  void takePlaceOf(Transform& old);
  // Empties the child list at once and returns what it held; the children keep this parent until they
  // leave it. An object being destroyed tears its tree down this way instead of child by child.
  std::vector<Transform*> releaseChildren() { return std::exchange(m_children, {}); }
  // Leaves the parent's child list (if still in it) and the parent, without events (destruction).
  void leaveParent();

  template <class D>
  static void describe(D& d) {
    using T = Transform;
    d.property("parent", getter<&T::parent>, setter<&T::setParent>);
    d.property("childCount", getter<&T::childCount>);
    d.property("root", getter<&T::root>);
    d.property("localPosition", getter<&T::localPosition>, setter<&T::setLocalPosition>)
        .prefab("localPosition");
    d.property("localRotation", getter<&T::localRotation>, setter<&T::setLocalRotation>)
        .prefab("localRotation");
    d.property("localScale", getter<&T::localScale>, setter<&T::setLocalScale>).prefab("localScale");
    d.property("localEulerAngles", getter<&T::localEulerAngles>, setter<&T::setLocalEulerAngles>);
    d.property("position", getter<&T::position>, setter<&T::setPosition>);
    d.property("rotation", getter<&T::rotation>, setter<&T::setRotation>);
    d.property("eulerAngles", getter<&T::eulerAngles>, setter<&T::setEulerAngles>);
    d.property("lossyScale", getter<&T::lossyScale>);
  }

 protected:
  // Called after this transform's local values or parent changed (layout marks itself dirty here).
  virtual void onTransformChanged() {}
  virtual void onParentChanged() {}
  void onDestroyObject() override;

 private:
  void notifyChanged();
  // notifyChanged for a transform set from outside, kept for changedSince.
  void changed();
  static void hierarchyChanged();
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition;
  Quaternion m_localRotation;
  Vector3 m_localScale{1, 1, 1};
  static inline uint64_t s_changeCount = 0;
  static inline uint64_t s_hierarchyCount = 0;
};

}  // namespace korva
