#pragma once
// A named rectangle of a texture with a pivot; an atlas texture holds many.
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

class Sprite : public Object {
  KORVA_OBJECT(Sprite, Object)
 public:
  // Use Create; public only for the object store.
  Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border);

  // Makes a sprite of a texture's rect (pixels, origin at the bottom left); pivot is relative to the
  // rect (0..1). Returns nullptr and logs an error when the rect lies outside the texture.
  static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                        float pixelsPerUnit = 100.f, Vector4 border = {});

  // The texture it shows; empty once that texture is destroyed.
  Texture2D* texture() const { return m_texture.get(); }
  // Its rect in the texture, in pixels.
  Rect rect() const { return m_rect; }
  // The same rect, as the renderer names it.
  Rect textureRect() const { return m_rect; }
  // The pivot relative to the rect (0..1).
  Vector2 pivot() const { return m_pivot; }
  // The pivot in pixels from the rect's bottom-left corner.
  Vector2 pivotPixels() const { return {m_pivot.x * m_rect.width, m_pivot.y * m_rect.height}; }
  // Pixels of the texture per world unit.
  float pixelsPerUnit() const { return m_pixelsPerUnit; }
  // Nine-slice borders in pixels: left, bottom, right, top.
  Vector4 border() const { return m_border; }
  // The rect's size in world units.
  Vector2 size() const { return {m_rect.width / m_pixelsPerUnit, m_rect.height / m_pixelsPerUnit}; }

  template <class D>
  static void describe(D& d) {
    d.property("texture", getter<&Sprite::texture>);
    d.property("rect", getter<&Sprite::rect>);
    d.property("textureRect", getter<&Sprite::textureRect>);
    d.property("pivot", getter<&Sprite::pivot>);
    d.property("pixelsPerUnit", getter<&Sprite::pixelsPerUnit>);
    d.property("border", getter<&Sprite::border>);
  }

 private:
  Ref<Texture2D> m_texture;
  Rect m_rect;
  Vector2 m_pivot;
  float m_pixelsPerUnit;
  Vector4 m_border;
};

}  // namespace korva
