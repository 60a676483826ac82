#pragma once
// Plays a packed game exactly as the device would: the start scene, the folders, the frame loop.
#include <map>
#include <string>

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
  std::string javaClassPath;  // --java-classpath: on Android, embed a JVM with the SDKs' Java classes
};

// Runs the game; returns the exit code (the code given to Application.Quit, 0 at a frame or time limit,
// 2 for a game that cannot be found or packed).
int runGame(const RunOptions& options);

// The folder of the demo game's packed output (or its project folder when it has not been packed).
std::string demoGame();

}  // namespace korva::tools
