// The demo's hot update end to end: the real korva binary plays the packed demo, which downloads an
// update package (and its signature, when there is one) from nginx on 127.0.0.1, unpacks it into its
// persistent folder, reloads its bundles and shows the updated Greeter module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FaultServer.h"
#include "tests/support/Files.h"
#include "tests/support/Nginx.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

const std::string kKorva = KORVA_BINARY_DIR "/korva";
constexpr const char* kOldGreeting = "demo: hello from a bundled module, Korva";
constexpr const char* kNewGreeting = "demo: hello from update 2, Korva";
constexpr const char* kUpdatedGreeter = R"(-- The Greeter of update 2.
local Greeter = {}

function Greeter.greet(name)
  return "hello from update 2, " .. name
end

return Greeter
)";

struct Played {
  int code = -1;
  std::string log;

  bool has(std::string_view text) const { return log.find(text) != std::string::npos; }
  // True when `first` is logged and `second` after it.
  bool inOrder(std::string_view first, std::string_view second) const {
    std::size_t at = log.find(first);
    return at != std::string::npos && log.find(second, at) != std::string::npos;
  }
};

class HotUpdateTest : public ::testing::Test {
 protected:
  // Packs the demo as shipped (v1) and with a changed Greeter (v2), and makes the update package of
  // v2's scripts bundle, manifest and catalogue, which nginx serves as /update.pkg.
  static void SetUpTestSuite() {
    s_root = fs::path(::testing::TempDir()) / ("korva-hotupdate-" + std::to_string(::getpid()));
    fs::remove_all(s_root);
    fs::create_directories(s_root);
    const fs::path demo = fs::path(KORVA_SOURCE_DIR) / "examples" / "demo";
    s_v1 = s_root / "v1";
    ASSERT_EQ(korva({"pack", demo.string(), s_v1.string()}), 0) << readFile(s_root / "tool.log");

    const fs::path project = s_root / "project-v2";
    fs::copy(demo, project, fs::copy_options::recursive);
    writeFile(project / "lua" / "Game" / "Greeter.lua", kUpdatedGreeter);
    s_v2 = s_root / "v2";
    ASSERT_EQ(korva({"pack", project.string(), s_v2.string()}), 0) << readFile(s_root / "tool.log");

    const fs::path update = s_root / "update";
    fs::create_directories(update);
    for (const char* file : {"scripts", "StreamingAssets", "AssetRelateData.txt"})
      fs::copy_file(s_v2 / file, update / file);
    s_www = s_root / "www";
    fs::create_directories(s_www);
    ASSERT_EQ(korva({"update-pack", update.string(), (s_www / "update.pkg").string()}), 0)
        << readFile(s_root / "tool.log");
    s_package = readFile(s_www / "update.pkg");
    ASSERT_GT(s_package.size(), 1000u);
    // The same update signed, as the README's signed-update steps make it, and signed with another key.
    const fs::path keys = s_root / "keys";  // made by keygen
    for (const char* name : {"update", "other"})
      ASSERT_EQ(korva({"keygen", (keys / (std::string(name) + ".pem")).string(),
                       (keys / (std::string(name) + ".pub")).string()}),
                0)
          << readFile(s_root / "tool.log");
    s_publicKey = readFile(keys / "update.pub").substr(0, 64);
    for (const char* name : {"update", "other"}) {
      fs::path signedFolder = s_www / (std::string("signed-") + name);  // made by update-pack
      ASSERT_EQ(korva({"update-pack", update.string(), (signedFolder / "update.pkg").string(), "--sign",
                       (keys / (std::string(name) + ".pem")).string()}),
                0)
          << readFile(s_root / "tool.log");
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(s_root, ec);
  }

  void SetUp() override {
    ASSERT_FALSE(s_package.empty()) << "the suite's packing failed";
    m_data =
        s_root / ("data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    m_nginx = std::make_unique<NginxServer>(
        NginxServer::Options{s_root / ("nginx-" + std::to_string(++s_servers)), s_www, false});
  }

  // Runs the korva command to its end, its output in tool.log; returns the exit code.
  static int korva(std::vector<std::string> args) {
    args.insert(args.begin(), kKorva);
    return runProgram(args, (s_root / "tool.log").string());
  }

  // Plays v1 with this test's persistent folder, given an update address or, with nullopt, as a plain
  // run does. The demo ends itself; the frame and time limits only stop a run that hangs.
  Played play(std::optional<std::string> address, bool wipe, std::vector<std::string> more = {}) {
    const fs::path logFile = s_root / ("run-" + std::to_string(++s_runs) + ".log");
    std::vector<std::string> args = {kKorva, "run",  s_v1.string(), "--data",  m_data.string(),
                                     "--dt", "0.02", "--frames",    "20000000"};
    args.insert(args.end(), more.begin(), more.end());
    if (address) args.insert(args.end(), {"--set", "debugResHotURL=" + *address});
    if (wipe) args.push_back("--wipe");
    ChildProcess child(args, logFile.string());
    Played run;
    run.code = child.wait(std::chrono::seconds(60));
    child.kill();
    run.log = readFile(logFile);
    return run;
  }

  static bool served(const NginxServer& nginx, std::string_view request) {
    auto lines = nginx.requests();
    return std::find(lines.begin(), lines.end(), request) != lines.end();
  }

  static inline fs::path s_root, s_v1, s_v2, s_www;
  static inline std::string s_package, s_publicKey;
  static inline int s_runs = 0, s_servers = 0;
  fs::path m_data;
  std::unique_ptr<NginxServer> m_nginx;
};

TEST_F(HotUpdateTest, DownloadsUnpacksAndRunsTheUpdatedModuleWhichStaysInEffect) {
  Played run = play(m_nginx->url("/update.pkg"), true);
  EXPECT_EQ(run.code, 0) << run.log;
  EXPECT_TRUE(run.inOrder(kOldGreeting, "demo: hot update from " + m_nginx->url("/update.pkg"))) << run.log;
  EXPECT_TRUE(run.has("demo: update downloaded " + std::to_string(s_package.size()) + " bytes (100%)"))
      << run.log;
  EXPECT_TRUE(run.inOrder("demo: update unpacked into " + m_data.string(), kNewGreeting)) << run.log;
  EXPECT_FALSE(run.has("hot update failed")) << run.log;
  EXPECT_TRUE(served(*m_nginx, "HEAD /update.pkg - 200"));
  EXPECT_TRUE(served(*m_nginx, "GET /update.pkg bytes=0- 206"));
  // The update's files shadow the packaged ones; the package itself is gone.
  for (const char* file : {"scripts", "StreamingAssets", "AssetRelateData.txt"})
    EXPECT_TRUE(sameBytes(readFile(m_data / file), readFile(s_v2 / file))) << file;
  EXPECT_FALSE(fs::exists(m_data / "data")) << "unchanged bundles stay packaged";
  EXPECT_FALSE(fs::exists(m_data / "update.pkg"));

  // The next plain start runs the updated scripts from the beginning.
  Played next = play(std::nullopt, false);
  EXPECT_EQ(next.code, 0) << next.log;
  EXPECT_TRUE(next.inOrder(kNewGreeting, "demo: half a second of game time passed")) << next.log;
  EXPECT_FALSE(next.has(kOldGreeting)) << next.log;
  EXPECT_FALSE(next.has("hot update")) << next.log;
  // The package, and the signature this server does not have.
  EXPECT_TRUE(served(*m_nginx, "HEAD /update.pkg.sig - 404"));
  EXPECT_EQ(m_nginx->requests().size(), 3u);
}

TEST_F(HotUpdateTest, ARunThatChecksSignaturesTakesTheSignedUpdateAndRefusesAnotherKeys) {
  const std::vector<std::string> checking = {"--update-public-key", s_publicKey};
  Played run = play(m_nginx->url("/signed-update/update.pkg"), true, checking);
  EXPECT_EQ(run.code, 0) << run.log;
  EXPECT_TRUE(run.inOrder("demo: update signature downloaded", kNewGreeting)) << run.log;
  EXPECT_TRUE(served(*m_nginx, "GET /signed-update/update.pkg.sig bytes=0- 206"));
  EXPECT_FALSE(fs::exists(m_data / "update.pkg.sig"));

  Played other = play(m_nginx->url("/signed-other/update.pkg"), true, checking);
  EXPECT_EQ(other.code, 1) << other.log;
  EXPECT_TRUE(other.has("demo: hot update failed: ")) << other.log;
  EXPECT_TRUE(other.has("it is signed with another key")) << other.log;
  EXPECT_FALSE(other.has(kNewGreeting)) << other.log;
  EXPECT_FALSE(fs::exists(m_data / "scripts"));

  Played unsignedRun = play(m_nginx->url("/update.pkg"), true, checking);
  EXPECT_EQ(unsignedRun.code, 1) << unsignedRun.log;
  EXPECT_TRUE(unsignedRun.has("demo: the update has no signature at ")) << unsignedRun.log;
  EXPECT_TRUE(unsignedRun.has("update.pkg.sig' is missing")) << unsignedRun.log;
}

TEST_F(HotUpdateTest, AnInterruptedDownloadFailsTheRunAndTheNextRunResumesIt) {
  const std::size_t cut = s_package.size() / 2;
  FaultServer faulty(s_package);
  const std::string address = faulty.url("/update.pkg?cut=" + std::to_string(cut));
  Played broken = play(address, true);
  EXPECT_EQ(broken.code, 1) << broken.log;
  EXPECT_TRUE(broken.has("demo: hot update failed: the download of " + address + " failed")) << broken.log;
  EXPECT_FALSE(broken.has("demo: update unpacked")) << broken.log;
  EXPECT_FALSE(broken.has(kNewGreeting)) << broken.log;
  EXPECT_EQ(readFile(m_data / "update.pkg"), s_package.substr(0, cut)) << "the partial file stays";
  EXPECT_FALSE(fs::exists(m_data / "scripts"));

  Played resumed = play(m_nginx->url("/update.pkg"), false);
  EXPECT_EQ(resumed.code, 0) << resumed.log;
  EXPECT_TRUE(served(*m_nginx, "GET /update.pkg bytes=" + std::to_string(cut) + "- 206"));
  EXPECT_TRUE(resumed.has("demo: update downloaded " + std::to_string(s_package.size()) + " bytes (100%)"))
      << resumed.log;
  EXPECT_TRUE(resumed.inOrder("demo: update unpacked", kNewGreeting)) << resumed.log;
  EXPECT_TRUE(sameBytes(readFile(m_data / "scripts"), readFile(s_v2 / "scripts")));
}

TEST_F(HotUpdateTest, ADamagedPackageEndsTheRunWithTheUnpackError) {
  // Downloads completely, but its first record announces a name length that is not hexadecimal.
  FaultServer faulty("zz" + s_package);
  Played run = play(faulty.url("/update.pkg"), true);
  EXPECT_EQ(run.code, 1) << run.log;
  EXPECT_TRUE(run.has("demo: hot update failed: ")) << run.log;
  EXPECT_TRUE(run.has("record at offset 0: ")) << run.log;
  EXPECT_FALSE(run.has("demo: update unpacked")) << run.log;
  EXPECT_FALSE(run.has(kNewGreeting)) << run.log;
  EXPECT_FALSE(fs::exists(m_data / "scripts"));
}

}  // namespace
}  // namespace korva::test
