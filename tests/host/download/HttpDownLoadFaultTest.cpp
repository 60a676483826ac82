// The downloader against a server that misbehaves on purpose: broken bodies, wrong answers to a
// range, error statuses, stalls, wrong lengths and slow bodies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "host/download/DownloadWorker.h"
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

  // A body announced longer than the total is refused before anything is written; one that turns
  // out longer without saying so loses the bytes of that answer. Either way: one error, never done,
  // and nothing past the total in the file.
  struct Case {
    const char* target;
    const char* name;
    std::string partial;
  };
  const Case longer[] = {
      {"/f?extra=1000", "announced.bin", ""},
      {"/f?extra=1000", "announcedResumed.bin", source.substr(0, 5000)},
      {"/f?nolength=1&extra=1000", "unannounced.bin", ""},
  };
  for (const Case& c : longer) {
    SCOPED_TRACE(c.name);
    Outcome out = download(c.target, c.name, total(), c.partial);
    EXPECT_EQ(out.reported.errors, 1);
    EXPECT_EQ(logLines("下载失败").back(), "下载失败Length");
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.stop);
    EXPECT_TRUE(sameBytes(out.file, c.partial));
  }

  // An endless body: reading stops at the total. When the read that reached it ended exactly there
  // the file is complete; when it brought more, that is a body longer than the total.
  Outcome endless = download("/f?endless=1", "endless.bin", total());
  EXPECT_EQ(endless.done, endless.reported.errors == 0);
  EXPECT_TRUE(sameBytes(endless.file, endless.done ? source : ""));

  // No length at all, when none was given: a failure, and nothing is fetched.
  const auto requestsBefore = server.requests().size();
  Outcome unknown = download("/f?nolength=1", "unknown.bin", 0);
  EXPECT_EQ(server.requests().size(), requestsBefore + 1);
  EXPECT_EQ(server.requests().back().method, "HEAD");
  EXPECT_EQ(unknown.reported.errors, 1);
  EXPECT_EQ(logLines("下载失败").back(), "下载失败NoLength");
  EXPECT_FALSE(unknown.done);
  EXPECT_TRUE(unknown.stop);
  EXPECT_FALSE(std::filesystem::exists(folder() / "unknown.bin"));
}

// Above 2^24 bytes single precision cannot tell a file one byte short from a complete one.
TEST_F(HttpDownLoadFaults, ABigFileOneByteShortIsNotDone) {
  const std::string big = randomBytes(40'000'000, 13);
  FaultServer bigServer(big);
  ASSERT_EQ(float(big.size()) / float(big.size() + 1), 1.0f);
  const auto path = folder() / "big.bin";
  HttpDownLoad d;
  Reported reported;
  reported.attach(d);
  d.DownLoad(bigServer.url("/f"), path.string(), std::int64_t(big.size()) + 1);
  ASSERT_TRUE(runUntilEnded(d));
  EXPECT_EQ(d.progress(), 1.0f);
  EXPECT_FALSE(d.isDone());
  EXPECT_TRUE(d.isStop());
  EXPECT_EQ(reported.errors, 0);
  EXPECT_EQ(std::filesystem::file_size(path), big.size());
}

TEST_F(HttpDownLoadFaults, AResumeFollowsOnlyTheResourceThatStartedTheFile) {
  const std::string changed = randomBytes(150000, 14);
  FaultServer changedServer(changed);
  struct Case {
    const char* name;
    const char* first;  // the interrupted download
    FaultServer* resumeFrom;
    const char* resume;  // the next one
    std::string ifRange, expected;
  };
  const Case cases[] = {
      {"same", "/f?etag=v1&cut=70000", &server, "/f?etag=v1", "\"v1\"", source},
      {"changed", "/f?etag=v1&cut=70000", &changedServer, "/f?etag=v2", "\"v1\"", changed},
      // A weak tag cannot vouch for the bytes: no If-Range, the plain range as before.
      {"weak", "/f?etag=v1&weak=1&cut=70000", &server, "/f?etag=v1&weak=1", "", source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome cut = download(c.first, c.name, total());
    ASSERT_EQ(cut.file.size(), 70000u);
    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    const auto path = folder() / c.name;
    d.DownLoad(c.resumeFrom->url(c.resume), path.string(), std::int64_t(c.expected.size()));
    ASSERT_TRUE(runUntilEnded(d));
    EXPECT_EQ(c.resumeFrom->requests().back().range, "bytes=70000-");
    EXPECT_EQ(c.resumeFrom->requests().back().ifRange, c.ifRange);
    EXPECT_TRUE(d.isDone());
    EXPECT_EQ(reported.errors, 0);
    EXPECT_TRUE(sameBytes(readFile(path), c.expected));
    // A complete file needs no validator any more.
    EXPECT_FALSE(std::filesystem::exists(host::download::validatorPath(path.string())));
  }
}

TEST_F(HttpDownLoadFaults, ScriptsSeeTheEndOnlyAfterEveryCallback) {
  struct Case {
    const char* target;
    const char* name;
  };
  const Case cases[] = {{"/f", "one chunk"}, {"/f?trickle=4000&every=1", "many chunks"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    d.DownLoad(server.url(c.target), (folder() / c.name).string(), total());
    // The first frame that shows the end must already have delivered the last progress.
    ASSERT_TRUE(runUntil([&] { return d.isDone(); }));
    ASSERT_FALSE(reported.progress.empty());
    EXPECT_EQ(reported.progress.back(), 200000);
    EXPECT_TRUE(d.isStop());
  }
  // A failure: the error callback has run before isStop turns true.
  HttpDownLoad failing;
  Reported reported;
  reported.attach(failing);
  failing.DownLoad(server.url("/f?status=500"), (folder() / "failing").string(), total());
  ASSERT_TRUE(runUntil([&] { return failing.isStop(); }));
  EXPECT_EQ(reported.errors, 1);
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

TEST_F(HttpDownLoadFaults, EveryFailureReachesTheErrorCallbackOnce) {
  writeFile(folder() / "plain", "x");
  std::filesystem::create_directories(folder() / "adir");
  const std::string refused = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/f";
  struct Case {
    std::string url;
    std::filesystem::path path;
    std::int64_t total;
    std::string message, failure;
  };
  const Case cases[] = {
      {server.url("/f"), folder() / "plain" / "sub" / "file.bin", total(), "Failed to create folder '",
       "下载失败File"},
      {server.url("/f"), folder() / "adir", total(), "Failed to open file '", "下载失败File"},
      {server.url("/f?status=404"), folder() / "head404.bin", 0, "Failed to read the length of '",
       "下载失败Status"},
      {server.url("/f?status=500"), folder() / "head500.bin", 0, "Failed to read the length of '",
       "下载失败Status"},
      {refused, folder() / "headRefused.bin", 0, "Failed to read the length of '", "下载失败Connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + c.path.string());
    const auto before = log().size();
    HttpDownLoad d;
    Reported reported;
    reported.attach(d);
    d.DownLoad(c.url, c.path.string(), c.total);
    ASSERT_TRUE(runUntilEnded(d));
    const auto lines = log();
    ASSERT_EQ(lines.size(), before + 2);
    // The cause in an error line, then the failure kind.
    EXPECT_EQ(lines[before].first, LogType::Error);
    EXPECT_TRUE(lines[before].second.starts_with(c.message));
    EXPECT_NE(lines[before].second.find("': "), std::string::npos);
    EXPECT_EQ(lines[before + 1].second, c.failure);
    EXPECT_EQ(reported.errors, 1);
    EXPECT_FALSE(d.isDone());
    EXPECT_TRUE(d.isStop());
    EXPECT_FALSE(isOpen(c.path));
    // No empty file is left behind for a reader to take as the download.
    if (c.total == 0) {
      EXPECT_FALSE(std::filesystem::exists(c.path));
    }
  }
}

// A file size limit makes writes past 100,000 bytes fail with EFBIG, as a full disk would.
TEST_F(HttpDownLoadFaults, AWriteErrorReachesTheErrorCallbackAndKeepsWhatWasWritten) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 100000) GTEST_SKIP() << "file size limit too low";
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  Outcome out = download("/f?trickle=40000&every=1", "full.bin", total());
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(out.reported.errors, 1);
  EXPECT_EQ(logLines("Failed to write file '").size(), 1u);
  EXPECT_EQ(logLines("下载失败"), std::vector<std::string>{"下载失败File"});
  EXPECT_FALSE(out.done);
  EXPECT_TRUE(out.stop);
  EXPECT_LE(out.file.size(), 100000u);
  EXPECT_TRUE(sameBytes(out.file, source.substr(0, out.file.size())));
}

}  // namespace
}  // namespace korva::test
