#pragma once
// The running tweens: advanced once a frame, after Update, on game or unscaled time.
#include <cstddef>

#include "engine/tween/Tween.h"

namespace korva {

class TweenRunner {
 public:
  // Starts running a tween; it first moves on the next frame (this frame it only takes its start state).
  static void add(const TweenPtr& tween);
  // Advances every running tween by its kind of frame time; the frame loop calls it after Update.
  static void update(double deltaTime, double unscaledDeltaTime);
  // Kills every tween attached to target (with completion when asked); returns how many.
  static int Kill(Object* target, bool complete = false);
  // Kills every running tween; returns how many.
  static int KillAll(bool complete = false);
  // Running tweens attached to target (all running tweens for nullptr).
  static int count(Object* target = nullptr);
  // Running tweens on the quick pass (value tweens playing inside a loop with no update callback).
  static int quickCount();
  // Drops every tween without callbacks (engine reset).
  static void clear();

 private:
  friend class Tween;
  friend class Sequence;
  // The current time of the tween in a quick-pass slot.
  static double quickElapsed(int slot);
  // Takes a tween off the quick pass: its time goes back to it, and the general path advances it.
  static void release(Tween& tween);
  // Notes that a tween ended or left the list, so that the list is compacted after the pass.
  static void noteEnded();
  // Puts the tween in a slot on the quick pass when it plays inside a loop with nothing else to do.
  static void enterQuick(size_t slot);
  // Takes a tween on the quick pass into its next loop when nothing is called on the way; false (nothing
  // done) when the general path must.
  static bool passLoop(size_t slot, const double* deltaTimes);
  // Drops the ended tweens from the list.
  static void compact();
};

}  // namespace korva
