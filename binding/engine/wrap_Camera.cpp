// Camera for scripts: projection, clearing, culling, viewport, target texture and conversions.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Camera.h"
#include "engine/render/RenderTexture.h"

namespace korva::binding {

// Gives scripts the camera class and the enumeration its clearFlags property uses. The static
// properties find cameras without an instance, while the other properties and the methods act on
// one camera. Behaviour must already be registered, as it is the base named here.
void wrap_Camera(State& s) {
  // SolidColor and Color are two script names for the same enumerator, so setting clearFlags
  // through either has the same effect, and a value read back cannot tell which name was used.
  beginEnum<CameraClearFlags>(s, "CameraClearFlags")
      .value("Skybox", CameraClearFlags::Skybox)
      .value("SolidColor", CameraClearFlags::SolidColor)
      .value("Color", CameraClearFlags::SolidColor)
      .value("Depth", CameraClearFlags::Depth)
      .value("Nothing", CameraClearFlags::Nothing);
  // pixelWidth and pixelHeight have getters only, so scripts change the size in pixels through
  // rect or pixelRect. aspect can be set directly, and ResetAspect is the separate call for
  // undoing that.
  beginClass<Camera, Behaviour>(s, "Camera")
      .staticProperty<&Camera::main>("main")
      .staticProperty<&Camera::allCameras>("allCameras")
      .property<&Camera::orthographic, &Camera::setOrthographic>("orthographic")
      .property<&Camera::orthographicSize, &Camera::setOrthographicSize>("orthographicSize")
      .property<&Camera::fieldOfView, &Camera::setFieldOfView>("fieldOfView")
      .property<&Camera::nearClipPlane, &Camera::setNearClipPlane>("nearClipPlane")
      .property<&Camera::farClipPlane, &Camera::setFarClipPlane>("farClipPlane")
      .property<&Camera::depth, &Camera::setDepth>("depth")
      .property<&Camera::backgroundColor, &Camera::setBackgroundColor>("backgroundColor")
      .property<&Camera::cullingMask, &Camera::setCullingMask>("cullingMask")
      .property<&Camera::clearFlags, &Camera::setClearFlags>("clearFlags")
      .property<&Camera::targetTexture, &Camera::setTargetTexture>("targetTexture")
      .property<&Camera::rect, &Camera::setRect>("rect")
      .property<&Camera::pixelRect, &Camera::setPixelRect>("pixelRect")
      .property<&Camera::pixelWidth>("pixelWidth")
      .property<&Camera::pixelHeight>("pixelHeight")
      .property<&Camera::aspect, &Camera::setAspect>("aspect")
      .method<&Camera::ResetAspect>("ResetAspect")
      .method<&Camera::Render>("Render")
      .method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
}

}  // namespace korva::binding
