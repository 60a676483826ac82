#include "host/boot/StartScene.h"

#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/scene/PrefabAssets.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/HostTypes.h"
#include "host/boot/ProjectSetting.h"
#include "host/scriptlib/LuaXml.h"

namespace korva::host {

GameObject* buildStartScene(std::string_view settingsJson) {
  // Prefabs in bundles load as prefab objects.
  installPrefabAssets();
  registerHostTypes();
  // XML text assets for CLuaFunction.LoadXml come through the synchronous asset access.
  LuaXml::SetAssetTextReader([](const std::string& path) -> std::optional<std::string> {
    auto* text = objectCast<TextAsset>(CAssetManager::GetAsset(path));
    if (!text) return std::nullopt;
    return text->text();
  });
  GameObject* root = GameObject::Create("GameMain");
  root->AddComponent<CAssetManager>();
  root->AddComponent<CGameMain>();
  root->AddComponent<ProjectSetting>()->applySettings(settingsJson);
  return root;
}

}  // namespace korva::host
