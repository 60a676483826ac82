/*
 * Press and release set the colour before calling the script, so a colour the script sets stays;
 * dragging leaves the colour alone.
 */
#include "host/boot/CButtonSprite.h"

#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Reflection.h"
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

void CButtonSprite::tint(Color color) {
  if (auto* renderer = gameObject()->GetComponent<SpriteRenderer>()) renderer->setColor(color);
}

void CButtonSprite::OnMouseDown() {
  tint(downColor);
  // Without a bound behaviour the tint still works and no script is called.
  if (CLuaTableBehaviour* t = luatable.get()) t->CallFunc("OnMouseDown");
}

void CButtonSprite::OnMouseUp() {
  tint(normalColor);
  if (CLuaTableBehaviour* t = luatable.get()) t->CallFunc("OnMouseUp");
}

void CButtonSprite::OnMouseDrag() {
  if (CLuaTableBehaviour* t = luatable.get()) t->CallFunc("OnMouseDrag");
}

void CButtonSprite::registerType() {
  Reflect<CButtonSprite>();
}

}  // namespace korva::host
