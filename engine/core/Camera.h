#pragma once
// Cameras: a view of the world onto a part of the screen, orthographic or perspective.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {

class RenderTexture;

// What a camera clears before drawing: its background colour (a skybox draws as the colour here),
// only depth and stencil, or nothing.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// A half-line from origin along a unit direction.
struct Ray {
  Vector3 origin;
  Vector3 direction{0, 0, 1};
  // The point at distance d along the ray.
  Vector3 GetPoint(float d) const { return origin + direction * d; }
};

// The camera looks along its transform's forward (+z) with its up (+y); camera space looks down -z.
// Screen points are in pixels from the screen's lower-left corner; their z is the distance in world
// units in front of the camera.
class Camera : public Behaviour {
  KORVA_OBJECT(Camera, Behaviour)
 public:
  Camera();
  ~Camera() override;

  // The first enabled camera tagged "MainCamera", else the first enabled camera, else nullptr.
  static Camera* main();
  // Every enabled camera on an active object, in creation order.
  static std::vector<Camera*> allCameras();

  // True for a parallel projection, false for perspective.
  bool orthographic() const { return m_orthographic; }
  void setOrthographic(bool v) { m_orthographic = v; }
  // Half the height of the view in world units (orthographic).
  float orthographicSize() const { return m_orthographicSize; }
  void setOrthographicSize(float v) { m_orthographicSize = v; }
  // Vertical field of view in degrees (perspective).
  float fieldOfView() const { return m_fieldOfView; }
  void setFieldOfView(float v) { m_fieldOfView = v; }
  // Distances of the near and far clip planes in front of the camera.
  float nearClipPlane() const { return m_near; }
  void setNearClipPlane(float v) { m_near = v; }
  float farClipPlane() const { return m_far; }
  void setFarClipPlane(float v) { m_far = v; }
  // Draw order among cameras: lower depth draws first.
  float depth() const { return m_depth; }
  void setDepth(float v) { m_depth = v; }
  // The colour the camera clears to.
  Color backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(Color c) { m_backgroundColor = c; }
  // Layers the camera sees, one bit per layer.
  int cullingMask() const { return m_cullingMask; }
  void setCullingMask(int mask) { m_cullingMask = mask; }
  // What the camera clears before drawing.
  CameraClearFlags clearFlags() const { return m_clearFlags; }
  void setClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
  // The render texture the camera draws into; nullptr draws to the screen.
  RenderTexture* targetTexture() const;
  void setTargetTexture(RenderTexture* texture);

  // The part of the screen (or of the target texture) the camera draws to, normalised (0..1).
  Rect rect() const { return m_viewport; }
  void setRect(Rect r) { m_viewport = r; }
  // The same area in pixels of the current screen (or of the target texture).
  Rect pixelRect() const;
  void setPixelRect(Rect r);
  // Width and height of the pixel rect, rounded.
  int pixelWidth() const;
  int pixelHeight() const;
  // Width over height: the pixel rect's unless set explicitly.
  float aspect() const;
  void setAspect(float aspect) { m_aspect = aspect; }
  // Goes back to the pixel rect's aspect.
  void ResetAspect() { m_aspect = 0; }
  // Draws the camera now, into its target texture or the screen (nothing when rendering is off).
  void Render();

  // World to camera space (right-handed, looking down -z); the camera's scale is ignored.
  Matrix4x4 worldToCameraMatrix() const;
  // Camera space to world space.
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  // Camera space to clip space.
  Matrix4x4 projectionMatrix() const;
  // A world point to a screen point (pixels, z = distance in front of the camera).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // A screen point with z = distance in front of the camera to a world point.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // The ray from the near plane through a screen point.
  Ray ScreenPointToRay(Vector3 screen) const;

  template <class D>
  static void describe(D& d) {
    d.enumeration("CameraClearFlags")
        .value("Skybox", CameraClearFlags::Skybox)
        .value("SolidColor", CameraClearFlags::SolidColor)
        .value("Color", CameraClearFlags::SolidColor)
        .value("Depth", CameraClearFlags::Depth)
        .value("Nothing", CameraClearFlags::Nothing);
    using C = Camera;
    d.property("orthographic", getter<&C::orthographic>, setter<&C::setOrthographic>).prefab("orthographic");
    d.property("orthographicSize", getter<&C::orthographicSize>, setter<&C::setOrthographicSize>)
        .prefab("orthographicSize");
    d.property("fieldOfView", getter<&C::fieldOfView>, setter<&C::setFieldOfView>).prefab("fieldOfView");
    d.property("nearClipPlane", getter<&C::nearClipPlane>, setter<&C::setNearClipPlane>)
        .prefab("nearClipPlane");
    d.property("farClipPlane", getter<&C::farClipPlane>, setter<&C::setFarClipPlane>).prefab("farClipPlane");
    d.property("depth", getter<&C::depth>, setter<&C::setDepth>).prefab("depth");
    d.property("backgroundColor", getter<&C::backgroundColor>, setter<&C::setBackgroundColor>)
        .prefab("backgroundColor");
    d.property("cullingMask", getter<&C::cullingMask>, setter<&C::setCullingMask>).prefab("cullingMask");
    d.property("clearFlags", getter<&C::clearFlags>, setter<&C::setClearFlags>).prefab("clearFlags");
    d.property("targetTexture", getter<&C::targetTexture>, setter<&C::setTargetTexture>);
    d.property("rect", getter<&C::rect>, setter<&C::setRect>).prefab("rect");
    d.property("pixelRect", getter<&C::pixelRect>, setter<&C::setPixelRect>);
    d.property("pixelWidth", getter<&C::pixelWidth>);
    d.property("pixelHeight", getter<&C::pixelHeight>);
    d.property("aspect", getter<&C::aspect>, setter<&C::setAspect>);
  }

 protected:
  void onDestroyObject() override;

 private:
  // The size in pixels of what the camera draws into: its target texture, else the screen. With the
  // target texture's accessors it lives in the renderer (CameraRender.cpp), which owns render textures.
  Vector2 targetPixelSize() const;
  bool m_orthographic = false;
  float m_orthographicSize = 5;
  float m_fieldOfView = 60;
  float m_near = 0.3f;
  float m_far = 1000;
  float m_depth = 0;
  float m_aspect = 0;  // 0: from the pixel rect
  Color m_backgroundColor{0.19f, 0.3f, 0.47f, 0};
  int m_cullingMask = -1;
  CameraClearFlags m_clearFlags = CameraClearFlags::SolidColor;
  Ref<RenderTexture> m_targetTexture;
  Rect m_viewport{0, 0, 1, 1};
};

}  // namespace korva
