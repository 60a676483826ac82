/*
 * Gives each test its own folder tree and freshly reset global state, then plays a game inside it.
 * A test writes sources with write and script, packs them, boots the result and advances it with
 * frames. The player that frames steps exists only once boot has run, so boot must come first.
 * Messages logged from construction onward collect in logs, which logged and allLogs search and
 * join.
 */
#pragma once
// A small game project on disk, packed with the real packer and booted on the real start scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/LuaManager.h"
#include "host/boot/StartScene.h"
#include "tools/lib/Packer.h"

namespace korva::test {

namespace fs = std::filesystem;

class GameTest : public ::testing::Test {
 public:
  GameTest() {
    static int counter = 0;
    // The process id separates parallel test processes and the counter separates tests within one:
    // the first fixture in process 812 gets korva-game-812-1.
    root = fs::path(::testing::TempDir()) /
           ("korva-game-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(root);
    project = root / "project";
    packed = root / "packed";
    data = root / "data";
    fs::create_directories(project);
    fs::create_directories(data);
    reset();
    // Entries read "type: message", so a test can match the type too. The callback captures this,
    // so the destructor must unsubscribe before the object goes.
    m_logId = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      logs.push_back(std::string(Log::typeName(t)) + ": " + m);
    });
    Log::setEcho(false);
  }
  ~GameTest() override {
    Log::unsubscribe(m_logId);
    Log::setEcho(true);
    reset();
    // With an error code a failed removal doesn't throw; an exception leaving a destructor would
    // terminate the test process.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // Writes lua/<module>.lua of the project.
  void script(const std::string& module, std::string_view text) {
    write(project / "lua" / (module + ".lua"), text);
  }
  // Packs the project into `out` (the packaged folder by default).
  void pack(const fs::path& out = {}) {
    tools::PackOptions o;
    o.project = project.string();
    o.out = (out.empty() ? packed : out).string();
    o.progress = [this](const std::string& line) { packLines.push_back(line); };
    tools::pack(o);
  }
  // Builds the start scene with the folders set as `korva run` sets them.
  void boot(std::string platform = "Android", std::string packagedFolder = {}) {
    Application::s.platform = platform;
    Application::s.persistentDataPath = data.string();
    Application::s.dataPath = packed.string();
    if (packagedFolder.empty())
      packagedFolder = platform == "Android" ? "file://" + packed.string() : packed.string();
    Application::s.streamingAssetsPath = packagedFolder;
    m_player = std::make_unique<Player>(std::make_unique<ManualClock>());
    host::buildStartScene("{}");
  }
  // With the default dt, frames(5) makes five steps of 0.02, 0.1 in total.
  void frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) m_player->step(dt);
  }
  bool logged(std::string_view text) const {
    for (auto& l : logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string allLogs() const {
    std::string out;
    for (auto& l : logs) out += l + "\n";
    return out;
  }

  fs::path root, project, packed, data;
  std::vector<std::string> logs, packLines;

 private:
  static void reset() {
    host::LuaManager::resetForTests();
    host::CAssetManager::resetState();
    resetEngine();
  }
  int m_logId = 0;
  std::unique_ptr<Player> m_player;
};

}  // namespace korva::test
