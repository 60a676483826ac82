#pragma once
// Colliders: boxes that the physics step overlaps and that rays and points are tested against.
// They never move anything; objects move by their transforms.
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"

namespace korva {

struct Ray;
class Rigidbody;

// What 3D and 2D colliders share: the enabled and trigger flags and a box in the transform's space.
class ColliderBase : public Component {
  KORVA_OBJECT(ColliderBase, Component)
 public:
  ~ColliderBase() override;
  bool enabled() const { return m_enabled; }
  // A disabled collider leaves the physics step (its contacts end at the next step) and the queries.
  void setEnabled(bool enabled) { m_enabled = enabled; }
  bool isTrigger() const { return m_isTrigger; }
  // A trigger reports overlaps as trigger events instead of collisions.
  void setIsTrigger(bool trigger) { m_isTrigger = trigger; }
  // True for a 2D collider; 2D colliders meet only 2D colliders, 3D only 3D.
  bool is2D() const { return m_is2D; }
  // True when enabled, on an active object and not destroyed (and, in 2D, its body is simulated).
  bool isSimulated() const;
  // The Rigidbody or Rigidbody2D on this object or the nearest parent that has one; nullptr when static.
  Component* attachedBody() const;
  // The world-space box around the collider: the axis-aligned box of the rotated and scaled box
  // (zero depth for 2D).
  Bounds bounds() const;
  // The collider's box in its transform's space (zero depth for 2D).
  virtual void localBox(Vector3& center, Vector3& size) const = 0;

  template <class D>
  static void describe(D& d) {
    d.property("enabled", getter<&ColliderBase::enabled>, setter<&ColliderBase::setEnabled>)
        .prefab("enabled");
    d.property("isTrigger", getter<&ColliderBase::isTrigger>, setter<&ColliderBase::setIsTrigger>)
        .prefab("isTrigger");
  }

 protected:
  explicit ColliderBase(bool is2D);
  void onDestroyObject() override;

 private:
  friend class PhysicsWorld;
  int m_worldIndex = -1;
  int m_contacts = 0;  // live contacts that name this collider
  bool m_enabled = true;
  bool m_isTrigger = false;
  bool m_is2D;
};

class Collider;

// Where a ray met a 3D collider.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  // The hit collider's rigidbody, or nullptr.
  Rigidbody* rigidbody() const;
  // The hit collider's transform, or nullptr.
  Transform* transform() const;
};

// A 3D collider.
class Collider : public ColliderBase {
  KORVA_OBJECT(Collider, ColliderBase)
 public:
  // The rigidbody on this object or the nearest parent that has one.
  Rigidbody* attachedRigidbody() const;
  // Casts a ray against this collider alone: the point where the ray enters the (rotated) box within
  // maxDistance. A ray that starts inside the box does not hit it.
  bool Raycast(const Ray& ray, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity()) const;

 protected:
  Collider() : ColliderBase(false) {}
};

// A 3D box: centre and size in the transform's space.
class BoxCollider : public Collider {
  KORVA_OBJECT(BoxCollider, Collider)
 public:
  Vector3 center() const { return m_center; }
  void setCenter(Vector3 c) { m_center = c; }
  Vector3 size() const { return m_size; }
  void setSize(Vector3 s) { m_size = s; }
  void localBox(Vector3& center, Vector3& size) const override;

  template <class D>
  static void describe(D& d) {
    d.property("center", getter<&BoxCollider::center>, setter<&BoxCollider::setCenter>).prefab("center");
    d.property("size", getter<&BoxCollider::size>, setter<&BoxCollider::setSize>).prefab("size");
  }

 private:
  Vector3 m_center;
  Vector3 m_size{1, 1, 1};
};

}  // namespace korva
