/*
 * Creates the single script state on first use and guards host calls into it. GetInstance builds
 * the manager, and Initialization sets up the state, starts it and attaches the driver that runs
 * with the frames. After Close the manager remains without a state, so calls do nothing or return
 * empty.
 */
#include "host/boot/LuaManager.h"

#include "binding/Frame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/LuaBinder.h"
#include "host/boot/LuaConst.h"

namespace korva::host {

LuaManager* LuaManager::GetInstance() {
  if (!instance) {
    // Stored before initialising, so a script that asks for the manager during start-up gets this one.
    instance.reset(new LuaManager());
    instance->Initialization();
  }
  return instance.get();
}

void LuaManager::Initialization() {
  GameObject* host = GameObject::Create("LuaManger");
  GameObject* gameMain = GameObject::Find("GameMain");
  // Stays null when the scene has no "GameMain"; the script loader below does not depend on it, as
  // it uses static functions.
  CAssetManager* assets = gameMain ? gameMain->GetComponent<CAssetManager>() : nullptr;

  lua = std::make_unique<binding::State>(
      [](std::string_view name) { return CAssetManager::GetLuaScript(name); });
  // Applied before libraries and classes are registered, so their memory falls under the limit as
  // well.
  if (scriptMemoryLimit) lua->setMemoryLimit(*scriptMemoryLimit);
  lua->addSearchFolder(LuaConst::luaResDir());
  lua->setMissingScriptText([](std::string_view name) { return CAssetManager::DescribeMissingScript(name); });
  OpenLibs();
  OpenCJson();
  // Classes and waits are registered before start(), and the frame driver is attached only to a
  // started state.
  registerHostClasses(*lua);
  binding::registerWaits(*lua, assets);
  lua->start();
  host->AddComponent<binding::FrameDriver>()->attach(*lua);
  // Keeps the object carrying the frame driver alive across scene changes.
  SceneManager::DontDestroyOnLoad(host);
}

void LuaManager::OpenLibs() {
  lua->openNativeModules();
}

// The state's native modules already include "cjson" and "cjson.safe" in package.loaded.
void LuaManager::OpenCJson() {}

void LuaManager::DoFile(std::string_view filename) {
  if (lua) lua->doFile(filename);
}

void LuaManager::LuaRequire(std::string_view filename) {
  if (lua) lua->require(filename);
}

std::optional<binding::LuaRef> LuaManager::GetLuaTable(std::string_view fullPath) {
  return lua ? lua->getTable(fullPath) : std::nullopt;
}

std::optional<std::vector<binding::Value>> LuaManager::CallFunction(std::string_view funcName,
                                                                    const std::vector<binding::Value>& args) {
  return lua ? lua->callFunction(funcName, args) : std::nullopt;
}

void LuaManager::LuaGC() {
  if (lua) lua->collectGarbage();
}

void LuaManager::Close() {
  // IsInit stays true and GetInstance does not initialise again, so scripts remain off until the
  // manager itself is dropped.
  lua.reset();
}

void LuaManager::resetForTests() {
  instance.reset();
  // Clears the limit too, so the next state gets the default unless a limit is set again.
  scriptMemoryLimit.reset();
}

}  // namespace korva::host
