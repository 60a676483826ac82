// The script reader: every script file the binding layer loads comes from a bundle through here.
#include "engine/assets/TextAsset.h"
#include "engine/bundle/AssetBundle.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/Text.h"

namespace korva::host {

// "Update/LuaGame" gives the key "assets/encodelua/lua/update/luagame.lua.bytes" and the asset
// name "LuaGame.lua.bytes": the key is lowercased, the asset name keeps its case and loses the
// folders. A name containing neither "Update" nor "Game" goes under "tolua".
CAssetManager::ScriptName CAssetManager::scriptName(std::string_view fileName) {
  auto withEnding = [](std::string s) {
    // "a" and "a.lua" both end up as "a.lua.bytes".
    if (!endsWith(s, ".lua")) s += ".lua";
    return s + ".bytes";
  };
  // The prefix test is on the name as given, case-sensitive.
  bool game =
      fileName.find("Update") != std::string_view::npos || fileName.find("Game") != std::string_view::npos;
  std::string key =
      std::string(game ? "assets/encodelua/lua/" : "assets/encodelua/tolua/") + withEnding(toLower(fileName));
  size_t slash = fileName.rfind('/');
  std::string_view base =
      slash != std::string_view::npos && slash > 0 ? fileName.substr(slash + 1) : fileName;
  return {std::move(key), withEnding(std::string(base))};
}

// An empty script comes back as an empty string; nullopt is kept for a script that could not be
// found or loaded.
std::optional<std::string> CAssetManager::GetLuaScript(std::string_view fileName) {
  ScriptName n = scriptName(fileName);
  AssetBundleData* record = GetAssetBundleDataByPath(n.key);
  if (!record || !reopen(*record)) return std::nullopt;
  auto* asset = objectCast<TextAsset>(record->assetBundle->LoadAsset(n.assetName, TextAsset::staticType()));
  if (!asset) return std::nullopt;
  // The bytes are copied out first because the view belongs to the asset destroyed on the next
  // line.
  std::string bytes(asset->view());
  Object::DestroyImmediate(asset);
  return bytes;
}

// Repeats the name derivation and lookup of GetLuaScript, so the message shows the very names that
// were tried. The lookup may open the bundle.
std::string CAssetManager::DescribeMissingScript(std::string_view fileName) {
  ScriptName n = scriptName(fileName);
  std::string tried = "no script '" + std::string(fileName) + "' in the bundles: the catalogue key '" + n.key + "'";
  AssetBundleData* record = GetAssetBundleDataByPath(n.key);
  if (!record) return tried + " is not in the catalogue (is the file under the project's scripts folder?)";
  return tried + " names the bundle file '" + record->strAssetPath + "', which has no asset '" + n.assetName +
         "' or cannot be opened";
}

}  // namespace korva::host
