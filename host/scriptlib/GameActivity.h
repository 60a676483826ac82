#pragma once
// The game's Android activity as the host reaches it through the engine's Java bridge.
#include <memory>
#include <string>

namespace korva::host {

class GameActivity {
 public:
  virtual ~GameActivity() = default;
  // Calls the activity's "installApk" with a java.io.File for path; no result is read.
  virtual void installApk(const std::string& path) = 0;
};

// The current activity, or nullptr where the player has none (every build off Android until the Java
// bridge installs one).
std::shared_ptr<GameActivity> currentGameActivity();
// Installs the activity the bridge found (nullptr removes it).
void setCurrentGameActivity(std::shared_ptr<GameActivity> activity);

}  // namespace korva::host
