// The downloader against a real server (nginx on loopback): ranges, the length request, https.
#include <gtest/gtest.h>

#include "tests/host/download/DownloadFixture.h"

namespace korva::test {
namespace {

using host::HttpDownLoad;

// Checks each download from both ends: what the downloader reports and writes, and which requests
// nginx logged for it. A test puts a file up with serve(), runs an HttpDownLoad until it ends,
// then compares the saved bytes with the source and the lines from requestsFor() with the exact
// requests expected. The log is matched by file name, so tests that count requests use a name of
// their own.
class HttpDownLoadNginx : public DownloadTest {
 public:
  // Puts content under the fixtures folder as name and returns its address.
  std::string serve(const std::string& name, const std::string& content) {
    writeFile(nginx().fixtures() / name, content);
    return nginx().url("/" + name);
  }
  // nginx's request lines that name this file.
  std::vector<std::string> requestsFor(const std::string& name) {
    std::vector<std::string> out;
    // The slash before and the space after make the whole name match: "/head.bin " is found in
    // "HEAD /head.bin - 200", but not in a line where a query follows the name.
    for (auto& line : nginx().requests())
      if (line.find("/" + name + " ") != std::string::npos) out.push_back(line);
    return out;
  }
};

TEST_F(HttpDownLoadNginx, ResumesFromThePartialFilesLength) {
  const std::string source = randomBytes(5000, 1);
  const std::string url = serve("resume.bin", source);
  const auto path = folder() / "resume.bin";
  writeFile(path, source.substr(0, 1000));

  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad(url, path.string(), 5000);
  EXPECT_FALSE(d.isStop());
  ASSERT_TRUE(runUntilEnded(d));

  // With 1000 bytes on disk the range starts at offset 1000, the first missing byte. It is the
  // only request, since a given total makes the length request unnecessary.
  EXPECT_EQ(requestsFor("resume.bin"), std::vector<std::string>{"GET /resume.bin bytes=1000- 206"});
  ASSERT_FALSE(reported.progress.empty());
  // Progress counts the whole file, not this transfer: the 1000 bytes already there are included,
  // so the first report is above 1000 and the last is 5000.
  EXPECT_GT(reported.progress.front(), 1000);
  EXPECT_EQ(reported.progress.back(), 5000);
  EXPECT_FALSE(reported.offMainThread);
  EXPECT_EQ(reported.errors, 0);
  EXPECT_EQ(d.downLoadBytes(), 5000);
  EXPECT_EQ(d.progress(), 1.0f);
  EXPECT_TRUE(d.isDone());
  EXPECT_TRUE(d.isStop());
  EXPECT_TRUE(sameBytes(readFile(path), source));
  EXPECT_FALSE(isOpen(path));
}

TEST_F(HttpDownLoadNginx, AsksTheServerForTheLengthWhenNoTotalIsGiven) {
  const std::string source = randomBytes(3000, 2);
  const std::string url = serve("head.bin", source);
  const auto path = folder() / "sub" / "dir" / "head.bin";  // missing folders are made

  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad(url, path.string());
  ASSERT_TRUE(runUntilEnded(d));

  // The HEAD request carries no range, logged as "-". Even a download from the start asks for a
  // range, bytes=0-, and so gets 206 rather than 200.
  EXPECT_EQ(requestsFor("head.bin"),
            (std::vector<std::string>{"HEAD /head.bin - 200", "GET /head.bin bytes=0- 206"}));
  EXPECT_EQ(reported.progress.back(), 3000);
  EXPECT_TRUE(d.isDone());
  EXPECT_TRUE(sameBytes(readFile(path), source));
}

TEST_F(HttpDownLoadNginx, AFileAsLongAsTheTotalIsDoneAndALongerOneStartsAgain) {
  const std::string source = randomBytes(5000, 3);
  const std::string url = serve("complete.bin", source);
  struct Case {
    std::size_t length;
    std::vector<std::string> requests;
  };
  // At 5000 bytes the file matches the total, so no request is sent. At 6000 it is too long to be
  // a part of the source, so the download starts again from byte 0.
  const Case cases[] = {{5000, {}}, {6000, {"GET /complete.bin bytes=0- 206"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const auto path = folder() / ("complete" + std::to_string(c.length));
    // The longer file holds unrelated bytes, so the final comparison fails if any of them survive
    // the restart.
    const std::string partial = c.length == source.size() ? source : randomBytes(c.length, 4);
    writeFile(path, partial);
    // Both cases ask for the same name and the log keeps growing, so only the lines after this
    // count belong to the current case.
    const auto requestsBefore = requestsFor("complete.bin").size();

    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    d.DownLoad(url, path.string(), 5000);
    ASSERT_TRUE(runUntilEnded(d));

    const auto requests = requestsFor("complete.bin");
    EXPECT_EQ(std::vector<std::string>(requests.begin() + long(requestsBefore), requests.end()), c.requests);
    // A file that is already complete ends without a single progress callback, so callers have to
    // look at isDone as well.
    EXPECT_EQ(reported.progress.empty(), c.requests.empty());
    EXPECT_EQ(reported.errors, 0);
    EXPECT_EQ(d.progress(), 1.0f);
    EXPECT_TRUE(d.isDone());
    EXPECT_TRUE(d.isStop());
    EXPECT_TRUE(sameBytes(readFile(path), source));
  }
}

TEST_F(HttpDownLoadNginx, ClearWhileTransferringKeepsWhatWasWrittenAndResumes) {
  const std::string source = randomBytes(4 << 20, 5);
  serve("paced.bin", source);
  const auto path = folder() / "paced.bin";

  HttpDownLoad first;
  Reported reported;
  reported.attach(first);
  // Paced so that the transfer is still running when it is cleared.
  first.DownLoad(nginx().url("/paced/paced.bin?rate=256k"), path.string(), std::int64_t(source.size()));
  ASSERT_TRUE(runUntil([&] { return first.downLoadBytes() > 0; }));
  first.Clear();
  // Taken right after Clear, before the worker has ended and before more frames run, so a report
  // delivered late would raise the count above it.
  const auto seen = reported.progress.size();
  EXPECT_TRUE(first.waitForWorker(std::chrono::seconds(10)));
  frames(3);

  EXPECT_EQ(reported.progress.size(), seen);  // nothing reaches a cleared downloader
  EXPECT_FALSE(first.isDone());
  EXPECT_TRUE(first.isStop());
  EXPECT_TRUE(first.url().empty());
  EXPECT_TRUE(first.savePath().empty());
  const std::string partial = readFile(path);
  ASSERT_GT(partial.size(), 0u);
  ASSERT_LT(partial.size(), source.size());
  EXPECT_TRUE(sameBytes(partial, source.substr(0, partial.size())));
  EXPECT_FALSE(isOpen(path));

  HttpDownLoad second;
  second.DownLoad(nginx().url("/paced.bin"), path.string(), std::int64_t(source.size()));
  ASSERT_TRUE(runUntilEnded(second));
  EXPECT_TRUE(second.isDone());
  // The resumed range must start exactly at the kept length: 300000 bytes on disk would give
  // "bytes=300000- 206". The last line is used because the interrupted transfer may have logged
  // one too.
  EXPECT_EQ(requestsFor("paced.bin").back(),
            "GET /paced.bin bytes=" + std::to_string(partial.size()) + "- 206");
  EXPECT_TRUE(sameBytes(readFile(path), source));
}

TEST_F(HttpDownLoadNginx, HttpsNeedsATrustedCertificate) {
  const std::string source = randomBytes(20000, 6);
  serve("tls.bin", source);
  const std::string https = nginx().httpsUrl("/tls.bin");
  // Replaces the five letters of "https" with capitals. URL schemes ignore case, so this address
  // must be accepted like the lower-case one.
  const std::string upper = "HTTPS" + https.substr(5);
  struct Case {
    std::string url;
    bool trustTestAuthority;
    bool done;
  };
  const Case cases[] = {{https, false, false}, {https, true, true}, {upper, true, true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.trustTestAuthority ? " trusted" : " untrusted"));
    // The setting is static and shared by all downloaders, so it is chosen before each DownLoad
    // and set back after the loop for the tests that follow.
    HttpDownLoad::setCertificateAuthorityFile(c.trustTestAuthority ? nginx().caFile().string() : "");
    const auto path = folder() / ("tls" + std::to_string(index++));
    const auto failuresBefore = logLines("下载失败").size();

    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    d.DownLoad(c.url, path.string(), std::int64_t(source.size()));
    ASSERT_TRUE(runUntilEnded(d));

    EXPECT_EQ(d.isDone(), c.done);
    EXPECT_EQ(reported.errors, c.done ? 0 : 1);
    EXPECT_TRUE(sameBytes(readFile(path), c.done ? source : ""));
    if (!c.done) {
      // Expects one failure line more than before this case, each with the certificate text.
      EXPECT_EQ(logLines("下载失败"), std::vector<std::string>(failuresBefore + 1, "下载失败Certificate"));
    }
  }
  HttpDownLoad::setCertificateAuthorityFile("");
}

TEST_F(HttpDownLoadNginx, ASecondDownLoadRaises) {
  const std::string url = serve("twice.bin", randomBytes(100, 7));
  HttpDownLoad d;
  d.DownLoad(url, (folder() / "twice.bin").string(), 100);
  // The refused call must leave the running transfer alone, which the wait below confirms. After
  // the end the object still cannot be used again: each one serves a single DownLoad.
  EXPECT_THROW(d.DownLoad(url, (folder() / "twice.bin").string(), 100), std::logic_error);
  ASSERT_TRUE(runUntilEnded(d));
  EXPECT_THROW(d.DownLoad(url, (folder() / "twice.bin").string(), 100), std::logic_error);

  HttpDownLoad destroyed;
  destroyed.Destroy();
  destroyed.Destroy();  // harmless again
  EXPECT_THROW(destroyed.DownLoad(url, (folder() / "never.bin").string(), 100), std::logic_error);
  EXPECT_FALSE(std::filesystem::exists(folder() / "never.bin"));
}

TEST_F(HttpDownLoadNginx, ATransferGoesOnAfterItsObjectIsGone) {
  const std::string source = randomBytes(512 << 10, 8);
  serve("orphan.bin", source);
  const auto path = folder() / "orphan.bin";
  auto calls = std::make_shared<int>(0);
  {
    HttpDownLoad d;
    // The lambda holds its own shared_ptr to the counter, so the count stays valid after d and the
    // lambda's scope are gone.
    d.SetDownloadProgressCallBack([calls](int) { ++*calls; });
    d.DownLoad(nginx().url("/paced/orphan.bin?rate=256k"), path.string(), std::int64_t(source.size()));
  }
  // With no object left to ask, the file's size tells when the transfer has ended. The file may
  // not exist yet, so that is checked before reading.
  ASSERT_TRUE(
      runUntil([&] { return std::filesystem::exists(path) && readFile(path).size() == source.size(); }));
  frames(2);
  EXPECT_TRUE(sameBytes(readFile(path), source));
  // No frame runs inside the block above, so the calls counted here came after d was destroyed.
  EXPECT_GT(*calls, 0);
}

}  // namespace
}  // namespace korva::test
