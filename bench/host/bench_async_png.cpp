// Frames while LoadResAsync brings in a 4096 x 4096 PNG, against empty frames of the same game in the
// same run. The bundle file is reopened and the picture decoded on the worker thread, so the frames spent
// waiting (the one that delivers the texture included) should cost what empty frames cost. Unloading the
// texture and starting the next load happen outside the timed frames. Counters: the slowest frame, and
// the slowest of the frames that delivered the texture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/host/PackedFolder.h"
#include "engine/assets/ImageCodec.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"

namespace {

namespace fs = std::filesystem;

// A game's per-frame work: behaviours with an Update that touches memory.
class Ticker : public korva::Behaviour {
  KORVA_OBJECT(Ticker, korva::Behaviour)
 public:
  void Update() override { benchmark::DoNotOptimize(++m_ticks); }

 private:
  long m_ticks = 0;
};
using korva::host::CAssetManager;

// The picture: a gradient with some noise, so that it compresses as photographs and game art do.
const std::vector<uint8_t>& bigPng() {
  static const std::vector<uint8_t> png = [] {
    constexpr int kSize = 4096;
    std::vector<korva::Color32> pixels(size_t(kSize) * kSize);
    uint32_t seed = 12345;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        seed = seed * 1664525u + 1013904223u;
        auto noise = static_cast<uint8_t>(seed >> 28);
        pixels[size_t(y) * kSize + x] = {static_cast<uint8_t>(x / 16 + noise), static_cast<uint8_t>(y / 16),
                                         static_cast<uint8_t>((x + y) / 32), 255};
      }
    return korva::encodePng(kSize, kSize, pixels);
  }();
  return png;
}

class Game {
 public:
  Game() {
    root = fs::temp_directory_path() / ("korva-bench-png-" + std::to_string(::getpid()));
    fs::remove_all(root);
    korva::BundleWriter w("art/big");
    w.addAsset("assets/art/big/huge.png", "texture", std::span<const uint8_t>(bigPng()));
    w.writeFile((root / "art/big").string());
    korva::ManifestData manifest;
    manifest.bundles.emplace_back("art/big", std::vector<std::string>{});
    korva::bench::writeManifestAndCatalogue(root, manifest, "assets/art/big/huge.png|art/big\n");
    // A thousand behaviours, so that a frame does some work of its own.
    player = korva::bench::bootAssetManager(root, [] {
      for (int i = 0; i < 1000; ++i) korva::GameObject::Create("thing")->AddComponent<Ticker>();
    });
    // The record exists and the bundle is closed: each load reopens the file in the background.
    CAssetManager::GetAsset("art/big/huge.png");
    unload();
  }
  // Unloads the texture and frees it now, so that no timed frame pays for the 64 MB going away.
  static void unload() {
    CAssetManager::UnloadAsset("art/big/huge.png");
    korva::ObjectStore::flush();
  }
  ~Game() {
    CAssetManager::resetState();
    korva::resetEngine();
    fs::remove_all(root);
  }
  // One frame; the slowest so far is kept.
  double frame() {
    auto begin = std::chrono::steady_clock::now();
    player->step(0.02);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    slowest = std::max(slowest, t);
    return t;
  }
  double slowest = 0;
  fs::path root;
  std::unique_ptr<korva::Player> player;
};

void BM_FrameWhileLoadingPng_Baseline(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.frame();
  state.counters["slowest_us"] = game.slowest * 1e6;
}
BENCHMARK(BM_FrameWhileLoadingPng_Baseline);

void BM_FrameWhileLoadingPng(benchmark::State& state) {
  Game game;
  bool pending = false;
  int loads = 0;
  auto start = [&] {
    pending = true;
    CAssetManager::LoadResAsync("Art/Big/Huge.png", [&](korva::Object* texture) {
      pending = false;
      loads += texture != nullptr;
    });
  };
  start();
  double delivering = 0;  // the slowest of the frames that delivered the texture
  for (auto _ : state) {
    double t = game.frame();
    if (!pending) {
      state.PauseTiming();
      delivering = std::max(delivering, t);
      Game::unload();
      start();
      state.ResumeTiming();
    }
  }
  state.counters["loads"] = loads;
  state.counters["delivering_us"] = delivering * 1e6;
  state.counters["slowest_us"] = game.slowest * 1e6;
}
BENCHMARK(BM_FrameWhileLoadingPng);

}  // namespace
