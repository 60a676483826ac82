// Download throughput from a local nginx against the curl command line on the same file, and the
// downloader's resident memory during a 1 GB transfer. Run: bench_host_bench_download
// --benchmark_repetitions=5; own_vs_curl is the downloader's throughput divided by curl's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/MainThread.h"
#include "host/download/HttpDownLoad.h"
#include "tests/support/Files.h"
#include "tests/support/Nginx.h"
#include "tests/support/Process.h"

namespace {

using korva::host::HttpDownLoad;
namespace fs = std::filesystem;

constexpr std::int64_t kSize = 1'000'000'000;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(std::string_view field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field) && line[field.size()] == ':') return std::stol(line.substr(field.size() + 1));
  return 0;
}

struct Setup {
  fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "bench-download";
  korva::test::NginxServer nginx{{folder / "nginx", folder / "fixtures", false}};
  fs::path output = folder / "out.bin";
  std::string url = nginx.url("/big.bin");

  Setup() {
    const fs::path big = nginx.fixtures() / "big.bin";
    if (!fs::exists(big) || std::int64_t(fs::file_size(big)) != kSize) {
      // Written in small blocks so that making it costs this process no memory.
      std::ofstream out(big, std::ios::binary | std::ios::trunc);
      for (std::int64_t done = 0, seed = 1; done < kSize; ++seed) {
        std::string block =
            korva::test::randomBytes(std::size_t(std::min<std::int64_t>(1 << 20, kSize - done)), seed);
        out.write(block.data(), std::streamsize(block.size()));
        done += std::int64_t(block.size());
      }
    }
  }
  static Setup& get() {
    static Setup setup;
    return setup;
  }
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One iteration: the curl command line fetches the file (the baseline), then HttpDownLoad fetches it
// again, both into the same output path. Counters give the ratio of the two throughputs and the
// downloader's resident memory, whose peak is reset just before its transfer.
void BM_Download(benchmark::State& state) {
  Setup& s = Setup::get();
  double curlSeconds = 0, ownSeconds = 0;
  long rssBefore = 0, rssPeak = 0, hwm = 0, calls = 0;
  for (auto _ : state) {
    fs::remove(s.output);
    auto start = std::chrono::steady_clock::now();
    if (korva::test::runProgram({"curl", "-s", "-o", s.output.string(), s.url}, "/dev/null",
                                std::chrono::minutes(5)) != 0)
      state.SkipWithError("curl failed");
    curlSeconds += seconds(std::chrono::steady_clock::now() - start);

    fs::remove(s.output);
    korva::MainThread::drain();
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak-memory count
    rssBefore = statusKb("VmRSS");
    start = std::chrono::steady_clock::now();
    HttpDownLoad d;
    d.SetDownloadProgressCallBack([&](int) { ++calls; });
    d.DownLoad(s.url, s.output.string(), kSize);
    // The main thread's part: run what the worker posted, as a frame would, and watch memory.
    while (!d.waitForWorker(std::chrono::milliseconds(2))) {
      korva::MainThread::drain();
      rssPeak = std::max(rssPeak, statusKb("VmRSS"));
    }
    korva::MainThread::drain();
    ownSeconds += seconds(std::chrono::steady_clock::now() - start);
    hwm = std::max(hwm, statusKb("VmHWM"));
    if (!d.isDone()) state.SkipWithError("download incomplete");
  }
  const double n = double(state.iterations());
  const double mib = 1024.0 * 1024.0;
  state.counters["curl_MBps"] = double(kSize) * n / curlSeconds / 1e6;
  state.counters["own_MBps"] = double(kSize) * n / ownSeconds / 1e6;
  state.counters["own_vs_curl"] = curlSeconds / ownSeconds;
  state.counters["callbacks"] = double(calls) / n;
  state.counters["rss_before_MiB"] = double(rssBefore) / 1024;
  state.counters["rss_peak_MiB"] = double(rssPeak) / 1024;
  state.counters["hwm_MiB"] = double(hwm) / 1024;
  state.counters["limit_MiB"] = (double(HttpDownLoad::kBufferSize) + 16 * mib) / mib;
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
