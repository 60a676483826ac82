/*
 * Exposes CEffect to scripts, forwarding Awake and OnTriggerEvent to the component; its base
 * CLuaTableBehaviour must be registered first.
 */
#include "host/boot/wrap_CEffect.h"

#include "binding/Class.h"
#include "host/boot/CEffect.h"

namespace korva::host {

void wrap_CEffect(binding::State& s) {
  binding::beginClass<CEffect, CLuaTableBehaviour>(s, "CEffect")
      .method("Awake", [](CEffect* e) { e->Awake(); })
      .method("OnTriggerEvent", [](CEffect* e, binding::Value event) { e->OnTriggerEvent(event); });
}

}  // namespace korva::host
