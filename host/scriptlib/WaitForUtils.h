#pragma once
// Shared wait objects for routines: one end-of-frame wait, and one game-time wait per duration.
#include "engine/core/Routine.h"

namespace korva::host {

class WaitForUtils {
 public:
  // The shared end-of-frame wait.
  static const Wait& WaitFrame();
  // The cached game-time wait for `time` seconds: the same object for the same value.
  static const Wait& WaitForSecond(float time);
  // A new real-time wait for `time` seconds.
  static Wait WaitForSecondsRealtime(float time);
  // How many distinct durations the game-time cache holds.
  static size_t cachedSecondsCount();
};

}  // namespace korva::host
