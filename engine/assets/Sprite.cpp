/*
 * Checks a rectangle against its texture and only then has the object store make the sprite; a
 * refused request is logged and yields nullptr.
 */
#include "engine/assets/Sprite.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"

namespace korva {

Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border)
    : m_texture(texture), m_rect(rect), m_pivot(pivot), m_pixelsPerUnit(pixelsPerUnit), m_border(border) {}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
  if (!texture || texture->isDestroyed()) {
    Log::error("Failed to create sprite: no texture");
    return nullptr;
  }
  // Tested apart from the ranges because every ordered comparison with NaN is false: a NaN width
  // would pass both width <= 0 and the xMax test below.
  bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                std::isfinite(rect.height) && std::isfinite(pixelsPerUnit);
  // The rect may touch the right and top edges, as only a maximum beyond the texture's size fails.
  // Pivot and border are stored unchecked.
  if (!finite || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
      rect.xMax() > float(texture->width()) || rect.yMax() > float(texture->height()) || pixelsPerUnit <= 0) {
    Log::error("Failed to create sprite of texture '" + texture->name() + "': rect (" +
               std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " + std::to_string(rect.width) +
               ", " + std::to_string(rect.height) + ") does not fit a " + std::to_string(texture->width()) +
               "x" + std::to_string(texture->height()) + " texture, or pixels per unit is not positive");
    return nullptr;
  }
  return ObjectStore::create<Sprite>(texture, rect, pivot, pixelsPerUnit, border);
}

}  // namespace korva
