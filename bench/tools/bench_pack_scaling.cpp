// How `korva pack` grows with the number of assets in one bundle: packs n small text files
// (1k, 4k, 16k, 64k) into a fresh output folder, against a baseline that only reads the same files and
// writes their bytes as one file. Prints the growth exponent between neighbouring sizes (time against
// size on a log-log scale; 1.0 is linear) to stderr.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/bundle/AtomicFile.h"
#include "tools/lib/Packer.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path dir = fs::temp_directory_path() / ("korva-bench-pack-" + std::to_string(::getpid()));
  return dir;
}

// A project with n text assets in assets/one/ (so one bundle), made once per size.
fs::path projectOf(int n) {
  fs::path project = scratch() / ("project-" + std::to_string(n));
  if (fs::exists(project)) return project;
  fs::create_directories(project / "assets/one");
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

BENCHMARK(BM_PackOneBundle)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackOneBundle_Baseline)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Passes every run on to the reporter the command line chose, keeping each size's time (the median
// when repetitions are aggregated, else the last run).
template <class Base>
class Collecting : public Base {
 public:
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& r : runs) {
      bool median = r.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
      if (!median && medians.count(r.run_name.function_name + "/" + r.run_name.args)) continue;
      auto& row = times[r.run_name.function_name];
      row[std::stol(r.run_name.args)] = r.GetAdjustedRealTime();
      if (median) medians.insert(r.run_name.function_name + "/" + r.run_name.args);
    }
    Base::ReportRuns(runs);
  }
  std::map<std::string, std::map<long, double>> times;
  std::set<std::string> medians;
};

template <class Base>
void runAndReport() {
  Collecting<Base> reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [name, row] : reporter.times) {
    std::fprintf(stderr, "growth exponent of %s:", name.c_str());
    for (auto it = row.begin(), next = std::next(it); next != row.end(); ++it, ++next)
      std::fprintf(stderr, " %ldk->%ldk %.2f", it->first / 1024, next->first / 1024,
                   std::log(next->second / it->second) / std::log(double(next->first) / double(it->first)));
    std::fprintf(stderr, "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) json = json || std::strcmp(argv[i], "--benchmark_format=json") == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (json)
    runAndReport<benchmark::JSONReporter>();
  else
    runAndReport<benchmark::ConsoleReporter>();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return 0;
}
