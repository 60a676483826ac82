#pragma once
// Plays a packed game exactly as the device would: the start scene, the folders, the frame loop.
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korva::tools {

struct RunOptions {
  std::string game;       // packed folder, or a project folder (packed first); empty = the demo
  std::string dataDir;    // persistent folder; empty = the per-game user data folder
  bool wipeData = false;  // empty the persistent folder first
  std::string platform = "Android";
  long frames = -1;                             // stop after this many frames (-1: no limit)
  double seconds = -1;                          // stop after this much game time (-1: no limit)
  double dt = 0;                                // fixed frame time; 0 = real time
  std::map<std::string, std::string> settings;  // --set key=value, over the game's settings
  bool strict = false;                          // the first error logged ends the run with code 1
  bool logTime = false;                         // prefix log lines with the frame and game time
  bool verbose = false;                         // every asset lookup that misses is logged, not only the first
  std::string updatePublicKey;                  // replaces the build's update key for this run
  std::string inputScript;                      // recorded input played into the run (JSON)
  std::string audioOut;                         // --audio-out: WAV file of everything heard (loopback mixing)
  bool audioDevice = false;                     // play on the default sound device (falls back to loopback)
  bool render = true;                           // false (--no-render): run without drawing
  bool window = false;                          // --window: draw into a desktop window and read its input
  std::string record;                           // --record: write the window's input to this input script
  std::string screenshot;                       // --screenshot: write the screen to this PNG
  long screenshotFrame = -1;                    // --screenshot-frame: after this frame (-1: the last)
  std::vector<std::pair<long, std::string>> screenshotsAt;  // --screenshot-at N=PNG: after frame N
  int width = 0, height = 0;                    // --size WxH: the screen (0: the default)
  bool stats = false;                           // --stats: print what drawing cost at the end
  std::string javaClassPath;  // --java-classpath: on Android, embed a JVM with the SDKs' Java classes
};

// `korva run --watch` plays the game in a child process with this variable set, and ends it with
// kRestartSignal when the project changes: the child then stops as at a frame limit (code 0), so a
// restart reads as one, not as an interruption.
inline constexpr const char* kWatchedRunVariable = "KORVA_WATCHED_RUN";
inline constexpr int kRestartSignal = SIGUSR1;

// The whole text of a file; empty when it cannot be read.
std::string readTextFile(const std::filesystem::path& file);

// A packed game has the manifest bundle; a project korva.json, lua/ or assets/.
bool isPacked(const std::filesystem::path& dir);
bool looksLikeProject(const std::filesystem::path& dir);

// Where a project's packed output and persistent data live: per project path, so two projects of the
// same folder name never share data.
std::string packedFolderOf(const std::string& project);
std::string dataFolderOf(const std::string& game);

// Runs the game; returns the exit code (the code given to Application.Quit, 0 at a frame or time limit,
// 1 when the game cannot boot, the renderer cannot start or, with strict, an error was logged, 2 for a game
// that cannot be found, packed or configured, 128 + the signal after SIGINT or SIGTERM).
int runGame(const RunOptions& options);

// The folder of the demo game's packed output (or its project folder when it has not been packed).
std::string demoGame();

}  // namespace korva::tools
