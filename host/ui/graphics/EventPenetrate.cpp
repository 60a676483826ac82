/*
 * Tests the point against the target image's rectangle and negates the result; the image's drawn
 * shape and transparency play no part, and the target is read afresh on each call.
 */
#include "host/ui/graphics/EventPenetrate.h"

#include "engine/core/RectTransformUtility.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Image.h"

namespace korva::host {

bool EventPenetrate::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
  Image* image = target.get();
  if (!image) return true;
  return !RectTransformUtility::RectangleContainsScreenPoint(image->rectTransform(), screenPoint,
                                                             eventCamera);
}

void EventPenetrate::registerType() {
  Reflect<EventPenetrate>();
}

}  // namespace korva::host
