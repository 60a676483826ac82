#pragma once
// 2D colliders: boxes in the xy plane of their transform, at the transform's depth.
#include "engine/physics/Collider.h"

namespace korva {

class Rigidbody2D;

class Collider2D : public ColliderBase {
  KORVA_OBJECT(Collider2D, ColliderBase)
 public:
  // Where the box sits in the transform's space.
  Vector2 offset() const { return m_offset; }
  void setOffset(Vector2 o) { m_offset = o; }
  // The Rigidbody2D on this object or the nearest parent that has one.
  Rigidbody2D* attachedRigidbody() const;
  // True when the world point (x, y) lies inside or on the (rotated) box.
  bool OverlapPoint(Vector2 point) const;

  template <class D>
  static void describe(D& d) {
    d.property("offset", getter<&Collider2D::offset>, setter<&Collider2D::setOffset>).prefab("offset");
  }

 protected:
  Collider2D() : ColliderBase(true) {}

 private:
  Vector2 m_offset;
};

// A 2D box: offset and size in the transform's space.
class BoxCollider2D : public Collider2D {
  KORVA_OBJECT(BoxCollider2D, Collider2D)
 public:
  Vector2 size() const { return m_size; }
  void setSize(Vector2 s) { m_size = s; }
  void localBox(Vector3& center, Vector3& size) const override;

  template <class D>
  static void describe(D& d) {
    d.property("size", getter<&BoxCollider2D::size>, setter<&BoxCollider2D::setSize>).prefab("size");
  }

 private:
  Vector2 m_size{1, 1};
};

}  // namespace korva
