#include "tools/lib/Runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/InputScript.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/LuaManager.h"
#include "host/boot/ProjectSetting.h"
#include "host/boot/StartScene.h"
#include "host/sdk/JavaBridges.h"
#include "host/scriptlib/UpdateSignature.h"
#include "tools/lib/Cli.h"
#include "tools/lib/Packer.h"
#include "tools/lib/RunRender.h"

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

// A folder name for a game: its folder name and a short hash of its absolute path.
std::string folderKey(const fs::path& game) {
  std::string path = fs::weakly_canonical(fs::absolute(game)).string();
  uint64_t h = 1469598103934665603ull;  // FNV-1a: stable across builds and runs
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(h & 0xffffffffull));
  return game.filename().string() + "-" + hex;
}

bool looksLikeProject(const fs::path& dir) {
  return fs::is_regular_file(dir / kProjectFile) || fs::is_directory(dir / "lua") ||
         fs::is_directory(dir / "assets");
}

// SIGINT and SIGTERM end the run after the current frame; a second one ends the process at once.
volatile std::sig_atomic_t g_signal = 0;
extern "C" void onStopSignal(int sig) {
  g_signal = sig;
  std::signal(sig, SIG_DFL);
}

// Checks every settings key against the known ones; the error names the closest known key.
std::string checkSettingKeys(const nlohmann::json& settings, const std::string& where) {
  std::vector<std::string> known = knownSettingKeys();
  for (const auto& [key, value] : settings.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    return "unknown setting '" + key + "' in " + where + didYouMean(key, known);
  }
  return {};
}

// Warns once when files in the persistent folder shadow packaged files that are newer: the packaged
// game changed since the update was downloaded, and the old copy still wins.
void warnStaleShadows(const fs::path& data, const fs::path& packed) {
  std::error_code ec;
  size_t stale = 0;
  std::string first;
  for (auto it = fs::recursive_directory_iterator(data, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    fs::path rel = it->path().lexically_relative(data);
    fs::path inPack = packed / rel;
    std::error_code e2;
    if (!fs::is_regular_file(inPack, e2)) continue;
    if (fs::last_write_time(inPack, e2) > fs::last_write_time(it->path(), e2) && !e2) {
      if (stale++ == 0) first = rel.string();
    }
  }
  if (stale)
    Log::warning("korva: " + std::to_string(stale) + " file(s) in the persistent folder " + data.string() +
                 " shadow newer packaged copies (first: " + first +
                 "); the persistent copies are used. --wipe empties the folder.");
}
}  // namespace

std::string packedFolderOf(const std::string& project) {
  return (fs::path(userDataRoot()) / "packed" / folderKey(project)).string();
}

std::string dataFolderOf(const std::string& game) {
  return (fs::path(userDataRoot()) / "data" / folderKey(game)).string();
}

std::vector<std::string> knownSettingKeys() {
  std::vector<std::string> keys;
  for (const host::SettingFieldInfo& f : host::ProjectSetting::fieldInfos()) keys.emplace_back(f.name);
  for (std::string& k : host::sdkSettingKeys()) keys.push_back(std::move(k));
  keys.emplace_back(host::kScriptMemorySettingKey);
  return keys;
}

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
  if (!isPacked(game) && !looksLikeProject(game)) {
    std::fprintf(stderr,
                 "korva run: '%s' is not a game: a project has korva.json, lua/ or assets/, a packed game a "
                 "StreamingAssets file\n",
                 game.string().c_str());
    return 2;
  }
  fs::path project;  // where the settings file is, when known
  fs::path packed = game;
  if (!isPacked(game)) {
    project = game;
    packed = packedFolderOf(game.string());
    try {
      PackOptions p;
      p.project = game.string();
      p.out = packed.string();
      p.progress = [](const std::string& line) { std::fprintf(stderr, "pack: %s\n", line.c_str()); };
      pack(p);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korva run: %s\n", e.what());
      return 2;
    }
  } else if (fs::is_regular_file(game / kProjectFile)) {
    project = game;
  }
  std::string name = (project.empty() ? game : project).filename().string();

  // The settings the start scene's components are stored with: the game's file, then --set values.
  nlohmann::json settings = nlohmann::json::object();
  fs::path settingsFile = (project.empty() ? packed : project) / kProjectFile;
  if (fs::is_regular_file(settingsFile)) {
    try {
      nlohmann::json doc = nlohmann::json::parse(readText(settingsFile));
      if (doc.is_object() && doc.contains("settings")) settings = doc["settings"];
      if (!settings.is_object()) {
        std::fprintf(stderr, "korva run: Failed to read '%s': \"settings\" must be an object\n",
                     settingsFile.string().c_str());
        return 2;
      }
    } catch (const nlohmann::json::exception& e) {
      std::fprintf(stderr, "korva run: Failed to read '%s': %s\n", settingsFile.string().c_str(), e.what());
      return 2;
    }
    if (std::string error = checkSettingKeys(settings, settingsFile.string()); !error.empty()) {
      std::fprintf(stderr, "korva run: %s\n", error.c_str());
      return 2;
    }
  }
  nlohmann::json overrides = nlohmann::json::object();
  for (const auto& [key, value] : opt.settings) overrides[key] = value;
  if (std::string error = checkSettingKeys(overrides, "--set"); !error.empty()) {
    std::fprintf(stderr, "korva run: %s\n", error.c_str());
    return 2;
  }
  for (const auto& [key, value] : opt.settings) settings[key] = value;

  if (!opt.updatePublicKey.empty()) host::setUpdatePublicKey(opt.updatePublicKey);
  std::shared_ptr<InputScript> input;
  if (!opt.inputScript.empty()) {
    try {
      input = std::make_shared<InputScript>(InputScript::load(opt.inputScript));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korva run: %s\n", e.what());
      return 2;
    }
  }

  fs::path data = opt.dataDir.empty() ? fs::path(dataFolderOf((project.empty() ? game : project).string()))
                                      : fs::path(opt.dataDir);
  std::error_code ec;
  if (opt.wipeData) fs::remove_all(data, ec);
  fs::create_directories(data, ec);
  warnStaleShadows(data, packed);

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

  bool colour = ::isatty(2) && !std::getenv("NO_COLOR");
  std::function<std::string()> prefix;
  if (opt.logTime)
    prefix = [] {
      char text[48];
      std::snprintf(text, sizeof text, "%6ld %8.3fs ", static_cast<long>(Time::frameCount()), Time::time());
      return std::string(text);
    };
  Log::setEchoStyle(prefix, colour);

  RunRender render(opt);
  if (!render.start()) return 1;
  Player player;
  try {
    host::buildStartScene(settings.dump());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva run: Failed to apply the settings of '%s': %s\n", name.c_str(), e.what());
    return 2;
  }
  // Heard audio is mixed in step with the frames (loopback) unless a device plays it; a recording needs
  // the loopback mixer. Without either, the first sound opens the loopback mixer by itself.
  if (opt.audioDevice || !opt.audioOut.empty())
    AudioEngine::open(opt.audioOut.empty() ? AudioOutput::Device : AudioOutput::Loopback);
  if (!opt.audioOut.empty()) {
    std::string error;
    if (!AudioEngine::startRecording(opt.audioOut, error)) {
      std::fprintf(stderr, "korva run: %s\n", error.c_str());
      return 2;
    }
  }
  // In a strict run the first error (a script error, a failed load) ends the run with code 1; workers
  // hand it to the main thread, which alone may ask the application to quit.
  std::atomic<bool> failed{false};
  int strictId = 0;
  if (opt.strict)
    strictId = Log::subscribe([&failed](const std::string&, const std::string&, LogType type) {
      if (type != LogType::Error && type != LogType::Exception) return;
      if (failed.exchange(true)) return;
      if (MainThread::isMainThread())
        Application::Quit(1);
      else
        MainThread::post([] { Application::Quit(1); });
    });
  g_signal = 0;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  int stopHook = Player::addHook(FramePhase::Input, [] {
    if (g_signal && !Application::quitRequested()) {
      Log::info(std::string("korva: ") + (g_signal == SIGINT ? "interrupted" : "terminated") + ", stopping");
      Application::Quit(128 + g_signal);
    }
  });
  if (input) playInputScript(input);
  host::CAssetManager::setDebugHints(opt.verbose);
  Log::info("korva: running '" + name + "' from " + packed.string());
  // A recording replays its own frame lengths unless --dt says otherwise.
  int code = input && opt.dt <= 0 && !input->frameTimes().empty()
                 ? playRecordedFrames(player, input->frameTimes(), opt.frames, opt.seconds)
                 : player.run(opt.frames, opt.seconds, opt.dt);
  if (!render.finish() && code == 0) code = 1;
  Player::removeHook(stopHook);
  if (!Application::quitRequested() && !host::LuaManager::IsInit())
    Log::warning("korva: the game did not start within " + std::to_string(Time::frameCount()) +
                 " frames: the catalogue had not finished loading (try more --frames)");
  // Closing the application destroys the scene, so "GameMain" tells the scripts.
  SceneManager::UnloadAll();
  if (!opt.audioOut.empty()) {
    std::string error;
    if (!AudioEngine::stopRecording(error)) {
      std::fprintf(stderr, "korva run: %s\n", error.c_str());
      if (code == 0) code = 1;
    }
  }
  if (opt.strict) {
    Log::unsubscribe(strictId);
    if (failed) code = 1;
  }
  Log::info("korva: stopped after " + std::to_string(Time::frameCount()) + " frames with code " +
            std::to_string(code));
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  Log::setEchoStyle(nullptr, false);
  return code;
}

}  // namespace korva::tools
