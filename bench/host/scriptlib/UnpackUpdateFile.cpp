// Unpacking an update package against writing the same files with plain fwrite.
// KORVA_BENCH_UNPACK_MB sets the package size (default 200, spread over 2,000 files).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/host/scriptlib/RatioReport.h"
#include "host/scriptlib/CLuaFunction.h"
#include "host/scriptlib/UpdateSignature.h"

namespace {

namespace fs = std::filesystem;

// The same file contents are held twice, as strings in memory for the fwrite baseline and as one
// package on disk for the unpacker, so both benchmarks write identical bytes.
struct Fixture {
  struct File {
    std::string folder, name, data;
  };
  fs::path root;
  std::string package;
  std::vector<File> files;
  std::uint64_t bytes = 0;

  Fixture() {
    const char* mb = std::getenv("KORVA_BENCH_UNPACK_MB");
    // Megabytes become bytes by the shift: 200 gives 209,715,200, and the integer division over
    // 2,000 files gives 104,857 bytes each, with the remainder dropped.
    std::uint64_t total = (mb ? std::strtoull(mb, nullptr, 10) : 200) << 20;
    const int count = 2000;
    std::string pattern = (fs::temp_directory_path() / "korva-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    root = ::mkdtemp(pattern.data());
    package = (root / "update.pkg").string();

    std::mt19937_64 rng(42);
    FILE* out = std::fopen(package.c_str(), "wb");
    for (int i = 0; i < count; ++i) {
      File f;
      f.folder = "bundles/group" + std::to_string(i % 20);
      f.name = f.folder + "/asset" + std::to_string(i) + ".bundle";
      std::size_t size = static_cast<std::size_t>(total / count);
      f.data.resize(size);
      // Whole 8-byte words only: a file of 104,857 bytes keeps the zero from resize in its last
      // byte.
      for (std::size_t k = 0; k + 8 <= size; k += 8) {
        std::uint64_t v = rng();
        std::memcpy(f.data.data() + k, &v, 8);
      }
      // An entry is the name's length in two hex digits, the name, the data's length in eight hex
      // digits, then the raw data. The first one starts "1c", for the 28 characters of
      // bundles/group0/asset0.bundle, and its default data length reads 00019999.
      std::fprintf(out, "%02zx%s%08zx", f.name.size(), f.name.c_str(), f.data.size());
      std::fwrite(f.data.data(), 1, f.data.size(), out);
      bytes += size;
      files.push_back(std::move(f));
    }
    std::fclose(out);
  }
  ~Fixture() { fs::remove_all(root); }

  // Deletes the last iteration's output but does not create the folder again. Callers pause the
  // timer around it, so the deletion is not measured.
  std::string freshTarget() {
    fs::path target = root / "target";
    fs::remove_all(target);
    return target.string();
  }
};

// Built on first use, which each benchmark reaches before its timed loop, and removed from disk
// when the program exits.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_FwriteFiles(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = f.freshTarget();
    state.ResumeTiming();
    std::string lastFolder;
    for (const Fixture::File& file : f.files) {
      if (file.folder != lastFolder) {
        fs::create_directories(target + "/" + file.folder);
        lastFolder = file.folder;
      }
      FILE* out = std::fopen((target + "/" + file.name).c_str(), "wb");
      std::fwrite(file.data.data(), 1, file.data.size(), out);
      std::fclose(out);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_FwriteFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Unlike the baseline, which has its data in memory, this also reads the package within the timed
// part.
void BM_UnpackUpdateFile(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = f.freshTarget();
    state.ResumeTiming();
    korva::host::CLuaFunction::UnpackUpdateFile(f.package, target);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_UnpackUpdateFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same package signed, in a build that checks signatures: the check reads the whole package once
// more (SHA-512) before unpacking.
void BM_UnpackUpdateFileSigned(benchmark::State& state) {
  Fixture& f = fixture();
  korva::host::UpdateKeyPair keys = korva::host::generateUpdateKeyPair();
  std::string keyFile = (f.root / "update.pem").string();
  if (FILE* out = std::fopen(keyFile.c_str(), "wb")) {
    std::fwrite(keys.privatePem.data(), 1, keys.privatePem.size(), out);
    std::fclose(out);
  }
  // The library may call this function several times while it settles on an iteration count; keys
  // and signature are then made again, outside the timing.
  korva::host::signUpdatePackage(f.package, keyFile, 1);
  std::string before = korva::host::updatePublicKey();
  korva::host::setUpdatePublicKey(keys.publicHex);
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = f.freshTarget();
    state.ResumeTiming();
    korva::host::CLuaFunction::UnpackUpdateFile(f.package, target);
  }
  korva::host::setUpdatePublicKey(before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_UnpackUpdateFileSigned)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Both ratios divide the baseline's time by the measured time: 100 ms for fwrite and 125 ms for
  // unpacking give 0.80, which meets 0.70. A missed target is only printed and leaves the exit
  // code at 0.
  return korva::bench::runWithRatios(
      argc, argv,
      {{"unpack throughput / fwrite throughput", "BM_UnpackUpdateFile", "BM_FwriteFiles", true, 0.70},
       {"signed unpack throughput / fwrite throughput", "BM_UnpackUpdateFileSigned", "BM_FwriteFiles", true, 0.70}});
}
