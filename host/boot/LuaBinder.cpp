#include "host/boot/LuaBinder.h"

#include <string>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "host/assets/wrap_CAssetManager.h"

namespace korva::host {

void registerHostClasses(binding::State& s) {
  // Engine classes first: host classes derive from them and name them as their bases.
  binding::wrap_Engine(s);

  wrap_CAssetManager(s);

  // Callback kinds of the host's own, each also a global converter function of the same name.
  binding::callbackKind<void(std::string)>(s, "HrefClickEvent");
  binding::callbackKind<void()>(s, "OnDragBegin");
  binding::callbackKind<void()>(s, "OnDrag");
  binding::callbackKind<void()>(s, "OnDragEnd");
}

}  // namespace korva::host
