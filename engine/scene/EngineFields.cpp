#include "engine/core/Camera.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/scene/Reflection.h"

namespace korva {

// Serialised fields of the engine's own component types. The core registers their factories
// (EngineTypes.cpp), so only the field tables are added here. One builder chain per type.
void registerEngineFields() {
  Reflect<Transform>(RegisterFactory::No)
      .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
      .property("localRotation", &Transform::localRotation, &Transform::setLocalRotation)
      .property("localScale", &Transform::localScale, &Transform::setLocalScale);
  // After the Transform fields, so that the anchored position (set last) wins over a local position.
  Reflect<RectTransform>(RegisterFactory::No)
      .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
      .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
      .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
      .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
      .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition);
  Reflect<Camera>(RegisterFactory::No)
      .property("orthographic", &Camera::orthographic, &Camera::setOrthographic)
      .property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize)
      .property("fieldOfView", &Camera::fieldOfView, &Camera::setFieldOfView)
      .property("nearClipPlane", &Camera::nearClipPlane, &Camera::setNearClipPlane)
      .property("farClipPlane", &Camera::farClipPlane, &Camera::setFarClipPlane)
      .property("depth", &Camera::depth, &Camera::setDepth)
      .property("backgroundColor", &Camera::backgroundColor, &Camera::setBackgroundColor)
      .property("cullingMask", &Camera::cullingMask, &Camera::setCullingMask)
      .property("rect", &Camera::rect, &Camera::setRect);
}

}  // namespace korva
