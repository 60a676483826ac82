#pragma once
// Conversions between screen points and the plane of a rect transform.
#include "engine/core/Camera.h"
#include "engine/core/Math.h"

namespace korva {

class RectTransform;

// A null camera means an overlay canvas: there a screen point is a world point (x, y) and the ray
// through it runs along world +z.
class RectTransformUtility {
 public:
  // The ray through a screen point: from the camera, or along +z from (x, y, 0) without one.
  static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
  // Where the ray through a screen point meets the rect's plane; false (and (0, 0, 0)) when it misses.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                 const Camera* cam, Vector3& worldPoint);
  // The same point in the rect's local space (relative to its pivot); false (and (0, 0)) when it misses.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                 const Camera* cam, Vector2& localPoint);
  // True when the screen point falls inside the rect as seen through the camera.
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                           const Camera* cam = nullptr);
  // A world point to a screen point (x, y) through the camera; without one, its x and y.
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
};

}  // namespace korva
