#pragma once
// What the engine's Android player keeps for the host: the game's current activity.
#include "engine/android/JavaObject.h"

namespace korva {

class AndroidPlayer {
 public:
  // The class holding the activity in its static field "currentActivity".
  static constexpr const char* kClass = "korva.player.KorvaPlayer";
  // The current activity; null when the player class or its activity is missing.
  static JavaObject currentActivity();
};

}  // namespace korva
