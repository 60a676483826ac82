#pragma once
// Shared by the asset benchmarks: writes the manifest bundle and the catalogue of a packed folder, and
// boots the asset manager on it the way the start scene does.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"

namespace korva::bench {

// Writes root/StreamingAssets holding `manifest` and root/AssetRelateData.txt holding `catalogue`.
inline void writeManifestAndCatalogue(const std::filesystem::path& root, const ManifestData& manifest,
                                      const std::string& catalogue) {
  BundleWriter m{std::string(AssetBundleManifest::kBundleName)};
  m.addManifest(manifest);
  m.writeFile((root / "StreamingAssets").string());
  FILE* f = std::fopen((root / "AssetRelateData.txt").c_str(), "wb");
  std::fwrite(catalogue.data(), 1, catalogue.size(), f);
  std::fclose(f);
}

// A fresh engine whose packaged folder is root, with "GameMain" carrying the asset manager; `before`
// runs ahead of the catalogue load (to add work of its own to every frame). Returns the player once the
// catalogue is loaded.
template <class Before>
std::unique_ptr<Player> bootAssetManager(const std::filesystem::path& root, Before before) {
  resetEngine();
  host::CAssetManager::resetState();
  Log::setEcho(false);
  Application::s.platform = "Linux";
  Application::s.persistentDataPath = (root / "data").string();
  Application::s.streamingAssetsPath = root.string();
  auto player = std::make_unique<Player>(std::make_unique<ManualClock>());
  GameObject::Create("GameMain")->AddComponent<host::CAssetManager>();
  before();
  bool loaded = false;
  host::CAssetManager::SetGameModule([&] { loaded = true; });
  for (int i = 0; i < 1000 && !loaded; ++i) player->step(0.02);
  return player;
}

}  // namespace korva::bench
