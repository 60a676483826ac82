// Texture2D's read of the frame lives with the renderer, which owns the frame.
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace korva {

bool Texture2D::ReadPixels(Rect source, int destX, int destY) {
  RenderSystem* r = RenderSystem::current();
  if (!r) {
    Log::error("Failed to read pixels into texture '" + name() + "': nothing is drawing (rendering is off)");
    return false;
  }
  return r->readPixelsInto(*this, source, destX, destY);
}

}  // namespace korva
