// Sprite for scripts: made from a texture's rect (what it shows: Sprite::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Sprite.h"

namespace korva::binding {

void wrap_Sprite(State& s) {
  beginClass<Sprite, Object>(s, "Sprite")
      .function("Create", [](Texture2D* t, Rect r, Vector2 pivot) { return Sprite::Create(t, r, pivot); })
      .function("Create", [](Texture2D* t, Rect r, Vector2 pivot,
                             float ppu) { return Sprite::Create(t, r, pivot, ppu); })
      // Sprite.Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border): extrude and mesh
      // type only shape meshes this renderer does not make.
      .function("Create", [](Texture2D* t, Rect r, Vector2 pivot, float ppu, Value, Value, Vector4 border) {
        return Sprite::Create(t, r, pivot, ppu, border);
      });
}

}  // namespace korva::binding
