// Synchronous asset access and unloading: assets by path, sprites (single or out of an atlas), and the
// user-list rule that closes a bundle when its last user is unloaded.
#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TextMatch.h"
#include "host/Messages.h"
#include "engine/assets/Sprite.h"
#include "engine/bundle/AssetBundle.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"
#include "host/assets/Text.h"

namespace korva::host {

std::string CAssetManager::assetKey(std::string_view url) {
  std::string key;
  key.reserve(7 + url.size());
  key += "assets/";
  appendLower(key, url);
  return key;
}

namespace {
bool g_debugHints = false;

}  // namespace

void CAssetManager::setDebugHints(bool on) {
  g_debugHints = on;
}

namespace {
// True the first time a miss is logged (always in a debug run): a game that asks every frame is told once.
bool firstMiss(std::string key) {
  return g_debugHints || CAssetManager::state().missesLogged.insert(std::move(key)).second;
}
}  // namespace

void CAssetManager::hintAssetPath(std::string_view operation, std::string_view url) {
  if (!s_state.dictAbName.contains(assetKey(url))) warnMissingPath(operation, url);
}

void CAssetManager::warnMissingPath(std::string_view operation, std::string_view url) {
  const std::string key = assetKey(url);
  if (s_state.dictAbName.contains(key) || !firstMiss(key)) return;
  if (s_state.dictAbName.empty()) {
    Log::warning(msg::format(msg::kMissNoCatalogue, {operation, url}));
    return;
  }
  if (toLower(url).starts_with("assets/")) {
    Log::warning(msg::format(msg::kHintAssetsPrefix, {operation, url, key}));
    return;
  }
  // The closest path of the catalogue, when one is close (a typo, a wrong folder or extension).
  ClosestMatch closest(key, 3, 4);
  for (const auto& [path, bundle] : s_state.dictAbName) closest.offer(path);
  const std::string& match = closest.match();
  std::string suggestion = match.empty() ? "" : msg::format(msg::kHintClosestAsset, {match.substr(7)});
  Log::warning(msg::format(msg::kHintAssetMissing, {operation, url, key, suggestion}));
}

Object* CAssetManager::GetAsset(std::string_view strAssetUrl) {
  return loadAsset(strAssetUrl, nullptr);
}

Object* CAssetManager::GetAsset(std::string_view strAssetUrl, const TypeInfo* type) {
  return loadAsset(strAssetUrl, type);
}

Object* CAssetManager::loadAsset(std::string_view strAssetUrl, const TypeInfo* type) {
  const std::string key = assetKey(strAssetUrl);
  // One catalogue lookup serves the record and the dependency list (GetAssetBundleDataByPath and
  // GetDependencies would each look the path up again).
  auto entry = s_state.dictAbName.find(key);
  if (entry == s_state.dictAbName.end()) {
    warnMissingPath("GetAsset", strAssetUrl);
    return nullptr;
  }
  const std::string bundleName = entry->second;
  AssetBundleData* record = GetAssetBundleByName(bundleName);
  if (!record) return nullptr;
  // Dependencies first, so that what the asset references (a prefab's sprites) is open when it loads.
  for (const std::string& dep : dependenciesOfBundle(bundleName)) LoadDependenciesBundle(dep, key);
  if (!reopen(*record)) return nullptr;
  addUser(*record, key);
  return record->assetBundle->LoadAsset(key, type);
}

CAssetManager::SpriteMap CAssetManager::makeSpriteMap(const std::vector<Object*>& sprites) {
  SpriteMap map;
  map.reserve(sprites.size());
  // A later sprite of the same name replaces an earlier one.
  for (Object* o : sprites)
    if (auto* sprite = objectCast<Sprite>(o)) map[sprite->name()] = sprite;
  return map;
}

Sprite* CAssetManager::GetAssetSprite(std::string_view strAssetUrl, std::string_view strAssetAtlas) {
  const bool atlas = !strAssetAtlas.empty();
  const std::string key = assetKey(atlas ? strAssetAtlas : strAssetUrl);
  AssetBundleData* record = GetAssetBundleDataByPath(key);
  if (!record) warnMissingPath("GetAssetSprite", atlas ? strAssetAtlas : strAssetUrl);
  if (!record || !reopen(*record)) return nullptr;
  AssetBundle* bundle = record->assetBundle.get();
  if (!atlas) return objectCast<Sprite>(bundle->LoadAsset(key, Sprite::staticType()));

  const std::string name(strAssetUrl);
  auto cached = s_state.m_dicSpriteAtlas.find(key);
  if (cached != s_state.m_dicSpriteAtlas.end()) {
    auto it = cached->second.find(name);
    if (it == cached->second.end()) {
      warnMissingSprite(strAssetAtlas, name, cached->second);
      return nullptr;
    }
    if (Sprite* sprite = it->second.get()) return sprite;
    // The sprites were destroyed with their bundle (closed as a dependency): build the map anew.
  }
  SpriteMap& map = s_state.m_dicSpriteAtlas[key] = makeSpriteMap(bundle->LoadAllAssets(Sprite::staticType()));
  auto it = map.find(name);
  if (it == map.end()) warnMissingSprite(strAssetAtlas, name, map);
  return it == map.end() ? nullptr : it->second.get();
}

void CAssetManager::warnMissingSprite(std::string_view atlas, const std::string& name, const SpriteMap& map) {
  if (!firstMiss(assetKey(atlas) + "#" + name)) return;
  ClosestMatch closest(name);
  for (const auto& [sprite, ref] : map) closest.offer(sprite);
  std::string suggestion = closest.match().empty() ? "" : msg::format(msg::kHintClosestAsset, {closest.match()});
  Log::warning(msg::format(msg::kMissSprite, {name, atlas, name, suggestion}));
}

void CAssetManager::UnloadAsset(std::string_view strAssetUrl) {
  const std::string key = assetKey(strAssetUrl);
  AssetBundleData* record = GetAssetBundleDataByPath(key);
  if (!record) return;
  record->listUseBundleName.remove(key);
  if (!record->listUseBundleName.empty()) return;
  // Copied: releasing a dependency may open a bundle and learn its names.
  const std::vector<std::string> deps = dependenciesOf(key);
  for (const std::string& dep : deps) UnloadDependenciesBundle(dep, key);
  AssetBundle* bundle = record->assetBundle.get();
  if (!bundle) return;
  // Atlas sprite maps are keyed by the atlas's picture path.
  for (const std::string& asset : bundle->GetAllAssetNames())
    if (endsWith(asset, ".png")) s_state.m_dicSpriteAtlas.erase(toLower(asset));
  bundle->Unload(true);
}

void CAssetManager::UnloadDependenciesBundle(const std::string& bundle, const std::string& user) {
  AssetBundleData* record = GetAssetBundleByName(bundle);
  if (!record) return;
  record->listUseBundleName.remove(user);
  if (record->listUseBundleName.empty())
    if (AssetBundle* b = record->assetBundle.get()) b->Unload(true);
  const std::vector<std::string> deps = dependenciesOf(bundle);
  for (const std::string& dep : deps) UnloadDependenciesBundle(dep, bundle);
}

}  // namespace korva::host
