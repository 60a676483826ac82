#include "host/boot/StartScene.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/scene/PrefabAssets.h"
#include "host/Messages.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/HostTypes.h"
#include "host/boot/LuaManager.h"
#include "host/boot/ProjectSetting.h"
#include "host/scriptlib/LuaXml.h"

namespace korva::host {

namespace {
// The settings key "scriptMemoryMB": the script state's memory limit in megabytes (0: none). A whole
// number, also written as text (as --set gives it).
std::optional<std::size_t> scriptMemorySetting(std::string_view settingsJson) {
  nlohmann::json doc = nlohmann::json::parse(settingsJson, nullptr, false);
  if (!doc.is_object() || !doc.contains(kScriptMemorySettingKey)) return std::nullopt;
  const nlohmann::json& value = doc[std::string(kScriptMemorySettingKey)];
  std::uint64_t mb = 0;
  bool ok = value.is_number_unsigned() && (mb = value.get<std::uint64_t>(), true);
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mb);
    ok = !text.empty() && ec == std::errc() && end == text.data() + text.size();
  }
  if (!ok || mb > (SIZE_MAX >> 20))
    throw std::runtime_error(msg::format(msg::kScriptMemorySetting, {value.dump()}));
  return std::size_t(mb) << 20;
}
}  // namespace

GameObject* buildStartScene(std::string_view settingsJson) {
  LuaManager::setScriptMemoryLimit(scriptMemorySetting(settingsJson));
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
