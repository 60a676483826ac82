// Graphic, the mesh effects (BaseMeshEffect, Shadow, Outline) and the masks for scripts.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Shadow.h"

namespace korva::binding {

// Registers the base of the drawable UI classes, then in two further functions the mesh effects
// and the masks. Members are bound straight to the engine's getters, setters and methods, so a
// script assignment runs the engine's setter and not a bare field write. Properties given one
// accessor, such as mainTexture, rectTransform and canvas, are read-only to scripts.
void wrap_Graphic(State& s) {
  beginClass<Graphic, Behaviour>(s, "Graphic")
      .property<&Graphic::color, &Graphic::setColor>("color")
      .property<&Graphic::material, &Graphic::setMaterial>("material")
      .property<&Graphic::mainTexture>("mainTexture")
      .property<&Graphic::raycastTarget, &Graphic::setRaycastTarget>("raycastTarget")
      .property<&Graphic::raycastPadding, &Graphic::setRaycastPadding>("raycastPadding")
      .property<&Graphic::maskable, &Graphic::setMaskable>("maskable")
      .property<&Graphic::rectTransform>("rectTransform")
      .property<&Graphic::canvas>("canvas")
      .method<&Graphic::SetVerticesDirty>("SetVerticesDirty")
      .method<&Graphic::SetMaterialDirty>("SetMaterialDirty")
      .method<&Graphic::SetLayoutDirty>("SetLayoutDirty")
      .method<&Graphic::SetAllDirty>("SetAllDirty")
      .method<&Graphic::GetPixelAdjustedRect>("GetPixelAdjustedRect")
      .method<&Graphic::Raycast>("Raycast");
}

// Registers the effect chain from base to derived: BaseMeshEffect, then Shadow on it, then Outline
// on Shadow.
void wrap_Effects(State& s) {
  beginClass<BaseMeshEffect, Behaviour>(s, "BaseMeshEffect").property<&BaseMeshEffect::graphic>("graphic");
  beginClass<Shadow, BaseMeshEffect>(s, "Shadow")
      .property<&Shadow::effectColor, &Shadow::setEffectColor>("effectColor")
      .property<&Shadow::effectDistance, &Shadow::setEffectDistance>("effectDistance")
      .property<&Shadow::useGraphicAlpha, &Shadow::setUseGraphicAlpha>("useGraphicAlpha");
  // Outline adds no members of its own; effectColor, effectDistance and useGraphicAlpha come from
  // its base Shadow.
  beginClass<Outline, Shadow>(s, "Outline");
}

// Registers the two masks as separate classes, both directly on Behaviour, so neither has the
// other's members: showMaskGraphic belongs to Mask and padding to RectMask2D.
void wrap_Mask(State& s) {
  beginClass<Mask, Behaviour>(s, "Mask")
      .property<&Mask::showMaskGraphic, &Mask::setShowMaskGraphic>("showMaskGraphic")
      .property<&Mask::graphic>("graphic")
      .method<&Mask::MaskEnabled>("MaskEnabled");
  beginClass<RectMask2D, Behaviour>(s, "RectMask2D")
      .property<&RectMask2D::padding, &RectMask2D::setPadding>("padding");
}

}  // namespace korva::binding
