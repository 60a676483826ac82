#include "host/assets/wrap_CAssetManager.h"

#include "binding/Class.h"
#include "host/assets/CAssetManager.h"

namespace korva::host {

void wrap_CAssetManager(binding::State& s) {
  binding::beginClass<CAssetManager, Behaviour>(s, "CAssetManager")
      .function("ClearAllBundle", &CAssetManager::ClearAllBundle)
      .function("SetGameModule", &CAssetManager::SetGameModule)
      .function("GetLuaScript", &CAssetManager::GetLuaScript);
}

}  // namespace korva::host
