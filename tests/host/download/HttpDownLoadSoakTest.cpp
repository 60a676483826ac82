// Many downloads in one process release what they hold when they end or are cleared: descriptors
// (sockets, files) and worker threads, while every downloader object stays alive as a script keeping
// them would.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/host/download/DownloadFixture.h"

namespace korva::test {
namespace {

using host::HttpDownLoad;

std::size_t entriesIn(const char* folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}
std::size_t openDescriptors() {
  return entriesIn("/proc/self/fd");
}
std::size_t threads() {
  return entriesIn("/proc/self/task");
}

class HttpDownLoadSoak : public DownloadTest {};

// KORVA_SOAK_DOWNLOADS raises the count for a long run by hand.
TEST_F(HttpDownLoadSoak, ThreeHundredDownloadsLeaveNoDescriptorOrThreadBehind) {
  const char* countVariable = std::getenv("KORVA_SOAK_DOWNLOADS");
  const int count = countVariable ? std::atoi(countVariable) : 300;
  const std::string source = randomBytes(20000, 31);
  writeFile(nginx().fixtures() / "soak.bin", source);
  const std::string url = nginx().url("/soak.bin");

  // The first download loads what libcurl and TLS keep for the whole process.
  {
    HttpDownLoad warmUp;
    warmUp.DownLoad(url, (folder() / "warmup.bin").string(), std::int64_t(source.size()));
    ASSERT_TRUE(runUntil([&] { return warmUp.isDone(); }));
    warmUp.Destroy();
    ASSERT_TRUE(warmUp.waitForWorker(std::chrono::seconds(10)));
  }
  frames(2);  // the ended worker is joined
  const std::size_t descriptorsBefore = openDescriptors();
  const std::size_t threadsBefore = threads();

  std::vector<std::unique_ptr<HttpDownLoad>> kept;
  for (int i = 0; i < count; ++i) {
    auto d = std::make_unique<HttpDownLoad>();
    const auto path = folder() / ("soak" + std::to_string(i % 4) + ".bin");
    std::filesystem::remove(path);
    d->DownLoad(url, path.string(), std::int64_t(source.size()));
    ASSERT_TRUE(runUntil([&] { return d->isDone(); })) << "download " << i;
    d->Destroy();
    kept.push_back(std::move(d));
  }
  // Transfers cleared while the body is still arriving release the same.
  writeFile(nginx().fixtures() / "soak-paced.bin", randomBytes(1 << 20, 32));
  for (int i = 0; i < 20; ++i) {
    const auto path = folder() / "paced.bin";
    std::filesystem::remove(path);
    auto d = std::make_unique<HttpDownLoad>();
    d->DownLoad(nginx().url("/paced/soak-paced.bin?rate=256k"), path.string(), 1 << 20);
    ASSERT_TRUE(runUntil([&] { return d->downLoadBytes() > 0; })) << "cleared download " << i;
    d->Clear();
    kept.push_back(std::move(d));
  }
  // Workers are joined as they end, on the main thread: wait (bounded) for the last one.
  EXPECT_TRUE(runUntil([&] { return openDescriptors() <= descriptorsBefore && threads() <= threadsBefore; },
                       std::chrono::seconds(10)));
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
  EXPECT_EQ(threads(), threadsBefore);
}

}  // namespace
}  // namespace korva::test
