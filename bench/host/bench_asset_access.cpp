// GetAsset of an asset whose bundle is open and whose object is loaded already, against what it must do
// at least: the catalogue lookup and the bundle's own asset lookup, measured alone. The catalogue holds
// 20,000 paths; the asset's bundle holds 200 text assets. A second case adds a dependency bundle.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/host/PackedFolder.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"

namespace {

namespace fs = std::filesystem;
using korva::host::CAssetManager;

// A packed folder with the bundles "ui/login" (200 assets) and "ui/panel" (200 assets, depending on
// "ui/atlas"), the manifest and a catalogue padded to 20,000 paths; the manager booted on it.
class Game {
 public:
  Game() {
    root = fs::temp_directory_path() / ("korva-bench-access-" + std::to_string(::getpid()));
    fs::remove_all(root);
    korva::ManifestData manifest;
    std::string catalogue;
    auto bundle = [&](const std::string& name, const std::string& folder, std::vector<std::string> deps) {
      korva::BundleWriter w(name);
      std::string line;
      for (int i = 0; i < 200; ++i) {
        std::string path = "assets/" + folder + "/item" + std::to_string(i) + ".txt";
        w.addAsset(path, "text", std::string_view("some text"));
        line += (line.empty() ? "" : ",") + path;
      }
      w.setDependencies(deps);
      w.writeFile((root / name).string());
      manifest.bundles.emplace_back(name, deps);
      catalogue += line + "|" + name + "\n";
    };
    bundle("ui/login", "ui/login", {});
    bundle("ui/atlas", "ui/atlas", {});
    bundle("ui/panel", "ui/panel", {"ui/atlas"});
    for (int i = 0; i < 19400; ++i)
      catalogue += "assets/other/thing" + std::to_string(i) + ".png|other/b" + std::to_string(i % 50) + "\n";
    korva::bench::writeManifestAndCatalogue(root, manifest, catalogue);
    player = korva::bench::bootAssetManager(root, [] {});
  }
  ~Game() {
    CAssetManager::resetState();
    korva::resetEngine();
    fs::remove_all(root);
  }
  fs::path root;
  std::unique_ptr<korva::Player> player;
};

void BM_GetAsset_Baseline(benchmark::State& state) {
  Game game;
  const std::string key = "assets/ui/login/item42.txt";
  korva::AssetBundle* bundle = CAssetManager::GetAssetBundleDataByPath(key)->assetBundle.get();
  bundle->LoadAsset(key);
  const auto& catalogue = CAssetManager::state().dictAbName;
  for (auto _ : state) {
    auto it = catalogue.find(key);
    benchmark::DoNotOptimize(it);
    benchmark::DoNotOptimize(bundle->LoadAsset(key));
  }
}
BENCHMARK(BM_GetAsset_Baseline);

void BM_GetAsset(benchmark::State& state) {
  Game game;
  CAssetManager::GetAsset("UI/Login/Item42.txt");
  for (auto _ : state) benchmark::DoNotOptimize(CAssetManager::GetAsset("UI/Login/Item42.txt"));
}
BENCHMARK(BM_GetAsset);

// The same with one dependency bundle, which GetAsset opens (already open) and enters the path into.
void BM_GetAsset_WithDependency(benchmark::State& state) {
  Game game;
  CAssetManager::GetAsset("UI/Panel/Item42.txt");
  for (auto _ : state) benchmark::DoNotOptimize(CAssetManager::GetAsset("UI/Panel/Item42.txt"));
}
BENCHMARK(BM_GetAsset_WithDependency);

}  // namespace
