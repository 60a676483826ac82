/*
 * Maps screen points onto a rect's plane and back to the screen. A containment test asks for the
 * local point, which is derived from the world point, which comes from a ray cast through the
 * screen point, so a miss at the plane makes the whole chain return false. No state is kept
 * between calls.
 */
#include "engine/core/RectTransformUtility.h"

#include <cmath>

#include "engine/core/RectTransform.h"

namespace korva {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
  if (cam) return cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
  return {{screenPoint.x, screenPoint.y, 0}, {0, 0, 1}};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
  worldPoint = {};
  if (!rect || rect->isDestroyed()) return false;
  Ray ray = ScreenPointToRay(cam, screenPoint);
  Vector3 normal = rect->rotation() * Vector3{0, 0, 1};
  float facing = Vector3::Dot(ray.direction, normal);
  if (std::fabs(facing) < 1e-6f) return false;  // the rect is seen edge-on
  // Distance along the ray to the plane. On an overlay canvas with an unrotated rect at z = 5,
  // facing is 1 and t is 5; at z = -5, t is -5, which is accepted only without a camera.
  float t = Vector3::Dot(rect->position() - ray.origin, normal) / facing;
  // A camera sees only what lies in front of its near plane; an overlay canvas sees along the whole line.
  if (cam && t < 0) return false;
  worldPoint = ray.GetPoint(t);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
  localPoint = {};
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
  localPoint = Vector2(rect->InverseTransformPoint(world));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* cam) {
  Vector2 local;
  // The conversion rejects a null rect, so the short-circuit also guards the dereference.
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local) && rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
  return cam ? Vector2(cam->WorldToScreenPoint(worldPoint)) : Vector2(worldPoint);
}

}  // namespace korva
