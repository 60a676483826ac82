/*
 * Boots small packed games through the fixture and judges them mainly by what reaches the log. The
 * tests write their scripts and assets first, then call pack(), boot() and frames() in that order,
 * because booting reads the packed output and the scripts start while frames run. A damaged or
 * updated installation is made by changing the packed or persistent folder between pack() and
 * boot(). The cases cover script lookup, persistent files winning over packaged ones, a failing
 * catalogue or manifest, script errors and XML loading.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "host/assets/CAssetManagerState.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {
namespace {

using host::CAssetManager;
using host::LuaManager;

// VERSION is a global read only when Start runs, so a test can put a line that sets it in front of
// this text. Without such a line the log shows {"v":"none"}, which tells an entry script that
// required nothing from one that did.
constexpr const char* kEntry = R"(
local cjson = require "cjson"
LuaGame = {}
function LuaGame.Start() Debug.Log("started " .. cjson.encode({v = VERSION or "none"})) end
function LuaGame.Destroy() Debug.Log("destroyed") end
)";

TEST_F(GameTest, BootsFromBundlesAndTellsTheScriptsOfStartAndDestroy) {
  script("Update/LuaGame", std::string("VERSION = require('Game.Version')\n") + kEntry);
  script("Game/Version", "return 'packaged'");
  pack();
  boot();
  frames(3);
  EXPECT_TRUE(logged(R"(started {"v":"packaged"})")) << allLogs();
  GameObject* driverHost = GameObject::Find("LuaManger");
  ASSERT_NE(driverHost, nullptr);
  EXPECT_EQ(driverHost->scene(), &SceneManager::dontDestroyScene());
  // Looking a path up again opens nothing and makes no second record.
  size_t records = CAssetManager::state().m_dicAssetBundle.size();
  EXPECT_TRUE(CAssetManager::GetLuaScript("Game/Version"));
  EXPECT_TRUE(CAssetManager::GetLuaScript("Game.Version") == std::nullopt)
      << "dots are the binding layer's job";
  EXPECT_EQ(CAssetManager::state().m_dicAssetBundle.size(), records);
  Object::Destroy(GameObject::Find("GameMain"));
  frames(1);
  // The fixture stores a message as its type name, a colon and the text, so this match pins the
  // log type as well as the message.
  EXPECT_TRUE(logged("info: destroyed"));
}

TEST_F(GameTest, DottedAndSlashedRequireReadTheSameScript) {
  // The script compares the text fields, not the two tables, so the test holds whether or not both
  // spellings share one loaded module.
  script("Update/LuaGame", R"(
LuaGame = {}
function LuaGame.Start()
  local a, b = require "Game.UI.LoginView", require "Game/UI/LoginView"
  Debug.Log("same text: " .. tostring(a.text == b.text))
end
)");
  script("Game/UI/LoginView", "return { text = 'login' }");
  pack();
  boot();
  frames(3);
  EXPECT_TRUE(logged("same text: true")) << allLogs();
}

TEST_F(GameTest, AMissingModuleNamesTheCatalogueKeyThatWasTried) {
  script("Update/LuaGame", R"(
LuaGame = {}
function LuaGame.Start()
  local ok, e = pcall(require, "Game.Nowhere")
  Debug.Log("missing: " .. e)
end
)");
  pack();
  boot();
  frames(3);
  // The key shows the whole mapping: Game.Nowhere is lowercased, its dot becomes a slash, and it
  // gets the prefix assets/encodelua/lua/ and the suffix .lua.bytes.
  EXPECT_TRUE(logged("the catalogue key 'assets/encodelua/lua/game/nowhere.lua.bytes' is not in the catalogue"))
      << allLogs();
  EXPECT_FALSE(logged("/usr/share")) << "no file paths of the Lua runtime";
}

TEST_F(GameTest, PersistentFilesShadowPackagedOnes) {
  script("Update/LuaGame", kEntry);
  script("Game/Version", "return 'packaged'");
  // This first package holds an entry script that never sets VERSION, so booting it would log
  // "none"; only the files copied below can produce "updated".
  pack();
  // An update: a newer scripts bundle and catalogue in the persistent folder, nothing else.
  script("Update/LuaGame", std::string("VERSION = require('Game.Version')\n") + kEntry);
  script("Game/Version", "return 'updated'");
  fs::path update = root / "update";
  pack(update);
  fs::copy_file(update / "scripts", data / "scripts");
  fs::copy_file(update / "AssetRelateData.txt", data / "AssetRelateData.txt");
  for (std::string platform : {"Android", "Linux"}) {
    // Without clearing the logs, the line from the first platform would satisfy the check for the
    // second.
    logs.clear();
    host::LuaManager::resetForTests();
    CAssetManager::resetState();
    resetEngine();
    boot(platform);
    frames(3);
    EXPECT_TRUE(logged(R"(started {"v":"updated"})")) << platform << "\n" << allLogs();
    EXPECT_EQ(CAssetManager::state().m_dicAssetBundle.at("scripts").strAssetPath,
              (data / "scripts").string());
  }
}

TEST_F(GameTest, AFailedCatalogueStillCompletesButTheScriptsCannotStart) {
  script("Update/LuaGame", kEntry);
  pack();
  fs::remove(packed / "AssetRelateData.txt");
  boot();
  frames(3);
  EXPECT_TRUE(logged("AssetRelateData.txt~~HTTP_ERROR:        ")) << allLogs();
  // A missing catalogue is not fatal to the boot sequence: initialisation still completes, but no
  // FrameDriver is attached and Start never logs.
  ASSERT_TRUE(LuaManager::IsInit()) << "the completion action ran";
  EXPECT_NE(LuaManager::GetInstance()->GetLuaState(), nullptr) << "the manager stays, half set up";
  EXPECT_TRUE(logged("korva/KorvaBase")) << "the base script could not be read\n" << allLogs();
  GameObject* driverHost = GameObject::Find("LuaManger");
  ASSERT_NE(driverHost, nullptr);
  EXPECT_EQ(driverHost->GetComponent("FrameDriver"), nullptr);
  EXPECT_FALSE(logged("started"));
}

TEST_F(GameTest, AMissingManifestStopsTheBoot) {
  script("Update/LuaGame", kEntry);
  pack();
  fs::remove(packed / "StreamingAssets");
  boot();
  frames(3);
  EXPECT_TRUE(logged("Failed to load the bundle manifest")) << allLogs();
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(Application::quitCode(), 1);
  // Unlike a missing catalogue, a missing manifest ends the boot before the Lua manager is
  // initialised and asks to quit with code 1.
  EXPECT_FALSE(LuaManager::IsInit());
}

TEST_F(GameTest, ACatalogueRequestThatTimesOutStillRunsTheCompletion) {
  // A server on loopback that accepts and never answers.
  int server = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the system picks a free one; getsockname below reads it back
  // for the address.
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // accept() is never called. The kernel completes connections from the listen queue, so the
  // request connects and then waits for a reply that does not come.
  ASSERT_EQ(::listen(server, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string address = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  script("Update/LuaGame", kEntry);
  pack();
  // The manifest has to be found in the persistent folder, since the silent server cannot deliver
  // it and a boot without it stops before the catalogue matters.
  fs::copy_file(packed / "StreamingAssets", data / "StreamingAssets");
  boot("Android", address);
  // The timeout runs in real time, not in frames, so the loop is bounded by the clock and sleeps
  // between frames.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!LuaManager::IsInit() && std::chrono::steady_clock::now() < until) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(server);
  EXPECT_TRUE(LuaManager::IsInit());
  EXPECT_TRUE(logged(address + "/AssetRelateData.txt~~HTTP_ERROR:")) << allLogs();
}

TEST_F(GameTest, ScriptErrorsReachTheLogWithTheirTraceback) {
  script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() error('broken start') end\n");
  pack();
  std::vector<std::string> stacks;
  // The fixture's own subscriber drops the stack, so a second one collects it. It holds a
  // reference to the local vector and is therefore removed before the test ends.
  int id = Log::subscribe([&](const std::string&, const std::string& stack, LogType t) {
    if (t == LogType::Exception) stacks.push_back(stack);
  });
  boot();
  frames(3);
  Log::unsubscribe(id);
  EXPECT_TRUE(logged("exception: Update/LuaGame:2: broken start")) << allLogs();
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_NE(stacks[0].find("stack traceback"), std::string::npos) << stacks[0];
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST_F(GameTest, LoadXmlReadsItsTextAssetFromTheBundles) {
  write(project / "assets/config/items.xml", "<items><item id=\"1\">sword</item></items>");
  // LoadXml returns Lua source text: with "return " in front, loadstring must compile it and the
  // call must give a value. A missing file gives an empty string, seen as [] in the log.
  script("Update/LuaGame", R"(
LuaGame = {}
function LuaGame.Start()
  local t = loadstring("return " .. CLuaFunction.LoadXml("config/items"))()
  Debug.Log("xml: " .. tostring(t ~= nil) .. " missing: [" .. CLuaFunction.LoadXml("config/none") .. "]")
end
)");
  pack();
  boot();
  frames(3);
  EXPECT_TRUE(logged("xml: true missing: []")) << allLogs();
}

}  // namespace
}  // namespace korva::test
