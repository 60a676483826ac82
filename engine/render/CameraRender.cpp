// The camera's on-demand draw and its target texture live with the renderer, which owns the frame's
// drawing and render textures.
#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace korva {

void Camera::Render() {
  if (RenderSystem* r = RenderSystem::current()) r->renderCamera(*this);
}

RenderTexture* Camera::targetTexture() const {
  return m_targetTexture.get();
}

void Camera::setTargetTexture(RenderTexture* texture) {
  m_targetTexture = texture;
}

Vector2 Camera::targetPixelSize() const {
  if (RenderTexture* t = targetTexture())
    return {static_cast<float>(t->width()), static_cast<float>(t->height())};
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

}  // namespace korva
