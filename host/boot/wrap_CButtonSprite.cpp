/*
 * Exposes CButtonSprite to scripts as a class derived from Behaviour, adding no methods here.
 */
#include "host/boot/wrap_CButtonSprite.h"

#include "binding/Class.h"
#include "host/boot/CButtonSprite.h"
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

void wrap_CButtonSprite(binding::State& s) {
  binding::beginClass<CButtonSprite, Behaviour>(s, "CButtonSprite");
}

}  // namespace korva::host
