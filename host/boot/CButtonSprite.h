#pragma once
// Tints its object's sprite while the pointer presses the object's collider, and reports press, drag and
// release to the table of a script-bound behaviour.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva::host {

class CLuaTableBehaviour;

class CButtonSprite : public Behaviour {
  KORVA_OBJECT(CButtonSprite, Behaviour)
 public:
  // Press on the collider: tints with downColor, then calls "OnMouseDown".
  void OnMouseDown() override;
  // Release after a press: tints with normalColor, then calls "OnMouseUp".
  void OnMouseUp() override;
  // Each frame the press is held and moved: calls "OnMouseDrag".
  void OnMouseDrag() override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.property("luatable", member<&CButtonSprite::luatable>).prefab("luatable");
    d.property("normalColor", member<&CButtonSprite::normalColor>).prefab("normalColor");
    d.property("downColor", member<&CButtonSprite::downColor>).prefab("downColor");
  }

 private:
  void tint(Color color);
  Ref<CLuaTableBehaviour> luatable;  // receives "OnMouseDown", "OnMouseUp" and "OnMouseDrag"
  Color normalColor = Color::white();
  Color downColor = Color::white();
};

}  // namespace korva::host
