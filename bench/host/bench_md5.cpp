// MD5 of a large file: MiscUtils::GetMD5HashFromFile against `openssl dgst -md5` on the same file.
// KORVA_BENCH_MD5_BYTES sets the file size (default 1 GiB). The baseline is the openssl command; the
// "vs_openssl" counter is its time divided by ours in this run: 1.0 is parity, above 1 is faster.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/scriptlib/MiscUtils.h"

namespace {

namespace fs = std::filesystem;

class BigFile {
 public:
  BigFile() {
    const char* env = std::getenv("KORVA_BENCH_MD5_BYTES");
    size = env ? std::strtoull(env, nullptr, 10) : (uint64_t(1) << 30);
    path = (fs::temp_directory_path() / ("korva-bench-md5-" + std::to_string(getpid()) + ".bin")).string();
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> chunk(1 << 17);  // 1 MiB
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint64_t written = 0; written < size;) {
      for (auto& w : chunk) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        w = x;
      }
      uint64_t n = std::min<uint64_t>(size - written, chunk.size() * sizeof(uint64_t));
      out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n));
      written += n;
    }
  }
  ~BigFile() { fs::remove(path); }
  std::string path;
  uint64_t size = 0;
};

BigFile& bigFile() {
  static BigFile file;
  return file;
}

double g_opensslSeconds = 0;
std::string g_opensslDigest;

double secondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_GetMD5HashFromFile_Baseline(benchmark::State& state) {
  BigFile& file = bigFile();
  std::string command = "openssl dgst -md5 -r '" + file.path + "'";
  double total = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    FILE* p = popen(command.c_str(), "r");
    char buf[128] = {};
    size_t n = p ? fread(buf, 1, sizeof buf - 1, p) : 0;
    int status = p ? pclose(p) : -1;
    double seconds = secondsSince(begin);
    if (status != 0 || n < 32) {
      state.SkipWithError("openssl dgst failed");
      return;
    }
    g_opensslDigest.assign(buf, 32);
    total += seconds;
  }
  g_opensslSeconds = total / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

void BM_GetMD5HashFromFile(benchmark::State& state) {
  BigFile& file = bigFile();
  double total = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    std::optional<std::string> digest = korva::host::MiscUtils::GetMD5HashFromFile(file.path);
    double seconds = secondsSince(begin);
    if (!digest || (!g_opensslDigest.empty() && *digest != g_opensslDigest)) {
      state.SkipWithError("digest differs from openssl's");
      return;
    }
    total += seconds;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
  if (g_opensslSeconds > 0)
    state.counters["vs_openssl"] = g_opensslSeconds / (total / double(state.iterations()));
}

// The baseline runs first; both read the file from the page cache (writing it left it there).
BENCHMARK(BM_GetMD5HashFromFile_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMD5HashFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
