/*
 * Feeds recorded input and recorded frame lengths into the player's frames, so that a run can be
 * repeated without waiting on real time.
 */
#include "engine/frame/InputPlayback.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace korva {

int playInputScript(std::shared_ptr<InputScript> script) {
  return Player::addHook(FramePhase::Input, [script] { script->play(); });
}

int playRecordedFrames(Player& player, const std::vector<double>& frameTimes, long frames, double seconds) {
  bool limited = frames >= 0 || seconds >= 0;
  size_t done = 0;
  while (!Application::quitRequested()) {
    if (frames >= 0 && long(done) >= frames) break;
    if (seconds >= 0 && Time::unscaledTime() >= seconds - 1e-9) break;
    if (done >= frameTimes.size() && (!limited || frameTimes.empty())) break;
    // With three recorded lengths and frames = 5 the indexes run 0, 1, 2, 2, 2: the last length
    // repeats.
    player.step(frameTimes[std::min(done, frameTimes.size() - 1)]);
    ++done;
  }
  Player::sendApplicationQuit();
  return Application::quitRequested() ? Application::quitCode() : 0;
}

}  // namespace korva
