#pragma once
// Draws one sprite at its object's transform, tinted and optionally mirrored.
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace korva {

class SpriteRenderer : public Renderer {
  KORVA_OBJECT(SpriteRenderer, Renderer)
 public:
  SpriteRenderer();
  ~SpriteRenderer() override;
  // Every sprite renderer that is not destroyed, in creation order (the renderer's list to draw).
  static const std::vector<SpriteRenderer*>& all();

  // The sprite drawn; empty draws nothing. A weak reference: it reads empty once the sprite is destroyed.
  const Ref<Sprite>& sprite() const { return m_sprite; }
  void setSprite(Ref<Sprite> sprite) { m_sprite = std::move(sprite); }
  // The tint multiplied into the sprite's pixels (opaque white leaves them as they are).
  Color color() const { return m_color; }
  void setColor(Color c) { m_color = c; }
  // Mirror the sprite left to right / top to bottom.
  bool flipX() const { return m_flipX; }
  void setFlipX(bool v) { m_flipX = v; }
  bool flipY() const { return m_flipY; }
  void setFlipY(bool v) { m_flipY = v; }

  template <class D>
  static void describe(D& d) {
    using S = SpriteRenderer;
    d.property("sprite", getter<&S::sprite>, setter<&S::setSprite>).prefab("sprite");
    d.property("color", getter<&S::color>, setter<&S::setColor>).prefab("color");
    d.property("flipX", getter<&S::flipX>, setter<&S::setFlipX>).prefab("flipX");
    d.property("flipY", getter<&S::flipY>, setter<&S::setFlipY>).prefab("flipY");
  }

 protected:
  void onDestroyObject() override;

 private:
  Ref<Sprite> m_sprite;
  Color m_color = Color::white();
  bool m_flipX = false;
  bool m_flipY = false;
};

}  // namespace korva
