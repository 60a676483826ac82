#pragma once
// Queries against the colliders of the scene: rays for 3D, points and rays in the plane for 2D.
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace korva {

struct Ray;
class Collider2D;

// Every layer except "Ignore Raycast" (layer 2).
constexpr int kDefaultRaycastLayers = ~(1 << 2);
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics {
 public:
  // The nearest 3D collider the ray enters within maxDistance on the layers of layerMask.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers);
  // True when the ray enters any 3D collider within maxDistance.
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
  // Every 3D collider the ray enters, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = kDefaultRaycastLayers);
  // Whether queries report trigger colliders (true by default).
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool v);
};

// Where a ray met a 2D collider in the collider's plane.
struct RaycastHit2D {
  Vector3 point;
  float distance = 0;
  Collider2D* collider = nullptr;
};

class Physics2D {
 public:
  // A 2D collider containing the point, the one nearest the viewer (lowest z) when several do.
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = kDefaultRaycastLayers);
  // Every 2D collider containing the point, lowest z first.
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = kDefaultRaycastLayers);
  // The nearest 2D collider the ray meets where it crosses that collider's plane (its transform's z).
  static bool GetRayIntersection(const Ray& ray, RaycastHit2D& hit, float maxDistance = kInfinity,
                                 int layerMask = kDefaultRaycastLayers);
  // Whether queries report trigger colliders (true by default).
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool v);
};

}  // namespace korva
