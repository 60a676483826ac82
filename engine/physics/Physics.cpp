/*
 * Answers ray and point queries by walking the whole PhysicsWorld collider list on each call, so
 * the cost grows with the number of colliders. Each loop filters through queryable first and then
 * runs the collider's own geometric test. The 3D and 2D queries share that list and filter, but
 * each family has its own trigger switch, which PhysicsWorld::reset turns back on.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace korva {

namespace {
bool g_hitTriggers3D = true;
bool g_hitTriggers2D = true;

// A collider that a query on layerMask may report.
bool queryable(const ColliderBase* c, bool is2D, int layerMask, bool hitTriggers) {
  // The is2D check is also what makes the callers' static_casts to Collider or Collider2D valid,
  // so it must stay ahead of them.
  if (c->is2D() != is2D || !c->isSimulated()) return false;
  if (c->isTrigger() && !hitTriggers) return false;
  // Masking with 31 keeps the shift within an int: layer 2 tests bit 4, which the default mask
  // leaves clear.
  return (layerMask & (1 << (c->gameObject()->layer() & 31))) != 0;
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  bool found = false;
  for (ColliderBase* c : PhysicsWorld::colliders()) {
    if (!queryable(c, false, layerMask, g_hitTriggers3D)) continue;
    RaycastHit h;
    if (!static_cast<Collider*>(c)->Raycast(ray, h, maxDistance)) continue;
    // On equal distances the earlier collider in the list stays; on a miss, hit is left untouched.
    if (!found || h.distance < hit.distance) hit = h;
    found = true;
  }
  return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> out;
  for (ColliderBase* c : PhysicsWorld::colliders()) {
    if (!queryable(c, false, layerMask, g_hitTriggers3D)) continue;
    RaycastHit h;
    if (static_cast<Collider*>(c)->Raycast(ray, h, maxDistance)) out.push_back(h);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

bool Physics::queriesHitTriggers() {
  return g_hitTriggers3D;
}

void Physics::setQueriesHitTriggers(bool v) {
  g_hitTriggers3D = v;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<std::pair<float, Collider2D*>> found;
  for (ColliderBase* c : PhysicsWorld::colliders()) {
    if (!queryable(c, true, layerMask, g_hitTriggers2D)) continue;
    auto* c2 = static_cast<Collider2D*>(c);
    if (c2->OverlapPoint(point)) found.push_back({c2->bounds().center.z, c2});
  }
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<Collider2D*> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(f.second);
  return out;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  auto all = OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

bool Physics2D::GetRayIntersection(const Ray& ray, RaycastHit2D& hit, float maxDistance, int layerMask) {
  // With a unit direction, t is a distance along the ray and compares directly with maxDistance.
  Vector3 dir = ray.direction.normalized();
  // A ray parallel to the colliders' planes crosses none of them, and the division below needs a
  // nonzero z.
  if (std::fabs(dir.z) < 1e-9f) return false;
  bool found = false;
  for (ColliderBase* c : PhysicsWorld::colliders()) {
    if (!queryable(c, true, layerMask, g_hitTriggers2D)) continue;
    auto* c2 = static_cast<Collider2D*>(c);
    // From z -10 with dir.z 0.5, a collider at z 5 is met at t = 30.
    float t = (c2->bounds().center.z - ray.origin.z) / dir.z;
    if (t < 0 || t > maxDistance || (found && t >= hit.distance)) continue;
    Vector3 p = ray.origin + dir * t;
    if (!c2->OverlapPoint({p.x, p.y})) continue;
    hit = {p, t, c2};
    found = true;
  }
  return found;
}

bool Physics2D::queriesHitTriggers() {
  return g_hitTriggers2D;
}

void Physics2D::setQueriesHitTriggers(bool v) {
  g_hitTriggers2D = v;
}

}  // namespace korva
