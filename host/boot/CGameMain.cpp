#include "host/boot/CGameMain.h"

#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/LuaManager.h"

namespace korva::host {

void CGameMain::Start() {
  bool started = CAssetManager::SetGameModule([boot = m_boot] {
    *boot = Boot::Failed;
    // A game whose entry module cannot be loaded, or whose start raises, has not started: say so and
    // end the run with code 1 instead of idling on an empty scene.
    const char* failure = "the entry module 'Update/LuaGame' cannot be loaded";
    try {
      LuaManager* manager = LuaManager::GetInstance();
      manager->LuaRequire("Update/LuaGame");
      failure = "'LuaGame.Start' raised an error";
      manager->CallFunction("LuaGame.Start");
      *boot = Boot::Started;
    } catch (const std::exception& e) {
      Log::exception(e);
      Log::error(std::string("Failed to boot the game: ") + failure);
      Application::Quit(1);
    }
  });
  // Without a manifest there is nothing to boot from.
  if (!started) {
    *m_boot = Boot::Failed;
    Log::error("Failed to boot the game: the bundle manifest could not be read");
    Application::Quit(1);
  }
}

void CGameMain::OnDestroy() {
  // Before the catalogue is loaded no script can have run, and the script state could not read its own
  // base script: starting one only to tell it would log a false error.
  if (*m_boot == Boot::Loading || (*m_boot == Boot::Failed && !LuaManager::IsInit())) return;
  LuaManager* manager = LuaManager::GetInstance();
  // After a failed boot the error is said; a missing Destroy is no second one.
  if (*m_boot == Boot::Failed) {
    binding::State* lua = manager->GetLuaState();
    if (!lua || lua->doString("return type(LuaGame) == 'table' and type(LuaGame.Destroy) == 'function'",
                              "=CGameMain") != std::vector<binding::Value>{binding::Value(true)})
      return;
  }
  manager->CallFunction("LuaGame.Destroy");
}

}  // namespace korva::host
