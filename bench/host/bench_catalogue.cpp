// Parsing a 200,000-line catalogue (400,000 paths), against a plain loop that splits the same text with
// string_view and inserts into a reserved unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"

namespace {

const std::string& catalogueText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 200000; ++i) {
      std::string folder = "assets/ui/panel" + std::to_string(i % 997) + "/";
      t += folder + "image" + std::to_string(i) + ".png," + folder + "icon" + std::to_string(i) +
           ".png|ui/panel" + std::to_string(i % 997) + "\n";
    }
    return t;
  }();
  return text;
}

void BM_Catalogue_Baseline(benchmark::State& state) {
  const std::string& text = catalogueText();
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> map;
    map.reserve(400000);
    std::string_view rest = text;
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      // The text ends with a newline, so the last line leaves rest empty and the loop stops.
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      size_t bar = line.find('|');
      std::string_view bundle = line.substr(bar + 1);
      std::string_view paths = line.substr(0, bar);
      // Relies on every generated line having exactly two paths and one bar; it is no general
      // catalogue parser.
      size_t comma = paths.find(',');
      map.emplace(std::string(paths.substr(0, comma)), std::string(bundle));
      map.emplace(std::string(paths.substr(comma + 1)), std::string(bundle));
    }
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_Catalogue_Baseline)->Unit(benchmark::kMillisecond);

void BM_Catalogue(benchmark::State& state) {
  const std::string& text = catalogueText();
  for (auto _ : state) {
    // Inside the timing, so each parse starts from an empty catalogue, and dropping the old one is
    // counted as the baseline counts destroying its map.
    korva::host::CAssetManager::resetState();
    korva::host::CAssetManager::parseCatalogue(text);
    benchmark::DoNotOptimize(korva::host::CAssetManager::state().dictAbName.size());
  }
  korva::host::CAssetManager::resetState();
}
BENCHMARK(BM_Catalogue)->Unit(benchmark::kMillisecond);

}  // namespace
