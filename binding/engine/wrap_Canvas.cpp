// Canvas, CanvasScaler, CanvasGroup and GraphicRaycaster for scripts, with their enumerations.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"

namespace korva::binding {

void wrap_Canvas(State& s) {
  beginEnum<RenderMode>(s, "RenderMode")
      .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .value("WorldSpace", RenderMode::WorldSpace);
  beginClass<Canvas, Behaviour>(s, "Canvas")
      .property<&Canvas::renderMode, &Canvas::setRenderMode>("renderMode")
      .property<&Canvas::worldCamera, &Canvas::setWorldCamera>("worldCamera")
      .property<&Canvas::planeDistance, &Canvas::setPlaneDistance>("planeDistance")
      .property<&Canvas::sortingLayerName, &Canvas::setSortingLayerName>("sortingLayerName")
      .property<&Canvas::sortingOrder, &Canvas::setSortingOrder>("sortingOrder")
      .property<&Canvas::overrideSorting, &Canvas::setOverrideSorting>("overrideSorting")
      .property<&Canvas::scaleFactor, &Canvas::setScaleFactor>("scaleFactor")
      .property<&Canvas::referencePixelsPerUnit, &Canvas::setReferencePixelsPerUnit>("referencePixelsPerUnit")
      .property<&Canvas::isRootCanvas>("isRootCanvas")
      .property<&Canvas::rootCanvas>("rootCanvas");
}

void wrap_CanvasScaler(State& s) {
  using CS = CanvasScaler;
  beginEnum<CS::ScaleMode>(s, "CanvasScaler.ScaleMode")
      .value("ConstantPixelSize", CS::ScaleMode::ConstantPixelSize)
      .value("ScaleWithScreenSize", CS::ScaleMode::ScaleWithScreenSize);
  beginEnum<CS::ScreenMatchMode>(s, "CanvasScaler.ScreenMatchMode")
      .value("MatchWidthOrHeight", CS::ScreenMatchMode::MatchWidthOrHeight)
      .value("Expand", CS::ScreenMatchMode::Expand)
      .value("Shrink", CS::ScreenMatchMode::Shrink);
  beginClass<CS, Behaviour>(s, "CanvasScaler")
      .property<&CS::uiScaleMode, &CS::setUiScaleMode>("uiScaleMode")
      .property<&CS::scaleFactor, &CS::setScaleFactor>("scaleFactor")
      .property<&CS::referenceResolution, &CS::setReferenceResolution>("referenceResolution")
      .property<&CS::screenMatchMode, &CS::setScreenMatchMode>("screenMatchMode")
      .property<&CS::matchWidthOrHeight, &CS::setMatchWidthOrHeight>("matchWidthOrHeight")
      .property<&CS::referencePixelsPerUnit, &CS::setReferencePixelsPerUnit>("referencePixelsPerUnit");
}

void wrap_CanvasGroup(State& s) {
  using G = CanvasGroup;
  beginClass<G, Behaviour>(s, "CanvasGroup")
      .property<&G::alpha, &G::setAlpha>("alpha")
      .property<&G::interactable, &G::setInteractable>("interactable")
      .property<&G::blocksRaycasts, &G::setBlocksRaycasts>("blocksRaycasts")
      .property<&G::ignoreParentGroups, &G::setIgnoreParentGroups>("ignoreParentGroups");
}

void wrap_GraphicRaycaster(State& s) {
  beginClass<GraphicRaycaster, Behaviour>(s, "GraphicRaycaster");
}

}  // namespace korva::binding
