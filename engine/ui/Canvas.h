#pragma once
// Canvases: the root of a UI tree, drawn over the screen, in front of a camera, or in the world.
#include <memory>
#include <string>

#include "engine/core/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace korva {

class RectTransform;
struct CanvasBatch;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// A root canvas sizes its rect from the screen (overlay and camera modes) and draws its tree into one
// draw list per frame; a nested canvas draws into its parent's list unless it overrides sorting, in
// which case it gets a list and a sorting place of its own.
class Canvas : public Behaviour {
  KORVA_OBJECT(Canvas, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  Canvas();
  ~Canvas() override;

  // Where the canvas draws (root canvases only; nested canvases follow their root).
  RenderMode renderMode() const { return m_RenderMode; }
  void setRenderMode(RenderMode m);
  // The camera of screen-space-camera and world-space canvases (world space: the main camera if empty).
  Camera* worldCamera() const { return m_Camera.get(); }
  void setWorldCamera(Camera* c) { m_Camera = c; }
  // Distance in front of the camera of a screen-space-camera canvas.
  float planeDistance() const { return m_PlaneDistance; }
  void setPlaneDistance(float d) { m_PlaneDistance = d; }
  // The sorting layer by name ("Default" unless set), its order value, and the order inside it.
  const std::string& sortingLayerName() const { return m_SortingLayerName; }
  void setSortingLayerName(std::string name) { m_SortingLayerName = std::move(name); }
  int sortingLayerValue() const;
  int sortingOrder() const { return m_SortingOrder; }
  void setSortingOrder(int order) { m_SortingOrder = order; }
  // A nested canvas that sorts on its own instead of drawing inside its parent.
  bool overrideSorting() const { return m_OverrideSorting; }
  void setOverrideSorting(bool v);
  // Canvas units per screen pixel divisor: the canvas scaler sets it on root canvases.
  float scaleFactor() const { return m_ScaleFactor; }
  void setScaleFactor(float s) { m_ScaleFactor = s > 0 ? s : 1; }
  // Sprite pixels per canvas unit reference (an image's pixels-per-unit is its sprite's over this).
  float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
  void setReferencePixelsPerUnit(float v) { m_ReferencePixelsPerUnit = v; }

  // True for a canvas with no enabled canvas above it.
  bool isRootCanvas() const;
  // The outermost enabled canvas of this tree (itself when it is a root).
  Canvas* rootCanvas() const;
  // True when this canvas draws a list of its own (a root, or a nested one overriding sorting).
  bool ownsDrawList() const { return isRootCanvas() || m_OverrideSorting; }
  // The camera the canvas is drawn through (nullptr for an overlay).
  const Camera* drawCamera() const;
  // What the canvas drew in the last UI pass.
  const DrawList& drawList() const { return m_list; }
  // Canvas space (the root canvas's local space) to clip space.
  Matrix4x4 canvasToClip() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("RenderMode")
        .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .value("WorldSpace", RenderMode::WorldSpace);
    using C = Canvas;
    d.property("renderMode", getter<&C::renderMode>, setter<&C::setRenderMode>).prefab("m_RenderMode");
    d.property("worldCamera", getter<&C::worldCamera>, setter<&C::setWorldCamera>).prefab("m_Camera");
    d.property("planeDistance", getter<&C::planeDistance>, setter<&C::setPlaneDistance>)
        .prefab("m_PlaneDistance");
    d.property("sortingLayerName", getter<&C::sortingLayerName>, setter<&C::setSortingLayerName>)
        .prefab("m_SortingLayerName");
    d.property("sortingOrder", getter<&C::sortingOrder>, setter<&C::setSortingOrder>)
        .prefab("m_SortingOrder");
    d.property("overrideSorting", getter<&C::overrideSorting>, setter<&C::setOverrideSorting>)
        .prefab("m_OverrideSorting");
    d.property("scaleFactor", getter<&C::scaleFactor>, setter<&C::setScaleFactor>).prefab("m_ScaleFactor");
    d.property("referencePixelsPerUnit", getter<&C::referencePixelsPerUnit>,
               setter<&C::setReferencePixelsPerUnit>)
        .prefab("m_ReferencePixelsPerUnit");
    d.property("isRootCanvas", getter<&C::isRootCanvas>);
    d.property("rootCanvas", getter<&C::rootCanvas>);
  }

 protected:
  void onDestroyObject() override;

 private:
  RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> m_Camera;
  float m_PlaneDistance = 100;
  std::string m_SortingLayerName = "Default";
  int m_SortingOrder = 0;
  bool m_OverrideSorting = false;
  float m_ScaleFactor = 1;
  float m_ReferencePixelsPerUnit = 100;
  friend class UISystem;
  friend class CanvasBatcher;
  // Places a root canvas's rect for the current screen and camera.
  void placeRoot();
  DrawList m_list;
  std::shared_ptr<CanvasBatch> m_batch;  // what the list was made from (CanvasBatcher)
};

}  // namespace korva
