// How GetAsset and UnloadAsset scale with the number of assets held from one bundle: GetAsset of n
// distinct text assets of one bundle, then UnloadAsset of each, at n = 1k, 4k, 16k and 64k.
// scripts/bench prints the growth exponent between the sizes (1.0 is linear).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/PackedFolder.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"

namespace {

namespace fs = std::filesystem;
using korva::host::CAssetManager;

// A packed folder whose bundle "big" holds n text assets, with the manager booted on it.
class Game {
 public:
  explicit Game(int n) {
    root = fs::temp_directory_path() /
           ("korva-bench-scaling-assets-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    fs::remove_all(root);
    korva::BundleWriter w("big");
    std::string line;
    for (int i = 0; i < n; ++i) {
      std::string path = "assets/big/item" + std::to_string(i) + ".txt";
      w.addAsset(path, "text", std::string_view("some text"));
      line += (line.empty() ? "" : ",") + path;
      urls.push_back("big/item" + std::to_string(i) + ".txt");
    }
    w.writeFile((root / "big").string());
    korva::ManifestData manifest;
    manifest.bundles.emplace_back("big", std::vector<std::string>{});
    korva::bench::writeManifestAndCatalogue(root, manifest, line + "|big\n");
    player = korva::bench::bootAssetManager(root, [] {});
  }
  ~Game() {
    CAssetManager::resetState();
    korva::resetEngine();
    fs::remove_all(root);
  }
  fs::path root;
  std::vector<std::string> urls;
  std::unique_ptr<korva::Player> player;
};

void BM_GetAssetThenUnloadEach(benchmark::State& state) {
  Game game(int(state.range(0)));
  for (auto _ : state) {
    for (const std::string& url : game.urls) benchmark::DoNotOptimize(CAssetManager::GetAsset(url));
    for (const std::string& url : game.urls) CAssetManager::UnloadAsset(url);
    // The closed bundle destroyed its objects; free them as the end of a frame would.
    state.PauseTiming();
    korva::ObjectStore::flush();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetAssetThenUnloadEach)
    ->MinTime(1.0)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
