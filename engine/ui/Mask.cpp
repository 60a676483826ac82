#include "engine/ui/Mask.h"

#include "engine/core/GameObject.h"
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

void RectMask2D::OnEnable() {
  UISystem::markCanvasesDirty();
}

void RectMask2D::OnDisable() {
  UISystem::markCanvasesDirty();
}

}  // namespace korva
