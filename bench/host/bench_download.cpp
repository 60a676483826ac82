// Download throughput from a local nginx against libcurl used directly in this process (the same buffer
// size, writing the same file with fwrite), and the downloader's resident memory during a 1 GB transfer.
// The two alternate which goes first, every transfer's bytes are compared with the served file, and
// own_vs_curl is the downloader's throughput divided by libcurl's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>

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

size_t writeToFile(char* data, size_t size, size_t n, void* file) {
  return std::fwrite(data, size, n, static_cast<std::FILE*>(file)) * size;
}

// The baseline: one libcurl transfer into a file, as a hand-written downloader would make it.
bool curlDownload(const std::string& url, const fs::path& output) {
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) return false;
  // The same buffering as the downloader: a write buffer of its size and libcurl reads of 512 KiB.
  // Mapped and unmapped here, so the baseline leaves nothing in the resident memory the downloader is
  // measured by.
  void* buffer = ::mmap(nullptr, HttpDownLoad::kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (buffer == MAP_FAILED) return false;
  std::setvbuf(out, static_cast<char*>(buffer), _IOFBF, HttpDownLoad::kBufferSize);
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  bool closed = std::fclose(out) == 0;
  ::munmap(buffer, HttpDownLoad::kBufferSize);
  return closed && rc == CURLE_OK;
}

// True when the two files hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  static char bx[1 << 16], by[1 << 16];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || std::memcmp(bx, by, size_t(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

// One iteration: libcurl and HttpDownLoad each fetch the file into the same output path, in an order that
// alternates between iterations; each result is compared with the served file outside the timing.
// Counters give the ratio of the two throughputs and the downloader's resident memory, whose peak is
// reset just before its transfer.
void BM_Download(benchmark::State& state) {
  Setup& s = Setup::get();
  const fs::path served = s.nginx.fixtures() / "big.bin";
  double curlSeconds = 0, ownSeconds = 0;
  long rssBefore = 0, rssPeak = 0, hwm = 0, calls = 0;
  long turn = 0;
  auto viaCurl = [&] {
    fs::remove(s.output);
    auto start = std::chrono::steady_clock::now();
    bool ok = curlDownload(s.url, s.output);
    curlSeconds += seconds(std::chrono::steady_clock::now() - start);
    if (!ok || !sameBytes(s.output, served)) state.SkipWithError("the libcurl transfer failed or differs");
  };
  auto viaHost = [&] {
    fs::remove(s.output);
    korva::MainThread::drain();
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak-memory count
    rssBefore = statusKb("VmRSS");
    auto start = std::chrono::steady_clock::now();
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
    if (!d.isDone() || !sameBytes(s.output, served)) state.SkipWithError("the download failed or differs");
  };
  for (auto _ : state) {
    if (turn++ % 2 == 0) {
      viaCurl();
      viaHost();
    } else {
      viaHost();
      viaCurl();
    }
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
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
