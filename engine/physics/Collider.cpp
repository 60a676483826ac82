/*
 * Answers geometric questions about box colliders: world bounds, ray entry and 2D point tests.
 * Each asks the virtual localBox for the box in the transform's space and works through the
 * transform's current matrix, with nothing cached. The ray and point tests first check
 * isSimulated, while bounds answers for a disabled collider too. Colliders register with
 * PhysicsWorld on construction and leave it when destroyed.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace korva {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

float determinant3(const Matrix4x4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

float component(Vector3 v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
}  // namespace

// The derived part does not exist yet, so PhysicsWorld::add must not call localBox; the same holds
// for remove in the destructor.
ColliderBase::ColliderBase(bool is2D) : m_is2D(is2D) {
  PhysicsWorld::add(this);
}

ColliderBase::~ColliderBase() {
  PhysicsWorld::remove(this, false);
}

void ColliderBase::onDestroyObject() {
  // Contacts end while the collider is still attached, so both sides can read it in their exit event.
  PhysicsWorld::remove(this, true);
  Component::onDestroyObject();
}

bool ColliderBase::isSimulated() const {
  GameObject* go = gameObject();
  if (!m_enabled || isDestroyed() || !go || !go->activeInHierarchy()) return false;
  if (m_is2D)
    if (auto* body = static_cast<Rigidbody2D*>(attachedBody()); body && !body->simulated()) return false;
  return true;
}

Component* ColliderBase::attachedBody() const {
  GameObject* go = gameObject();
  if (!go) return nullptr;
  return go->GetComponentInParent(m_is2D ? Rigidbody2D::staticType() : Rigidbody::staticType());
}

Bounds ColliderBase::bounds() const {
  Vector3 c, s;
  localBox(c, s);
  Bounds b;
  Transform* t = transform();
  if (!t) {
    b.center = c;
    b.extents = {std::fabs(s.x) / 2, std::fabs(s.y) / 2, std::fabs(s.z) / 2};
    return b;
  }
  Matrix4x4 m = t->localToWorldMatrix();
  Vector3 h{std::fabs(s.x) / 2, std::fabs(s.y) / 2, std::fabs(s.z) / 2};
  b.center = m.MultiplyPoint(c);
  // Adding up the absolute share of each box axis gives the reach along a world axis: a unit cube
  // turned 45 degrees about z gets 0.707 * 0.5 + 0.707 * 0.5 = 0.707 in x and y, and 0.5 in z.
  float e[3];
  for (int row = 0; row < 3; ++row)
    e[row] = std::fabs(m.at(row, 0)) * h.x + std::fabs(m.at(row, 1)) * h.y + std::fabs(m.at(row, 2)) * h.z;
  b.extents = {e[0], e[1], m_is2D ? 0.f : e[2]};
  return b;
}

Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  return collider ? collider->transform() : nullptr;
}

Rigidbody* Collider::attachedRigidbody() const {
  return static_cast<Rigidbody*>(attachedBody());
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!isSimulated()) return false;
  Vector3 c, s;
  localBox(c, s);
  Matrix4x4 m = transform()->localToWorldMatrix();
  if (determinant3(m) == 0) return false;
  Matrix4x4 inv = m.inverse();
  // In the box's own space the ray stays a line with the same parameter, so t is the world distance.
  Vector3 dir = ray.direction.normalized();
  Vector3 o = inv.MultiplyPoint(ray.origin) - c;
  Vector3 d = inv.MultiplyVector(dir);
  float tEnter = -kInf, tExit = kInf;
  int axis = -1;
  float faceSign = 0;
  // The latest entry and the earliest exit over the three axes bound the part of the ray inside
  // the box; entry after exit is a miss. With half size 0.5, an origin at x = -5 and direction +x,
  // t1 is 4.5 and t2 is 5.5, so the ray enters at 4.5 through the face with normal -x.
  for (int i = 0; i < 3; ++i) {
    float oi = component(o, i), di = component(d, i), hi = std::fabs(component(s, i)) / 2;
    // Parallel to this pair of faces: dividing by di is no use, and only the start position
    // decides.
    if (std::fabs(di) < 1e-12f) {
      if (oi < -hi || oi > hi) return false;
      continue;
    }
    float t1 = (-hi - oi) / di, t2 = (hi - oi) / di, sign = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > tEnter) {
      tEnter = t1;
      axis = i;
      faceSign = sign;
    }
    tExit = std::min(tExit, t2);
    if (tEnter > tExit) return false;
  }
  // A negative tEnter means the ray starts inside the box or the box lies behind it. hit is
  // written only past this point, so a miss leaves it untouched.
  if (axis < 0 || tEnter < 0 || tEnter > maxDistance) return false;
  // Face normals go to world space through the inverse transpose.
  Vector3 n{inv.at(axis, 0) * faceSign, inv.at(axis, 1) * faceSign, inv.at(axis, 2) * faceSign};
  hit.point = ray.origin + dir * tEnter;
  hit.normal = n.normalized();
  hit.distance = tEnter;
  hit.collider = const_cast<Collider*>(this);
  return true;
}

void BoxCollider::localBox(Vector3& center, Vector3& size) const {
  center = m_center;
  size = m_size;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  return static_cast<Rigidbody2D*>(attachedBody());
}

bool Collider2D::OverlapPoint(Vector2 point) const {
  if (!isSimulated()) return false;
  Vector3 c, s;
  localBox(c, s);
  // Only the transform's xy part matters, so a flat z scale does not make the box vanish.
  Matrix4x4 m = transform()->localToWorldMatrix();
  // Inverts the 2x2 part by hand. With scale 2, the object at x = 10 and a box size of 1, the
  // point x = 11 gives lx = 0.5, right on the edge.
  float a = m.at(0, 0), b = m.at(0, 1), cc = m.at(1, 0), d = m.at(1, 1);
  float det = a * d - b * cc;
  if (std::fabs(det) < 1e-12f) return false;
  float px = point.x - m.at(0, 3), py = point.y - m.at(1, 3);
  float lx = (d * px - b * py) / det, ly = (-cc * px + a * py) / det;
  // Keeps rounding from pushing an edge point out; it is in local units, so it grows with the
  // scale.
  constexpr float kEdge = 1e-5f;
  return std::fabs(lx - c.x) <= std::fabs(s.x) / 2 + kEdge &&
         std::fabs(ly - c.y) <= std::fabs(s.y) / 2 + kEdge;
}

void BoxCollider2D::localBox(Vector3& center, Vector3& size) const {
  center = {offset().x, offset().y, 0};
  size = {m_size.x, m_size.y, 0};
}

}  // namespace korva
