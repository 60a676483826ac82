#include "tools/lib/Runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/StartScene.h"
#include "host/sdk/JavaBridges.h"
#include "tools/lib/Packer.h"

namespace fs = std::filesystem;

namespace korva::tools {

namespace {
bool isPacked(const fs::path& dir) {
  return fs::is_regular_file(dir / "StreamingAssets");
}

std::string userDataRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korva";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/korva";
  return (fs::temp_directory_path() / "korva").string();
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string demoGame() {
#ifdef KORVA_DEMO_PACKED
  if (isPacked(KORVA_DEMO_PACKED)) return KORVA_DEMO_PACKED;
#endif
#ifdef KORVA_DEMO_PROJECT
  return KORVA_DEMO_PROJECT;
#else
  return "examples/demo";
#endif
}

int runGame(const RunOptions& opt) {
  fs::path game = fs::absolute(opt.game.empty() ? demoGame() : opt.game);
  if (!fs::is_directory(game)) {
    std::fprintf(stderr, "korva run: no game at '%s'\n", game.string().c_str());
    return 2;
  }
  fs::path project;  // where the settings file is, when known
  fs::path packed = game;
  if (!isPacked(game)) {
    project = game;
    packed = fs::path(userDataRoot()) / "packed" / game.filename();
    try {
      PackOptions p;
      p.project = game.string();
      p.out = packed.string();
      p.progress = [](const std::string& line) { std::fprintf(stderr, "pack: %s\n", line.c_str()); };
      pack(p);
    } catch (const PackError& e) {
      std::fprintf(stderr, "korva run: %s\n", e.what());
      return 2;
    }
  } else if (fs::is_regular_file(game / kProjectFile)) {
    project = game;
  }
  std::string name = (project.empty() ? game : project).filename().string();

  fs::path data = opt.dataDir.empty() ? fs::path(userDataRoot()) / "data" / name : fs::path(opt.dataDir);
  std::error_code ec;
  if (opt.wipeData) fs::remove_all(data, ec);
  fs::create_directories(data, ec);

  // The settings the start scene's components are stored with: the game's file, then --set values.
  nlohmann::json settings = nlohmann::json::object();
  fs::path settingsFile = (project.empty() ? packed : project) / kProjectFile;
  if (fs::is_regular_file(settingsFile)) {
    try {
      settings = nlohmann::json::parse(readText(settingsFile)).value("settings", nlohmann::json::object());
    } catch (const nlohmann::json::exception& e) {
      std::fprintf(stderr, "korva run: Failed to read '%s': %s\n", settingsFile.string().c_str(), e.what());
      return 2;
    }
  }
  for (const auto& [key, value] : opt.settings) settings[key] = value;

  resetEngine();
  Application::s.platform = opt.platform;
  Application::s.productName = name;
  Application::s.persistentDataPath = data.string();
  Application::s.dataPath = packed.string();
  Application::s.temporaryCachePath = (fs::temp_directory_path() / "korva-cache").string();
  // On the device the packaged folder is an address inside the package, read by the web request and
  // the bundle loader only.
  Application::s.streamingAssetsPath =
      opt.platform == "Android" ? "file://" + packed.string() : packed.string();

  // The SDK bridges call Java when a JVM runs; without one their stub sides log each call.
  host::applySdkSettings(settings.dump());
  if (!opt.javaClassPath.empty()) {
    if (opt.platform != "Android")
      std::fprintf(stderr, "korva run: --java-classpath is ignored on platform '%s'\n", opt.platform.c_str());
    else if (!host::startJavaBridges(opt.javaClassPath))
      return 2;
  }

  Player player;
  try {
    host::buildStartScene(settings.dump());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva run: Failed to apply the settings of '%s': %s\n", name.c_str(), e.what());
    return 2;
  }
  Log::info("korva: running '" + name + "' from " + packed.string());
  int code = player.run(opt.frames, opt.seconds, opt.dt);
  // Closing the application destroys the scene, so "GameMain" tells the scripts.
  SceneManager::UnloadAll();
  Log::info("korva: stopped after " + std::to_string(Time::frameCount()) + " frames with code " +
            std::to_string(code));
  return code;
}

}  // namespace korva::tools
