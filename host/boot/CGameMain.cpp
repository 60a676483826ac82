#include "host/boot/CGameMain.h"

#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/LuaManager.h"

namespace korva::host {

void CGameMain::Start() {
  bool started = CAssetManager::SetGameModule([] {
    // A game whose entry module cannot be loaded, or whose start raises, has not started: say so and
    // end the run with code 1 instead of idling on an empty scene.
    const char* failure = "the entry module 'Update/LuaGame' cannot be loaded";
    try {
      LuaManager* manager = LuaManager::GetInstance();
      manager->LuaRequire("Update/LuaGame");
      failure = "'LuaGame.Start' raised an error";
      manager->CallFunction("LuaGame.Start");
    } catch (const std::exception& e) {
      Log::exception(e);
      Log::error(std::string("Failed to boot the game: ") + failure);
      Application::Quit(1);
    }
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
