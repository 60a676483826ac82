#include "host/boot/StartScene.h"

#include "engine/core/GameObject.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"

namespace korva::host {

GameObject* buildStartScene(std::string_view /*settingsJson*/) {
  GameObject* root = GameObject::Create("GameMain");
  root->AddComponent<CAssetManager>();
  root->AddComponent<CGameMain>();
  return root;
}

}  // namespace korva::host
