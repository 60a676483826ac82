// The hot update killed at random moments of its download and of its unpack, by the real korva command
// downloading from nginx on 127.0.0.1: after each kill the game boots whole, every part of it old or every
// part new (scripts, catalogue and two large bundles), never a mix. A few kills run in the suite;
// KORVA_KILL_SOAK=N runs N (KORVA_KILL_SEED repeats a sequence).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Nginx.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kKorva = KORVA_BINARY_DIR "/korva";

// Boots, says which version each part is, and with an update address downloads, unpacks and quits.
constexpr const char* kGame = R"(LuaGame = {}
local function text(path)
  local asset = CAssetManager.GetAsset(path)
  return asset and asset.text or "none"
end
function LuaGame.Start()
  local extra = CAssetManager.GetAsset("extra/version.txt") and "2" or "1"
  Debug.Log("kill: boot scripts=" .. require("Game.Version") .. " data=" .. text("data/version.txt") ..
            " more=" .. text("more/version.txt") .. " extra=" .. extra)
  local url = ProjectSetting.instance.debugResHotURL
  if url == "" then return Application.Quit(0) end
  coroutine.start(function()
    local folder = Application.persistentDataPath
    local package = folder .. "/update.pkg"
    local loader, failed = HttpDownLoad.New(), false
    loader:SetDownloadExceptionCallBack(function() failed = true end)
    Debug.Log("kill: downloading")
    loader:DownLoad(url, package, 0, 10000, 10000)
    while not loader.isDone and not failed do coroutine.step() end
    if failed then Debug.LogError("kill: download failed") return Application.Quit(1) end
    Debug.Log("kill: unpacking")
    local ok, err = pcall(CLuaFunction.UnpackUpdateFile, package, folder)
    Debug.Log("kill: unpacked " .. tostring(ok) .. " " .. tostring(err))
    Application.Quit(ok and 0 or 1)
  end)
end
function LuaGame.Destroy() end
)";

class HotUpdateKillTest : public ::testing::Test {
 protected:
  // Packs v1 and v2 (every part changed, v2 with a bundle more), and the update package of v2's files.
  static void SetUpTestSuite() {
    s_root = fs::path(::testing::TempDir()) / ("korva-kill-" + std::to_string(::getpid()));
    fs::remove_all(s_root);
    for (int v = 1; v <= 2; ++v) {
      const fs::path project = s_root / ("project-v" + std::to_string(v));
      const std::string version = std::to_string(v);
      writeFile(project / "korva.json", R"({"settings": {"debugResHotURL": ""}})");
      writeFile(project / "lua" / "Update" / "LuaGame.lua", kGame);
      writeFile(project / "lua" / "Game" / "Version.lua", "return '" + version + "'\n");
      for (const char* bundle : {"data", "more"}) {
        writeFile(project / "assets" / bundle / "version.txt", version);
        // Large enough that unpacking takes a while to kill it in.
        for (int i = 0; i < 8; ++i)
          writeFile(project / "assets" / bundle / ("filler" + std::to_string(i) + ".bin"),
                    randomBytes(2 << 20, std::uint64_t(v * 100 + i)));
      }
      if (v == 2) writeFile(project / "assets" / "extra" / "version.txt", version);
      ASSERT_EQ(
          runProgram({kKorva, "pack", project.string(), packed(v).string()}, (s_root / "pack.log").string()),
          0)
          << readFile(s_root / "pack.log");
    }
    const fs::path update = s_root / "update";
    fs::create_directories(update);
    // Many small files that the package orders between the bundles "extra" and "more", so that moving the
    // files into place takes a while too: a kill then lands between the commit and the end.
    for (int i = 0; i < 2000; ++i) writeFile(update / "lots" / ("f" + std::to_string(i) + ".txt"), "2");
    for (const auto& e : fs::directory_iterator(packed(2)))
      if (e.path().filename() != ".korva-pack-cache")
        fs::copy(e.path(), update / e.path().filename(), fs::copy_options::recursive);
    fs::create_directories(s_root / "www");
    ASSERT_EQ(runProgram({kKorva, "update-pack", update.string(), (s_root / "www" / "update.pkg").string()},
                         (s_root / "pack.log").string()),
              0)
        << readFile(s_root / "pack.log");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(s_root, ec);
  }
  static fs::path packed(int v) { return s_root / ("packed-v" + std::to_string(v)); }

  // Waits until the log holds `marker` (true) or the child ended first (false); bounded.
  static bool waitFor(ChildProcess& child, const fs::path& log, std::string_view marker) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
      if (readFile(log).find(marker) != std::string::npos) return true;
      if (!child.running()) return readFile(log).find(marker) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // Boots v1 over the data folder left by a kill; the versions it reports, as "S D M E".
  static std::string boot(const fs::path& data, const fs::path& log) {
    int code = runProgram({kKorva, "run", packed(1).string(), "--data", data.string(), "--no-render", "--dt",
                           "0.02", "--frames", "3"},
                          log.string());
    const std::string text = readFile(log);
    std::size_t at = text.find("kill: boot ");
    if (code != 0 || at == std::string::npos) return "no boot: " + text;
    std::string versions;
    for (const char* part : {" scripts=", " data=", " more=", " extra="}) {
      std::size_t from = text.find(part, at);
      if (from == std::string::npos) return "no boot: " + text;
      from += std::string_view(part).size();
      at = text.find_first_of(" \n", from);
      versions += (versions.empty() ? "" : " ") + text.substr(from, at - from);
    }
    return versions;
  }

  static inline fs::path s_root;
};

TEST_F(HotUpdateKillTest, AKillAtAnyMomentBootsTheOldOrTheNewGameNeverAMix) {
  const char* soak = std::getenv("KORVA_KILL_SOAK");
  const int runs = soak ? std::max(1, std::atoi(soak)) : 6;
  const char* seedText = std::getenv("KORVA_KILL_SEED");
  const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device()();
  std::mt19937 random(seed);
  NginxServer nginx({s_root / "nginx", s_root / "www", false});
  // Paced so that the download lasts a while too (40 MB at 100 MB/s).
  const std::string url = nginx.url("/paced/update.pkg?rate=100m");

  // One whole update first: how long the download and the unpack take, to place the kills inside them.
  auto update = [&](const fs::path& data, const fs::path& log) {
    return ChildProcess({kKorva, "run", packed(1).string(), "--data", data.string(), "--no-render", "--dt",
                         "0.02", "--frames", "100000000", "--set", "debugResHotURL=" + url},
                        log.string());
  };
  Clock::duration phase[2];
  {
    const fs::path data = s_root / "data-whole", log = s_root / "whole.log";
    ChildProcess child = update(data, log);
    ASSERT_TRUE(waitFor(child, log, "kill: downloading")) << readFile(log);
    auto t0 = Clock::now();
    ASSERT_TRUE(waitFor(child, log, "kill: unpacking")) << readFile(log);
    auto t1 = Clock::now();
    ASSERT_TRUE(waitFor(child, log, "kill: unpacked true")) << readFile(log);
    phase[0] = t1 - t0;
    phase[1] = Clock::now() - t1;
    EXPECT_EQ(child.wait(std::chrono::seconds(30)), 0) << readFile(log);
    EXPECT_EQ(boot(data, s_root / "whole-boot.log"), "2 2 2 2");
  }

  int old = 0, fresh = 0, finished = 0;
  for (int i = 0; i < runs; ++i) {
    const int during = i % 2;  // 0: the download, 1: the unpack
    // Each phase's kills spread over it (a random point in each of equal slices, a little past its end),
    // so even a few of them reach the start, the middle and the end of the unpack, after its commit.
    const int slices = (runs + 1 - during) / 2, slice = i / 2;
    const double at = (slice + std::uniform_real_distribution<double>(0, 1)(random)) / slices * 1.1;
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(phase[during]) * at;
    SCOPED_TRACE("run " + std::to_string(i) + " (seed " + std::to_string(seed) + "), killed " +
                 std::to_string(delay.count()) + " us into the " + (during ? "unpack" : "download"));
    const fs::path data = s_root / ("data-" + std::to_string(i)),
                   log = s_root / ("run-" + std::to_string(i) + ".log");
    ChildProcess child = update(data, log);
    ASSERT_TRUE(waitFor(child, log, during ? "kill: unpacking" : "kill: downloading")) << readFile(log);
    std::this_thread::sleep_for(delay);
    child.kill();
    const fs::path bootLog = s_root / ("boot-" + std::to_string(i) + ".log");
    const std::string versions = boot(data, bootLog);
    finished += readFile(bootLog).find("Finished the update of") != std::string::npos ? 1 : 0;
    if (versions == "1 1 1 1")
      ++old;
    else if (versions == "2 2 2 2")
      ++fresh;
    else
      ADD_FAILURE() << "a mixed game: " << versions;
    EXPECT_FALSE(fs::exists(data / ".korva-update" / "staging")) << "the boot cleans up";
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  std::printf(
      "kill soak: %d runs (seed %u): %d booted the old game, %d the new one (%d of them finishing an "
      "update the kill interrupted after its commit)\n",
      runs, seed, old, fresh, finished);
}

}  // namespace
}  // namespace korva::test
