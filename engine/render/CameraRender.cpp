// Camera's on-demand draw lives with the renderer, which owns the frame.
#include "engine/core/Camera.h"
#include "engine/render/RenderSystem.h"

namespace korva {

void Camera::Render() {
  if (RenderSystem* r = RenderSystem::current()) r->renderCamera(*this);
}

}  // namespace korva
