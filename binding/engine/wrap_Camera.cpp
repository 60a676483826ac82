// Camera for scripts: the main and every camera, drawing and conversions (projection, clearing, culling,
// viewport and target texture: Camera::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Camera.h"
#include "engine/render/RenderTexture.h"

namespace korva::binding {

void wrap_Camera(State& s) {
  beginClass<Camera, Behaviour>(s, "Camera")
      .staticProperty<&Camera::main>("main")
      .staticProperty<&Camera::allCameras>("allCameras")
      .method<&Camera::ResetAspect>("ResetAspect")
      .method<&Camera::Render>("Render")
      .method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
}

}  // namespace korva::binding
