#include "host/boot/StartScene.h"

#include "engine/core/GameObject.h"
#include "engine/scene/PrefabAssets.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/ProjectSetting.h"

namespace korva::host {

GameObject* buildStartScene(std::string_view settingsJson) {
  // Prefabs in bundles load as prefab objects.
  installPrefabAssets();
  GameObject* root = GameObject::Create("GameMain");
  root->AddComponent<CAssetManager>();
  root->AddComponent<CGameMain>();
  ProjectSetting::registerType();
  root->AddComponent<ProjectSetting>()->applySettings(settingsJson);
  return root;
}

}  // namespace korva::host
