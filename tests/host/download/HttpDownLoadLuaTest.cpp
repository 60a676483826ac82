// HttpDownLoad as scripts use it: created with "New", watched through its fields, called back on the
// main thread while the frames run.
#include <memory>

#include "engine/frame/Player.h"
#include "host/download/wrap_HttpDownLoad.h"
#include "tests/binding/LuaTest.h"
#include "tests/host/download/DownloadFixture.h"
#include "tests/support/FaultServer.h"

namespace korva::host {
namespace {

// Runs Lua chunks against a working HttpDownLoad. A test sets its address and path with global(),
// starts a download from a chunk, then lets framesUntil() step the Player, whose frames deliver
// the callbacks, until a Lua condition holds. Log lines gather in logged, so a test can check what
// a failure or a script error wrote. Chunks keep their downloader in the Lua global d, because
// TearDown destroys whatever d holds at the end.
class HttpDownLoadLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    m_logId = Log::subscribe(
        [this](const std::string& message, const std::string&, LogType) { logged.push_back(message); });
    LuaTest::SetUp();
    wrap_HttpDownLoad(*state);
    auto clock = std::make_unique<ManualClock>();
    player = std::make_unique<Player>(std::move(clock));
    folder = test::DownloadTest::processFolder() / "lua";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The downloader is destroyed while the Lua state can still run a chunk. The check on d covers
    // a test that ended before creating one.
    EXPECT_LUA("if d then d:Destroy() end");
    LuaTest::TearDown();
    player.reset();
    // The subscribed lambda captures this, so it has to be removed before the fixture goes away.
    Log::unsubscribe(m_logId);
    resetEngine();
    Log::setEcho(true);
  }
  // Sets a global string for the chunks that follow.
  void global(const std::string& name, const std::string& value) {
    // Long brackets take quotes and backslashes literally. The value must not contain the closing
    // brackets itself.
    EXPECT_LUA(name + " = [[" + value + "]]");
  }
  // Runs frames until the chunk runs without error (bounded in count and time).
  bool framesUntil(const std::string& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < end; ++i) {
      player->step(1.0 / 60);
      // An empty result means the assert passed. A condition that raises an error, say on a nil
      // value, counts as not met yet and is tried again after the next frame.
      if (runLua("assert(" + condition + ")").empty()) return true;
      // Gives the download real time between frames. With at least 1 ms a turn, 100000 turns take
      // 100 s or more, so a failing wait ends at the 30 s limit.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::unique_ptr<Player> player;
  std::filesystem::path folder;
  std::vector<std::string> logged;
  int m_logId = 0;
};

TEST_F(HttpDownLoadLua, ScriptsDownloadAndWatchTheFields) {
  const std::string source = test::randomBytes(50000, 21);
  test::writeFile(test::DownloadTest::nginx().fixtures() / "lua.bin", source);
  // The first 1000 of the 50000 bytes are already on disk, so the first count reported must be
  // above 1000: it includes them.
  test::writeFile(folder / "lua.bin", source.substr(0, 1000));
  global("URL", test::DownloadTest::nginx().url("/lua.bin"));
  global("PATH", (folder / "lua.bin").string());

  EXPECT_LUA(R"(
    d = HttpDownLoad.New()
    assert(d.progress == 0 and d.isDone == false and d.m_nDownLoadBytes == 0)
    written = {}
    d:SetDownloadProgressCallBack(function(bytes) written[#written + 1] = bytes end)
    d:SetDownloadExceptionCallBack(function() failed = true end)
    d:DownLoad(URL, PATH, 50000)
  )");
  // Checked in the frame that first shows isDone: every progress callback has run by then.
  ASSERT_TRUE(framesUntil("d.isDone"));
  EXPECT_LUA(R"(
    assert(d.progress == 1 and d.m_nDownLoadBytes == 50000)
    assert(written[1] > 1000 and written[#written] == 50000 and not failed)
    d.m_nDownLoadBytes = 7
    assert(d.m_nDownLoadBytes == 7)
    assert(tostring(d) ~= nil and d == d)
  )");
  EXPECT_TRUE(test::sameBytes(test::readFile(folder / "lua.bin"), source));

  expectCases({
      {"d.isDone = false", "read-only"},
      {"d.progress = 0", "read-only"},
      {"d:DownLoad(URL, PATH)", "Failed to start download"},
      {"HttpDownLoad.New():DownLoad({})", "invalid arguments to method: HttpDownLoad.DownLoad"},
      {"d:SetDownloadProgressCallBack(42)",
       "invalid arguments to method: HttpDownLoad.SetDownloadProgressCallBack"},
  });
}

TEST_F(HttpDownLoadLua, FailuresAndScriptErrorsInCallbacks) {
  global("URL", "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/none");
  global("PATH", (folder / "none.bin").string());
  EXPECT_LUA(R"(
    d = HttpDownLoad.New()
    failures = 0
    d:SetDownloadExceptionCallBack(function() failures = failures + 1 end)
    d:DownLoad(URL, PATH, 10, 500, 500)
  )");
  ASSERT_TRUE(framesUntil("failures == 1"));
  // Five more frames leave room for a wrongly repeated exception callback; failures must stay at
  // 1.
  for (int i = 0; i < 5; ++i) player->step(1.0 / 60);
  EXPECT_LUA("assert(failures == 1 and d.isDone == false and d.progress == 0)");
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "下载失败Connect"), 1);

  // A callback that raises: the error is logged and the frames go on.
  test::FaultServer server(test::randomBytes(5000, 22));
  global("URL", server.url("/f"));
  global("PATH", (folder / "raising.bin").string());
  EXPECT_LUA(R"(
    d = HttpDownLoad.New()
    d:SetDownloadProgressCallBack(function() error('raised by the progress callback') end)
    d:DownLoad(URL, PATH, 5000)
  )");
  ASSERT_TRUE(framesUntil("d.isDone"));
  player->step(1.0 / 60);
  // Searches for part of the line because Lua's error() puts the chunk position before the
  // message.
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
    return line.find("raised by the progress callback") != std::string::npos;
  }));
}

}  // namespace
}  // namespace korva::host
