#pragma once
// Application facts the runner sets: folders, platform, version; and quitting with a code.
#include <string>

namespace korva {

class Application {
 public:
  static const std::string& persistentDataPath() { return s.persistentDataPath; }
  // The packaged data folder; on Android an address such as "file:///…/StreamingAssets".
  static const std::string& streamingAssetsPath() { return s.streamingAssetsPath; }
  static const std::string& dataPath() { return s.dataPath; }
  static const std::string& temporaryCachePath() { return s.temporaryCachePath; }
  // "Android" by default, as the host expects.
  static const std::string& platform() { return s.platform; }
  static const std::string& version() { return s.version; }
  static const std::string& productName() { return s.productName; }
  static bool isEditor() { return false; }
  // True when nobody watches: a headless run (false in a window, and on a device).
  static bool isBatchMode() { return s.isBatchMode; }
  static bool isPlaying() { return true; }
  // Asks the player to stop after the current frame with this exit code.
  static void Quit(int code = 0);
  static bool quitRequested() { return s.quitRequested; }
  static int quitCode() { return s.quitCode; }

  struct State {
    std::string persistentDataPath, streamingAssetsPath, dataPath, temporaryCachePath;
    std::string platform = "Android";
    std::string version = "1.0";
    std::string productName = "Korva";
    bool isBatchMode = false;
    bool quitRequested = false;
    int quitCode = 0;
  };
  static State s;
};

}  // namespace korva
