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
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/frame/InputPlayback.h"
#include "engine/frame/Player.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/LuaManager.h"
#include "host/boot/ProjectSetting.h"
#include "host/boot/StartScene.h"
#include "host/scriptlib/UpdateSignature.h"
#include "host/sdk/JavaBridges.h"
#include "tools/lib/Cli.h"
#include "tools/lib/Packer.h"
#include "tools/lib/ProjectSettings.h"
#include "tools/lib/RunRender.h"

namespace fs = std::filesystem;

namespace korva::tools {

namespace {

std::string userDataRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korva";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/korva";
  return (fs::temp_directory_path() / "korva").string();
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


// SIGINT and SIGTERM end the run after the current frame; a second one ends the process at once.
volatile std::sig_atomic_t g_signal = 0;
extern "C" void onStopSignal(int sig) {
  g_signal = sig;
  std::signal(sig, SIG_DFL);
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

std::string readTextFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool isPacked(const fs::path& dir) {
  return fs::is_regular_file(dir / "StreamingAssets");
}

bool looksLikeProject(const fs::path& dir) {
  return fs::is_regular_file(dir / kProjectFile) || fs::is_directory(dir / "lua") ||
         fs::is_directory(dir / "assets");
}

std::string packedFolderOf(const std::string& project) {
  return (fs::path(userDataRoot()) / "packed" / folderKey(project)).string();
}

std::string dataFolderOf(const std::string& game) {
  return (fs::path(userDataRoot()) / "data" / folderKey(game)).string();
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

namespace {

// Returned by a phase of a run that lets the run go on; any other value is the run's exit code.
constexpr int kGoOn = -1;

// One run of a game, as named phases: find the game, pack it, read its settings and input, prepare the
// folders and the application, start the bridges, the log style and the renderer, build the start scene,
// open the audio, watch for errors and signals, play, and finish. What a phase sets up, the destructor
// takes down, whichever phase ended the run.
class Run {
 public:
  explicit Run(const RunOptions& opt) : m_opt(opt) {}
  ~Run();
  int operator()();

 private:
  int findGame();
  int packProject();
  int readSettings();
  int readInput();
  void prepareData();
  void setUpApplication();
  int startBridges();
  void styleLog();
  int startRender();
  int buildScene();
  int startAudio();
  void watchErrorsAndSignals();
  int play();
  int finish(int code);

  const RunOptions& m_opt;
  fs::path m_game;     // the folder given (or the demo)
  fs::path m_project;  // where the project is, when known
  fs::path m_packed;   // the packed game that runs
  fs::path m_data;     // the persistent folder
  std::string m_name;
  nlohmann::json m_settings = nlohmann::json::object();
  std::shared_ptr<InputScript> m_input;
  std::unique_ptr<RunRender> m_render;
  std::unique_ptr<Player> m_player;
  std::atomic<bool> m_failed{false};  // strict: an error was logged
  int m_strictId = 0;
  int m_stopHook = 0;
  bool m_styled = false;
  bool m_signals = false;
};

int Run::operator()() {
  using Phase = int (Run::*)();
  for (Phase phase : {&Run::findGame, &Run::packProject, &Run::readSettings, &Run::readInput})
    if (int code = (this->*phase)(); code != kGoOn) return code;
  prepareData();
  setUpApplication();
  if (int code = startBridges(); code != kGoOn) return code;
  styleLog();
  for (Phase phase : {&Run::startRender, &Run::buildScene, &Run::startAudio})
    if (int code = (this->*phase)(); code != kGoOn) return code;
  watchErrorsAndSignals();
  return finish(play());
}

Run::~Run() {
  if (m_stopHook) Player::removeHook(m_stopHook);
  if (m_strictId) Log::unsubscribe(m_strictId);
  if (m_signals) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(kRestartSignal, SIG_DFL);
  }
  m_player.reset();
  m_render.reset();
  if (m_styled) Log::setEchoStyle(nullptr, false);
}

int Run::findGame() {
  m_game = fs::weakly_canonical(fs::absolute(m_opt.game.empty() ? demoGame() : m_opt.game));
  if (!fs::is_directory(m_game)) {
    std::fprintf(stderr, "korva run: no game at '%s'\n", m_game.string().c_str());
    return 2;
  }
  if (!isPacked(m_game) && !looksLikeProject(m_game)) {
    std::fprintf(stderr,
                 "korva run: '%s' is not a game: a project has korva.json, lua/ or assets/, a packed game a "
                 "StreamingAssets file\n",
                 m_game.string().c_str());
    return 2;
  }
  return kGoOn;
}

int Run::packProject() {
  m_packed = m_game;
  if (isPacked(m_game)) {
    if (fs::is_regular_file(m_game / kProjectFile)) m_project = m_game;
    return kGoOn;
  }
  m_project = m_game;
  m_packed = packedFolderOf(m_game.string());
  try {
    PackOptions p;
    p.project = m_game.string();
    p.out = m_packed.string();
    p.progress = [](const std::string& line) { std::fprintf(stderr, "pack: %s\n", line.c_str()); };
    pack(p);
  } catch (const PackError& e) {
    for (const std::string& problem : e.problems()) std::fprintf(stderr, "korva run: %s\n", problem.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva run: %s\n", e.what());
    return 2;
  }
  return kGoOn;
}

// The settings the start scene's components are stored with: the packed game's file (which the packer
// checked, for a project), then --set values. Nothing here reads a value deeper than the first level.
int Run::readSettings() {
  fs::path file = m_packed / kProjectFile;
  m_name = (m_project.empty() ? m_game : m_project).filename().string();
  if (fs::is_regular_file(file)) {
    nlohmann::json doc = nlohmann::json::parse(readTextFile(file), nullptr, false);
    auto problem = [&](const std::string& why) {
      std::fprintf(stderr, "korva run: Failed to read '%s': %s\n", file.string().c_str(), why.c_str());
      return 2;
    };
    if (doc.is_discarded()) return problem("it is not JSON");
    if (!doc.is_object()) return problem("\"(the whole file)\" must be an object");
    if (auto name = doc.find("name"); name != doc.end() && name->is_string() && !name->get<std::string>().empty())
      m_name = name->get<std::string>();
    if (auto settings = doc.find("settings"); settings != doc.end()) {
      if (!settings->is_object()) return problem("\"settings\" must be an object, not " + describeJson(*settings));
      if (std::vector<std::string> problems = settingsProblems(*settings, "settings."); !problems.empty())
        return problem(problems.front());
      m_settings = std::move(*settings);
    }
  }
  nlohmann::json overrides = nlohmann::json::object();
  for (const auto& [key, value] : m_opt.settings) overrides[key] = value;
  if (std::vector<std::string> problems = settingsProblems(overrides, ""); !problems.empty()) {
    std::fprintf(stderr, "korva run: %s in --set\n", problems.front().c_str());
    return 2;
  }
  for (const auto& [key, value] : m_opt.settings) m_settings[key] = value;
  return kGoOn;
}

int Run::readInput() {
  if (m_opt.inputScript.empty()) return kGoOn;
  try {
    m_input = std::make_shared<InputScript>(InputScript::load(m_opt.inputScript));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva run: %s\n", e.what());
    return 2;
  }
  return kGoOn;
}

void Run::prepareData() {
  m_data = m_opt.dataDir.empty() ? fs::path(dataFolderOf((m_project.empty() ? m_game : m_project).string()))
                                 : fs::path(m_opt.dataDir);
  std::error_code ec;
  if (m_opt.wipeData) fs::remove_all(m_data, ec);
  fs::create_directories(m_data, ec);
  warnStaleShadows(m_data, m_packed);
}

void Run::setUpApplication() {
  if (!m_opt.updatePublicKey.empty()) host::setUpdatePublicKey(m_opt.updatePublicKey);
  resetEngine();
  Application::s.platform = m_opt.platform;
  Application::s.productName = m_name;
  Application::s.persistentDataPath = m_data.string();
  Application::s.dataPath = m_packed.string();
  Application::s.temporaryCachePath = (fs::temp_directory_path() / "korva-cache").string();
  // On the device the packaged folder is an address inside the package, read by the web request and
  // the bundle loader only.
  Application::s.streamingAssetsPath =
      m_opt.platform == "Android" ? "file://" + m_packed.string() : m_packed.string();
}

// The SDK bridges call Java when a JVM runs; without one their calls are skipped.
int Run::startBridges() {
  host::applySdkSettings(m_settings.dump());
  if (m_opt.javaClassPath.empty()) return kGoOn;
  if (m_opt.platform != "Android")
    std::fprintf(stderr, "korva run: --java-classpath is ignored on platform '%s'\n", m_opt.platform.c_str());
  else if (!host::startJavaBridges(m_opt.javaClassPath))
    return 2;
  return kGoOn;
}

void Run::styleLog() {
  bool colour = ::isatty(2) && !std::getenv("NO_COLOR");
  std::function<std::string()> prefix;
  if (m_opt.logTime)
    prefix = [] {
      char text[48];
      std::snprintf(text, sizeof text, "%6ld %8.3fs ", static_cast<long>(Time::frameCount()), Time::time());
      return std::string(text);
    };
  Log::setEchoStyle(prefix, colour);
  m_styled = true;
}

int Run::startRender() {
  Application::s.isBatchMode = !m_opt.window;
  m_render = std::make_unique<RunRender>(m_opt);
  return m_render->start() ? kGoOn : 1;
}

int Run::buildScene() {
  m_player = std::make_unique<Player>();
  try {
    host::buildStartScene(m_settings.dump());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva run: Failed to apply the settings of '%s': %s\n", m_name.c_str(), e.what());
    return 2;
  }
  return kGoOn;
}

// Heard audio is mixed in step with the frames (loopback) unless a device plays it; a recording needs the
// loopback mixer. Without either, the first sound opens the loopback mixer by itself.
int Run::startAudio() {
  if (m_opt.audioDevice || !m_opt.audioOut.empty())
    AudioEngine::open(m_opt.audioOut.empty() ? AudioOutput::Device : AudioOutput::Loopback);
  if (m_opt.audioOut.empty()) return kGoOn;
  std::string error;
  if (!AudioEngine::startRecording(m_opt.audioOut, error)) {
    std::fprintf(stderr, "korva run: %s\n", error.c_str());
    return 2;
  }
  return kGoOn;
}

// In a strict run the first error (a script error, a failed load) ends the run with code 1; workers hand
// it to the main thread, which alone may ask the application to quit. SIGINT and SIGTERM end the run after
// the current frame.
void Run::watchErrorsAndSignals() {
  if (m_opt.strict)
    m_strictId = Log::subscribe([this](const std::string&, const std::string&, LogType type) {
      if (type != LogType::Error && type != LogType::Exception) return;
      if (m_failed.exchange(true)) return;
      if (MainThread::isMainThread())
        Application::Quit(1);
      else
        MainThread::post([] { Application::Quit(1); });
    });
  g_signal = 0;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  if (std::getenv(kWatchedRunVariable)) std::signal(kRestartSignal, onStopSignal);
  m_signals = true;
  m_stopHook = Player::addHook(FramePhase::Input, [] {
    if (g_signal == kRestartSignal && !Application::quitRequested()) {
      Log::info("korva: stopping the game to restart it");
      Application::Quit(0);
    } else if (g_signal && !Application::quitRequested()) {
      Log::info(std::string("korva: ") + (g_signal == SIGINT ? "interrupted" : "terminated") + ", stopping");
      Application::Quit(128 + g_signal);
    }
  });
  if (m_input) playInputScript(m_input);
  host::CAssetManager::setDebugHints(m_opt.verbose);
}

// A recording replays its own frame lengths unless --dt says otherwise.
int Run::play() {
  Log::info("korva: running '" + m_name + "' from " + m_packed.string());
  if (m_input && m_opt.dt <= 0 && !m_input->frameTimes().empty())
    return playRecordedFrames(*m_player, m_input->frameTimes(), m_opt.frames, m_opt.seconds);
  return m_player->run(m_opt.frames, m_opt.seconds, m_opt.dt);
}

int Run::finish(int code) {
  if (!m_render->finish() && code == 0) code = 1;
  Player::removeHook(m_stopHook);
  m_stopHook = 0;
  if (!Application::quitRequested() && !host::LuaManager::IsInit())
    Log::warning("korva: the game did not start within " + std::to_string(Time::frameCount()) +
                 " frames: the catalogue had not finished loading (try more --frames)");
  // Closing the application destroys the scene, so "GameMain" tells the scripts.
  SceneManager::UnloadAll();
  if (!m_opt.audioOut.empty()) {
    std::string error;
    if (!AudioEngine::stopRecording(error)) {
      std::fprintf(stderr, "korva run: %s\n", error.c_str());
      if (code == 0) code = 1;
    }
  }
  if (m_strictId) {
    Log::unsubscribe(m_strictId);
    m_strictId = 0;
    if (m_failed) code = 1;
  }
  Log::info("korva: stopped after " + std::to_string(Time::frameCount()) + " frames with code " +
            std::to_string(code));
  return code;
}

}  // namespace

int runGame(const RunOptions& opt) {
  Run run(opt);
  return run();
}

}  // namespace korva::tools
