/*
 * Decides whether a screen point may reach what lies under a mask, and marks the canvases dirty
 * when a mask is enabled, disabled or changed through a setter. Both point tests let everything
 * through when the object has no RectTransform.
 */
#include "engine/ui/Mask.h"

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace korva {

Graphic* Mask::graphic() const {
  return GetComponent<Graphic>();
}

bool Mask::MaskEnabled() const {
  Graphic* g = graphic();
  return isActiveAndEnabled() && g && g->isActiveAndEnabled();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
  auto* rt = objectCast<RectTransform>(transform());
  // Tests the rect and not the graphic's shape, so a point the graphic leaves empty still passes.
  return !MaskEnabled() || !rt || RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, eventCamera);
}

void Mask::OnEnable() {
  UISystem::markCanvasesDirty();
}

void Mask::OnDisable() {
  UISystem::markCanvasesDirty();
}

void Mask::setShowMaskGraphic(bool v) {
  m_ShowMaskGraphic = v;
  UISystem::markCanvasesDirty();
}

void RectMask2D::setPadding(Vector4 p) {
  m_Padding = p;
  UISystem::markCanvasesDirty();
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
  auto* rt = objectCast<RectTransform>(transform());
  Vector2 local;
  if (!rt) return true;
  // A point that cannot be mapped into the rect's local space counts as outside.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, eventCamera, local)) return false;
  Rect r = rt->rect();
  // Low edges are in, high edges out: a rect from 0 to 100 with padding x 10 and z 20 accepts 10
  // up to just below 80.
  return local.x >= r.xMin() + m_Padding.x && local.x < r.xMax() - m_Padding.z &&
         local.y >= r.yMin() + m_Padding.y && local.y < r.yMax() - m_Padding.w;
}

void RectMask2D::OnEnable() {
  UISystem::markCanvasesDirty();
}

void RectMask2D::OnDisable() {
  UISystem::markCanvasesDirty();
}

}  // namespace korva
