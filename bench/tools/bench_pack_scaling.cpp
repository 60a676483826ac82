// How `korva pack` grows with the number of assets in one bundle: packs n small text files
// (1k, 4k, 16k, 64k) into a fresh output folder, against a baseline that only reads the same files and
// writes their bytes as one file (scripts/bench prints the growth exponent between neighbouring sizes);
// and a repack with nothing changed against a fresh pack of a larger project.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tools/lib/Packer.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path dir = fs::temp_directory_path() / ("korva-bench-pack-" + std::to_string(::getpid()));
  return dir;
}

// A project needs its scripts folder: the smallest entry module.
void addEntryModule(const fs::path& project) {
  fs::create_directories(project / "lua/Update");
  std::ofstream(project / "lua/Update/LuaGame.lua") << "LuaGame = {}\nreturn LuaGame\n";
}

// The projects are made once and removed when the program ends.
struct RemoveScratch {
  RemoveScratch() { scratch(); }  // made first, so the path outlives this object
  ~RemoveScratch() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
  }
} removeScratch;

// A project with n text assets in assets/one/ (so one bundle), made once per size.
fs::path projectOf(int n) {
  fs::path project = scratch() / ("project-" + std::to_string(n));
  if (fs::exists(project)) return project;
  fs::create_directories(project / "assets/one");
  addEntryModule(project);
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    std::ofstream(project / "assets/one" / name, std::ios::binary) << "asset " << i << " of the bench project\n";
  }
  return project;
}

void BM_PackOneBundle(benchmark::State& state) {
  fs::path project = projectOf(int(state.range(0)));
  fs::path out = scratch() / "out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    korva::tools::pack({project.string(), out.string(), [](const std::string&) {}});
  }
}

// A project of 1,000 files of 64 KB in 10 folders (10 bundles, 64 MB), made once.
fs::path largeProject() {
  fs::path project = scratch() / "large";
  if (fs::exists(project)) return project;
  addEntryModule(project);
  std::string bytes(64 << 10, 'x');
  for (int i = 0; i < 1000; ++i) {
    for (size_t k = 0; k < bytes.size(); k += 4096) bytes[k] = char('a' + (i + k) % 26);
    fs::path dir = project / "assets/large" / ("part" + std::to_string(i % 10));
    fs::create_directories(dir);
    std::ofstream(dir / ("file" + std::to_string(i) + ".txt"), std::ios::binary) << bytes;
  }
  return project;
}

// A fresh pack of the large project, and a repack with nothing changed, where every bundle is found up
// to date from its files' sizes and times.
void BM_PackLarge(benchmark::State& state) {
  fs::path project = largeProject(), out = scratch() / "out-large";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    korva::tools::pack({project.string(), out.string(), [](const std::string&) {}});
  }
}
void BM_RepackLarge(benchmark::State& state) {
  fs::path project = largeProject(), out = scratch() / "out-large";
  fs::remove_all(out);
  korva::tools::pack({project.string(), out.string(), [](const std::string&) {}});
  for (auto _ : state) korva::tools::pack({project.string(), out.string(), [](const std::string&) {}});
}
BENCHMARK(BM_PackLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepackLarge)->Unit(benchmark::kMillisecond);

// The least a pack must do: read every file and write their bytes once.
void BM_PackOneBundle_Baseline(benchmark::State& state) {
  fs::path project = projectOf(int(state.range(0)));
  fs::path out = scratch() / "out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(project / "assets/one")) files.push_back(e.path());
    std::string all;
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), {});
    }
    std::string error;
    korva::writeFileAtomically((out / "one").string(), all, error);
  }
}

BENCHMARK(BM_PackOneBundle)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackOneBundle_Baseline)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);


}  // namespace
