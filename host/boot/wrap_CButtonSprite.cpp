/*
 * Exposes the button component to scripts as a Behaviour with a linked CLuaTableBehaviour and two
 * colours.
 */
#include "host/boot/wrap_CButtonSprite.h"

#include "binding/Class.h"
#include "host/boot/CButtonSprite.h"
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

void wrap_CButtonSprite(binding::State& s) {
  using B = CButtonSprite;
  // luatable needs its own accessors because the member is a wrapper read through get().
  binding::beginClass<B, Behaviour>(s, "CButtonSprite")
      .property(
          "luatable", [](B* b) { return b->luatable.get(); },
          [](B* b, CLuaTableBehaviour* t) { b->luatable = t; })
      .field<&B::normalColor>("normalColor")
      .field<&B::downColor>("downColor");
}

}  // namespace korva::host
