// The downloader against a server that misbehaves on purpose: broken bodies, wrong answers to a
// range, error statuses, stalls, wrong lengths and slow bodies.
#include <gtest/gtest.h>

#include "tests/host/download/DownloadFixture.h"
#include "tests/support/FaultServer.h"

namespace korva::test {
namespace {

using host::HttpDownLoad;

class HttpDownLoadFaults : public DownloadTest {
 public:
  HttpDownLoadFaults() : source(randomBytes(200000, 11)), server(source) {}

  struct Outcome {
    std::string file;
    Reported reported;
    bool done = false, stop = false;
    float progress = 0;
    int bytes = 0;
  };
  // Downloads target from the fault server into name (after writing partial there) and waits for the end.
  Outcome download(const std::string& target, const std::string& name, std::int64_t total,
                   const std::string& partial = "", int timeOut = 0, int readWriteTimeOut = 0) {
    const auto path = folder() / name;
    if (!partial.empty()) writeFile(path, partial);
    Outcome out;
    HttpDownLoad d;
    out.reported.attach(d);
    d.DownLoad(server.url(target), path.string(), total, timeOut, readWriteTimeOut);
    EXPECT_TRUE(runUntilEnded(d));
    EXPECT_FALSE(isOpen(path));
    out.file = readFile(path);
    out.done = d.isDone();
    out.stop = d.isStop();
    out.progress = d.progress();
    out.bytes = d.downLoadBytes();
    return out;
  }
  std::int64_t total() const { return std::int64_t(source.size()); }

  const std::string source;
  FaultServer server;
};

TEST_F(HttpDownLoadFaults, ABodyCutShortFailsAndANewObjectResumes) {
  Outcome cut = download("/f?cut=70000", "cut.bin", total());
  EXPECT_EQ(cut.reported.errors, 1);
  EXPECT_FALSE(cut.reported.offMainThread);
  EXPECT_EQ(logLines("下载失败"), std::vector<std::string>{"下载失败Receive"});
  EXPECT_FALSE(cut.done);
  EXPECT_TRUE(cut.stop);
  EXPECT_TRUE(sameBytes(cut.file, source.substr(0, 70000)));
  EXPECT_EQ(cut.bytes, 70000);

  Outcome resumed = download("/f", "cut.bin", total());
  EXPECT_EQ(server.requests().back().range, "bytes=70000-");
  EXPECT_EQ(resumed.reported.errors, 0);
  EXPECT_TRUE(resumed.done);
  EXPECT_TRUE(sameBytes(resumed.file, source));
}

TEST_F(HttpDownLoadFaults, AnAnswerThatIsNotTheContinuationRestartsTheFile) {
  const std::string stale = randomBytes(1000, 12);  // not a prefix of the source
  struct Case {
    const char* target;
    bool done;
  };
  const Case cases[] = {{"/f?whole=1", true}, {"/f?from=0", true}, {"/f?from=500", false}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Outcome out = download(c.target, "restart" + std::to_string(index++), total(), stale);
    EXPECT_EQ(server.requests().back().range, "bytes=1000-");
    EXPECT_EQ(out.done, c.done);
    if (c.done) {
      EXPECT_TRUE(sameBytes(out.file, source));
      EXPECT_EQ(out.reported.errors, 0);
      EXPECT_EQ(out.reported.progress.back(), 200000);
    } else {
      // Data for bytes the file does not have: nothing of it is kept, and the next try starts at 0.
      EXPECT_TRUE(sameBytes(out.file, ""));
      EXPECT_EQ(out.reported.errors, 1);
      EXPECT_EQ(logLines("下载失败").back(), "下载失败Range");
    }
  }
}

TEST_F(HttpDownLoadFaults, AnErrorStatusReachesTheErrorCallbackAndLeavesTheFile) {
  for (const char* status : {"500", "404"}) {
    SCOPED_TRACE(status);
    const std::string partial = source.substr(0, 3000);
    Outcome out =
        download(std::string("/f?status=") + status, std::string("status") + status, total(), partial);
    EXPECT_EQ(out.reported.errors, 1);
    EXPECT_EQ(logLines("下载失败").back(), "下载失败Status");
    EXPECT_TRUE(sameBytes(out.file, partial));
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.stop);
    EXPECT_TRUE(out.reported.progress.empty());
  }
}

TEST_F(HttpDownLoadFaults, AnUnreachableServerFailsOnce) {
  const auto path = folder() / "unreachable.bin";
  writeFile(path, "partial");
  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad("http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/f", path.string(), 5000);
  ASSERT_TRUE(runUntilEnded(d));
  EXPECT_TRUE(sameBytes(readFile(path), "partial"));
  EXPECT_EQ(logLines("下载失败"), std::vector<std::string>{"下载失败Connect"});
  EXPECT_EQ(reported.errors, 1);
  EXPECT_FALSE(reported.offMainThread);
  EXPECT_FALSE(d.isDone());
  EXPECT_TRUE(d.isStop());
}

TEST_F(HttpDownLoadFaults, AStallEndsWithATimeOut) {
  struct Case {
    const char* target;
    int timeOut, readWriteTimeOut;
    std::size_t kept;
  };
  const Case cases[] = {
      {"/f?stall=headers", 200, 0, 0},
      {"/f?stall=body&after=1000", 0, 200, 1000},
      {"/f?stall=body&after=1000&trickle=100&every=50", 0, 200, 1000},  // slow but alive, then silent
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Outcome out =
        download(c.target, "stall" + std::to_string(index++), total(), "", c.timeOut, c.readWriteTimeOut);
    EXPECT_EQ(out.reported.errors, 1);
    EXPECT_EQ(logLines("下载失败").back(), "下载失败Timeout");
    EXPECT_TRUE(sameBytes(out.file, source.substr(0, c.kept)));
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.stop);
  }
}

TEST_F(HttpDownLoadFaults, ClearWhileWaitingForDataStopsAtOnceWithoutCallbacks) {
  const auto path = folder() / "waiting.bin";
  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad(server.url("/f?stall=body&after=2000"), path.string(), total());
  ASSERT_TRUE(runUntil([&] { return reported.progress.size() == 1; }));
  d.Clear();
  // No time-out was set: only the clear can end this worker.
  EXPECT_TRUE(d.waitForWorker(std::chrono::seconds(10)));
  frames(3);
  EXPECT_EQ(reported.progress, std::vector<int>{2000});
  EXPECT_EQ(reported.errors, 0);
  EXPECT_TRUE(logLines("下载失败").empty());
  EXPECT_TRUE(sameBytes(readFile(path), source.substr(0, 2000)));
  EXPECT_FALSE(isOpen(path));
  EXPECT_FALSE(d.isDone());
  EXPECT_TRUE(d.isStop());

  HttpDownLoad destroyed;
  destroyed.DownLoad(server.url("/f?stall=headers"), (folder() / "destroyed.bin").string(), total());
  destroyed.Destroy();
  EXPECT_TRUE(destroyed.waitForWorker(std::chrono::seconds(10)));
}

TEST_F(HttpDownLoadFaults, WrongLengths) {
  // Shorter than the total: the body ends without error and the file stays incomplete.
  Outcome shorter = download("/f", "shorter.bin", total() + 5000);
  EXPECT_EQ(shorter.reported.errors, 0);
  EXPECT_FALSE(shorter.done);
  EXPECT_TRUE(shorter.stop);
  EXPECT_TRUE(sameBytes(shorter.file, source));
  EXPECT_EQ(shorter.progress, 200000.0f / 205000.0f);

  // The length request promised more than the body brings: the same.
  Outcome promised = download("/f?headlength=250000", "promised.bin", 0);
  EXPECT_EQ(server.requests().rbegin()[1].method, "HEAD");
  EXPECT_EQ(promised.reported.errors, 0);
  EXPECT_FALSE(promised.done);
  EXPECT_TRUE(sameBytes(promised.file, source));

  // Longer than the total: the bytes past it that came in the same read are kept, progress passes 1.
  Outcome longer = download("/f?extra=1000", "longer.bin", total());
  EXPECT_FALSE(longer.done);
  EXPECT_GT(longer.progress, 1.0f);
  EXPECT_TRUE(sameBytes(longer.file.substr(0, source.size()), source));
  EXPECT_EQ(longer.bytes, int(longer.file.size()));

  // An endless body: reading stops once the total is reached. The read that reached it is kept whole,
  // so the file is complete only when that read ended exactly at the total.
  Outcome endless = download("/f?endless=1", "endless.bin", total());
  EXPECT_GE(endless.file.size(), source.size());
  EXPECT_LT(endless.file.size(), source.size() + HttpDownLoad::kBufferSize);
  EXPECT_TRUE(sameBytes(endless.file.substr(0, source.size()), source));
  EXPECT_EQ(endless.done, endless.file.size() == source.size());
  EXPECT_EQ(endless.reported.errors, 0);

  // No length at all, when none was given: a failure, and nothing is fetched.
  const auto requestsBefore = server.requests().size();
  Outcome unknown = download("/f?nolength=1", "unknown.bin", 0);
  EXPECT_EQ(server.requests().size(), requestsBefore + 1);
  EXPECT_EQ(server.requests().back().method, "HEAD");
  EXPECT_EQ(unknown.reported.errors, 1);
  EXPECT_EQ(logLines("下载失败").back(), "下载失败NoLength");
  EXPECT_FALSE(unknown.done);
  EXPECT_TRUE(unknown.stop);
}

TEST_F(HttpDownLoadFaults, ASlowTrickleReportsEachWrite) {
  const auto path = folder() / "trickle.bin";
  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad(server.url("/f?trickle=10000&every=20"), path.string(), total());
  std::vector<float> seen;
  ASSERT_TRUE(runUntil([&] {
    seen.push_back(d.progress());
    return d.waitForWorker(std::chrono::milliseconds(0));
  }));
  frames(1);
  EXPECT_TRUE(d.isDone());
  EXPECT_TRUE(sameBytes(readFile(path), source));
  ASSERT_GE(reported.progress.size(), 5u);
  EXPECT_TRUE(std::is_sorted(reported.progress.begin(), reported.progress.end()));
  EXPECT_EQ(std::adjacent_find(reported.progress.begin(), reported.progress.end()), reported.progress.end());
  EXPECT_EQ(reported.progress.back(), 200000);
  EXPECT_FALSE(reported.offMainThread);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }));
}

TEST_F(HttpDownLoadFaults, ErrorsBeforeTheTransferAreLoggedWithTheirCause) {
  writeFile(folder() / "plain", "x");
  std::filesystem::create_directories(folder() / "adir");
  struct Case {
    std::string target;
    std::filesystem::path path;
    std::int64_t total;
    std::string message;
  };
  const Case cases[] = {
      {"/f", folder() / "plain" / "sub" / "file.bin", total(), "Failed to create folder '"},
      {"/f", folder() / "adir", total(), "Failed to open file '"},
      {"/f?status=404", folder() / "nolength.bin", 0, "Failed to read the length of '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = log().size();
    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    d.DownLoad(server.url(c.target), c.path.string(), c.total);
    ASSERT_TRUE(runUntilEnded(d));
    auto lines = logLines(c.message);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("': "), std::string::npos);  // the cause follows
    EXPECT_EQ(log()[before].first, LogType::Error);
    EXPECT_EQ(reported.errors, 0);
    EXPECT_TRUE(logLines("下载失败").empty());
    EXPECT_FALSE(d.isDone());
    EXPECT_FALSE(d.isStop());
    EXPECT_FALSE(isOpen(c.path));
  }
}

}  // namespace
}  // namespace korva::test
