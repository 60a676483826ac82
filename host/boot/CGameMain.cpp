#include "host/boot/CGameMain.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/LuaManager.h"

namespace korva::host {

void CGameMain::Start() {
  bool started = CAssetManager::SetGameModule([] {
    LuaManager* manager = LuaManager::GetInstance();
    manager->LuaRequire("Update/LuaGame");
    manager->CallFunction("LuaGame.Start");
  });
  // Without a manifest there is nothing to boot from.
  if (!started) {
    Log::error("Failed to boot the game: the bundle manifest could not be read");
    Application::Quit(1);
  }
}

void CGameMain::OnDestroy() {
  LuaManager::GetInstance()->CallFunction("LuaGame.Destroy");
}

}  // namespace korva::host
