// Interrupting one transfer again and again, by clearing the downloader and by killing the process
// that runs it, and resuming each time with a new downloader, gives exactly the source file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "tests/host/download/DownloadFixture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

using host::HttpDownLoad;

constexpr const char* kChildVariable = "KORVA_DOWNLOAD_CHILD";

std::int64_t fileSize(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The child's side of the kill rounds: downloads "url path total" from the variable until killed.
TEST(HttpDownLoadChild, DownloadsUntilKilled) {
  const char* request = std::getenv(kChildVariable);
  if (!request) GTEST_SKIP() << "runs only as the child process of the reliability test";
  std::istringstream in(request);
  std::string url, path;
  std::int64_t total = 0;
  in >> url >> path >> total;
  resetEngine();
  Log::setEcho(false);
  HttpDownLoad d;
  d.DownLoad(url, path, total);
  EXPECT_TRUE(d.waitForWorker(std::chrono::seconds(120)));
}

class HttpDownLoadReliability : public DownloadTest {};

TEST_F(HttpDownLoadReliability, TwoHundredInterruptionsThenTheSameDigest) {
  constexpr std::size_t kSize = 32u << 20;
  constexpr int kInterruptions = 200;
  // Each round sends at most this much before the server stalls, so 200 rounds never finish the file.
  constexpr std::int64_t kMaxRound = kSize / 210;
  const std::uint64_t seed = std::getenv("KORVA_RELIABILITY_SEED")
                                 ? std::strtoull(std::getenv("KORVA_RELIABILITY_SEED"), nullptr, 10)
                                 : 20240601u;
  RecordProperty("seed", std::to_string(seed));

  const std::string source = randomBytes(kSize, seed);
  writeFile(nginx().fixtures() / "reliability.bin", source);
  const std::string digest = sha256File(nginx().fixtures() / "reliability.bin");
  FaultServer server(source);
  const auto path = folder() / "reliability.bin";
  const auto childLog = (folder() / "child.log").string();
  // The running program itself, even if its file has been replaced since it started.
  const std::string self = "/proc/self/exe";

  std::mt19937_64 random(seed);
  int byClear = 0, byKill = 0, midWrite = 0;
  for (int round = 0; round < kInterruptions; ++round) {
    const std::int64_t before = fileSize(path);
    const std::int64_t stallAfter =
        std::uniform_int_distribution<std::int64_t>(kMaxRound / 2, kMaxRound)(random);
    const std::int64_t target = before + std::uniform_int_distribution<std::int64_t>(1, stallAfter)(random);
    // The server trickles the body so that the interruption can land anywhere, and stalls after
    // stallAfter bytes so that a late interruption still lands before the end.
    const std::string url =
        server.url("/f?trickle=16384&every=1&stall=body&after=" + std::to_string(stallAfter));
    if (round % 2 == 0) {
      HttpDownLoad d;
      d.DownLoad(url, path.string(), std::int64_t(kSize));
      ASSERT_TRUE(runUntil([&] { return d.downLoadBytes() >= target; }, std::chrono::seconds(60)));
      d.Clear();
      ASSERT_TRUE(d.waitForWorker(std::chrono::seconds(30)));
      ++byClear;
    } else {
      ChildProcess child(
          {self, "--gtest_filter=HttpDownLoadChild.DownloadsUntilKilled"}, childLog,
          {std::string(kChildVariable) + "=" + url + " " + path.string() + " " + std::to_string(kSize)});
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (fileSize(path) < target && child.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ASSERT_TRUE(child.running()) << "the child ended before it was killed; see " << childLog;
      child.kill();
      ++byKill;
    }
    const std::int64_t after = fileSize(path);
    ASSERT_GE(after, before);
    ASSERT_LT(after, std::int64_t(kSize));
    if (after < before + stallAfter) ++midWrite;
    // The bytes around the new end must be the source's: nothing appended out of place.
    const std::string tail = readFile(path).substr(std::size_t(std::max<std::int64_t>(0, after - 4096)));
    ASSERT_TRUE(
        sameBytes(tail, source.substr(std::size_t(std::max<std::int64_t>(0, after - 4096)), tail.size())));
  }

  const std::int64_t interruptedAt = fileSize(path);
  HttpDownLoad last;
  last.DownLoad(nginx().url("/reliability.bin"), path.string(), std::int64_t(kSize));
  ASSERT_TRUE(runUntilEnded(last, std::chrono::seconds(120)));
  EXPECT_TRUE(last.isDone());
  EXPECT_EQ(sha256File(path), digest);
  std::printf(
      "reliability: %d interruptions (%d by Clear, %d by killing the process, %d while the body "
      "was still arriving), resumed from %lld of %zu bytes; SHA-256 %s\n",
      byClear + byKill, byClear, byKill, midWrite, static_cast<long long>(interruptedAt), kSize,
      digest.c_str());
}

}  // namespace
}  // namespace korva::test
